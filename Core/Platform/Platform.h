#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Everything Orvane asks of the operating system, in one place: files opened, read, mapped
// and replaced, scratch files, permissions, processes, the clock and the processor. The rest
// of the core includes no system header; PosixPlatform.cpp (Linux) and WindowsPlatform.cpp
// (Windows) answer these calls.
//
// Paths are UTF-8 text on every system, with "/" or, on Windows, "\" between folders: a
// folder named "Relevés 2026" is found on both. Files are named by small integers (the
// system's descriptors, those of the C library on Windows); a failure returns -1 or false
// with errno set, so that the messages (systemErrorText) are the same everywhere.
namespace platform {

#ifdef _WIN32
inline constexpr bool kWindows = true;
// The line break the written text files use: the carriage return and line feed of Windows.
inline constexpr std::string_view kLineBreak = "\r\n";
#else
inline constexpr bool kWindows = false;
inline constexpr std::string_view kLineBreak = "\n";
#endif

// The name of the text encoding this system's programs assume for a file without a mark:
// "UTF-8" on Linux, the code page of the system on Windows ("WINDOWS-1252" in Western Europe).
std::string defaultEncoding();

// Converts `bytes` from the encoding `from` to `to` (names as iconv knows them: "UTF-8",
// "WINDOWS-1252", "UTF-16LE", ...), each sequence that does not convert written as `onBad`;
// `ok` false, and nothing, when the system knows either encoding by no such name.
std::string convertEncoding(std::string_view bytes, const std::string &from, const std::string &to,
                            const char *onBad, bool *ok);

// --- Paths

// `path` for the standard library's file functions, and back: UTF-8 either way.
std::filesystem::path pathOf(const std::string &path);
std::string textOf(const std::filesystem::path &path);
// True for the character that separates folders: "/", and on Windows "\" as well.
constexpr bool isSeparator(char c) {
    return c == '/' || (kWindows && c == '\\');
}
// The position of the last separator of `path`, or npos.
std::size_t lastSeparator(std::string_view path);

// --- Files

// Opens `path` for reading without waiting (a named pipe is not waited on); -1 on failure.
int openForReading(const std::string &path);
// Creates `path` empty for writing, failing when it exists (EEXIST); -1 on failure.
int createNew(const std::string &path);
// Closes a file; false when the system reports a failure (a write that did not reach the disk).
bool closeFile(int fd);
// Reads at most `size` bytes; the bytes read, 0 at the end, -1 on failure (retried on EINTR).
long long readSome(int fd, char *into, std::size_t size);
// Writes at most `size` bytes; the bytes written, -1 on failure (retried on EINTR).
long long writeSome(int fd, const char *bytes, std::size_t size);
// Writes every byte; false on failure.
bool writeAll(int fd, const char *bytes, std::size_t size);
// Waits until the file's bytes are on the disk.
bool syncFile(int fd);
// Starts writing bytes [from, from + size) of the file to disk, without waiting (Linux only).
void startWriteBack(int fd, std::size_t from, std::size_t size);

// What the system says of a file: a regular file, a folder, or something else (a device, a
// named pipe); its size, its time of change and its permissions.
struct FileInfo {
    bool regular = false;
    bool folder = false;
    long long size = 0;
    long long seconds = 0;   // time of last change
    long nanoseconds = 0;
    std::time_t statusChange = 0; // the moment of writing, for a file being written
};
std::optional<FileInfo> infoOf(int fd);
std::optional<FileInfo> infoOf(const std::string &path);

// Why the user may not replace the regular file at `path`: the system's refusal (errno), or
// "fichier en lecture seule" for a file marked read-only; nothing when it may, or when no
// regular file is there.
std::optional<std::string> writeRefusal(const std::string &path);
// Gives the file open on `fd` the permissions of the file at `like`, or, when there is none,
// those of a new file; tells whether a regular file of at least `largeSize` bytes is at `like`.
bool takePermissions(int fd, const std::string &like, long long largeSize);

// Creates the folder `path`, open to everybody (`privateFolder`: to its owner only); false
// with errno set (EEXIST when something is in the way).
bool makeFolder(const std::string &path, bool privateFolder);
// Removes the file at `path`; false on failure.
bool removeFile(const std::string &path);

// Renames `from` over `to`, replacing the file there, the new name on the disk before it
// returns; false on failure.
bool replaceFile(const std::string &from, const std::string &to);
// Renames `from` to `to` only when nothing is at `to`, in one step where the system allows:
// 1 when renamed, 0 when `to` was taken, -1 on failure.
int renameIfAbsent(const std::string &from, const std::string &to);

// A file opened for writing in `folder` that has no name until nameUnnamed gives it one
// (Linux); -1 where the system cannot make one.
int openUnnamed(const std::string &folder);
// Gives the unnamed file open on `fd` the name `name`; false with errno EEXIST when it is taken.
bool nameUnnamed(int fd, const std::string &name);
// A file of its own for writing, named after `pattern` followed by six random characters,
// which it puts in `name`; -1 on failure.
int createScratch(const std::string &pattern, std::string &name);
// A file without a name (or removed once closed) in the temporary folder, for reading and
// writing; -1 when none can be made.
int openTemporary();

// --- Mapped files and memory

// The system's page size.
std::size_t pageSize();
// A read-only map of the first `size` bytes of the file open on `fd`; nullptr on failure.
const char *mapFile(int fd, std::size_t size);
void unmap(const char *at, std::size_t size);
// Tells the system the map will be read from start to end.
void adviseSequential(const char *at, std::size_t size);
// Lets the system take back pages [at, at + size) of a file's map: read again from the file
// if asked for. Nothing where the system has no such advice.
void releasePages(const char *at, std::size_t size);
// Memory of its own for `size` bytes (see OwnedRegion); nullptr on failure.
char *reserveMemory(std::size_t size);
void adviseLargePages(char *at, std::size_t size);
void releaseMemory(char *at, std::size_t size);

// Watches a file's map for pages that vanish while it is read (the file shrunk under it):
// such pages read as zeros and the watch is marked. A slot number, or -1 when it cannot be
// watched so (Windows keeps a mapped file from shrinking; the caller compares sizes anyway).
int watchMapping(const char *begin, std::size_t size);
bool mappingLost(int slot);
void unwatchMapping(int slot);

// --- Processes, machine, clock

long processId();
// True when no process `pid` runs on this machine any more.
bool processIsGone(long pid);
// This machine's name, or "local".
std::string hostName();
// The absolute path of the running program, empty when the system does not tell it.
std::string runningProgramPath();
// The value of the environment variable `name`, in UTF-8; nothing when it is not set.
std::optional<std::string> environmentVariable(const char *name);
// The program's arguments in UTF-8 (on Windows, taken from the system as wide characters:
// a folder name with accents arrives whole).
std::vector<std::string> programArguments(int argc, char **argv);
// Sets up the standard output and error for UTF-8 text (the console's code page on Windows).
void prepareConsole();
std::tm localTime(std::time_t t);
// True when the processor runs the 256-bit vector instructions (AVX2).
bool hasWideVectors();

// A `T` of the calling thread kept from call to call, so that its memory is reused: one per
// place of call (`Site`, a lambda written there). On Windows, MinGW-w64 frees a thread's
// storage before the destructors of its thread_local objects run, which then free memory
// already given back: there a `T` is made in `local`, the caller's own, instead.
template <class T, class Site> T &keptByThread(std::optional<T> &local, Site) {
    if constexpr (kWindows) {
        return local.emplace();
    } else {
        (void)local;
        thread_local T kept;
        return kept;
    }
}

} // namespace platform
