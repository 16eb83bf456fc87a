#include "Core/Formats/Carnet/LigneCarnetNiv.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"

#include <cstdint>
#include <cstring>
#include <fmt/format.h>

namespace {

// A line of the field book built in a buffer on the stack and added to the text at once: one
// append per line rather than one per cell. The cells are those of appendColumn and
// appendFixedColumn; a cell too long for the buffer goes to the text by them.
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

// The next word of `text` from `pos` (the white space of splitWhitespace between words);
// empty at the end.
std::string_view nextWord(std::string_view text, std::size_t &pos) {
    // The columns are padded with blanks: runs of eight blanks are passed over at once.
    constexpr std::uint64_t eightBlanks = 0x2020202020202020ULL;
    std::uint64_t eight;
    while (pos + 8 <= text.size() && (std::memcpy(&eight, text.data() + pos, 8), eight == eightBlanks))
        pos += 8;
    while (pos < text.size() && isBlank(text[pos]))
        ++pos;
    const std::size_t start = pos;
    while (pos < text.size() && !isBlank(text[pos]))
        ++pos;
    return text.substr(start, pos - start);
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
        const std::optional<double> v = parseDecimal(word);
        if (!v)
            throw notANumber(word, lineNumber);
        if (!std::isnan(*v))
            checkMeasure(*v, what, word, lineNumber);
        return *v;
    };
    // Converted in this order, so the first bad column in it is the one named.
    const double arr = number(2, Measure::Reading);
    const double interm = number(4, Measure::Reading);
    const double avt = number(3, Measure::Reading);
    const double sd = number(6, Measure::StdDev);
    const double d = number(7, Measure::Distance);
    const double alt = number(8, Measure::Altitude);

    idPoint = std::string(words[0]);
    lectArr = arr;
    lectAvt = avt;
    lectInterm = interm;
    nbMesures = std::string(words[4]);
    stdDev = sd;
    dist = d;
    alti = alt;
    comment.clear();
    for (std::string_view w = nextWord(text, pos); !w.empty(); w = nextWord(text, pos)) {
        if (!comment.empty())
            comment += ' ';
        comment += w;
    }
}

std::pair<std::variant<ObservationNiv, RecapitulatifNiv>, bool> LigneCarnetNiv::createObsOrRecap() const {
    LigneCarnetNiv copy = *this;
    return copy.takeObsOrRecap();
}

std::pair<std::variant<ObservationNiv, RecapitulatifNiv>, bool> LigneCarnetNiv::takeObsOrRecap() {
    if (!std::isnan(alti)) {
        RecapitulatifNiv recap;
        recap.idPt = std::move(idPoint);
        recap.alti = alti;
        recap.comment = std::move(comment);
        return {std::move(recap), false};
    }
    ObservationNiv obs;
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
    return {std::move(obs), true};
}
