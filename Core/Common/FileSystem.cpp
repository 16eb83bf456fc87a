#include "Core/Common/FileSystem.h"

#include "Core/Common/Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fmt/format.h>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <signal.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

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
        std::thread([fd] { ::close(fd); }).detach();
    } catch (const std::system_error &) {
        ::close(fd);
    }
}

static std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "local";
    return name;
}

static std::string folderPart(const std::string &path) {
    const std::size_t slash = path.rfind('/');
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
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::optional<long> pid = scratchWriter(name);
        if (!pid || *pid == static_cast<long>(::getpid()) || !it->is_regular_file(ec))
            continue;
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH)
            ::unlink((folder + name).c_str());
    }
}

// A scratch name of this process beside `path` that is free now: the pattern with six
// random characters. Gives the descriptor of the file made there (-1 on failure).
static int makeScratchFile(const std::string &path, std::string &name) {
    name = scratchFilePattern(path, static_cast<long>(::getpid())) + "XXXXXX";
    return ::mkstemp(name.data());
}

AtomicFile::AtomicFile(std::string path, Sync sync) : path_(std::move(path)), sync_(sync) {
    // The rename needs only the folder's permission: a file the user may not write, or one
    // marked read-only for everybody, is refused here rather than silently replaced. The
    // files of a folder the tool has just copied (Sync::Never) are its own.
    if (struct stat existing {}; sync_ == Sync::BeforeRename && ::stat(path_.c_str(), &existing) == 0 &&
                                 S_ISREG(existing.st_mode)) {
        if (::access(path_.c_str(), W_OK) != 0)
            fail("Impossible d'écrire le fichier", path_, reason());
        if ((existing.st_mode & 0222) == 0)
            fail("Impossible d'écrire le fichier", path_, "fichier en lecture seule");
    }
    const std::string folder = folderPart(path_);
    removeDeadScratchFiles(folder);
#ifdef __linux__
    // Without a name until complete; linked by its entry in /proc at commit, so only where
    // that entry can be followed.
    if (::access("/proc/self/fd", X_OK) == 0)
        fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#endif
    if (fd_ < 0)
        fd_ = makeScratchFile(path_, tmpPath_);
    if (fd_ < 0) {
        tmpPath_.clear();
        fail("Impossible d'écrire le fichier", path_, reason());
    }
    // Keep the permissions of the file being replaced, or the usual ones for a new file.
    struct stat st {};
    if (::stat(path_.c_str(), &st) == 0) {
        ::fchmod(fd_, st.st_mode & 07777);
        replacesLargeFile_ = S_ISREG(st.st_mode) && st.st_size >= kLargeFile;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!committed_ && !tmpPath_.empty())
        ::unlink(tmpPath_.c_str());
}

std::time_t AtomicFile::creationTime() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return std::time(nullptr);
    return st.st_ctime;
}

void AtomicFile::write(std::string_view bytes) {
    // Handed to the system in pieces of at most 256 KiB. The system caches a file in runs
    // of pages as large as the pieces written to it; runs of a megabyte or more must be
    // found whole in free memory, which on the virtual machines measured made writing a
    // field book of 450 MB take 2 to 4 s instead of 0.15 s.
    constexpr std::size_t kPiece = 256 << 10;
    const char *p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left < kPiece ? left : kPiece);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Impossible d'écrire le fichier", path_, reason());
        }
        p += n;
        left -= static_cast<std::size_t>(n);
        written_ += static_cast<std::size_t>(n);
    }
#ifdef __linux__
    // Start writing to disk what is written so far, every few megabytes, without waiting:
    // the disk works while the next lines are formatted, and commit's sync has only the
    // last part to wait for.
    constexpr std::size_t kStart = 8 << 20;
    if (written_ - flushed_ >= kStart) {
        ::sync_file_range(fd_, static_cast<off_t>(flushed_), static_cast<off_t>(written_ - flushed_),
                          SYNC_FILE_RANGE_WRITE);
        flushed_ = written_;
    }
#endif
}

#ifdef __linux__
// Gives the unnamed file open on `fd` the name `name`; false, with errno set, when it cannot
// (EEXIST when the name is taken).
static bool linkUnnamed(int fd, const std::string &name) {
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

static std::string randomCharacters(std::size_t n) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 pick{std::random_device{}()};
    std::string s(n, ' ');
    for (char &c : s)
        c = letters[pick() % (sizeof letters - 1)];
    return s;
}
#endif

void AtomicFile::finishWriting() {
    if (sync_ == Sync::BeforeRename && ::fsync(fd_) != 0) {
        const std::string why = reason();
        ::close(fd_);
        fd_ = -1;
        fail("Impossible d'écrire le fichier", path_, why);
    }
#ifdef __linux__
    // Complete: the unnamed file gets a scratch name, which the rename then replaces.
    for (int attempt = 0; tmpPath_.empty(); ++attempt) {
        const std::string name = scratchFilePattern(path_, static_cast<long>(::getpid())) + randomCharacters(6);
        if (linkUnnamed(fd_, name)) {
            tmpPath_ = name;
        } else if (errno != EEXIST || attempt == 100) {
            const std::string why = reason();
            ::close(fd_);
            fd_ = -1;
            fail("Impossible d'écrire le fichier", path_, why);
        }
    }
#endif
    if (::close(fd_) != 0) {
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
    const int replaced = replacesLargeFile_ ? ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1;
    if (::rename(tmpPath_.c_str(), path_.c_str()) != 0) {
        const std::string why = reason();
        if (replaced >= 0)
            ::close(replaced);
        fail("Impossible d'écrire le fichier", path_, why);
    }
    committed_ = true;
    if (replaced >= 0)
        releaseInBackground(replaced);
}

bool AtomicFile::commitIfAbsent() {
#ifdef __linux__
    // The unnamed file takes the destination's name only where none is, in one step.
    if (tmpPath_.empty()) {
        if (sync_ == Sync::BeforeRename && ::fsync(fd_) != 0)
            fail("Impossible d'écrire le fichier", path_, reason());
        const bool placed = linkUnnamed(fd_, path_);
        if (placed || errno == EEXIST) {
            committed_ = placed;
            ::close(fd_);
            fd_ = -1;
            return placed;
        }
    }
#endif
    finishWriting();
    // The file written is let go at once when one is in place already.
    const auto leave = [this] {
        ::unlink(tmpPath_.c_str());
        tmpPath_.clear();
        return false;
    };
#ifdef __linux__
    // The system puts the file in place only where none is, in one step.
    if (::renameat2(AT_FDCWD, tmpPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
        committed_ = true;
        return true;
    }
    if (errno == EEXIST)
        return leave();
    // A file system that cannot rename without replacing: look first, then rename.
    if (errno != EINVAL && errno != ENOSYS)
        fail("Impossible d'écrire le fichier", path_, reason());
#endif
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path_, ec)))
        return leave();
    if (::rename(tmpPath_.c_str(), path_.c_str()) != 0)
        fail("Impossible d'écrire le fichier", path_, reason());
    committed_ = true;
    return true;
}

void writeFileAtomically(const std::string &path, std::string_view bytes) {
    AtomicFile f(path);
    f.write(bytes);
    f.commit();
}

// Why a file of this kind cannot be read as a text file, or nothing for a regular file.
static std::optional<std::string> notARegularFile(mode_t mode) {
    if (S_ISREG(mode))
        return std::nullopt;
    if (S_ISDIR(mode))
        return systemErrorText(EISDIR);
    return std::string("ce n'est pas un fichier ordinaire");
}

int openRegularFileForReading(const std::string &path) {
    // Opened without waiting, so that a named pipe with no writer is refused, not waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail("Impossible de lire le fichier", path,
             errno == ENOENT ? std::string("fichier introuvable") : reason());
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const std::string why = reason();
        ::close(fd);
        fail("Impossible de lire le fichier", path, why);
    }
    if (const std::optional<std::string> why = notARegularFile(st.st_mode)) {
        ::close(fd);
        fail("Impossible de lire le fichier", path, *why);
    }
    return fd;
}

void requireRegularFile(const std::string &path) {
    ::close(openRegularFileForReading(path));
}

FileState fileStateOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
#ifdef __linux__
    return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
#else
    return {static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtime), 0};
#endif
}

std::size_t readInPieces(int fd, char *into, std::size_t size, const std::string &path,
                         const std::function<void(std::size_t)> &afterPiece) {
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    std::size_t used = 0;
    while (used < size) {
        const ssize_t n = ::read(fd, into + used, std::min(kPiece, size - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("Impossible de lire le fichier", path, reason());
        }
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
        ::close(fd);
        throw;
    }
    const FileState after = fileStateOf(fd);
    ::close(fd);
    if (used != expected || after != before)
        throw changedWhileReading(path);
    data.resize(used);
    return data;
}

bool fileExists(const std::string &path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

void createEmptyFile(const std::string &path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("Impossible de créer le fichier", path, reason());
    ::close(fd);
}

void createPrivateFolders(const std::string &path) {
    std::error_code ec;
    if (path.empty() || fs::is_directory(path, ec))
        return;
    const fs::path parent = fs::path(path).lexically_normal().parent_path();
    if (!parent.empty() && parent != fs::path(path))
        createPrivateFolders(parent.string());
    if (::mkdir(path.c_str(), 0700) == 0)
        return;
    if (errno != EEXIST)
        fail("Impossible de créer le dossier", path, reason());
    if (!fs::is_directory(path, ec)) // a file of that name is in the way
        fail("Impossible de créer le dossier", path, systemErrorText(ENOTDIR));
}

std::string runningProgramPath() {
#ifdef __linux__
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return program.string();
#endif
    return {};
}

std::string absoluteNormalPath(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        p = fs::path(path);
    std::string s = p.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string localStampText(std::time_t t) {
    std::tm tm {};
    ::localtime_r(&t, &tm);
    return fmt::format("{}/{}/{} à {}:{}:{}", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min,
                       tm.tm_sec);
}
