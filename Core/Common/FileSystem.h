#pragma once

#include <ctime>
#include <string>
#include <string_view>

// A file written beside its destination and renamed over it on commit, so a failure
// never leaves a truncated file in place of a good one.
class AtomicFile {
public:
    // Whether commit waits for the bytes to reach the disk before the rename. A tool that
    // fills a folder it has just copied, file after file, does not: thousands of waits of a
    // few milliseconds each would take minutes, and its copy is as safe as the copy itself.
    // Its files are its own copies, replaced whatever permissions they kept from the source.
    enum class Sync { BeforeRename, Never };

    // Opens the temporary file; throws FileError, also when the file at `path` is one the
    // user may not write (see Sync::Never for the exception).
    explicit AtomicFile(std::string path, Sync sync = Sync::BeforeRename);
    ~AtomicFile();                          // removes the temporary file unless committed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creation time of the file being written as the file system reports it
    // (its status-change time on Linux: the moment of writing).
    std::time_t creationTime() const;

    void write(std::string_view bytes);
    void commit(); // flushes, syncs and renames over the destination; throws FileError
    // As commit(), but only when no file is at the destination yet: one that is there stays
    // as it is (written meanwhile by another run, say), the file written is removed and false
    // is given; throws FileError.
    bool commitIfAbsent();

private:
    // Flushes, syncs and closes the temporary file; throws FileError.
    void finishWriting();
    std::string path_;
    std::string tmpPath_;
    int fd_ = -1;
    bool committed_ = false;
    Sync sync_ = Sync::BeforeRename;
    bool replacesLargeFile_ = false; // the file at `path_` when opened was a large regular file
    static constexpr long long kLargeFile = 16 << 20;
    std::size_t written_ = 0; // bytes written so far
    std::size_t flushed_ = 0; // bytes whose writing to disk was started
};

// Lines gathered in memory and handed to an AtomicFile by blocks of about a megabyte, so
// that a record of a million spans never sits whole in one string.
class BlockWriter {
public:
    explicit BlockWriter(AtomicFile &file) : file_(file) { buffer_.reserve(kBlock + 4096); }
    void add(std::string_view text) {
        buffer_ += text;
        flushIfFull();
    }
    // The lines are appended here, then flushIfFull() is called.
    std::string &buffer() { return buffer_; }
    void flushIfFull() {
        if (buffer_.size() >= kBlock)
            flush();
    }
    void flush() {
        file_.write(buffer_);
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    AtomicFile &file_;
    std::string buffer_;
};

// Replaces the file at `path` with `bytes` atomically; throws FileError.
void writeFileAtomically(const std::string &path, std::string_view bytes);

// Reads a whole regular file as bytes; throws FileError, also for a folder, a device or
// a named pipe (whose reading would never end or never start).
std::string readFileBytes(const std::string &path);

// Opens a regular file for reading, as readFileBytes does, and returns its descriptor;
// throws FileError ("fichier introuvable" when nothing is at `path`).
int openRegularFileForReading(const std::string &path);

// Checks that `path` names a regular file that can be read; throws FileError as above.
void requireRegularFile(const std::string &path);

bool fileExists(const std::string &path);

// Creates an empty file when none exists at `path` (fails if it appeared meanwhile); throws FileError.
void createEmptyFile(const std::string &path);

// Creates the folder at `path` and those of its parents that are missing, each open to its
// owner only, as a user's configuration folder should be; throws FileError.
void createPrivateFolders(const std::string &path);

// The absolute path of the running program, as the system tells it; empty when it does not.
std::string runningProgramPath();

// Absolute, normalised form of a path.
std::string absoluteNormalPath(const std::string &path);

// "d/m/yyyy à h:m:s" in local time, without leading zeros.
std::string localStampText(std::time_t t);
