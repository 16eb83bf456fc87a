#pragma once

#include "Core/Common/Quote.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Number and column texts shared by every reader and writer.

// Fixed point with `decimals` decimals, correctly rounded from the double
// (1.25 with one decimal is 1.2, -0.000001 with five is -0.00000). Not a number prints "nan".
std::string fixedText(double value, int decimals);

// Shortest round-trip form of a decimal number, always showing it is decimal:
// 0.1, 2.0, -0.0, 1e-05, 1e+16, nan, inf.
std::string shortestText(double value);

// A decimal number in the usual notation (optional sign, digits, fraction, exponent),
// or nan / inf / infinity in any letter case; blanks around it are allowed.
// No value when the text is anything else.
std::optional<double> parseDecimal(std::string_view text);

// What a number of the leveling model stands for, in metres.
enum class Measure {
    Reading,          // staff reading
    Distance,         // distance between level and staff
    Altitude,         // altitude of a point
    StdDev,           // standard deviation of a reading
    HeightDifference, // height difference of an observation file
    Sigma,            // its standard deviation (negative: the line is set aside)
};

// Whether `value` can stand for `what`: always a finite number; readings, altitudes and
// height differences within ±100000 m, distances from 0 to 100000 m, standard deviations
// of readings not negative.
bool acceptableMeasure(Measure what, double value);

// The rule of acceptableMeasure as a message says it ("une distance est ...").
std::string_view measureRule(Measure what);

// The number `text` stands for as `what`. Throws ValueError naming `text` and `lineNumber`
// when it is not a number, or not an acceptable one.
double measureValue(std::string_view text, Measure what, int lineNumber);

// Checks a value read as `text` (a word of a record, say); throws the ValueError of
// measureValue when the value cannot stand for `what`.
void checkMeasure(double value, Measure what, std::string_view text, int lineNumber);

// Whether a point name can stand in a column of the field book and of the observation file:
// not empty, no blank, tab or other white space inside (the columns are cut there), no "*"
// anywhere (a comment starts there in the observation file, and a field book line starting
// with it is a comment), no "@" at its start (an include line of the observation file) and
// no "###" at its start (a comment of the field book).
bool fitsColumn(std::string_view pointName);

// The warning a record with lengths in feet gets once: its readings, distances and heights
// are converted to metres (0.3048 m to the foot).
std::string feetNotice(std::string_view path);

// A signed whole number (optional sign, digits, blanks around allowed) that fits in 64 bits.
std::optional<long long> parseWhole(std::string_view text);

// Left-aligned, padded with blanks to `width` characters; a text that fills or overflows
// its column is returned whole with one blank after it, so that it never runs into the next
// column. Width counts characters, not bytes.
std::string padColumn(std::string_view text, std::size_t width = 15);

// padColumn(text, width) appended to `out`, and the same for fixedText(value, decimals):
// the writers' lines are built in one buffer.
void appendColumn(std::string &out, std::string_view text, std::size_t width = 15);
void appendFixed(std::string &out, double value, int decimals);
void appendFixedColumn(std::string &out, double value, int decimals, std::size_t width = 15);

// The text of fixedText(value, decimals) written at `to`, for the figures whose digits come
// quickly and surely (finite, below 1e9, at most 9 decimals, not too near a tie): returns
// the end of the text, or nullptr, writing nothing, for any other figure. `to` has room for
// kFixedQuickRoom bytes.
inline constexpr std::size_t kFixedQuickRoom = 32;
char *writeFixedQuick(char *to, double value, int decimals);

// Eight bytes from `p`, the first in the low byte, for the readers that look at eight
// characters of a line together; and the whole word that has one in each byte.
inline std::uint64_t eightBytesAt(const char *p) {
    std::uint64_t eight;
    std::memcpy(&eight, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        eight = __builtin_bswap64(eight);
    return eight;
}
inline constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;

// Number of characters of a UTF-8 text.
std::size_t utf8Length(std::string_view text);

// Words separated by runs of white space (blank, tab, line ends, form feed, vertical tab).
std::vector<std::string> splitWhitespace(std::string_view text);

// Pieces between every occurrence of `sep`; consecutive separators give empty pieces.
std::vector<std::string> splitOn(std::string_view text, char sep);

// Text without white space at both ends.
std::string_view trimmed(std::string_view text);

// A point name as a diagnostic line shows it: "?" when the point is absent.
std::string pointText(const std::optional<std::string> &id);

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

// Cuts a text into lines, each keeping its line end, at every line end the editor knows:
// LF, CR, CR LF, VT, FF, U+001C..U+001E, U+0085, U+2028, U+2029.
// A last line without line end stays without one.
std::vector<std::string> splitLinesKeepEnds(std::string_view text);

// A line of columns (a field book's, an observation file's) built in a buffer on the stack
// and added to the text at once: one append per line rather than one per cell. The cells
// are those of appendColumn and appendFixedColumn; a cell too long for the buffer goes to
// the text by them.
class LineBuffer {
public:
    explicit LineBuffer(std::string &out) : out_(out) {}
    LineBuffer(const LineBuffer &) = delete;
    LineBuffer &operator=(const LineBuffer &) = delete;

    // A text cell, padded to `width` characters (one blank after a text that fills it).
    void column(std::string_view text, std::size_t width = 15) {
        if (text.size() + width > room()) {
            flush();
            if (text.size() + width > sizeof buf_) {
                appendColumn(out_, text, width);
                return;
            }
        }
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
        std::size_t len = text.size();
        for (unsigned char c : text)
            if (c >= 0x80) {
                len = utf8Length(text);
                break;
            }
        pad(len, width);
    }
    // A figure with `decimals` decimals in a cell of `width` characters.
    void fixedColumn(double value, int decimals, std::size_t width = 15) {
        if (std::isnan(value)) {
            column("nan", width);
            return;
        }
        if (kFixedQuickRoom + width > room()) {
            flush();
            if (kFixedQuickRoom + width > sizeof buf_) {
                appendFixedColumn(out_, value, decimals, width);
                return;
            }
        }
        char *const end = writeFixedQuick(p_, value, decimals);
        if (!end) {
            flush();
            appendFixedColumn(out_, value, decimals, width);
            return;
        }
        const auto len = static_cast<std::size_t>(end - p_);
        p_ = end;
        pad(len, width);
    }
    // Text as it is (a comment, the line feed).
    void add(std::string_view text) {
        if (text.size() > room()) {
            flush();
            if (text.size() > sizeof buf_) {
                out_ += text;
                return;
            }
        }
        std::memcpy(p_, text.data(), text.size());
        p_ += text.size();
    }
    // Hands what the buffer holds to the text; to be called before writing to it otherwise
    // and at the end of the line.
    void flush() {
        out_.append(buf_, p_);
        p_ = buf_;
    }

private:
    std::size_t room() const { return static_cast<std::size_t>(buf_ + sizeof buf_ - p_); }
    void pad(std::size_t len, std::size_t width) {
        const std::size_t blanks = len < width ? width - len : 1;
        std::memset(p_, ' ', blanks);
        p_ += blanks;
    }

    std::string &out_;
    char buf_[256];
    char *p_ = buf_;
};
