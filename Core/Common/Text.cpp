#include "Core/Common/Text.h"

#include "Core/Common/Errors.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>
#include <limits>

std::string fixedText(double value, int decimals) {
    std::string out;
    appendFixed(out, value, decimals);
    return out;
}

std::string shortestText(double value) {
    if (std::isnan(value))
        return "nan";
    std::string s = fmt::format("{}", value);
    if (s.find_first_of(".eni") == std::string::npos)
        s += ".0";
    return s;
}

static bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Equal to `word` (lower case) in any letter case.
// `word` is lower-case letters: a character matches its letter in either case.
static bool equalsIgnoringCase(std::string_view s, std::string_view word) {
    if (s.size() != word.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) | 0x20) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

std::optional<double> parseDecimal(std::string_view text) {
    std::string_view t = trimmed(text);
    if (t.empty())
        return std::nullopt;
    bool negative = false;
    std::string_view body = t;
    if (body.front() == '+' || body.front() == '-') {
        negative = body.front() == '-';
        body.remove_prefix(1);
    }
    if (body.empty())
        return std::nullopt;
    if (std::isdigit(static_cast<unsigned char>(body.front()))) {
        // Digits first: the conversion reads exactly the form checked below (digits, point,
        // digits, exponent); when it takes the whole text, that is the value.
        double v = 0;
        const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
        if (res.ec == std::errc() && res.ptr == body.data() + body.size())
            return negative ? -v : v;
    } else if (body.front() != '.') {
        if (equalsIgnoringCase(body, "nan"))
            return negative ? -NAN : NAN;
        if (equalsIgnoringCase(body, "inf") || equalsIgnoringCase(body, "infinity"))
            return negative ? -INFINITY : INFINITY;
        return std::nullopt;
    }
    // Digits, at most one point, at least one digit, then an optional exponent.
    std::size_t i = 0, digits = 0;
    while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i])))
        ++i, ++digits;
    if (i < body.size() && body[i] == '.') {
        ++i;
        while (i < body.size() && std::isdigit(static_cast<unsigned char>(body[i])))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-'))
            ++j;
        std::size_t expDigits = 0;
        while (j < body.size() && std::isdigit(static_cast<unsigned char>(body[j])))
            ++j, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
        i = j;
    }
    if (i != body.size())
        return std::nullopt;
    double v = 0;
    // The number as checked above; a leading point gets its zero for the conversion.
    std::string withZero;
    std::string_view plain = body;
    if (plain.front() == '.') {
        withZero = "0";
        withZero += plain;
        plain = withZero;
    }
    auto res = std::from_chars(plain.data(), plain.data() + plain.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Overflow gives infinity, underflow zero, as a decimal reader does.
        v = std::strtod(std::string(plain).c_str(), nullptr);
    } else if (res.ec != std::errc() || res.ptr != plain.data() + plain.size()) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

namespace {

// The largest reading, altitude or distance a leveling record can hold, in metres.
constexpr double kSaneMetres = 100000;

} // namespace

bool acceptableMeasure(Measure what, double value) {
    if (!std::isfinite(value))
        return false;
    switch (what) {
    case Measure::Reading:
    case Measure::Altitude:
    case Measure::HeightDifference:
        return std::fabs(value) <= kSaneMetres;
    case Measure::Distance:
        return value >= 0 && value <= kSaneMetres;
    case Measure::StdDev:
        return value >= 0;
    case Measure::Sigma:
        return true;
    }
    return false;
}

std::string_view measureRule(Measure what) {
    switch (what) {
    case Measure::Reading:
        return "une lecture sur mire est un nombre fini entre -100000 et 100000 m";
    case Measure::Distance:
        return "une distance est un nombre fini de 0 à 100000 m";
    case Measure::Altitude:
        return "une altitude est un nombre fini entre -100000 et 100000 m";
    case Measure::StdDev:
        return "un écart-type est un nombre fini positif ou nul";
    case Measure::HeightDifference:
        return "une dénivelée est un nombre fini entre -100000 et 100000 m";
    case Measure::Sigma:
        return "un écart-type est un nombre fini";
    }
    return {};
}

void checkMeasure(double value, Measure what, std::string_view text, int lineNumber) {
    if (!acceptableMeasure(what, value))
        throw badValue(text, measureRule(what), lineNumber);
}

double measureValue(std::string_view text, Measure what, int lineNumber) {
    const std::optional<double> v = parseDecimal(text);
    if (!v)
        throw notANumber(text, lineNumber);
    checkMeasure(*v, what, text, lineNumber);
    return *v;
}

std::string feetNotice(std::string_view path) {
    return fmt::format("WARNING : longueurs en pieds converties en mètres (1 pied = 0,3048 m) dans le fichier {}",
                       path);
}

bool fitsColumn(std::string_view pointName) {
    // The first character alone decides for nearly every name: no comparison is made then.
    if (pointName.empty() || pointName.front() == '@' || (pointName.front() == '#' && startsWith(pointName, "###")))
        return false;
    for (char c : pointName)
        if (isBlank(c) || c == '*')
            return false;
    return true;
}

std::optional<long long> parseWhole(std::string_view text) {
    std::string_view t = trimmed(text);
    bool negative = false;
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
        negative = t.front() == '-';
        t.remove_prefix(1);
    }
    if (t.empty() || !std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    unsigned long long magnitude = 0;
    auto res = std::from_chars(t.data(), t.data() + t.size(), magnitude);
    if (res.ec != std::errc())
        return std::nullopt;
    const unsigned long long limit = negative ? 9223372036854775808ULL : 9223372036854775807ULL;
    if (magnitude > limit)
        return std::nullopt;
    if (negative)
        return magnitude == limit ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
    return static_cast<long long>(magnitude);
}

std::size_t utf8Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

void appendColumn(std::string &out, std::string_view text, std::size_t width) {
    out += text;
    // Most columns are plain ASCII: their length in characters is their size.
    std::size_t len = text.size();
    for (unsigned char c : text)
        if (c >= 0x80) {
            len = utf8Length(text);
            break;
        }
    // A text that fills its column keeps one blank before the next one.
    out.append(len < width ? width - len : 1, ' ');
}

namespace {

// "00" to "99": the digits of a whole number are written two at a time.
struct DigitPairs {
    char text[200] = {};
    constexpr DigitPairs() {
        for (int i = 0; i < 100; ++i) {
            text[2 * i] = static_cast<char>('0' + i / 10);
            text[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs kDigitPairs;

// Writes the last `count` digits of `n` (leading zeros included) ending at `end`.
inline void writeDigitsBefore(char *end, std::uint64_t n, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, kDigitPairs.text + 2 * (n % 100), 2);
        n /= 100;
    }
    if (count == 1)
        *--end = static_cast<char>('0' + n % 10);
}

// Number of digits of `n` (one for zero).
inline int digitCount(std::uint64_t n) {
    int count = 1;
    for (; n >= 100; n /= 100)
        count += 2;
    return count + (n >= 10 ? 1 : 0);
}

// The whole number `n` with its last `Decimals` digits after a point, written at `to`.
template <int Decimals>
char *writeScaled(char *to, std::uint64_t n) {
    constexpr std::uint64_t kScale = [] {
        std::uint64_t s = 1;
        for (int i = 0; i < Decimals; ++i)
            s *= 10;
        return s;
    }();
    const std::uint64_t integer = n / kScale;
    const int integerDigits = digitCount(integer);
    writeDigitsBefore(to + integerDigits, integer, integerDigits);
    to += integerDigits;
    if constexpr (Decimals > 0) {
        *to++ = '.';
        writeDigitsBefore(to + Decimals, n % kScale, Decimals);
        to += Decimals;
    }
    return to;
}

} // namespace

// The figures of field books and observation files are small, with a few decimals. For
// them the digits come from the product of the value by a power of ten, rounded to a whole
// number: the product carries one rounding error, a few units in its last place at most, so
// unless its fraction lies within that of one half its nearest whole number is that of the
// exact product. No end, with nothing written, for any other figure: a figure too large,
// too many decimals, or a product too near a half (an exact tie among them), left to the
// correctly rounded conversion.
char *writeFixedQuick(char *to, double value, int decimals) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    if (decimals < 0 || decimals > 9)
        return nullptr;
    const double magnitude = std::fabs(value);
    if (!(magnitude < 1e9)) // NaN and infinities too
        return nullptr;
    const double scaled = magnitude * kPowers[decimals];
    if (!(scaled < 0x1p52)) // below 2^52 the fraction of the product is exact
        return nullptr;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= scaled * 0x1p-50)
        return nullptr;
    const std::uint64_t n = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);

    if (std::signbit(value)) // "-0.00" for a negative figure that rounds to zero, as fmt prints it
        *to++ = '-';
    switch (decimals) {
    case 0: return writeScaled<0>(to, n);
    case 1: return writeScaled<1>(to, n);
    case 2: return writeScaled<2>(to, n);
    case 3: return writeScaled<3>(to, n);
    case 4: return writeScaled<4>(to, n);
    case 5: return writeScaled<5>(to, n);
    case 6: return writeScaled<6>(to, n);
    case 7: return writeScaled<7>(to, n);
    case 8: return writeScaled<8>(to, n);
    default: return writeScaled<9>(to, n);
    }
}

void appendFixed(std::string &out, double value, int decimals) {
    if (std::isnan(value)) {
        out += "nan";
        return;
    }
    char quick[kFixedQuickRoom];
    if (const char *end = writeFixedQuick(quick, value, decimals)) {
        out.append(quick, static_cast<std::size_t>(end - quick));
        return;
    }
    // Correctly rounded, as fmt's "{:.Nf}": the same digits (ties included), without
    // reading a format text for every figure.
    // A negative count of decimals is fmt's error, as it always was.
    if (decimals >= 0) {
        char buf[400];
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
        if (res.ec == std::errc()) {
            out.append(buf, res.ptr);
            return;
        }
    }
    fmt::format_to(std::back_inserter(out), "{:.{}f}", value, decimals);
}

void appendFixedColumn(std::string &out, double value, int decimals, std::size_t width) {
    const std::size_t start = out.size();
    appendFixed(out, value, decimals);
    const std::size_t len = out.size() - start; // digits, sign and point: one byte each
    out.append(len < width ? width - len : 1, ' ');
}

std::string padColumn(std::string_view text, std::size_t width) {
    std::string out(text);
    const std::size_t len = utf8Length(text);
    out.append(len < width ? width - len : 1, ' ');
    return out;
}

std::vector<std::string> splitWhitespace(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isBlank(text[i]))
            ++i;
        std::size_t start = i;
        while (i < text.size() && !isBlank(text[i]))
            ++i;
        if (i > start)
            words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<std::string> splitOn(std::string_view text, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        std::size_t pos = text.find(sep, start);
        if (pos == std::string_view::npos) {
            pieces.emplace_back(text.substr(start));
            return pieces;
        }
        pieces.emplace_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string pointText(const std::optional<std::string> &id) {
    return id ? *id : std::string("?");
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::vector<std::string> splitLinesKeepEnds(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = text[i];
        std::size_t endLen = 0;
        if (c == '\r')
            endLen = (i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
        else if (c == '\n' || c == '\v' || c == '\f' || c == 0x1c || c == 0x1d || c == 0x1e)
            endLen = 1;
        else if (c == 0xC2 && i + 1 < n && static_cast<unsigned char>(text[i + 1]) == 0x85)
            endLen = 2;
        else if (c == 0xE2 && i + 2 < n && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                  static_cast<unsigned char>(text[i + 2]) == 0xA9))
            endLen = 3;
        if (endLen) {
            i += endLen;
            lines.emplace_back(text.substr(start, i - start));
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        lines.emplace_back(text.substr(start));
    return lines;
}
