/*
 * Answers the platform calls of Platform.h with POSIX and Linux system calls, and compiles to
 * nothing on Windows. Most functions are thin wrappers that keep no state and leave errno as the
 * system set it, so a caller must read it before making another call. Mapped files are the
 * exception: watchMapping records a map in a shared table of slots, and a SIGBUS handler looks
 * there to put zeros in place of pages that vanish. The caller asks mappingLost once it has read,
 * then gives the slot back with unwatchMapping. Calls that only Linux has are given a fallback or
 * a plain failure elsewhere.
 */
#ifndef _WIN32

#include "Core/Platform/Platform.h"

#include "Core/Common/Encoding.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <iconv.h>
#include <mutex>
#include <random>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform {

std::string defaultEncoding() {
    return "UTF-8";
}

// `onBad` is appended to the result as it stands, without conversion, so it must already be in the
// target encoding. `ok` is written on both paths and must not be null.
std::string convertEncoding(std::string_view bytes, const std::string &from, const std::string &to,
                            const char *onBad, bool *ok) {
    iconv_t cd = iconv_open(to.c_str(), from.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *ok = false;
        return {};
    }
    *ok = true;
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    char buffer[8192];
    char *in = const_cast<char *>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        char *o = buffer;
        std::size_t oLeft = sizeof buffer;
        std::size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // iconv may have converted part of the input before it stopped, so what it wrote is kept
        // before the result is looked at. With E2BIG the buffer was merely full, and the loop goes
        // on from where `in` now points.
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // A character the target cannot hold, read from UTF-8: one replacement for the
            // whole character. An invalid or truncated sequence: one replacement, then go on
            // after that byte.
            out += onBad;
            const std::size_t length = from == "UTF-8" ? utf8CharLength(std::string_view(in, inLeft), 0) : 0;
            // At least one byte is skipped, so the loop moves forward even where no character
            // length is known.
            const std::size_t skip = length > 0 ? length : 1;
            in += skip;
            inLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // A call without input writes the bytes that bring a stateful encoding back to its initial
    // state; without it the text could end in a shifted state.
    char *o = buffer;
    std::size_t oLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    iconv_close(cd);
    return out;
}

fs::path pathOf(const std::string &path) {
    return fs::path(path);
}

std::string textOf(const fs::path &path) {
    return path.string();
}

std::size_t lastSeparator(std::string_view path) {
    return path.rfind('/');
}

int openForReading(const std::string &path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int createNew(const std::string &path) {
    // O_EXCL makes the test for an existing file and the creation a single step, and the mode 0666
    // is reduced by the process's umask.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

bool closeFile(int fd) {
    return ::close(fd) == 0;
}

long long readSome(int fd, char *into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// May write fewer bytes than asked; writeAll calls it again for the rest.
long long writeSome(int fd, const char *bytes, std::size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

bool syncFile(int fd) {
    return ::fsync(fd) == 0;
}

// Only starts the transfer and reports nothing, so syncFile is still needed to know that the bytes
// are on the disk.
void startWriteBack(int fd, std::size_t from, std::size_t size) {
#ifdef __linux__
    ::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)from, (void)size;
#endif
}

static FileInfo infoFrom(const struct stat &st) {
    FileInfo info;
    info.regular = S_ISREG(st.st_mode);
    info.folder = S_ISDIR(st.st_mode);
    info.size = static_cast<long long>(st.st_size);
#ifdef __linux__
    info.seconds = static_cast<long long>(st.st_mtim.tv_sec);
    info.nanoseconds = st.st_mtim.tv_nsec;
#else
    info.seconds = static_cast<long long>(st.st_mtime);
#endif
    info.statusChange = st.st_ctime;
    return info;
}

std::optional<FileInfo> infoOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return infoFrom(st);
}

std::optional<FileInfo> infoOf(const std::string &path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return infoFrom(st);
}

std::optional<std::string> writeRefusal(const std::string &path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode))
        return std::nullopt;
    // The empty text means that the reason is in errno, as access left it.
    if (::access(path.c_str(), W_OK) != 0)
        return std::string();
    // access grants the superuser writing whatever the mode, so the write bits are looked at as
    // well: 0444 & 0222 is 0, which reads as read-only.
    if ((existing.st_mode & 0222) == 0)
        return std::string("fichier en lecture seule");
    return std::nullopt;
}

bool takePermissions(int fd, const std::string &like, long long largeSize) {
    struct stat st {};
    if (::stat(like.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
        return S_ISREG(st.st_mode) && st.st_size >= largeSize;
    }
    // The umask can only be read by setting another, so it is put back at once. With a mask of 022
    // the file gets 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    return false;
}

bool makeFolder(const std::string &path, bool privateFolder) {
    return ::mkdir(path.c_str(), privateFolder ? 0700 : 0777) == 0;
}

bool removeFile(const std::string &path) {
    return ::unlink(path.c_str()) == 0;
}

bool replaceFile(const std::string &from, const std::string &to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

int renameIfAbsent(const std::string &from, const std::string &to) {
#ifdef __linux__
    // The system puts the file in place only where none is, in one step.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 1;
    if (errno == EEXIST)
        return 0;
    // A file system that cannot rename without replacing: look first, then rename.
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
#endif
    // symlink_status does not follow a link, so a symbolic link whose target is missing still
    // counts as something at `to`.
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)))
        return 0;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 1 : -1;
}

int openUnnamed(const std::string &folder) {
#ifdef __linux__
    // Linked by its entry in /proc when named, so only where that entry can be followed.
    if (::access("/proc/self/fd", X_OK) == 0)
        return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
#else
    (void)folder;
#endif
    return -1;
}

bool nameUnnamed(int fd, const std::string &name) {
#ifdef __linux__
    const std::string entry = "/proc/self/fd/" + std::to_string(fd);
    // The entry in /proc is itself a link: AT_SYMLINK_FOLLOW makes the new name point to the open
    // file rather than to that entry. linkat never replaces, hence EEXIST when the name is taken.
    return ::linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
    (void)fd, (void)name;
    errno = ENOSYS;
    return false;
#endif
}

int createScratch(const std::string &pattern, std::string &name) {
    // mkstemp needs the six X at the end and overwrites them in place, so `name` holds the real
    // file name afterwards.
    name = pattern + "XXXXXX";
    return ::mkstemp(name.data());
}

int openTemporary() {
    const char *tmpdir = std::getenv("TMPDIR");
    for (const char *dir : {tmpdir, "/tmp"}) {
        if (!dir || !*dir)
            continue;
#ifdef O_TMPFILE
        const int fd = ::open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
#endif
    }
    return -1;
}

std::size_t pageSize() {
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

const char *mapFile(int fd, std::size_t size) {
    void *m = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    return m == MAP_FAILED ? nullptr : static_cast<const char *>(m);
}

void unmap(const char *at, std::size_t size) {
    ::munmap(const_cast<char *>(at), size);
}

void adviseSequential(const char *at, std::size_t size) {
    ::madvise(const_cast<char *>(at), size, MADV_SEQUENTIAL);
}

// The pages may be dropped because the map is private and read-only: the next read loads them from
// the file. On memory from reserveMemory the same advice would lose the contents.
void releasePages(const char *at, std::size_t size) {
    ::madvise(const_cast<char *>(at), size, MADV_DONTNEED);
}

char *reserveMemory(std::size_t size) {
    void *m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return m == MAP_FAILED ? nullptr : static_cast<char *>(m);
}

void adviseLargePages(char *at, std::size_t size) {
#ifdef MADV_HUGEPAGE
    ::madvise(at, size, MADV_HUGEPAGE);
#else
    (void)at, (void)size;
#endif
}

void releaseMemory(char *at, std::size_t size) {
    ::munmap(at, size);
}

#ifdef __linux__

namespace {

// The maps being watched, as the fault handler sees them: a slot is in use while `begin` is
// not 0. Plain atomics, so the handler reads them without a lock.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
constexpr int kSlots = 256;
Slot slots[kSlots];
// Replaced by the real page size before the handler is installed, so the handler never works with
// this first value.
std::uintptr_t watchedPageSize = 4096;
struct sigaction previous {};

// A page of a watched map is gone: zero bytes in its place and in every later page of the
// map (the file has shrunk: those are gone too), and the map marked. Any other fault is the
// previous handler's, or ends the process as it would have.
void onBusError(int sig, siginfo_t *info, void *context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot &s : slots) {
        const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = s.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        // Rounds the address down to its page, the page size being a power of two: a fault at byte
        // 5000 of a map gives byte 4096 with pages of 4096. MAP_FIXED then replaces the pages
        // where they are, so the reader's pointers stay good.
        const std::uintptr_t from = at & ~(watchedPageSize - 1);
        void *zeros = ::mmap(reinterpret_cast<void *>(from), end - from, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            s.lost.store(true, std::memory_order_release);
            return; // the read is made again, over the zeros
        }
        // The zeros could not be mapped, so the fault is handled like one outside the watched
        // maps.
        break;
    }
    // SA_SIGINFO tells which of the two handler forms was registered; they may share storage, so
    // only the matching one can be called.
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    // The fault happens again on return, with the system's own handling.
    ::signal(sig, SIG_DFL);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        watchedPageSize = static_cast<std::uintptr_t>(pageSize());
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous);
    });
}

} // namespace

int watchMapping(const char *begin, std::size_t size) {
    installHandler();
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    // The end is rounded up to a whole page, since the handler maps whole pages: 5000 bytes with
    // pages of 4096 give 8192.
    const std::uintptr_t e = b + ((size + watchedPageSize - 1) & ~(watchedPageSize - 1));
    for (int i = 0; i < kSlots; ++i) {
        std::uintptr_t free = 0;
        // `end` and `lost` are set while `begin` holds a mark no map can have (1), then `begin`.
        if (!slots[i].begin.compare_exchange_strong(free, 1, std::memory_order_acq_rel))
            continue;
        slots[i].lost.store(false, std::memory_order_relaxed);
        slots[i].end.store(e, std::memory_order_release);
        // Published last: a handler that reads this address with acquire also sees the `end` and
        // `lost` stored before it.
        slots[i].begin.store(b, std::memory_order_release);
        return i;
    }
    // All the slots are taken; the map stays usable but unwatched, and -1 must not be passed to
    // the two functions below.
    return -1;
}

// Ask before unwatchMapping: once given back, the slot may go to another map, which clears the
// mark.
bool mappingLost(int slot) {
    return slots[slot].lost.load(std::memory_order_acquire);
}

// To be called before the map is removed; otherwise a later fault in memory reusing those
// addresses would be taken for this map's.
void unwatchMapping(int slot) {
    slots[slot].begin.store(0, std::memory_order_release);
}

#else

int watchMapping(const char *, std::size_t) {
    return -1;
}
bool mappingLost(int) {
    return false;
}
void unwatchMapping(int) {}

#endif

long processId() {
    return static_cast<long>(::getpid());
}

bool processIsGone(long pid) {
    // Signal 0 delivers nothing and only tests for the process. A refusal for lack of rights
    // (EPERM) means that it exists, so ESRCH alone counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string hostName() {
    // Filled with zeros and its last byte withheld from gethostname, so that a name cut short
    // still ends properly.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return "local";
    return name;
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

std::optional<std::string> environmentVariable(const char *name) {
    const char *value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

std::vector<std::string> programArguments(int argc, char **argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void prepareConsole() {}

std::tm localTime(std::time_t t) {
    // localtime_r fills the caller's own structure, where localtime would share one between
    // threads.
    std::tm tm {};
    ::localtime_r(&t, &tm);
    return tm;
}

bool hasWideVectors() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

} // namespace platform

#endif
