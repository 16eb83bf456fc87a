/*
 * Implements the platform layer on the Win32 API and Microsoft's C runtime: text encodings, files,
 * memory, processes and the console. Text enters and leaves as UTF-8, so wide() converts it before
 * a wide-character call and narrow() converts what comes back. Open files are runtime descriptors;
 * handleOf() borrows the system handle underneath when a Win32 call needs one. Where a Win32
 * failure is to be reported through errno, setErrno() or errnoOf() translates it, and has to do so
 * before another system call replaces the last error. Services with no counterpart here stay as
 * empty functions or fixed answers, so callers can use the same interface.
 */
#ifdef _WIN32

#include "Core/Platform/Platform.h"

#include "Core/Common/Encoding.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <shellapi.h>

namespace fs = std::filesystem;

namespace platform {

namespace {

// UTF-8 to the system's wide characters, and back.
std::wstring wide(std::string_view text) {
    // Windows treats a length of zero as an error, so empty text is answered before the call.
    if (text.empty())
        return {};
    // The first call only measures and the second fills. The length is passed explicitly, so the
    // text needs no terminating zero and none is counted in n. With flags 0, malformed UTF-8
    // becomes a replacement character instead of failing the call.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string narrow(std::wstring_view text) {
    if (text.empty())
        return {};
    // Measured, then filled, as in wide(). The last two arguments stay null because UTF-8 accepts
    // neither a default character nor a report of its use.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                        nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The system's last error as the errno value the messages know.
int errnoOf(DWORD error) {
    // Several system errors share one errno value, so the exact cause is lost here; a code not
    // listed reads as a general input/output error.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    default:
        return EIO;
    }
}

// Call it straight after the failing call: even a successful cleanup call may overwrite the last
// error.
void setErrno() {
    errno = errnoOf(::GetLastError());
}

// The descriptor keeps ownership of the handle, which must not be closed by whoever receives it.
HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

// The code page Windows knows under an encoding's name, or 0.
unsigned codePageOf(const std::string &name) {
    // Upper-cased by hand for ASCII letters only, so the result does not depend on the locale.
    std::string n;
    for (const char c : name)
        n += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (n == "UTF-8")
        return CP_UTF8;
    if (n.rfind("WINDOWS-", 0) == 0 || n.rfind("CP", 0) == 0) {
        // The number is read from the first digit on: "WINDOWS-1252" and "CP1252" both give 1252.
        // A prefix with no digit after it gives 0.
        const std::size_t digits = n.find_first_of("0123456789");
        return digits == std::string::npos ? 0 : static_cast<unsigned>(std::atoi(n.c_str() + digits));
    }
    // The part number starts at index 9 and is added to a common base: "ISO-8859-15" gives 28590 +
    // 15 = 28605.
    if (n.rfind("ISO-8859-", 0) == 0)
        return 28590 + static_cast<unsigned>(std::atoi(n.c_str() + 9));
    // These names are matched whole. A page of 0, as for VISCII, gives the caller the same answer
    // as an unknown name.
    static const struct {
        const char *name;
        unsigned page;
    } known[] = {{"IBM852", 852},     {"IBM855", 855},       {"IBM866", 866},     {"KOI8-R", 20866},
                 {"KOI8-U", 21866},   {"MAC-CYRILLIC", 10007}, {"SHIFT_JIS", 932}, {"EUC-JP", 20932},
                 {"EUC-KR", 949},     {"GB18030", 54936},    {"BIG5", 950},       {"TIS-620", 874},
                 {"ISO-2022-JP", 50220}, {"VISCII", 0}};
    for (const auto &k : known)
        if (n == k.name)
            return k.page;
    return 0;
}

// Code points of a UTF-16 or UTF-32 text, which Windows' code pages do not cover whole.
bool unitBased(const std::string &n, int &width, bool &little) {
    // A name without a byte order counts as little-endian; no byte order mark is looked at. When
    // the result is false, width and little keep the caller's values, which convertEncoding relies
    // on.
    if (n == "UTF-16LE" || n == "UTF-16BE" || n == "UTF-16") {
        width = 2;
        little = n != "UTF-16BE";
        return true;
    }
    if (n == "UTF-32LE" || n == "UTF-32BE" || n == "UTF-32") {
        width = 4;
        little = n != "UTF-32BE";
        return true;
    }
    return false;
}

// The caller must have ruled out surrogates and values above 0x10FFFF, as nothing is checked here.
// U+20AC, for example, takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string &out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 / UTF-32 to UTF-8, each unit that is no character written as `onBad`.
std::string fromUnits(std::string_view bytes, int width, bool little, const char *onBad) {
    std::string out;
    // Builds the value from its most significant byte down, so little-endian input is read
    // backwards: the bytes AC 20 give 0x20AC. The caller makes sure that `width` bytes remain.
    const auto unit = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (int k = 0; k < width; ++k) {
            const auto b = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(little ? width - 1 - k : k)]);
            v = (v << 8) | b;
        }
        return v;
    };
    const std::size_t w = static_cast<std::size_t>(width);
    std::size_t i = 0;
    for (; i + w <= bytes.size(); i += w) {
        std::uint32_t c = unit(i);
        // A high surrogate is joined only if a whole second unit follows. Otherwise c keeps its
        // surrogate value and ends up as `onBad` below, and the next unit is read on its own.
        if (width == 2 && c >= 0xD800 && c < 0xDC00 && i + 2 * w <= bytes.size()) {
            const std::uint32_t low = unit(i + w);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The extra step of i skips the low half, which the loop would otherwise
                // read again.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += w;
            }
        }
        if ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF)
            out += onBad;
        else
            appendUtf8(out, static_cast<char32_t>(c));
    }
    // Bytes left over at the end, too few for a unit, count together as one bad character.
    if (i < bytes.size())
        out += onBad;
    return out;
}

} // namespace

std::string defaultEncoding() {
    const unsigned page = ::GetACP();
    if (page == CP_UTF8)
        return "UTF-8";
    // codePageOf reads the number back out of this form, so the name can be passed to
    // convertEncoding for any page number.
    return "WINDOWS-" + std::to_string(page);
}

// One side has to be UTF-8: text goes from `from` into UTF-8 or from UTF-8 into `to`, and other
// pairs fail. `ok` turns false only for an unsupported encoding or pair; characters replaced by
// `onBad` leave it true.
std::string convertEncoding(std::string_view bytes, const std::string &from, const std::string &to,
                            const char *onBad, bool *ok) {
    *ok = true;
    int width = 0;
    bool little = true;
    // Decoding into UTF-8: the units of UTF-16 and UTF-32 here, the code pages by Windows,
    // byte by byte for a single-byte page so that each byte without a character is one `onBad`.
    if (to == "UTF-8") {
        if (unitBased(from, width, little))
            return fromUnits(bytes, width, little, onBad);
        const unsigned page = codePageOf(from);
        // GetCPInfo also rejects a page number that Windows does not know or has not installed, so
        // a number parsed from a name needs no other check.
        CPINFO info {};
        if (page == 0 || !::GetCPInfo(page, &info)) {
            *ok = false;
            return {};
        }
        std::string out;
        out.reserve(bytes.size() + bytes.size() / 2);
        if (info.MaxCharSize == 1) {
            // Each of the 256 byte values is converted once, and the text itself then needs only a
            // table lookup per byte.
            std::string table[256];
            for (int b = 0; b < 256; ++b) {
                const char byte = static_cast<char>(b);
                wchar_t w = 0;
                // Windows fills the holes of its own code pages (0x81 of Windows-1252) with the
                // C1 control of the same number or a private-use character, where the same page
                // read on Linux has no character: a hole reads as `onBad` on either system.
                const bool read = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, &byte, 1, &w, 1) == 1;
                const bool windowsPage = page == 874 || (page >= 1250 && page <= 1258);
                // On page 1252, byte 0x81 comes back as U+0081 and is a hole, while 0x80 comes
                // back as U+20AC and is kept.
                const bool hole = windowsPage && ((b >= 0x80 && b <= 0x9F && w == static_cast<wchar_t>(b)) ||
                                                  (w >= 0xE000 && w <= 0xF8FF));
                if (read && !hole)
                    table[b] = narrow(std::wstring_view(&w, 1));
                else
                    table[b] = onBad;
            }
            // The cast to unsigned char below matters: a plain char may be negative from 0x80 up
            // and would index before the table.
            for (const char c : bytes)
                out += table[static_cast<unsigned char>(c)];
            return out;
        }
        // Multi-byte pages are converted in one piece, since a character may span bytes. Empty
        // input gives n = 0 and so an empty result.
        const int n = ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
        std::wstring w(static_cast<std::size_t>(n), L'\0');
        ::MultiByteToWideChar(page, 0, bytes.data(), static_cast<int>(bytes.size()), w.data(), n);
        return narrow(w);
    }
    // Encoding UTF-8 text: characters the page cannot hold become `onBad`.
    if (from != "UTF-8" || unitBased(to, width, little)) {
        // When `from` is not UTF-8 the condition above stops before calling unitBased, so width is
        // still 0 and the pair is refused.
        if (from == "UTF-8" && width > 0) {
            // The system's wide characters are UTF-16 units already; UTF-32 joins their pairs.
            const std::wstring w = wide(bytes);
            std::string out;
            for (std::size_t i = 0; i < w.size(); ++i) {
                // wide() yields well-formed UTF-16, so a high surrogate here is followed by its
                // low half. For a width of 2 the units are written as they are, pairs included.
                char32_t u = static_cast<char32_t>(w[i]);
                if (width == 4 && u >= 0xD800 && u < 0xDC00 && i + 1 < w.size())
                    u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<char32_t>(w[++i]) - 0xDC00);
                // Writes the low byte first for little-endian, the high byte first otherwise:
                // 0x20AC in two bytes becomes AC 20 or 20 AC. No byte order mark is added.
                for (int k = 0; k < width; ++k)
                    out += static_cast<char>((u >> (8 * (little ? k : width - 1 - k))) & 0xFF);
            }
            return out;
        }
        *ok = false;
        return {};
    }
    const unsigned page = codePageOf(to);
    CPINFO info {};
    if (page == 0 || !::GetCPInfo(page, &info)) {
        *ok = false;
        return {};
    }
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        // Characters go through one at a time so that each lost one gives its own `onBad`. The
        // minimum of 1 keeps the loop moving even for a length of 0.
        const std::size_t len = std::max<std::size_t>(utf8CharLength(bytes, i), 1);
        const std::wstring w = wide(bytes.substr(i, len));
        char buffer[16];
        // For a page such as 1252, refusing best-fit characters keeps Windows from quietly writing
        // a look-alike letter; the missing character sets `lost` instead.
        BOOL lost = FALSE;
        const int n = ::WideCharToMultiByte(page, WC_NO_BEST_FIT_CHARS, w.data(), static_cast<int>(w.size()), buffer,
                                            sizeof buffer, nullptr, page == CP_UTF8 ? nullptr : &lost);
        if (n <= 0 || lost)
            out += onBad;
        else
            out.append(buffer, static_cast<std::size_t>(n));
        i += len;
    }
    return out;
}

// Going through wide() matters: a path built directly from a narrow string would be read in the
// system's code page, not as UTF-8.
fs::path pathOf(const std::string &path) {
    return fs::path(wide(path));
}

std::string textOf(const fs::path &path) {
    return narrow(path.native());
}

// Windows accepts both separators, even mixed in one path. The result is npos when there is none.
std::size_t lastSeparator(std::string_view path) {
    return path.find_last_of("/\\");
}

int openForReading(const std::string &path) {
    // Binary mode keeps line ends as stored and stops Ctrl+Z from reading as the end of the file;
    // child processes do not inherit the descriptor.
    return ::_wopen(wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int createNew(const std::string &path) {
    // _O_EXCL makes the check and the creation one step: an existing file fails with EEXIST and is
    // left untouched.
    return ::_wopen(wide(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}

bool closeFile(int fd) {
    return ::_close(fd) == 0;
}

long long readSome(int fd, char *into, std::size_t size) {
    // The runtime takes an unsigned count but returns an int, so one call is limited to 1 GiB. A
    // request for 3 GiB returns at most that much, and the caller has to loop; 0 is the end of the
    // file and -1 an error.
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    return ::_read(fd, into, piece);
}

long long writeSome(int fd, const char *bytes, std::size_t size) {
    // Limited as in readSome: the result may be less than `size`, and the caller writes the rest.
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30));
    return ::_write(fd, bytes, piece);
}

bool syncFile(int fd) {
    // Flushing needs a descriptor that was opened for writing.
    return ::FlushFileBuffers(handleOf(fd)) != 0;
}

void startWriteBack(int, std::size_t, std::size_t) {}

namespace {

long long ticks(FILETIME t) {
    return (static_cast<long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

FileInfo infoFrom(const BY_HANDLE_FILE_INFORMATION &data) {
    FileInfo info;
    info.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    info.regular = !info.folder && (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) == 0;
    // The low half is unsigned, so joining it to the shifted high half cannot spread a sign bit;
    // ticks() relies on the same.
    info.size = (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    // Hundreds of nanoseconds since 1601.
    const long long t = ticks(data.ftLastWriteTime);
    // The subtracted seconds are those between 1601 and 1970. A time 15,000,000 ticks after the
    // start of 1970 gives 1 second and 5,000,000 * 100 = 500,000,000 nanoseconds.
    info.seconds = t / 10'000'000 - 11'644'473'600LL;
    info.nanoseconds = static_cast<long>(t % 10'000'000) * 100;
    // On this platform the field carries the file's creation time, in whole seconds.
    info.statusChange = static_cast<std::time_t>(ticks(data.ftCreationTime) / 10'000'000 - 11'644'473'600LL);
    return info;
}

} // namespace

std::optional<FileInfo> infoOf(int fd) {
    const HANDLE h = handleOf(fd);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        FileInfo info;
        return info; // a console, a pipe: neither a file nor a folder
    }
    BY_HANDLE_FILE_INFORMATION data {};
    if (!::GetFileInformationByHandle(h, &data)) {
        setErrno();
        return std::nullopt;
    }
    return infoFrom(data);
}

std::optional<FileInfo> infoOf(const std::string &path) {
    // Asking for attributes alone and sharing everything lets a file be examined while another
    // program has it open. FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened this
    // way.
    const HANDLE h = ::CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        setErrno();
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION data {};
    // The error is translated before CloseHandle, which could change it, and the handle is closed
    // on both outcomes.
    const bool got = ::GetFileInformationByHandle(h, &data);
    if (!got)
        setErrno();
    ::CloseHandle(h);
    if (!got)
        return std::nullopt;
    return infoFrom(data);
}

std::optional<std::string> writeRefusal(const std::string &path) {
    const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
    // No value means no objection from here: a path that cannot be examined, or a folder, is left
    // for the later operation to report.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return std::string("fichier en lecture seule");
    return std::nullopt;
}

bool takePermissions(int fd, const std::string &like, long long largeSize) {
    // Windows keeps a file's permissions in the folder's rules, which the new file takes;
    // only the read-only mark is its own, and a file that has it is refused before.
    (void)fd;
    const std::optional<FileInfo> info = infoOf(like);
    // The answer rests on `like` alone: it must be a regular file of at least largeSize bytes, and
    // one that cannot be examined gives false.
    return info && info->regular && info->size >= largeSize;
}

// The second parameter has no effect here. A folder that already exists is a failure, with errno
// set to EEXIST.
bool makeFolder(const std::string &path, bool) {
    if (::CreateDirectoryW(wide(path).c_str(), nullptr))
        return true;
    setErrno();
    return false;
}

bool removeFile(const std::string &path) {
    if (::DeleteFileW(wide(path).c_str()))
        return true;
    setErrno();
    return false;
}

bool replaceFile(const std::string &from, const std::string &to) {
    // An existing target is replaced, and the call returns only once the move has reached the
    // disk. Copying is not allowed by the flags, so a move to another volume fails.
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    setErrno();
    return false;
}

int renameIfAbsent(const std::string &from, const std::string &to) {
    // Without the replace flag an existing target stays as it is. The result is 1 for renamed, 0
    // for a name already taken, and -1 for another failure, with errno set.
    if (::MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return 1;
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return 0;
    errno = errnoOf(error);
    return -1;
}

// Files without a name are not offered here: opening one reports failure, and nameUnnamed always
// answers ENOSYS.
int openUnnamed(const std::string &) {
    return -1;
}

bool nameUnnamed(int, const std::string &) {
    errno = ENOSYS;
    return false;
}

int createScratch(const std::string &pattern, std::string &name) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, so concurrent calls share no state and need no lock.
    thread_local std::mt19937 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = pattern;
        // Six characters are appended to the pattern; the - 1 leaves out the string's terminating
        // zero, so 62 letters and digits can be drawn.
        for (int k = 0; k < 6; ++k)
            name += letters[pick() % (sizeof letters - 1)];
        const HANDLE h = ::CreateFileW(wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                       CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            // On success the descriptor owns the handle and closeFile releases both; on failure
            // the handle is still ours to close.
            const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
            if (fd < 0)
                ::CloseHandle(h);
            return fd;
        }
        // Only a name already taken is worth another draw; any other error would come back, so it
        // ends the search.
        if (::GetLastError() != ERROR_FILE_EXISTS) {
            setErrno();
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

int openTemporary() {
    wchar_t folder[MAX_PATH + 1] = {};
    if (::GetTempPathW(MAX_PATH + 1, folder) == 0)
        return -1;
    wchar_t name[MAX_PATH + 1] = {};
    // With 0 as its number, this call also creates the file to claim the name. That is why the
    // file is opened with CREATE_ALWAYS below and deleted by hand if that fails.
    if (::GetTempFileNameW(folder, L"orv", 0, name) == 0)
        return -1;
    // Removed by the system once the last handle and map of it are closed.
    const HANDLE h = ::CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        ::DeleteFileW(name);
        return -1;
    }
    // If no descriptor can be had, closing the handle also removes the file, through its
    // delete-on-close flag.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY);
    if (fd < 0)
        ::CloseHandle(h);
    return fd;
}

std::size_t pageSize() {
    // Asked once, on first use; later calls return the stored value, and the first use may come
    // from several threads at once.
    static const std::size_t page = [] {
        SYSTEM_INFO info {};
        ::GetSystemInfo(&info);
        return static_cast<std::size_t>(info.dwPageSize);
    }();
    return page;
}

const char *mapFile(int fd, std::size_t size) {
    // The two zeros make the mapping as long as the file, which cannot work for an empty file: the
    // result is then null. The caller gives the view back with unmap().
    const HANDLE mapping = ::CreateFileMappingW(handleOf(fd), nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mapping)
        return nullptr;
    // The view keeps the mapping alive once its handle is closed.
    const void *view = ::MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, size);
    ::CloseHandle(mapping);
    return static_cast<const char *>(view);
}

// Takes the exact address mapFile returned; the system knows the length, so the size is not used.
void unmap(const char *at, std::size_t) {
    ::UnmapViewOfFile(at);
}

// This and releasePages are only hints about memory use, so doing nothing leaves the mapped
// contents as they are.
void adviseSequential(const char *, std::size_t) {}

void releasePages(const char *, std::size_t) {}

char *reserveMemory(std::size_t size) {
    // The memory is reserved and committed together, zero-filled and usable at once, while
    // physical pages are assigned on first touch. Null means failure.
    return static_cast<char *>(::VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
}

void adviseLargePages(char *, std::size_t) {}

// MEM_RELEASE needs a size of 0 and the very address reserveMemory returned; the whole block goes
// at once.
void releaseMemory(char *at, std::size_t) {
    ::VirtualFree(at, 0, MEM_RELEASE);
}

// Mappings are not watched here: -1 stands for no watch, mappingLost always answers no, and
// unwatchMapping has nothing to undo.
int watchMapping(const char *, std::size_t) {
    return -1;
}

bool mappingLost(int) {
    return false;
}

void unwatchMapping(int) {}

long processId() {
    return static_cast<long>(::GetCurrentProcessId());
}

bool processIsGone(long pid) {
    const HANDLE h = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    // An invalid parameter means that no process has this number. Any other refusal, such as
    // denied access, does not show that it ended, so it counts as still there.
    if (!h)
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    // A process that has ended can still be opened while someone holds a handle to it, so its exit
    // code is checked too.
    const bool gone = ::GetExitCodeProcess(h, &code) && code != STILL_ACTIVE;
    ::CloseHandle(h);
    return gone;
}

std::string hostName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // Going in, the size includes room for the terminating zero; coming out, it counts only the
    // characters of the name.
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!::GetComputerNameW(name, &size) || size == 0)
        return "local";
    return narrow(std::wstring_view(name, size));
}

std::string runningProgramPath() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0)
            return {};
        // A result that fills the buffer means the path was cut, so the buffer doubles and the
        // call is repeated: 260, 520, 1040 characters.
        if (n < name.size())
            return narrow(std::wstring_view(name.data(), n));
        name.resize(name.size() * 2);
    }
}

std::optional<std::string> environmentVariable(const char *name) {
    const wchar_t *value = ::_wgetenv(wide(name).c_str());
    if (!value)
        return std::nullopt;
    return narrow(value);
}

std::vector<std::string> programArguments(int argc, char **argv) {
    int count = 0;
    // The arguments are split again from the wide command line, because argv holds them in the
    // system's code page and may have lost characters. If the count differs from argc, argv is
    // used as it came.
    wchar_t **args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!args || count != argc) {
        if (args)
            ::LocalFree(args);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(narrow(args[i]));
    ::LocalFree(args);
    return out;
}

// Output is UTF-8, and binary mode on descriptors 1 and 2 keeps each line feed from being written
// as a carriage return and line feed.
void prepareConsole() {
    ::SetConsoleOutputCP(CP_UTF8);
    ::_setmode(1, _O_BINARY);
    ::_setmode(2, _O_BINARY);
}

std::tm localTime(std::time_t t) {
    // Filled in the caller's own copy, so no buffer is shared between threads.
    std::tm tm {};
    ::localtime_s(&tm, &t);
    return tm;
}

bool hasWideVectors() {
    // The processor is asked once and the answer kept for later calls.
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}

} // namespace platform

#endif
