#include "Core/Formats/Carnet/LigneCarnetNiv.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fmt/format.h>

namespace {

// The reading line's columns after its point: the three readings (one filled), the count,
// the deviation, the distance and the empty altitude.
void appendReadingColumns(LineBuffer &line, double arr, double avt, double interm, const NbMesures &nbMesures,
                          double stdDev, double dist) {
    line.fixedColumn(arr, 5);
    line.fixedColumn(avt, 5);
    line.fixedColumn(interm, 5);
    if (const auto *text = std::get_if<std::string>(&nbMesures))
        line.column(*text);
    else
        line.column(std::get<Number>(nbMesures).text());
    line.fixedColumn(stdDev, 5);
    line.fixedColumn(dist, 5);
    line.column("nan");
}

// The altitude line's columns after its point: six empty cells and the altitude.
void appendAltitudeColumns(LineBuffer &line, double alti) {
    for (int i = 0; i < 6; ++i)
        line.column("nan");
    line.fixedColumn(alti, 5);
}

// The point column of a line; a name that would break the columns stops the writing.
void appendPointColumn(LineBuffer &line, const std::string &point) {
    if (!fitsColumn(point))
        throw badPointName(point, 0);
    line.column(point);
}

void appendRecapFigure(std::string &out, const Number &figure) {
    if (figure.isWhole()) {
        fmt::format_to(std::back_inserter(out), "{}", figure.wholeValue());
        return;
    }
    const double v = figure.toDouble();
    // Below 1e14 the figure rounded to one decimal has at most 15 significant digits, and
    // its shortest form is that text itself.
    if (std::fabs(v) < 1e14) {
        appendFixed(out, v, 1);
        return;
    }
    out += recapFigureText(figure);
}

// The comment of a summary's altitude line.
void appendRecapComment(std::string &out, const RecapitulatifNiv &recap) {
    out += "*** ";
    if (recap.ddist) {
        out += "dDist : ";
        appendRecapFigure(out, *recap.ddist);
        out += "m ; ";
    }
    if (recap.sumdist) {
        out += "Dist depuis le début : ";
        appendRecapFigure(out, *recap.sumdist);
        out += "m ; ";
    }
    out += recap.comment;
}

} // namespace

std::string recapFigureText(const Number &figure) {
    if (figure.isWhole())
        return std::to_string(figure.wholeValue());
    // Round to one decimal as fixed-point printing does, then show the shortest form.
    const std::string rounded = fixedText(figure.toDouble(), 1);
    const std::optional<double> back = parseDecimal(rounded);
    return back ? shortestText(*back) : rounded;
}

std::string LigneCarnetNiv::printEnTete() {
    std::string line;
    for (const char *title : {"Id Point", "Lect. arr.", "Lect. avt", "Lect. ray.", "Nb mesures", "E.M.Q.",
                              "Distance", "Altitude"})
        line += padColumn(title);
    line += "Commentaire\n";
    return line;
}

void LigneCarnetNiv::readObs(const ObservationNiv &obs) {
    idPoint = obs.idPt;
    switch (obs.typeObs.known()) {
    case ReadingKind::Backsight:
    case ReadingKind::B2:
        lectArr = obs.lectureMire;
        break;
    case ReadingKind::Foresight:
    case ReadingKind::F2:
        lectAvt = obs.lectureMire;
        break;
    case ReadingKind::Intermediate:
        lectInterm = obs.lectureMire;
        break;
    default:
        break;
    }
    dist = obs.distance;
    nbMesures = obs.nbMesures;
    stdDev = obs.stdDev;
    comment = "*** " + obs.comment;
}

void LigneCarnetNiv::readRecap(const RecapitulatifNiv &recap) {
    idPoint = recap.idPt;
    alti = recap.alti ? *recap.alti : empty;
    comment.clear();
    appendRecapComment(comment, recap);
}

std::string LigneCarnetNiv::printLigneObs() const {
    std::string line;
    line.reserve(140 + comment.size());
    appendLigneObs(line);
    return line;
}

void LigneCarnetNiv::appendLigneObs(std::string &out) const {
    if (!idPoint)
        throw ValueError("Une lecture sans identifiant de point ne peut pas être écrite dans le carnet.");
    LineBuffer line(out);
    appendPointColumn(line, *idPoint);
    appendReadingColumns(line, lectArr, lectAvt, lectInterm, nbMesures, stdDev, dist);
    line.add(comment);
    line.add("\n");
    line.flush();
}

std::string LigneCarnetNiv::printLigneAlti() const {
    std::string line;
    line.reserve(140 + comment.size());
    appendLigneAlti(line);
    return line;
}

void LigneCarnetNiv::appendLigneAlti(std::string &out) const {
    if (!idPoint)
        throw ValueError("Une altitude sans identifiant de point ne peut pas être écrite dans le carnet.");
    if (std::isnan(alti))
        throw ValueError(fmt::format("L'altitude du point {} n'est pas un nombre.", *idPoint));
    LineBuffer line(out);
    appendPointColumn(line, *idPoint);
    appendAltitudeColumns(line, alti);
    line.add(comment);
    line.add("\n");
    line.flush();
}

void LigneCarnetNiv::appendObs(std::string &out, const ObservationNiv &obs) {
    if (!obs.idPt)
        throw ValueError("Une lecture sans identifiant de point ne peut pas être écrite dans le carnet.");
    double arr = empty, avt = empty, interm = empty;
    switch (obs.typeObs.known()) {
    case ReadingKind::Backsight:
    case ReadingKind::B2:
        arr = obs.lectureMire;
        break;
    case ReadingKind::Foresight:
    case ReadingKind::F2:
        avt = obs.lectureMire;
        break;
    case ReadingKind::Intermediate:
        interm = obs.lectureMire;
        break;
    default:
        break;
    }
    LineBuffer line(out);
    appendPointColumn(line, *obs.idPt);
    appendReadingColumns(line, arr, avt, interm, obs.nbMesures, obs.stdDev, obs.distance);
    line.add("*** ");
    line.add(obs.comment);
    line.add("\n");
    line.flush();
}

void LigneCarnetNiv::appendRecap(std::string &out, const RecapitulatifNiv &recap) {
    if (!recap.idPt)
        throw ValueError("Une altitude sans identifiant de point ne peut pas être écrite dans le carnet.");
    const double alti = recap.alti ? *recap.alti : empty;
    if (std::isnan(alti))
        throw ValueError(fmt::format("L'altitude du point {} n'est pas un nombre.", *recap.idPt));
    {
        LineBuffer line(out);
        appendPointColumn(line, *recap.idPt);
        appendAltitudeColumns(line, alti);
        line.flush();
    }
    appendRecapComment(out, recap);
    out += '\n';
}

namespace {

// The white space of splitWhitespace, as a table.
struct BlankTable {
    bool blank[256] = {};
    constexpr BlankTable() {
        for (unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'})
            blank[c] = true;
    }
};
constexpr BlankTable kBlanks;

bool isBlank(char c) {
    return kBlanks.blank[static_cast<unsigned char>(c)];
}

// The first byte from `pos` that is no blank (the size of `text` if none). The columns are
// padded with spaces: eight bytes are looked at together.
[[gnu::always_inline]] inline std::size_t skipBlanks(std::string_view text, std::size_t pos) {
    while (pos + 8 <= text.size()) {
        // Zero exactly in the bytes that are spaces.
        const std::uint64_t notSpace = eightBytesAt(text.data() + pos) ^ (0x20 * kEachByte);
        if (notSpace == 0) {
            pos += 8;
            continue;
        }
        pos += static_cast<std::size_t>(std::countr_zero(notSpace)) / 8;
        if (!isBlank(text[pos]))
            return pos;
        ++pos; // a tab or another blank
    }
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    return pos;
}

// The first blank from `pos` (the size of `text` if none), eight bytes at a time.
[[gnu::always_inline]] inline std::size_t wordEnd(std::string_view text, std::size_t pos) {
    while (pos + 8 <= text.size()) {
        // Blanks are bytes up to 0x20: the lowest byte flagged here is the first such byte
        // (the bytes above it may be flagged wrongly, by the borrow).
        const std::uint64_t x = eightBytesAt(text.data() + pos);
        const std::uint64_t low = (x - 0x21 * kEachByte) & ~x & (0x80 * kEachByte);
        if (low == 0) {
            pos += 8;
            continue;
        }
        pos += static_cast<std::size_t>(std::countr_zero(low)) / 8;
        if (isBlank(text[pos]))
            return pos;
        ++pos; // a control character, part of the word
    }
    while (pos < text.size() && !isBlank(text[pos]))
        ++pos;
    return pos;
}

// The next word of `text` from `pos` (the white space of splitWhitespace between words);
// empty at the end.
[[gnu::always_inline]] inline std::string_view nextWord(std::string_view text, std::size_t &pos) {
    const std::size_t start = skipBlanks(text, pos);
    pos = wordEnd(text, start);
    return text.substr(start, pos - start);
}

// A figure of at most 15 digits with an optional decimal point ("8.84373", "240",
// "0.00001") into `v`, false for any other text. Its digits make a whole number below 2^53
// and the power of ten it is divided by is exact: the one rounding of the division gives
// the nearest double, as a full decimal conversion does.
bool decimalFigure(std::string_view text, double &v) {
    static constexpr double kTens[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t whole = 0;
    std::size_t digits = 0, decimals = 0;
    bool point = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            whole = whole * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // A leading or closing point ("5.", ".5") is left to the full conversion.
    if (digits == 0 || digits > 15 || text.front() == '.' || text.back() == '.')
        return false;
    v = static_cast<double>(whole) / kTens[decimals];
    return true;
}

// The number of a column word (a word holds no blank) into `v`: what parseDecimal gives,
// read straight for the forms a field book holds ("nan", digits with an optional minus
// sign). False when the word is no number.
bool columnNumber(std::string_view word, double &v) {
    if (word.size() == 3 && (word[0] | 0x20) == 'n' && (word[1] | 0x20) == 'a' && (word[2] | 0x20) == 'n') {
        v = NAN;
        return true;
    }
    const std::size_t digitAt = word.front() == '-' ? 1 : 0;
    if (decimalFigure(word.substr(digitAt), v)) {
        if (digitAt)
            v = -v;
        return true;
    }
    if (digitAt < word.size() && word[digitAt] >= '0' && word[digitAt] <= '9') {
        const char *end = word.data() + word.size();
        const auto res = std::from_chars(word.data(), end, v);
        if (res.ec == std::errc() && res.ptr == end)
            return true;
    }
    const std::optional<double> parsed = parseDecimal(word);
    if (parsed)
        v = *parsed;
    return parsed.has_value();
}

// The words after the eight columns, from `pos`, joined by one blank each.
void readComment(std::string_view text, std::size_t pos, std::string &comment) {
    comment.clear();
    std::string_view w = nextWord(text, pos);
    if (w.empty())
        return;
    // Sized once: the words joined by single blanks never exceed the rest of the line.
    std::string_view rest = text.substr(w.data() - text.data());
    while (!rest.empty() && isBlank(rest.back()))
        rest.remove_suffix(1);
    // The usual comment, its words already apart by single spaces, is the rest as it stands.
    bool joined = true;
    for (std::size_t i = 1; i < rest.size() && joined; ++i)
        joined = !isBlank(rest[i]) || (rest[i] == ' ' && !isBlank(rest[i - 1]));
    if (joined) {
        comment.assign(rest);
        return;
    }
    comment.reserve(rest.size());
    for (; !w.empty(); w = nextWord(text, pos)) {
        if (!comment.empty())
            comment += ' ';
        comment += w;
    }
}

} // namespace

namespace {

// Decimals a number is written with: the digits after its point, less the power of ten of
// an exponent ("1.25e-3" has 5), never below 0.
int decimalsOf(std::string_view word) {
    const std::size_t e = word.find_first_of("eE");
    const std::string_view mantissa = word.substr(0, e);
    const std::size_t point = mantissa.find('.');
    int decimals = point == std::string_view::npos ? 0 : int(mantissa.size() - point - 1);
    if (e != std::string_view::npos) {
        int exponent = 0;
        std::from_chars(word.data() + e + 1 + (word.size() > e + 1 && word[e + 1] == '+'), word.data() + word.size(),
                        exponent);
        decimals -= exponent;
    }
    return std::max(decimals, 0);
}

} // namespace

void LigneCarnetNiv::parseLine(std::string_view text, int lineNumber) {
    // The eight columns as views of the line; the words after them make the comment.
    std::string_view words[8];
    std::size_t count = 0, pos = 0;
    while (count < 8) {
        const std::string_view w = nextWord(text, pos);
        if (w.empty())
            break;
        words[count++] = w;
    }
    if (count < 8)
        throw badLine(
            fmt::format("la ligne « {} » n'a que {} colonne(s) ; une ligne du carnet en a au moins 8 "
                        "(point, lectures arrière, avant et rayonnée, nombre de mesures, E.M.Q., "
                        "distance, altitude).",
                        shortQuote(trimmed(text)), count),
            lineNumber);
    // A number column: "nan" (in any letter case) is the empty cell; any other number must
    // be one that can stand in its column.
    auto number = [&](std::size_t column, Measure what) {
        const std::string_view word = words[column - 1];
        double v;
        if (!columnNumber(word, v))
            throw notANumber(word, lineNumber);
        if (!std::isnan(v) && !acceptableMeasure(what, v))
            checkMeasure(v, what, word, lineNumber);
        return v;
    };
    // Converted in this order, so the first bad column in it is the one named.
    const double arr = number(2, Measure::Reading);
    const double interm = number(4, Measure::Reading);
    const double avt = number(3, Measure::Reading);
    const double sd = number(6, Measure::StdDev);
    const double d = number(7, Measure::Distance);
    const double alt = number(8, Measure::Altitude);

    // A name the observation file could not carry is refused here, where its line is known.
    if (!fitsColumn(words[0]))
        throw badPointName(words[0], lineNumber);
    idPoint.emplace(words[0]);
    lectArr = arr;
    lectAvt = avt;
    lectInterm = interm;
    if (auto *countText = std::get_if<std::string>(&nbMesures))
        countText->assign(words[4]);
    else
        nbMesures = std::string(words[4]);
    stdDev = sd;
    dist = d;
    alti = alt;
    altiDecimals = decimalsOf(words[7]);
    readComment(text, pos, comment);
}

std::pair<std::variant<ObservationNiv, RecapitulatifNiv>, bool> LigneCarnetNiv::createObsOrRecap() const {
    LigneCarnetNiv copy = *this;
    std::variant<ObservationNiv, RecapitulatifNiv> made;
    const bool isReading = copy.takeObsOrRecapInto(made);
    return {std::move(made), isReading};
}

bool LigneCarnetNiv::takeObsOrRecapInto(std::variant<ObservationNiv, RecapitulatifNiv> &into) {
    if (!std::isnan(alti)) {
        RecapitulatifNiv &recap = into.emplace<RecapitulatifNiv>();
        recap.idPt = std::move(idPoint);
        recap.alti = alti;
        recap.comment = std::move(comment);
        return false;
    }
    ObservationNiv &obs = into.emplace<ObservationNiv>();
    obs.idPt = std::move(idPoint);
    obs.distance = dist;
    obs.nbMesures = std::move(nbMesures);
    obs.stdDev = stdDev;
    obs.comment = std::move(comment);
    if (!std::isnan(lectArr)) {
        obs.typeObs = ReadingKind::Backsight;
        obs.lectureMire = lectArr;
    } else if (!std::isnan(lectInterm)) {
        obs.typeObs = ReadingKind::Intermediate;
        obs.lectureMire = lectInterm;
    } else if (!std::isnan(lectAvt)) {
        obs.typeObs = ReadingKind::Foresight;
        obs.lectureMire = lectAvt;
    }
    return true;
}
