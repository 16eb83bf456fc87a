/*
 * Checks UTF-8, counts line endings and finds line starts over a stretch of text, by one of two
 * routes that fill the same TextLook. lookOverText picks the route: 64-byte bit masks where the
 * processor allows it, memchr searches otherwise. Both call addLineStart in rising order, so
 * `starts` comes out sorted. Both look one byte back for a "\r", even across a block or the start
 * of the stretch, so a split CR LF is counted with its "\n". Invalid UTF-8 ends either route at
 * once, the other fields left half filled.
 */
#include "Core/Common/TextLook.h"

#include "Core/Common/Encoding.h"
#include "Core/Platform/Platform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORVANE_WIDE_LOOK 1
#endif

namespace {

// A multiple of 64, so on the wide route only the very end of the stretch can leave fewer than 64
// bytes to load.
constexpr std::size_t kBlock = std::size_t(1) << 20;

// The line that starts at `at`, right after a "\n", unless that "\n" ends the file.
inline void addLineStart(TextLook &s, std::string_view bytes, std::size_t at) {
    // The bound is the whole file, not the stretch: a "\n" that ends a stretch still opens the
    // line after it.
    if (at >= bytes.size())
        return;
    // The index is taken before the push, while size() is still the position this line will get.
    if (s.firstBlankOpening == std::string::npos && opensOnBlank(bytes[at]))
        s.firstBlankOpening = s.starts.size();
    s.starts.push_back(at);
}

#ifdef ORVANE_WIDE_LOOK

// Bit k of each mask stands for byte k of the 64 at `p`.
struct Masks {
    std::uint64_t high, lf, cr, nul;
};

__attribute__((target("avx2"))) inline std::uint64_t bitsOf(__m256i lowHalf, __m256i highHalf) {
    // movemask returns an int; going through unsigned keeps a set bit 31 from spreading as a sign
    // over the upper 32 bits of the mask.
    return std::uint64_t(static_cast<unsigned>(_mm256_movemask_epi8(lowHalf))) |
           (std::uint64_t(static_cast<unsigned>(_mm256_movemask_epi8(highHalf))) << 32);
}

__attribute__((target("avx2"))) inline Masks masksOf(const char *p) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r'), zero = _mm256_setzero_si256();
    // `high` needs no comparison: movemask takes the top bit of each byte, set exactly for bytes
    // from 0x80 up.
    return {bitsOf(a, b), bitsOf(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(b, lf)),
            bitsOf(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(b, cr)),
            bitsOf(_mm256_cmpeq_epi8(a, zero), _mm256_cmpeq_epi8(b, zero))};
}

// The look in one pass, 64 bytes at a time: masks of the bytes beyond ASCII, the line
// feeds, the carriage returns and the NUL bytes. The rare characters beyond ASCII are
// checked one by one from where the check stands.
__attribute__((target("avx2"))) TextLook lookOverTextWide(std::string_view bytes, std::size_t from,
                                                          std::size_t to,
                                                          const std::function<void(std::size_t)> &lookedAt) {
    TextLook s;
    s.starts.reserve((to - from) / 48 + 16);
    const std::string_view stretch = bytes.substr(0, to);
    const char *const data = bytes.data();
    std::size_t checked = from; // the bytes before it are UTF-8
    std::uint64_t crBefore = from > 0 && data[from - 1] == '\r' ? 1 : 0;
    std::uint64_t nuls = 0;
    char tail[64];
    for (std::size_t block = from; block < to; block += kBlock) {
        const std::size_t blockEnd = std::min(to, block + kBlock);
        for (std::size_t i = block; i < blockEnd; i += 64) {
            const std::size_t n = std::min<std::size_t>(64, blockEnd - i);
            const char *p = data + i;
            if (n < 64) {
                // The last bytes, with blanks after them, which none of the masks takes.
                std::memset(tail, ' ', sizeof tail);
                std::memcpy(tail, p, n);
                p = tail;
            }
            const Masks m = masksOf(p);
            nuls |= m.nul;
            // A character of several bytes may run past these 64 and leave `checked` beyond them;
            // the next round then resumes there, not on a continuation byte.
            if (m.high && checked < i + n) [[unlikely]] {
                std::size_t j = std::max(checked, i);
                while (j < i + n) {
                    if (static_cast<unsigned char>(data[j]) < 0x80) {
                        ++j;
                        continue;
                    }
                    const std::size_t len = utf8CharLength(stretch, j);
                    if (len == 0) {
                        s.valid = false;
                        return s;
                    }
                    j += len;
                }
                checked = j;
            }
            s.crs += static_cast<std::size_t>(__builtin_popcountll(m.cr));
            // Shifted by one, a "\r" at bit 4 lines up with a "\n" at bit 5. A "\r" at bit 63
            // falls off the shift and comes back as crBefore, at bit 0 of the next mask.
            s.crlfs += static_cast<std::size_t>(__builtin_popcountll(m.lf & ((m.cr << 1) | crBefore)));
            crBefore = m.cr >> 63;
            // lf & (lf - 1) clears the lowest set bit: 0b1010 gives byte 1, then byte 3, then
            // ends.
            for (std::uint64_t lf = m.lf; lf; lf &= lf - 1)
                addLineStart(s, bytes, i + static_cast<std::size_t>(__builtin_ctzll(lf)) + 1);
        }
        lookedAt(blockEnd);
    }
    s.hasNul = nuls != 0;
    return s;
}

#endif

} // namespace

TextLook lookOverText(std::string_view bytes, std::size_t from, std::size_t to,
                      const std::function<void(std::size_t)> &lookedAt) {
#ifdef ORVANE_WIDE_LOOK
    static const bool wide = platform::hasWideVectors();
    if (wide)
        return lookOverTextWide(bytes, from, to, lookedAt);
#endif
    return lookOverTextPortable(bytes, from, to, lookedAt);
}

TextLook lookOverTextPortable(std::string_view bytes, std::size_t from, std::size_t to,
                              const std::function<void(std::size_t)> &lookedAt) {
    TextLook s;
    s.starts.reserve((to - from) / 48 + 16);
    const auto isContinuation = [&](std::size_t i) {
        return (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
    };
    for (std::size_t a = from; a < to;) {
        std::size_t b = std::min(to, a + kBlock);
        // A block ends before the first byte of a character, so none is cut in two.
        while (b < to && isContinuation(b))
            ++b;
        const std::string_view block = bytes.substr(a, b - a);
        a = b;
        if (!isValidUtf8(block)) {
            s.valid = false;
            return s;
        }
        for (const char *p = block.data(), *end = p + block.size();;) {
            const void *cr = std::memchr(p, '\r', static_cast<std::size_t>(end - p));
            if (!cr)
                break;
            ++s.crs;
            p = static_cast<const char *>(cr) + 1;
        }
        s.hasNul = s.hasNul || std::memchr(block.data(), '\0', block.size());
        for (const char *p = block.data(), *end = p + block.size();;) {
            const void *nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
            if (!nl)
                break;
            p = static_cast<const char *>(nl) + 1;
            const auto at = static_cast<std::size_t>(p - bytes.data());
            // Reads back in the whole file, not the block, so a "\r" that closed the previous
            // block is found. `at` is one past the "\n", hence the 2.
            if (at >= 2 && bytes[at - 2] == '\r')
                ++s.crlfs;
            addLineStart(s, bytes, at);
        }
        lookedAt(b);
    }
    return s;
}
