#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// A file written beside its destination and renamed over it on commit, so a failure
// never leaves a truncated file in place of a good one. Where the system allows it the file
// is written without a name, and given one only once complete: a process that dies while
// writing leaves nothing behind. Elsewhere it is written under a hidden scratch name (see
// scratchFilePattern), and the first writing of a process in a folder removes the scratch
// files that processes of this program that have died left there.
class AtomicFile {
public:
    // Whether commit waits for the bytes to reach the disk before the rename. A tool that
    // fills a folder it has just copied, file after file, does not: thousands of waits of a
    // few milliseconds each would take minutes, and its copy is as safe as the copy itself.
    // Its files are its own copies, replaced whatever permissions they kept from the source.
    enum class Sync { BeforeRename, Never };
    // How the "\n" of the text written reach the file: as the platform's line break (CR LF
    // on Windows, as its programs write text), or as they are (a copy of a file's bytes).
    enum class LineBreaks { Platform, AsGiven };

    // Opens the temporary file; throws FileError, also when the file at `path` is one the
    // user may not write (see Sync::Never for the exception).
    explicit AtomicFile(std::string path, Sync sync = Sync::BeforeRename, LineBreaks breaks = LineBreaks::Platform);
    ~AtomicFile();                          // removes the temporary file unless committed
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Creation time of the file being written as the file system reports it
    // (its status-change time on Linux: the moment of writing).
    std::time_t creationTime() const;

    void write(std::string_view bytes);
    // `text` with each "\n" written as the platform's line break.
    static std::string withPlatformLineBreaks(std::string_view text);
    void commit(); // flushes, syncs and renames over the destination; throws FileError
    // As commit(), but only when no file is at the destination yet: one that is there stays
    // as it is (written meanwhile by another run, say), the file written is removed and false
    // is given; throws FileError.
    bool commitIfAbsent();

private:
    // Flushes, syncs and closes the temporary file, named first when it has no name;
    // throws FileError.
    void finishWriting();
    void writeBytes(std::string_view bytes);
    std::string path_;
    std::string tmpPath_; // the scratch name, empty while the file has none
    int fd_ = -1;
    bool committed_ = false;
    Sync sync_ = Sync::BeforeRename;
    LineBreaks breaks_ = LineBreaks::Platform;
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

// The scratch files written beside `path` by the process `pid` on this machine:
// ".NAME.PID@HOST.orvane-" followed by six random characters, NAME being the last component
// of `path`. Hidden, so that no half-written file shows among the user's; named after its
// process, so that only the leftovers of dead processes are removed.
std::string scratchFilePattern(const std::string &path, long pid);

// Replaces the file at `path` with `bytes` atomically; throws FileError.
void writeFileAtomically(const std::string &path, std::string_view bytes,
                         AtomicFile::LineBreaks breaks = AtomicFile::LineBreaks::Platform);

// What tells that a file open for reading has changed under the reader: its size and its
// time of change (-1 for a file whose state cannot be had).
struct FileState {
    long long size = -1;
    long long seconds = 0;
    long nanoseconds = 0;
    bool operator==(const FileState &) const = default;
};
FileState fileStateOf(int fd);

// Reads `size` bytes of the file open on `fd` into `into`, in pieces of a few megabytes,
// calling afterPiece(bytes read so far) after each; stops early at the end of the file.
// Returns the bytes read; throws FileError on a failed read (named after `path`).
std::size_t readInPieces(int fd, char *into, std::size_t size, const std::string &path,
                         const std::function<void(std::size_t)> &afterPiece = {});

// Reads a whole regular file as bytes; throws FileError, also for a folder, a device or
// a named pipe (whose reading would never end or never start), and for a file that changed
// while it was read (see changedWhileReading).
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
