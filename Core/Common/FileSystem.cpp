#include "Core/Common/FileSystem.h"

#include "Core/Common/Errors.h"

#include <algorithm>
#include "Core/Platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

static std::string reason() {
    return systemErrorText(errno);
}

[[noreturn]] static void fail(const char *what, const std::string &path, const std::string &why) {
    throw FileError(fmt::format("{} {} : {}", what, path, why), why);
}

// Closes `fd` on a thread of its own, or here when no thread can be started.
static void releaseInBackground(int fd) {
    try {
        std::thread([fd] { platform::closeFile(fd); }).detach();
    } catch (const std::system_error &) {
        platform::closeFile(fd);
    }
}

static std::string hostName() {
    return platform::hostName();
}

static std::string folderPart(const std::string &path) {
    const std::size_t slash = platform::lastSeparator(path);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

static constexpr std::string_view kScratchMark = ".orvane-";

std::string scratchFilePattern(const std::string &path, long pid) {
    const std::string folder = folderPart(path);
    return fmt::format("{}.{}.{}@{}{}", folder, path.substr(folder.size()), pid, hostName(), kScratchMark);
}

// The process that wrote the scratch file named `name` on this machine, or nothing when the
// name is not of that pattern or was written on another machine (a shared folder).
static std::optional<long> scratchWriter(const std::string &name) {
    const std::size_t mark = name.rfind(kScratchMark);
    if (name.empty() || name[0] != '.' || mark == std::string::npos || name.size() != mark + kScratchMark.size() + 6)
        return std::nullopt;
    const std::string_view stem = std::string_view(name).substr(0, mark);
    const std::size_t at = stem.rfind('@');
    if (at == std::string_view::npos || stem.substr(at + 1) != hostName())
        return std::nullopt;
    const std::size_t dot = stem.rfind('.', at);
    if (dot == std::string_view::npos || dot + 1 == at)
        return std::nullopt;
    long pid = 0;
    for (const char c : stem.substr(dot + 1, at - dot - 1)) {
        if (c < '0' || c > '9' || pid > 1'000'000'000)
            return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Removes from `folder` the scratch files of this program whose process has died (killed,
// or the machine stopped, while writing). Done once per folder in a process: a folder of
// thousands of files written one after the other is looked through once.
static void removeDeadScratchFiles(const std::string &folder) {
    static std::mutex lock;
    static std::set<std::string> done;
    {
        const std::lock_guard<std::mutex> hold(lock);
        if (!done.insert(folder).second)
            return;
    }
    std::error_code ec;
    for (fs::directory_iterator it(platform::pathOf(folder.empty() ? "." : folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = platform::textOf(it->path().filename());
        const std::optional<long> pid = scratchWriter(name);
        if (!pid || *pid == platform::processId() || !it->is_regular_file(ec))
            continue;
        if (platform::processIsGone(*pid))
            platform::removeFile(folder + name);
    }
}

// A scratch name of this process beside `path` that is free now: the pattern with six
// random characters. Gives the descriptor of the file made there (-1 on failure).
static int makeScratchFile(const std::string &path, std::string &name) {
    return platform::createScratch(scratchFilePattern(path, platform::processId()), name);
}

AtomicFile::AtomicFile(std::string path, Sync sync, LineBreaks breaks)
    : path_(std::move(path)), sync_(sync), breaks_(breaks) {
    // The rename needs only the folder's permission: a file the user may not write, or one
    // marked read-only for everybody, is refused here rather than silently replaced. The
    // files of a folder the tool has just copied (Sync::Never) are its own.
    if (sync_ == Sync::BeforeRename)
        if (const std::optional<std::string> why = platform::writeRefusal(path_))
            fail("Impossible d'écrire le fichier", path_, why->empty() ? reason() : *why);
    const std::string folder = folderPart(path_);
    removeDeadScratchFiles(folder);
    // Without a name until complete, where the system allows it.
    fd_ = platform::openUnnamed(folder);
    if (fd_ < 0)
        fd_ = makeScratchFile(path_, tmpPath_);
    if (fd_ < 0) {
        tmpPath_.clear();
        fail("Impossible d'écrire le fichier", path_, reason());
    }
    // Keep the permissions of the file being replaced, or the usual ones for a new file.
    replacesLargeFile_ = platform::takePermissions(fd_, path_, kLargeFile);
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0)
        platform::closeFile(fd_);
    if (!committed_ && !tmpPath_.empty())
        platform::removeFile(tmpPath_);
}

std::time_t AtomicFile::creationTime() const {
    const std::optional<platform::FileInfo> info = platform::infoOf(fd_);
    return info ? info->statusChange : std::time(nullptr);
}

void AtomicFile::write(std::string_view bytes) {
    // Text written on Windows ends its lines with CR LF, as the system's programs expect.
    if constexpr (platform::kLineBreak != "\n") {
        if (breaks_ == LineBreaks::Platform) {
            writeBytes(withPlatformLineBreaks(bytes));
            return;
        }
    }
    writeBytes(bytes);
}

std::string AtomicFile::withPlatformLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t from = 0; from < text.size();) {
        const std::size_t nl = text.find('\n', from);
        if (nl == std::string_view::npos) {
            out.append(text.substr(from));
            break;
        }
        out.append(text.substr(from, nl - from));
        out.append(platform::kLineBreak);
        from = nl + 1;
    }
    return out;
}

void AtomicFile::writeBytes(std::string_view bytes) {
    // Handed to the system in pieces of at most 256 KiB. The system caches a file in runs
    // of pages as large as the pieces written to it; runs of a megabyte or more must be
    // found whole in free memory, which on the virtual machines measured made writing a
    // field book of 450 MB take 2 to 4 s instead of 0.15 s.
    constexpr std::size_t kPiece = 256 << 10;
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const long long n = platform::writeSome(fd_, p, left < kPiece ? left : kPiece);
        if (n < 0)
            fail("Impossible d'écrire le fichier", path_, reason());
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
    // Start writing to disk what is written so far, every few megabytes, without waiting:
    // the disk works while the next lines are formatted, and commit's sync has only the
    // last part to wait for.
    constexpr std::size_t kStart = 8 << 20;
    if (written_ - flushed_ >= kStart) {
        platform::startWriteBack(fd_, flushed_, written_ - flushed_);
        flushed_ = written_;
    }
}

static std::string randomCharacters(std::size_t n) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    std::string s(n, ' ');
    for (char &c : s)
        c = letters[pick() % (sizeof letters - 1)];
    return s;
}

void AtomicFile::finishWriting() {
    if (sync_ == Sync::BeforeRename && !platform::syncFile(fd_)) {
        const std::string why = reason();
        platform::closeFile(fd_);
        fd_ = -1;
        fail("Impossible d'écrire le fichier", path_, why);
    }
    // Complete: the unnamed file gets a scratch name, which the rename then replaces.
    for (int attempt = 0; tmpPath_.empty(); ++attempt) {
        const std::string name = scratchFilePattern(path_, platform::processId()) + randomCharacters(6);
        if (platform::nameUnnamed(fd_, name)) {
            tmpPath_ = name;
        } else if (errno != EEXIST || attempt == 100) {
            const std::string why = reason();
            platform::closeFile(fd_);
            fd_ = -1;
            fail("Impossible d'écrire le fichier", path_, why);
        }
    }
    if (!platform::closeFile(fd_)) {
        fd_ = -1;
        fail("Impossible d'écrire le fichier", path_, reason());
    }
    fd_ = -1;
}

void AtomicFile::commit() {
    finishWriting();
    // A large file being replaced is kept open across the rename and let go by another
    // thread: dropping the cached pages and the blocks of a file of hundreds of megabytes
    // takes a good part of a second, which the rename would otherwise wait for.
    const int replaced = replacesLargeFile_ && !platform::kWindows ? platform::openForReading(path_) : -1;
    if (!platform::replaceFile(tmpPath_, path_)) {
        const std::string why = reason();
        if (replaced >= 0)
            platform::closeFile(replaced);
        fail("Impossible d'écrire le fichier", path_, why);
    }
    committed_ = true;
    if (replaced >= 0)
        releaseInBackground(replaced);
}

bool AtomicFile::commitIfAbsent() {
    // The unnamed file takes the destination's name only where none is, in one step.
    if (tmpPath_.empty()) {
        if (sync_ == Sync::BeforeRename && !platform::syncFile(fd_))
            fail("Impossible d'écrire le fichier", path_, reason());
        const bool placed = platform::nameUnnamed(fd_, path_);
        if (placed || errno == EEXIST) {
            committed_ = placed;
            platform::closeFile(fd_);
            fd_ = -1;
            return placed;
        }
    }
    finishWriting();
    const int placed = platform::renameIfAbsent(tmpPath_, path_);
    if (placed < 0)
        fail("Impossible d'écrire le fichier", path_, reason());
    if (placed == 0) {
        // The file written is let go at once when one is in place already.
        platform::removeFile(tmpPath_);
        tmpPath_.clear();
        return false;
    }
    committed_ = true;
    return true;
}

void writeFileAtomically(const std::string &path, std::string_view bytes, AtomicFile::LineBreaks breaks) {
    AtomicFile f(path, AtomicFile::Sync::BeforeRename, breaks);
    f.write(bytes);
    f.commit();
}

// Why a file of this kind cannot be read as a text file, or nothing for a regular file.
static std::optional<std::string> notARegularFile(const platform::FileInfo &info) {
    if (info.regular)
        return std::nullopt;
    if (info.folder)
        return systemErrorText(EISDIR);
    return std::string("ce n'est pas un fichier ordinaire");
}

int openRegularFileForReading(const std::string &path) {
    // Opened without waiting, so that a named pipe with no writer is refused, not waited on.
    const int fd = platform::openForReading(path);
    if (fd < 0)
        fail("Impossible de lire le fichier", path,
             errno == ENOENT ? std::string("fichier introuvable") : reason());
    const std::optional<platform::FileInfo> info = platform::infoOf(fd);
    if (!info) {
        const std::string why = reason();
        platform::closeFile(fd);
        fail("Impossible de lire le fichier", path, why);
    }
    if (const std::optional<std::string> why = notARegularFile(*info)) {
        platform::closeFile(fd);
        fail("Impossible de lire le fichier", path, *why);
    }
    return fd;
}

void requireRegularFile(const std::string &path) {
    platform::closeFile(openRegularFileForReading(path));
}

FileState fileStateOf(int fd) {
    const std::optional<platform::FileInfo> info = platform::infoOf(fd);
    if (!info)
        return {};
    return {info->size, info->seconds, info->nanoseconds};
}

std::size_t readInPieces(int fd, char *into, std::size_t size, const std::string &path,
                         const std::function<void(std::size_t)> &afterPiece) {
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    std::size_t used = 0;
    while (used < size) {
        const long long n = platform::readSome(fd, into + used, std::min(kPiece, size - used));
        if (n < 0)
            fail("Impossible de lire le fichier", path, reason());
        if (n == 0)
            break;
        used += static_cast<std::size_t>(n);
        if (afterPiece)
            afterPiece(used);
    }
    return used;
}

std::string readFileBytes(const std::string &path) {
    const int fd = openRegularFileForReading(path);
    // Read straight into a string of the file's size, one byte more to see whether it grew.
    const FileState before = fileStateOf(fd);
    const std::size_t expected = before.size > 0 ? static_cast<std::size_t>(before.size) : 0;
    std::string data(expected + 1, '\0');
    std::size_t used = 0;
    try {
        used = readInPieces(fd, data.data(), data.size(), path);
    } catch (...) {
        platform::closeFile(fd);
        throw;
    }
    const FileState after = fileStateOf(fd);
    platform::closeFile(fd);
    if (used != expected || after != before)
        throw changedWhileReading(path);
    data.resize(used);
    return data;
}

bool fileExists(const std::string &path) {
    std::error_code ec;
    return fs::exists(platform::pathOf(path), ec);
}

void createEmptyFile(const std::string &path) {
    const int fd = platform::createNew(path);
    if (fd < 0)
        fail("Impossible de créer le fichier", path, reason());
    platform::closeFile(fd);
}

void createPrivateFolders(const std::string &path) {
    std::error_code ec;
    if (path.empty() || fs::is_directory(platform::pathOf(path), ec))
        return;
    const fs::path parent = platform::pathOf(path).lexically_normal().parent_path();
    if (!parent.empty() && parent != platform::pathOf(path) && !parent.has_relative_path() == false)
        createPrivateFolders(platform::textOf(parent));
    if (platform::makeFolder(path, true))
        return;
    if (errno != EEXIST)
        fail("Impossible de créer le dossier", path, reason());
    if (!fs::is_directory(platform::pathOf(path), ec)) // a file of that name is in the way
        fail("Impossible de créer le dossier", path, systemErrorText(ENOTDIR));
}

std::string runningProgramPath() {
    return platform::runningProgramPath();
}

std::string absoluteNormalPath(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(platform::pathOf(path), ec);
    if (ec)
        p = platform::pathOf(path);
    std::string s = platform::textOf(p.lexically_normal());
    while (s.size() > 1 && platform::isSeparator(s.back()) && !(s.size() == 3 && s[1] == ':'))
        s.pop_back();
    return s;
}

std::string localStampText(std::time_t t) {
    const std::tm tm = platform::localTime(t);
    return fmt::format("{}/{}/{} à {}:{}:{}", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                       tm.tm_sec);
}
