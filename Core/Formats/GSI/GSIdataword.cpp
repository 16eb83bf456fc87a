#include "Core/Formats/GSI/GSIdataword.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fmt/format.h>
#include <string_view>

namespace {

// Byte offset of the character at position `n` (from 0) of a UTF-8 text, or its size.
std::size_t charOffset(std::string_view text, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t seen = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == n)
                return i;
            ++seen;
        }
    }
    return text.size();
}

// The characters of positions [from, to) (from 0) of a UTF-8 text.
std::string_view chars(std::string_view text, std::size_t from, std::size_t to) {
    const std::size_t a = charOffset(text, from);
    const std::size_t b = charOffset(text, to);
    return text.substr(a, b - a);
}

// Whether the first `n` bytes of the word are ASCII, so that characters are bytes there.
bool asciiHead(std::string_view word, std::size_t n) {
    if (word.size() < n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(word[i]) >= 0x80)
            return false;
    return true;
}

// The signed integer of a number word written as "+" or "-" and 1 to 18 digits, as levels
// write them; nothing for any other text, which parseWhole reads.
std::optional<long long> signedDigits(std::string_view t) {
    if (t.size() < 2 || t.size() > 19 || (t[0] != '+' && t[0] != '-'))
        return std::nullopt;
    long long v = 0;
    std::size_t i = 1;
    // Eight digits at a time (a GSI8 word's data, or half a GSI16 word's): checked and
    // summed in one 64-bit word, the first character the most significant digit.
    for (; i + 8 <= t.size(); i += 8) {
        std::uint64_t w = eightBytesAt(t.data() + i);
        // Every byte from '0' to '9': its high half 3, and adding 6 keeps it so.
        if ((w & (0xF0 * kEachByte)) != 0x30 * kEachByte ||
            ((w + 0x06 * kEachByte) & (0xF0 * kEachByte)) != 0x30 * kEachByte)
            return std::nullopt;
        w -= 0x30 * kEachByte;
        w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFULL;
        w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFULL;
        w = (w * 10000 + (w >> 32)) & 0x00000000FFFFFFFFULL;
        v = v * 100000000 + static_cast<long long>(w);
    }
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return t[0] == '-' ? -v : v;
}

// The value of a text of `n` digits, or -1 when it is not `n` digits.
int digitsValue(std::string_view s, std::size_t n) {
    if (s.size() != n)
        return -1;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// The index of a word whose first three characters are bytes: those characters without
// their points, and their values as three digits and as two (-1 when they are not digits).
struct AsciiIndex {
    char kept[3];
    std::size_t n = 0;
    int three = -1;
    int two = -1;

    explicit AsciiIndex(std::string_view head) {
        for (char c : head)
            if (c != '.')
                kept[n++] = c;
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        if (n >= 2 && isDigit(kept[0]) && isDigit(kept[1])) {
            two = (kept[0] - '0') * 10 + (kept[1] - '0');
            if (n == 3 && isDigit(kept[2]))
                three = two * 10 + (kept[2] - '0');
        }
    }
    // The index kept, cut to its first two characters or not, as indexCode() numbers it:
    // three digits not starting with 0, or two digits.
    std::size_t size(bool cut) const { return cut ? 2 : n; }
    int code(bool cut) const {
        const std::size_t length = size(cut);
        return length == 3 ? (kept[0] == '0' ? -1 : three) : length == 2 ? two : -1;
    }
};

// The data of a text word without its leading zeros, one character kept at least ("0000"
// is "0").
std::string_view withoutLeadingZeros(std::string_view text) {
    std::size_t zeros = 0;
    while (zeros + 1 < text.size() && text[zeros] == '0')
        ++zeros;
    return text.substr(zeros);
}

// Puts `text` in the data of a word, over the text it held when it held one.
void setText(std::variant<std::monostate, std::string, ::Number> &data, std::string_view text) {
    if (std::string *held = std::get_if<std::string>(&data))
        held->assign(text);
    else
        data.emplace<std::string>(text);
}

// The index tables of each kind of word: three-digit indexes are tested on the whole index,
// two-digit ones on its first two characters.
bool isTextIndex3(int v) {
    return v == 913 || v == 914;
}
bool isTextIndex2(int v) {
    return (v >= 41 && v <= 49) || (v >= 71 && v <= 79) || v == 11 || v == 12 || v == 13 || v == 16;
}
bool isDateIndex3(int v) {
    return v >= 560 && v <= 562;
}
bool isDateIndex2(int v) {
    return v >= 17 && v <= 19;
}
bool isNumberIndex3(int v) {
    return (v >= 330 && v <= 336) || (v >= 390 && v <= 392) || v == 531 || v == 538 || v == 573 || v == 574;
}
bool isNumberIndex2(int v) {
    switch (v) {
    case 21:
    case 22:
    case 25:
    case 31:
    case 32:
    case 33:
    case 58:
    case 59:
    case 81:
    case 82:
    case 83:
    case 84:
    case 85:
    case 86:
    case 87:
    case 88:
        return true;
    default:
        return false;
    }
}

// Tests the index held in `wordIndex` against one kind's tables; a match on its first two
// characters keeps only those as the index.
bool testIndex(std::optional<std::string> &wordIndex, bool (*three)(int), bool (*two)(int)) {
    if (!wordIndex)
        return false;
    const std::string_view idx = *wordIndex;
    if (three(digitsValue(idx, 3)))
        return true;
    if (two(digitsValue(idx.substr(0, 2), 2))) {
        wordIndex->resize(2);
        return true;
    }
    return false;
}

// What a number word of a length holds, for the checks of its unit and value; nothing for
// the other number words (angles, counts, coordinates the leveling does not use, and the
// distance figures of a summary, which only its comment shows).
std::optional<Measure> lengthMeasure(int code) {
    switch (code) {
    case 330:
    case 331:
    case 332:
    case 333:
    case 334:
    case 335:
    case 336:
        return Measure::Reading;
    case 31:
    case 32:
        return Measure::Distance;
    case 33:
    case 83:
    case 86:
    case 87:
    case 88:
        return Measure::Altitude;
    case 391:
        return Measure::StdDev;
    default:
        return std::nullopt;
    }
}

// The data characters of a number word: those after its sign, without the white space
// around them.
std::size_t dataLength(std::string_view fromSign) {
    std::string_view t = trimmed(fromSign);
    if (!t.empty() && (t.front() == '+' || t.front() == '-'))
        t.remove_prefix(1);
    return utf8Length(t);
}

} // namespace

const std::vector<std::pair<std::string, std::string>> GSIdataword::dict_word_index = {
    {"11", "Point number"},
    {"12", "Serial number"},
    {"13", "Instrument type"},
    {"16", "Station number"},
    {"17", "Date [DD.MM.YYYY]"},
    {"18", "Year second [YY.SS.mSmSmS]"},
    {"19", "Time [MM.DD.hh.mm]"},
    {"21", "Horizontal Angle"},
    {"22", "Vertical Angle"},
    {"25", "Horizontal circle difference Hz0 - Hz"},
    {"31", "Slope distance"},
    {"32", "Horizontal distance"},
    {"33", "Height difference"},
    {"35", "Setting-out difference"},
    {"41", "Code-Block ID"},
    {"42", "Information"},
    {"43", "Information"},
    {"44", "Information"},
    {"45", "Information"},
    {"46", "Information"},
    {"47", "Information"},
    {"48", "Information"},
    {"49", "Information"},
    {"51", "PPM and Prism constant"},
    {"52", "Measurement number Standard deviation"},
    {"53", "Signal power"},
    {"58", "Prism constant"},
    {"59", "PPM"},
    {"71", "Remark (or attribute)"},
    {"72", "Remark (or attribute)"},
    {"73", "Remark (or attribute)"},
    {"74", "Remark (or attribute)"},
    {"75", "Remark (or attribute)"},
    {"76", "Remark (or attribute)"},
    {"77", "Remark (or attribute)"},
    {"78", "Remark (or attribute)"},
    {"79", "Remark (or attribute)"},
    {"81", "Target Easting (E)"},
    {"82", "Target Northing (N)"},
    {"83", "Target Elevation (H) (ground)"},
    {"84", "Station Easting (E0)"},
    {"85", "Station Northing (N0)"},
    {"86", "Station Height (H0)"},
    {"87", "Reflector height (hr)"},
    {"88", "Instrument height (hi)"},
    {"95", "Instrument temperature [°C]"},
    {"330", "Staff reading in “Meas Only”"},
    {"331", "Staff reading, backsight or B1"},
    {"332", "Staff reading, foresight or F1"},
    {"333", "Staff reading, intermediate sight"},
    {"334", "Staff reading, setting-out sight"},
    {"335", "Staff reading, B2"},
    {"336", "Staff reading, F2"},
    {"374", "Setting-out difference of height measurements"},
    {"390", "Count of repeated measurements"},
    {"391", "Mean mode: Standard deviation of the single measurement"},
    {"392", "Mean mode: Spread of measurements"},
    {"531", "Atmos. correction: pressure"},
    {"538", "Coefficient of refraction"},
    {"560", "Time: [hh.mm.ss]"},
    {"561", "Date: [mm.dd]"},
    {"562", "Year: [yyyy]"},
    {"571", "Station difference"},
    {"572", "Cumulative station difference"},
    {"573", "Distance balance"},
    {"574", "Total distance (=line length)"},
    {"590", "SW-Version: Application"},
    {"591", "SW-Version: Operating system"},
    {"592", "SW-Version: OS interface"},
    {"593", "SW-Version: GEOCOM"},
    {"594", "SW-Version: Gsi communication"},
    {"595", "SW-Version: Edm Device"},
    {"599", "SoftWare Version"},
    {"913", "Job"},
    {"914", "Operator"},
};

const std::map<char, std::string> GSIdataword::dict_units_description = {
    {'0', "Meter (last digit: 1mm)"},
    {'1', "Feet (last digit: 1/1000ft)"},
    {'2', "400 gon"},
    {'3', "360° decimal"},
    {'4', "360° sexagesimal"},
    {'5', "6400 mil"},
    {'6', "Meter (last digit: 1/10mm)"},
    {'7', "Feet (last digit: 1/10‘000ft)"},
    {'8', "Meter (last digit: 1/100mm)"},
    {'.', ""},
};

const std::map<char, double> GSIdataword::dict_units_coeff = {
    {'0', 0.001}, {'1', 0.0003048}, {'2', 1},          {'3', 1},       {'4', 1},
    {'5', 1},     {'6', 0.0001},    {'7', 0.00003048}, {'8', 0.00001}, {'.', 1},
};

namespace {

// The coefficient of a unit character, 0 for a character the table lacks; the table is read
// once into one entry per character.
double unitCoefficient(char unit) {
    static const std::array<double, 256> coeffs = [] {
        std::array<double, 256> t{};
        for (const auto &[c, coeff] : GSIdataword::dict_units_coeff)
            t[static_cast<unsigned char>(c)] = coeff;
        return t;
    }();
    return coeffs[static_cast<unsigned char>(unit)];
}

} // namespace

std::optional<std::string> GSIdataword::description(const std::string &index) {
    for (const auto &[key, text] : dict_word_index)
        if (key == index)
            return text;
    return std::nullopt;
}

const std::string &GSIdataword::index() const {
    static const std::string none;
    return wordIndex ? *wordIndex : none;
}

std::optional<std::string_view> GSIdataword::afterSign(std::string_view word) {
    // Looked for character by character: the sign is a few characters in.
    std::size_t plus = 0;
    while (plus < word.size() && word[plus] != '+')
        ++plus;
    if (plus == word.size())
        return std::nullopt;
    std::size_t next = plus + 1;
    while (next < word.size() && word[next] != '+')
        ++next;
    return word.substr(plus + 1, next - plus - 1);
}

void GSIdataword::setCode() {
    if (!wordIndex)
        code_ = -1;
    // Three digits starting with 0 would read as a two-digit index: they name none.
    else if (wordIndex->size() == 3)
        code_ = (*wordIndex)[0] == '0' ? -1 : digitsValue(*wordIndex, 3);
    else
        code_ = digitsValue(*wordIndex, 2);
}

void GSIdataword::readGSIDataWord(std::string_view word, DiagnosticSink &out, int lineNumber, std::size_t dataWidth) {
    unit.reset();
    if (!wordIndex)
        wordIndex.emplace();
    std::string &idx = *wordIndex;
    // The index: the first three characters without their points.
    const std::string_view head = asciiHead(word, 3) ? word.substr(0, 3) : chars(word, 0, 3);
    std::optional<AsciiIndex> ascii;
    int three = -1, two = -1;
    if (head.size() <= 3) {
        // At most three bytes: the index's characters are its bytes.
        ascii.emplace(head);
        three = ascii->three;
        two = ascii->two;
    } else {
        idx.clear();
        for (char c : head)
            if (c != '.')
                idx += c;
        three = digitsValue(idx, 3);
        two = digitsValue(std::string_view(idx).substr(0, 2), 2);
    }
    // The kinds' tables in turn, as testTextDataWord, testDateDataWord, testNumberDataWord.
    enum { Text, Date, Num, None } found = None;
    bool cut = false;
    if (isTextIndex3(three))
        found = Text;
    else if (isTextIndex2(two))
        found = Text, cut = true;
    else if (isDateIndex3(three))
        found = Date;
    else if (isDateIndex2(two))
        found = Date, cut = true;
    else if (isNumberIndex3(three))
        found = Num;
    else if (isNumberIndex2(two))
        found = Num, cut = true;
    if (ascii) {
        // A block's words are read over from line to line: the index is often the one the
        // word held already.
        const std::size_t n = ascii->size(cut);
        bool same = idx.size() == n;
        for (std::size_t i = 0; same && i < n; ++i)
            same = idx[i] == ascii->kept[i];
        if (!same)
            idx.assign(ascii->kept, n);
        code_ = ascii->code(cut);
    } else {
        if (cut)
            idx.resize(2);
        setCode();
    }
    if (found == Text) {
        readTextDataWord(word, out);
    } else if (found == Date) {
        readDateDataWord(word, out);
    } else if (found == Num) {
        readNumberDataWord(word, lineNumber, dataWidth);
    } else {
        kind = Kind::Unknown;
        data = std::monostate{};
        out.say(fmt::format("word {}", shortQuote(word)));
        out.say("Le type de données " + index() + " n'est pas encore pris en compte");
    }
}

bool GSIdataword::readPlain(std::string_view word, std::size_t dataWidth, Plain &out) {
    const std::size_t size = word.size();
    // Six characters, the sign, and at least the data of the record's words (a figure too
    // large for them, an altitude above 1000 m in a GSI8 word, takes more).
    if (size < 7 + std::max<std::size_t>(dataWidth, 1))
        return false;
    // ASCII: eight bytes at a time, the last eight overlapping those before.
    std::uint64_t high = eightBytesAt(word.data() + size - 8);
    for (std::size_t i = 0; i + 8 <= size; i += 8)
        high |= eightBytesAt(word.data() + i);
    if (high & (0x80 * kEachByte))
        return false;
    // The index, as readGSIDataWord reads it.
    const AsciiIndex index(word.substr(0, 3));
    const int three = index.three, two = index.two;
    if (isTextIndex3(three) || isTextIndex2(two)) {
        out.kind = Kind::Text;
        out.code = index.code(!isTextIndex3(three));
        // The data runs from the first "+" to the next one: the sign must be the first, and
        // the last.
        if (word[6] != '+' || word.substr(0, 6).find('+') != std::string_view::npos ||
            word.substr(7).find('+') != std::string_view::npos)
            return false;
        out.text = withoutLeadingZeros(word.substr(7));
        return true;
    }
    if (isDateIndex3(three) || isDateIndex2(two))
        return false;
    if (!isNumberIndex3(three) && !isNumberIndex2(two))
        return false;
    out.kind = Kind::Number;
    out.code = index.code(!isNumberIndex3(three));
    const char unit = word[5];
    if (unit == '1' || unit == '7') // feet: the record's notice is said by the full reading
        return false;
    const std::optional<long long> integer = signedDigits(word.substr(6));
    const double coeff = unitCoefficient(unit);
    if (!integer || coeff == 0)
        return false;
    const std::optional<Measure> what = lengthMeasure(out.code);
    if (coeff == 1) {
        if (what)
            return false;
        out.number = ::Number::whole(*integer);
        return true;
    }
    const double value = static_cast<double>(*integer) * coeff;
    if (what && !acceptableMeasure(*what, value))
        return false;
    out.number = ::Number::decimal(value);
    return true;
}

bool GSIdataword::testTextDataWord() {
    const bool is = testIndex(wordIndex, isTextIndex3, isTextIndex2);
    setCode();
    return is;
}

bool GSIdataword::testDateDataWord() {
    const bool is = testIndex(wordIndex, isDateIndex3, isDateIndex2);
    setCode();
    return is;
}

bool GSIdataword::testNumberDataWord() {
    const bool is = testIndex(wordIndex, isNumberIndex3, isNumberIndex2);
    setCode();
    return is;
}

void GSIdataword::readTextDataWord(std::string_view word, DiagnosticSink &out) {
    kind = Kind::Text;
    std::optional<std::string_view> text = afterSign(word);
    if (text)
        text = withoutLeadingZeros(*text);
    // A point number without characters would print as an empty column in the field book
    // and shift every column after it: such a word carries no text.
    if (!text || text->empty()) {
        data = std::monostate{};
        out.say(fmt::format("WARNING : mot {} sans donnée lisible : ignoré", word));
        return;
    }
    setText(data, *text);
}

void GSIdataword::readDateDataWord(std::string_view word, DiagnosticSink &out) {
    kind = Kind::Date;
    const std::optional<std::string_view> text = afterSign(word);
    if (!text || text->empty()) {
        data = std::monostate{};
        out.say(fmt::format("WARNING : mot {} sans donnée lisible : ignoré", word));
        return;
    }
    setText(data, *text);
}

void GSIdataword::readNumberDataWord(std::string_view word, int lineNumber, std::size_t dataWidth) {
    kind = Kind::Number;
    const bool ascii = asciiHead(word, 7);
    const std::size_t signAt = ascii ? 6 : charOffset(word, 6);
    if (signAt >= word.size())
        throw notANumber(word, lineNumber);
    const std::string_view unitText = ascii ? word.substr(5, 1) : chars(word, 5, 6);
    const std::string_view fromSign = word.substr(signAt);
    std::optional<long long> integer;
    std::size_t digits = 0;
    if (const std::optional<long long> plain = signedDigits(fromSign)) {
        // The usual word: its data characters are the digits after the sign.
        integer = plain;
        digits = fromSign.size() - 1;
    } else {
        integer = parseWhole(fromSign);
        if (!integer)
            throw notANumber(word, lineNumber);
        digits = dataLength(fromSign);
    }
    // A word cut short (a record broken off in the middle of a word) would read as a much
    // smaller value.
    if (digits < dataWidth)
        throw badLine(fmt::format("le mot « {} » est tronqué : sa donnée a {} caractère(s) au lieu de {}.",
                                  shortQuote(word), digits, dataWidth),
                      lineNumber);
    const double coeff = unitText.size() == 1 ? unitCoefficient(unitText[0]) : 0;
    if (coeff == 0)
        throw badLine(fmt::format("unité « {} » inconnue dans le mot « {} ».", unitText, shortQuote(word)),
                      lineNumber);
    const int code = indexCode();
    // Counts and angles (coefficient 1) stay whole: three measurements print as 3. A staff
    // reading, a distance or a height in such a unit would be taken as metres.
    if (coeff == 1) {
        if (lengthMeasure(code))
            throw badLine(fmt::format("unité « {} » ({}) refusée dans le mot « {} » : une lecture sur mire, "
                                      "une distance ou une hauteur est en mètres ou en pieds.",
                                      unitText, unitText == "." ? "sans unité" : dict_units_description.at(unitText[0]),
                                      shortQuote(word)),
                          lineNumber);
        unit = unitText[0];
        data = ::Number::whole(*integer);
        return;
    }
    unit = unitText[0];
    const double value = static_cast<double>(*integer) * coeff;
    if (const std::optional<Measure> what = lengthMeasure(code))
        checkMeasure(value, *what, word, lineNumber);
    data = ::Number::decimal(value);
}
