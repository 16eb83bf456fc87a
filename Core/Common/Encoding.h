#pragma once

#include <string>
#include <string_view>

// Text of a file decoded into UTF-8, with the name of the encoding it was read in.
struct DecodedText {
    std::string text;
    std::string encoding; // "UTF-8", "WINDOWS-1252", "UTF-16LE", ...
};

// Detects the encoding of `bytes` and decodes them into UTF-8.
// A byte-order mark decides first and is dropped; bytes that are valid UTF-8 are UTF-8, and
// so are UTF-8 texts with a few stray bytes (each read as U+FFFD); other files are named by uchardet, whose "ISO-8859-1" is read as Windows-1252 (its
// superset) and whose empty or unusable answer falls back to Windows-1252.
// Bytes that do not decode become U+FFFD; decoding never fails.
DecodedText decodeText(std::string bytes);

bool isValidUtf8(std::string_view bytes);

// Length in bytes of the UTF-8 character at byte `i` of `bytes`, or 0 when the bytes there
// are no UTF-8 character (a byte missing past the end included).
std::size_t utf8CharLength(std::string_view bytes, std::size_t i);

// Decodes `bytes` from `encoding` into UTF-8, replacing undecodable bytes by U+FFFD.
std::string decodeWith(std::string_view bytes, const std::string &encoding);

// Encodes UTF-8 text into `encoding`; characters it cannot hold become "?".
std::string encodeTo(std::string_view utf8, const std::string &encoding);
