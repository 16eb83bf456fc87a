#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The file at a path as it was before a writer replaces it. It is held under a hidden name
// beside it (a second link to the same bytes, so nothing is copied) while the writer works;
// once the new file is in place, the old one is kept as PATH.bak when the two differ, and let
// go otherwise. A writer that fails leaves the old file in place and nothing beside it.
class ReplacedFileBackup {
public:
    // Lines that may differ without the content differing (a time stamp).
    using LineIgnored = std::function<bool(std::string_view line)>;

    // Holds the file at `path`, if a regular file is there; throws FileError.
    explicit ReplacedFileBackup(std::string path);
    ~ReplacedFileBackup(); // lets the held file go unless it was kept
    ReplacedFileBackup(const ReplacedFileBackup &) = delete;
    ReplacedFileBackup &operator=(const ReplacedFileBackup &) = delete;

    // The new file is at `path`: keeps the old one as PATH.bak, replacing an older backup,
    // when their lines differ apart from those `ignored` accepts in both. Gives the backup's
    // path when one was kept; throws FileError.
    std::optional<std::string> keepIfChanged(const LineIgnored &ignored);

    static std::string backupPath(const std::string &path) { return path + ".bak"; }

private:
    std::string path_;
    std::string held_;                 // the second link, when the file system makes one
    std::optional<std::string> bytes_; // otherwise the old bytes themselves
};
