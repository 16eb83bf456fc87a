#include "Core/AbstractClasses/File.h"

#include "Core/Common/Encoding.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/TextLook.h"
#include "Core/Platform/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

TextLines::Data::~Data() {
    watch.reset(); // no longer watched before it is unmapped
    if (mapped && fromFile)
        platform::unmap(mapped, mappedSize);
    else if (mapped)
        platform::releaseMemory(const_cast<char *>(mapped), mappedSize);
}

void TextLines::Data::cutLines() {
    const char *const first = view.data();
    const char *const last = first + view.size();
    // Counted first, so the list is made at its size (a record has millions of lines).
    std::size_t count = 1;
    for (const char *q = first; q < last;) {
        const void *nl = std::memchr(q, '\n', static_cast<std::size_t>(last - q));
        if (!nl)
            break;
        ++count;
        q = static_cast<const char *>(nl) + 1;
    }
    starts.reserve(count + 1);
    const char *p = first;
    while (p < last) {
        starts.push_back(static_cast<std::size_t>(p - first));
        const void *nl = std::memchr(p, '\n', static_cast<std::size_t>(last - p));
        p = nl ? static_cast<const char *>(nl) + 1 : last;
    }
    starts.push_back(view.size());
}

TextLines::TextLines() {
    static const std::shared_ptr<const Data> none = [] {
        auto d = std::make_shared<Data>();
        d->starts.push_back(0);
        return d;
    }();
    p_ = none;
}

TextLines::TextLines(const std::vector<std::string> &lines) {
    auto d = std::make_shared<Data>();
    std::size_t total = 0;
    for (const std::string &l : lines)
        total += l.size();
    d->text.reserve(total);
    d->starts.reserve(lines.size() + 1);
    for (const std::string &l : lines) {
        d->starts.push_back(d->text.size());
        d->text += l;
    }
    d->starts.push_back(d->text.size());
    d->view = d->text;
    p_ = std::move(d);
}

TextLines TextLines::fromText(std::string text) {
    auto d = std::make_shared<Data>();
    d->text = std::move(text);
    d->view = d->text;
    d->cutLines();
    return TextLines(std::shared_ptr<const Data>(std::move(d)));
}

TextLines TextLines::fromMapping(const char *mapped, std::size_t size) {
    auto d = std::make_shared<Data>();
    d->mapped = mapped;
    d->mappedSize = size;
    d->fromFile = true;
    d->view = std::string_view(mapped, size);
    d->cutLines();
    return TextLines(std::shared_ptr<const Data>(std::move(d)));
}

TextLines TextLines::fromMapping(const char *mapped, std::size_t size, std::vector<std::size_t> starts,
                                 std::size_t openingOnCharacter, std::unique_ptr<WatchedMapping> watch,
                                 std::string origin) {
    return mapping(mapped, size, std::move(starts), false, openingOnCharacter, 0, std::move(watch), std::move(origin));
}

TextLines TextLines::fromOwnedMapping(const char *region, std::size_t regionSize, const char *text,
                                      std::size_t size, std::vector<std::size_t> starts,
                                      std::size_t openingOnCharacter) {
    auto d = std::make_shared<Data>();
    d->mapped = region;
    d->mappedSize = regionSize;
    d->view = std::string_view(text, size);
    d->starts = std::move(starts);
    d->openingOnCharacter = openingOnCharacter;
    return TextLines(std::shared_ptr<const Data>(std::move(d)));
}

TextLines TextLines::fromCrLfMapping(const char *mapped, std::size_t size, std::vector<std::size_t> starts,
                                     std::size_t openingOnCharacter, unsigned helpers,
                                     std::unique_ptr<WatchedMapping> watch, std::string origin) {
    return mapping(mapped, size, std::move(starts), true, openingOnCharacter, helpers, std::move(watch),
                   std::move(origin));
}

TextLines TextLines::mapping(const char *mapped, std::size_t size, std::vector<std::size_t> starts, bool crlf,
                             std::size_t openingOnCharacter, unsigned helpers, std::unique_ptr<WatchedMapping> watch,
                             std::string origin) {
    auto d = std::make_shared<Data>();
    d->mapped = mapped;
    d->mappedSize = size;
    d->fromFile = true;
    d->watch = std::move(watch);
    d->origin = std::move(origin);
    d->view = std::string_view(mapped, size);
    d->starts = std::move(starts);
    d->crlf = crlf;
    d->helpers = helpers;
    d->openingOnCharacter = openingOnCharacter;
    return TextLines(std::shared_ptr<const Data>(std::move(d)));
}

std::size_t TextLines::copyWithoutCr(std::string_view stored, char *to) {
    const bool crlf = stored.size() >= 2 && stored[stored.size() - 2] == '\r';
    const std::size_t kept = crlf ? stored.size() - 2 : stored.size();
    std::memcpy(to, stored.data(), kept);
    if (!crlf)
        return kept;
    to[kept] = '\n';
    return kept + 1;
}

void EffectiveContent::cut(std::size_t from, std::size_t to, std::string &room,
                           std::vector<std::string_view> &out, LineShown shown) const {
    out.clear();
    out.reserve(to - from);
    if (shown == LineShown::WithoutEnd) {
        for (std::size_t k = from; k < to; ++k)
            out.push_back(source_.withoutEnd(at(k)));
        return;
    }
    if (!source_.storedWithCrLf()) {
        for (std::size_t k = from; k < to; ++k)
            out.push_back(source_.storedLine(at(k)));
        return;
    }
    std::size_t bytes = 0;
    for (std::size_t k = from; k < to; ++k)
        bytes += source_.storedLine(at(k)).size();
    // Sized once, then each line copied without its carriage return: a block of a record is
    // thousands of lines.
    room.resize(bytes);
    char *w = room.data();
    for (std::size_t k = from; k < to; ++k) {
        const std::size_t n = TextLines::copyWithoutCr(source_.storedLine(at(k)), w);
        out.emplace_back(w, n);
        w += n;
    }
}

TextLines TextLines::fromBuffer(std::unique_ptr<char[]> buffer, std::size_t size) {
    auto d = std::make_shared<Data>();
    d->owned = std::move(buffer);
    d->view = std::string_view(d->owned.get(), size);
    d->cutLines();
    return TextLines(std::shared_ptr<const Data>(std::move(d)));
}

void TextLines::releaseBefore(std::size_t i) const {
    const Data &d = *p_;
    // Memory of its own holds the only copy of its bytes: nothing is given back.
    if (!d.mapped || !d.fromFile || i >= d.starts.size())
        return;
    static const std::size_t page = platform::pageSize();
    const std::size_t upTo = d.starts[i] / page * page;
    // In steps of a few megabytes: one call per line would cost more than it saves.
    if (upTo < d.released + (std::size_t(4) << 20))
        return;
    platform::releasePages(d.mapped + d.released, upTo - d.released);
    d.released = upTo;
}

void TextLines::requireUnchanged() const {
    if (p_->watch && p_->watch->changed())
        throw changedWhileReading(p_->origin);
}

bool TextLines::equalLines(const TextLines &o) const {
    const TextLines &a = p_->crlf ? withoutCr() : *this;
    const TextLines &b = o.p_->crlf ? o.withoutCr() : o;
    return a == b;
}

std::vector<std::string> TextLines::lines() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view l : *this)
        out.emplace_back(l);
    return out;
}

bool TextLines::operator==(const std::vector<std::string> &o) const {
    if (o.size() != size())
        return false;
    for (std::size_t i = 0; i < o.size(); ++i)
        if ((*this)[i] != o[i])
            return false;
    return true;
}

std::vector<std::string> EffectiveContent::lines() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t k = 0; k < size(); ++k)
        out.emplace_back((*this)[k]);
    return out;
}

File::File(const std::string &p, Config &store) : File(p, store, forWriting) {
    // A tab opened on a path where nothing is yet shows an empty file.
    if (!fileExists(p))
        createEmptyFile(p);
    opened_content = getcontent();
    current_content = opened_content;
}

File::File(const std::string &p, Config &store, const RunContext &run) : File(p, store, forWriting) {
    if (!fileExists(p))
        createEmptyFile(p);
    opened_content = getcontent(run.reading(), run.helpers(), &run);
    current_content = opened_content;
}

File::File(const std::string &p, Config &store, TextLines lines) : File(p, store, forWriting) {
    encoding = "UTF-8";
    opened_content = std::move(lines);
    current_content = opened_content;
}

File::File(const std::string &p, Config &store, ForWriting)
    : name(baseNameOf(p)), dir_path(folderOf(p)), path(p), config(&store) {}

std::string File::baseNameOf(const std::string &p) {
    const std::size_t slash = platform::lastSeparator(p);
    const std::string fileName = slash == std::string::npos ? p : p.substr(slash + 1);
    return fileName.substr(0, fileName.find('.'));
}

std::string File::folderOf(const std::string &p) {
    const std::size_t slash = platform::lastSeparator(p);
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

namespace {

// The look over a whole mapped file: TextLook, and its first lines that open on a character.
struct Stretch : TextLook {
    std::size_t openingOnCharacter = 0;
};

// Looks over bytes [from, to) of `bytes`, mapped from its first byte (see lookOverText).
// For a file mapped (`fromFile`), the pages looked at are given back as it goes: the reader
// maps them again from the system's cache when it comes to them, and until then a field book
// of hundreds of megabytes does not sit in memory on top of what the steps before it have
// freed. Memory of its own keeps them: it holds the only copy.
TextLook lookOver(std::string_view bytes, std::size_t from, std::size_t to, bool fromFile) {
    static const std::size_t page = platform::pageSize();
    std::size_t released = from / page * page;
    return lookOverText(bytes, from, to, [&](std::size_t lookedAt) {
        if (!fromFile)
            return;
        if (const std::size_t upTo = lookedAt / page * page; upTo > released) {
            platform::releasePages(bytes.data() + released, upTo - released);
            released = upTo;
        }
    });
}

// The look over the whole mapped file, its second half on another core when it is big and
// `helpers` allows.
Stretch lookOverAll(std::string_view bytes, unsigned helpers, bool fromFile = true) {
    const std::size_t n = bytes.size();
    std::size_t half = n / 2;
    while (half < n && (static_cast<unsigned char>(bytes[half]) & 0xC0) == 0x80)
        ++half;
    TextLook first, second;
    if (n >= (std::size_t(8) << 20) && helpers > 0) {
        std::thread other([&] { second = lookOver(bytes, half, n, fromFile); });
        first = lookOver(bytes, 0, half, fromFile);
        other.join();
    } else {
        first = lookOver(bytes, 0, n, fromFile);
    }
    Stretch all;
    all.valid = first.valid && second.valid;
    all.crs = first.crs + second.crs;
    all.crlfs = first.crlfs + second.crlfs;
    all.hasNul = first.hasNul || second.hasNul;
    if (all.valid) {
        all.starts.reserve(first.starts.size() + second.starts.size() + 2);
        all.starts.push_back(0);
        all.starts.insert(all.starts.end(), first.starts.begin(), first.starts.end());
        all.starts.insert(all.starts.end(), second.starts.begin(), second.starts.end());
        all.starts.push_back(n);
        // The lines before the first one that opens on a blank, counted from the file's
        // first line (which no "\n" starts).
        if (n == 0 || opensOnBlank(bytes[0]))
            all.openingOnCharacter = 0;
        else if (first.firstBlankOpening != std::string::npos)
            all.openingOnCharacter = first.firstBlankOpening + 1;
        else if (second.firstBlankOpening != std::string::npos)
            all.openingOnCharacter = first.starts.size() + 1 + second.firstBlankOpening;
        else
            all.openingOnCharacter = all.starts.size() - 1;
    }
    return all;
}

// Hands the text of `bytes` with CR LF and lone CR read as "\n" (the LF after a CR dropped)
// to `put`, a megabyte at a time; false as soon as `put` fails.
template <class Put> bool withoutCarriageReturns(std::string_view bytes, Put put) {
    constexpr std::size_t kChunk = std::size_t(1) << 20;
    std::unique_ptr<char[]> chunk(new char[kChunk]);
    std::size_t used = 0;
    const auto add = [&](const char *p, std::size_t n) {
        while (n > 0) {
            const std::size_t take = std::min(n, kChunk - used);
            std::memcpy(chunk.get() + used, p, take);
            used += take;
            p += take;
            n -= take;
            if (used == kChunk) {
                if (!put(chunk.get(), used))
                    return false;
                used = 0;
            }
        }
        return true;
    };
    const char *r = bytes.data();
    const char *const end = r + bytes.size();
    for (;;) {
        const char *cr = static_cast<const char *>(std::memchr(r, '\r', static_cast<std::size_t>(end - r)));
        if (!cr)
            break;
        if (!add(r, static_cast<std::size_t>(cr - r)) || !add("\n", 1))
            return false;
        r = cr + 1;
        if (r < end && *r == '\n')
            ++r;
    }
    return add(r, static_cast<std::size_t>(end - r)) && (used == 0 || put(chunk.get(), used));
}

// The lines of a mapped file with carriage returns, read with their line ends as "\n".
// The text without them is written to a scratch file and mapped from there, so that the
// reader can give back what it has read as it goes (see TextLines::releaseBefore), as for
// a file without carriage returns; held in memory when no scratch file can be written.
std::optional<TextLines> linesWithoutCarriageReturns(std::string_view bytes, unsigned helpers) {
    // A file without a name in the system's temporary folder, gone once closed.
    if (const int fd = platform::openTemporary(); fd >= 0) {
        std::size_t length = 0;
        const bool written = withoutCarriageReturns(bytes, [&](const char *p, std::size_t n) {
            length += n;
            return platform::writeAll(fd, p, n);
        });
        const char *m = written && length > 0 ? platform::mapFile(fd, length) : nullptr;
        platform::closeFile(fd);
        if (m) {
            platform::adviseSequential(m, length);
            Stretch look = lookOverAll(std::string_view(m, length), helpers);
            return TextLines::fromMapping(m, length, std::move(look.starts), look.openingOnCharacter);
        }
    }
    std::unique_ptr<char[]> out(new char[bytes.size()]);
    std::size_t length = 0;
    withoutCarriageReturns(bytes, [&](const char *p, std::size_t n) {
        std::memcpy(out.get() + length, p, n);
        length += n;
        return true;
    });
    return TextLines::fromBuffer(std::move(out), length);
}

// A regular, non-empty file opened for reading, with its size. Opened without waiting: a
// named pipe is refused, not waited on.
struct OpenFile {
    int fd;
    std::size_t size;
};

std::optional<OpenFile> openRegularFile(const std::string &path) {
    const int fd = platform::openForReading(path);
    if (fd < 0)
        return std::nullopt;
    const std::optional<platform::FileInfo> info = platform::infoOf(fd);
    if (!info || !info->regular || info->size <= 0) {
        platform::closeFile(fd);
        return std::nullopt;
    }
    return OpenFile{fd, static_cast<std::size_t>(info->size)};
}

// The lines of a UTF-8 file without a byte-order mark, through a read-only map of it: the
// mapped bytes themselves (lines ending in CR LF read as ending in "\n"), or, when the file
// has a carriage return that ends no line, its text with CR LF and lone CR read as "\n" (as
// getcontent does). `hasNul` tells whether the file holds a NUL byte. Nothing for another
// file, or on any failure.
std::optional<TextLines> mappedLines(const std::string &path, bool &hasNul, unsigned helpers) {
    const std::optional<OpenFile> file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    const int fd = file->fd;
    const std::size_t size = file->size;
    const char *m = platform::mapFile(fd, size);
    if (!m) {
        platform::closeFile(fd);
        return std::nullopt;
    }
    // Watched from the first look: another program may shrink the file at any time.
    auto watch = std::make_unique<WatchedMapping>(m, size, fd);
    const auto giveUp = [&]() -> std::optional<TextLines> {
        const bool changed = watch->changed();
        watch.reset();
        platform::unmap(m, size);
        if (changed)
            throw changedWhileReading(path);
        return std::nullopt;
    };
    platform::adviseSequential(m, size);
    const std::string_view bytes(m, size);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return giveUp();
    Stretch look = lookOverAll(bytes, helpers);
    if (!look.valid || watch->changed())
        return giveUp();
    hasNul = look.hasNul;
    if (look.crs == 0)
        return TextLines::fromMapping(m, size, std::move(look.starts), look.openingOnCharacter, std::move(watch),
                                      path);
    // Lines ending in CR LF, as records written on Windows: read where they stand, each
    // block of lines copied without its carriage returns as a reader takes it.
    if (look.crs == look.crlfs)
        return TextLines::fromCrLfMapping(m, size, std::move(look.starts), look.openingOnCharacter, helpers,
                                          std::move(watch), path);
    // Lone carriage returns end lines too: the text is read through a copy without them.
    look = Stretch();
    std::optional<TextLines> lines = linesWithoutCarriageReturns(bytes, helpers);
    if (watch->changed())
        return giveUp();
    watch.reset();
    platform::unmap(m, size);
    return lines;
}

// Memory of its own for `size` bytes of a file's text: a region mapped without a file,
// advised for pages of 2 MiB when it is that large. On the virtual machines measured, reading
// a field book of 45 MB into small pages, then walking it, cost 64 and 55 ms; into large
// pages, 10 and 3 ms: each small page touched costs a translation the large ones spare.
struct OwnedRegion {
    char *base = nullptr; // what to unmap
    std::size_t size = 0;
    char *text = nullptr; // where the text goes
};

std::optional<OwnedRegion> ownedRegion(std::size_t size) {
    constexpr std::size_t kLarge = std::size_t(2) << 20;
    OwnedRegion r;
    r.size = size >= kLarge ? size + kLarge : size;
    r.base = platform::reserveMemory(r.size);
    if (!r.base)
        return std::nullopt;
    r.text = r.base;
    if (size >= kLarge) {
        r.text = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(r.base) + kLarge - 1) & ~(kLarge - 1));
        platform::adviseLargePages(r.text, size);
    }
    return r;
}

// The lines of a UTF-8 file without a byte-order mark read into memory of its own (see
// ownedRegion), its lines found by the look that checks the UTF-8. Line ends CR LF and lone
// CR are read as "\n" in place. `hasNul` tells whether the file holds a NUL byte. Nothing for
// another file, or on any failure: the file is then read and decoded as any other.
std::optional<TextLines> linesInMemory(const std::string &path, bool &hasNul, unsigned helpers,
                                       const RunContext *run) {
    const std::optional<OpenFile> file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    const int fd = file->fd;
    const std::size_t size = file->size;
    const std::optional<OwnedRegion> region = ownedRegion(size);
    if (!region) {
        platform::closeFile(fd);
        return std::nullopt;
    }
    char *const text = region->text;
    const auto giveUp = [&] {
        platform::releaseMemory(region->base, region->size);
        return std::nullopt;
    };
    // A file that shrinks, grows or is rewritten while it is read is not used at all.
    const FileState before = fileStateOf(fd);
    std::size_t used = 0;
    try {
        used = readInPieces(fd, text, size, path, [&](std::size_t done) {
            if (run)
                run->reportLoading(done, size);
        });
    } catch (...) {
        platform::closeFile(fd);
        giveUp();
        throw;
    }
    const bool changed = used != size || fileStateOf(fd) != before || static_cast<std::size_t>(before.size) != size;
    platform::closeFile(fd);
    if (changed) {
        giveUp();
        throw changedWhileReading(path);
    }
    if (used == 0 || std::string_view(text, used).substr(0, 3) == "\xEF\xBB\xBF")
        return giveUp();
    Stretch look = lookOverAll(std::string_view(text, used), helpers, false);
    if (!look.valid)
        return giveUp();
    hasNul = look.hasNul;
    if (look.crs > 0) {
        // CR LF and lone CR become "\n", in place, and the lines are found again.
        std::size_t w = 0;
        for (std::size_t r = 0; r < used; ++r) {
            if (text[r] == '\r') {
                text[w++] = '\n';
                if (r + 1 < used && text[r + 1] == '\n')
                    ++r;
            } else {
                text[w++] = text[r];
            }
        }
        used = w;
        look = lookOverAll(std::string_view(text, used), helpers, false);
    }
    return TextLines::fromOwnedMapping(region->base, region->size, text, used, std::move(look.starts),
                                       look.openingOnCharacter);
}

// Why the decoded text `t` does not give back the bytes of the file at `path` exactly, or an
// empty text. A replacement character in the text stands for bytes that did not decode,
// unless the file is valid UTF-8 that holds that character itself.
std::string inexactTextReason(const std::string &t, const std::string &encoding, const std::string &path) {
    if (std::memchr(t.data(), '\0', t.size()))
        return "il contient des octets nuls";
    if (t.find("\xEF\xBF\xBD") == std::string::npos)
        return {};
    if (encoding == "UTF-8") {
        std::string bytes = readFileBytes(path);
        const std::string_view body =
            std::string_view(bytes).substr(bytes.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0);
        if (isValidUtf8(body))
            return {};
    }
    return "il contient des octets qui ne sont pas du texte en " + encoding;
}

} // namespace

const TextLines &TextLines::withoutCr() const {
    const Data &d = *p_;
    std::call_once(d.withoutCrOnce, [&d] {
        d.withoutCrLines = std::make_unique<TextLines>(*linesWithoutCarriageReturns(d.view, d.helpers));
    });
    return *d.withoutCrLines;
}

TextLines File::getcontent(FileReading reading, unsigned helpers, const RunContext *run) {
    if (reading == FileReading::Mapped) {
        bool hasNul = false;
        if (std::optional<TextLines> lines = mappedLines(path, hasNul, helpers)) {
            encoding = "UTF-8"; // as decodeText names valid UTF-8 without a mark
            inexactText = hasNul ? "il contient des octets nuls" : "";
            return std::move(*lines);
        }
    } else {
        bool hasNul = false;
        if (std::optional<TextLines> lines = linesInMemory(path, hasNul, helpers, run)) {
            encoding = "UTF-8";
            inexactText = hasNul ? "il contient des octets nuls" : "";
            return std::move(*lines);
        }
    }
    DecodedText decoded = decodeText(readFileBytes(path));
    encoding = decoded.encoding;
    std::string &t = decoded.text;
    inexactText = inexactTextReason(t, encoding, path);
    // CR LF and lone CR become "\n", in place.
    if (t.find('\r') != std::string::npos) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < t.size(); ++r) {
            if (t[r] == '\r') {
                t[w++] = '\n';
                if (r + 1 < t.size() && t[r + 1] == '\n')
                    ++r;
            } else {
                t[w++] = t[r];
            }
        }
        t.resize(w);
    }
    return TextLines::fromText(std::move(t));
}

void File::setCurrentContent(TextLines lines) {
    current_content = std::move(lines);
    refreshEffectiveContent();
}

bool File::holdsCharacter(std::string_view line) {
    for (const char c : line)
        if (c != ' ' && c != '\t' && c != '\n')
            return true;
    return false;
}
