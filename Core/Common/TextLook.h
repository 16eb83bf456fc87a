#pragma once

// The look taken over the bytes of a file mapped for reading, before its lines are read:
// whether they are UTF-8, how their lines end, and where each line starts.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// What one look over a stretch of a file finds: whether it is valid UTF-8, its carriage
// returns and how many of them end a line, whether it holds a NUL byte, and where the lines
// that start in it start.
struct TextLook {
    bool valid = true;
    std::size_t crs = 0;   // carriage returns
    std::size_t crlfs = 0; // of them, those that end a line, right before its "\n"
    bool hasNul = false;
    std::vector<std::size_t> starts; // after every "\n" that is not the last byte of the file
    // The first of `starts` where a line opens on a blank, a tab, CR or LF, or none.
    std::size_t firstBlankOpening = std::string::npos;
};

// A line that opens on any other byte holds a character (see File::holdsCharacter).
inline bool opensOnBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Looks over bytes [from, to) of `bytes`, the whole file: `from` is 0 or the first byte of
// a character, `to` the file's size or the first byte of a character. The bytes are read
// once, in one pass that checks them and finds the line ends together, on processors with
// 256-bit vector instructions; elsewhere as lookOverTextPortable. After each megabyte,
// lookedAt(end) is told that the bytes before `end` are looked at. On a stretch that is not
// UTF-8 the look stops: only `valid` then tells anything.
TextLook lookOverText(std::string_view bytes, std::size_t from, std::size_t to,
                      const std::function<void(std::size_t)> &lookedAt);

// The same look a megabyte at a time, each megabyte checked, then searched for carriage
// returns, NUL bytes and line feeds in turn (from the cache, not from memory).
TextLook lookOverTextPortable(std::string_view bytes, std::size_t from, std::size_t to,
                              const std::function<void(std::size_t)> &lookedAt);
