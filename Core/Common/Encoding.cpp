/*
 * Turns the bytes of a file into UTF-8 text, with the name of the encoding found, and UTF-8 text
 * back into another encoding. Decoding tries the surest signs first: a byte order mark, then text
 * valid as UTF-8 throughout, then text mostly so. Only what is left goes to the guess of uchardet,
 * with WINDOWS-1252 as the last resort. The UTF-8 tests all rest on one function that measures the
 * character at a position.
 */
#include "Core/Common/Encoding.h"

#include "Core/Platform/Platform.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <uchardet/uchardet.h>

static const char kReplacement[] = "\xEF\xBF\xBD";

// Length in bytes of the character at `i`, or 0 when no valid one starts there. `i` must be below
// the size, since the first byte is read unchecked.
std::size_t utf8CharLength(std::string_view b, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80)
        return 1;
    std::size_t len;
    // Only the second byte has limits that depend on the first: E0 and F0 raise the lower one to
    // shut out overlong forms, ED stops before the surrogates, and F4 stops at U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        len = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0;
        if (c == 0xED)
            hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90;
        if (c == 0xF4)
            hi = 0x8F;
    } else
        return 0;
    // Comes before any following byte is read: a character cut by the end of the text, such as E2
    // 82 alone, gives 0.
    if (i + len > b.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (std::size_t k = 2; k < len; ++k)
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
    return len;
}

// Mostly UTF-8: at least one multi-byte character, and no more stray bytes than such
// characters. Single-byte Western text almost never forms valid multi-byte sequences,
// so a file like this is UTF-8 damaged in a few places, not another encoding.
static bool isMostlyUtf8(std::string_view bytes) {
    std::size_t multi = 0, stray = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = utf8CharLength(bytes, i);
        if (len == 0) {
            ++stray;
            ++i;
        } else {
            multi += len > 1;
            i += len;
        }
    }
    // C3 A9 then E9 and a space count one multi-byte character and one stray byte, which passes; a
    // second stray E9 would not.
    return multi > 0 && stray <= multi;
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        // Runs of ASCII, thirty-two bytes, then eight bytes at a time.
        while (i + 32 <= bytes.size()) {
            std::uint64_t w[4];
            std::memcpy(w, bytes.data() + i, 32);
            // The mask keeps the top bit of each byte, which is zero in ASCII. Copying with memcpy
            // lets the words be read at an unaligned address.
            if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL)
                break;
            i += 32;
        }
        while (i + 8 <= bytes.size()) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + i, 8);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        // Then byte by byte up to the next character beyond ASCII.
        while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80)
            ++i;
        if (i >= bytes.size())
            break;
        std::size_t len = utf8CharLength(bytes, i);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

static std::string decodeUtf8Lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t len = utf8CharLength(bytes, i);
        // One replacement for each bad byte, not for each broken sequence: E2 82 followed by a
        // space gives two replacements, then the space.
        if (len == 0) {
            out += kReplacement;
            ++i;
        } else {
            out.append(bytes.substr(i, len));
            i += len;
        }
    }
    return out;
}

static std::string convert(std::string_view bytes, const std::string &from, const std::string &to,
                           const char *onBad, bool *ok) {
    return platform::convertEncoding(bytes, from, to, onBad, ok);
}

std::string decodeWith(std::string_view bytes, const std::string &encoding) {
    if (encoding == "UTF-8")
        return decodeUtf8Lossy(bytes);
    bool ok = false;
    std::string out = convert(bytes, encoding, "UTF-8", kReplacement, &ok);
    // The second try replaces the whole text, and the caller is not told that another encoding was
    // used.
    if (!ok)
        out = convert(bytes, "WINDOWS-1252", "UTF-8", kReplacement, &ok);
    return out;
}

std::string encodeTo(std::string_view utf8, const std::string &encoding) {
    if (encoding == "UTF-8")
        return std::string(utf8);
    bool ok = false;
    std::string out = convert(utf8, "UTF-8", encoding, "?", &ok);
    // When the conversion fails, the text comes back as UTF-8 rather than being lost.
    return ok ? out : std::string(utf8);
}

static std::string detectWithUchardet(std::string_view bytes) {
    uchardet_t ud = uchardet_new();
    std::string name;
    // Zero means success for uchardet. The name is copied before the detector is deleted, because
    // the pointer belongs to the detector.
    if (uchardet_handle_data(ud, bytes.data(), bytes.size()) == 0) {
        uchardet_data_end(ud);
        const char *charset = uchardet_get_charset(ud);
        if (charset)
            name = charset;
    }
    uchardet_delete(ud);
    return name;
}

DecodedText decodeText(std::string bytes) {
    const std::string_view view(bytes);
    auto starts = [&](std::string_view bom) { return view.substr(0, bom.size()) == bom; };
    using namespace std::string_view_literals;
    if (starts("\xEF\xBB\xBF"sv)) {
        if (isValidUtf8(view.substr(3)))
            return {bytes.substr(3), "UTF-8"};
        return {decodeUtf8Lossy(view.substr(3)), "UTF-8"};
    }
    // Must come before the UTF-16LE test, whose mark FF FE begins this one too. The sv suffix
    // keeps the zero bytes, where a plain C string would end at the first.
    if (starts("\xFF\xFE\x00\x00"sv))
        return {decodeWith(view.substr(4), "UTF-32LE"), "UTF-32LE"};
    if (starts("\x00\x00\xFE\xFF"sv))
        return {decodeWith(view.substr(4), "UTF-32BE"), "UTF-32BE"};
    if (starts("\xFF\xFE"sv))
        return {decodeWith(view.substr(2), "UTF-16LE"), "UTF-16LE"};
    if (starts("\xFE\xFF"sv))
        return {decodeWith(view.substr(2), "UTF-16BE"), "UTF-16BE"};
    // `view` looks into `bytes`, so the move is made only in a return, after the last use of
    // `view`.
    if (isValidUtf8(view))
        return {std::move(bytes), "UTF-8"};
    if (isMostlyUtf8(view))
        return {decodeUtf8Lossy(view), "UTF-8"};

    std::string name = detectWithUchardet(view);
    if (name == "UTF-8")
        return {decodeUtf8Lossy(view), "UTF-8"};
    // WINDOWS-1252 has printable characters where ISO-8859-1 has the control codes 80 to 9F, and
    // agrees with it elsewhere. Plain ASCII has already returned as valid UTF-8, so that answer
    // cannot be right here.
    if (name.empty() || name == "ASCII" || name == "ISO-8859-1")
        name = "WINDOWS-1252";
    bool usable = false;
    std::string text = convert(view, name, "UTF-8", kReplacement, &usable);
    // The name changes along with the text, so the pair returned tells the encoding really used.
    if (!usable) {
        name = "WINDOWS-1252";
        text = convert(view, name, "UTF-8", kReplacement, &usable);
    }
    return {std::move(text), name};
}
