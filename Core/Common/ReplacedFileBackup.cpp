/*
 * Holds the old file from construction, under a second link or else as bytes in memory, until
 * keepIfChanged compares it with the new one. The object must be made before the writer starts,
 * and the writer must replace the path by renaming: writing in place would change the linked bytes
 * too. Unless the link was renamed to the backup, the destructor removes it.
 */
#include "Core/Common/ReplacedFileBackup.h"

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

ReplacedFileBackup::ReplacedFileBackup(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    // The link itself is examined, not its target: for a symbolic link or an absent file nothing
    // is held, and keepIfChanged returns nullopt.
    if (!fs::is_regular_file(fs::symlink_status(platform::pathOf(path_), ec)))
        return;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string held = path_ + ".bak~" + std::to_string(attempt);
        if (fs::create_hard_link(platform::pathOf(path_), platform::pathOf(held), ec); !ec) {
            held_ = held;
            return;
        }
        // Only a name already taken is worth another number; after any other error the bytes are
        // read instead.
        if (ec != std::errc::file_exists)
            break;
    }
    bytes_ = readFileBytes(path_);
}

ReplacedFileBackup::~ReplacedFileBackup() {
    std::error_code ec;
    if (!held_.empty())
        fs::remove(platform::pathOf(held_), ec);
}

namespace {

// Whether the two texts hold the same lines, leaving out those `ignored` accepts.
bool sameLines(std::istream &a, std::istream &b, const ReplacedFileBackup::LineIgnored &ignored) {
    const auto next = [&](std::istream &in, std::string &line) {
        while (std::getline(in, line))
            if (!ignored(line))
                return true;
        return false;
    };
    std::string la, lb;
    for (;;) {
        // Both sides skip ignored lines before comparing, so an ignored line present on one side
        // only makes no difference.
        const bool hasA = next(a, la);
        const bool hasB = next(b, lb);
        if (hasA != hasB)
            return false;
        if (!hasA)
            return true;
        if (la != lb)
            return false;
    }
}

} // namespace

std::optional<std::string> ReplacedFileBackup::keepIfChanged(const LineIgnored &ignored) {
    if (held_.empty() && !bytes_)
        return std::nullopt;
    std::ifstream written(path_, std::ios::binary);
    bool same;
    if (!held_.empty()) {
        std::ifstream old(held_, std::ios::binary);
        // A file that cannot be opened counts as different, so the old one is kept.
        same = written && old && sameLines(old, written, ignored);
    } else {
        std::istringstream old(*bytes_);
        same = written && sameLines(old, written, ignored);
    }
    if (same)
        return std::nullopt;
    const std::string backup = backupPath(path_);
    if (!held_.empty()) {
        std::error_code ec;
        fs::rename(platform::pathOf(held_), platform::pathOf(backup), ec);
        if (ec)
            throw FileError("Impossible d'écrire le fichier " + backup + " : " + systemErrorText(ec.value()),
                            systemErrorText(ec.value()));
        // The name now belongs to no file; the destructor has nothing to remove.
        held_.clear();
    } else {
        writeFileAtomically(backup, *bytes_, AtomicFile::LineBreaks::AsGiven);
    }
    return backup;
}
