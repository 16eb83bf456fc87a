#include "Core/Formats/OBS/LigneObs.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"

#include <cmath>
#include <fmt/format.h>

namespace {

// The leveling side writes its relative deviation and heights as whole numbers.
std::string wholeText(const LigneObs::Field &f) {
    if (const double *v = std::get_if<double>(&f))
        return std::isfinite(*v) ? fmt::format("{}", static_cast<long long>(*v)) : fixedText(*v, 0);
    return std::get<std::string>(f);
}

std::optional<double> fieldNumber(const LigneObs::Field &f) {
    if (const double *v = std::get_if<double>(&f))
        return *v;
    return parseDecimal(std::get<std::string>(f));
}

std::string fieldText(const LigneObs::Field &f) {
    if (const double *v = std::get_if<double>(&f))
        return shortestText(*v);
    return std::get<std::string>(f);
}

// The number of a field as `what`; a ValueError naming the field's text and the line when
// it is not a number or cannot stand for `what`.
double measureField(const LigneObs::Field &f, Measure what, int lineNumber) {
    const std::optional<double> v = fieldNumber(f);
    if (!v)
        throw notANumber(fieldText(f), lineNumber);
    checkMeasure(*v, what, fieldText(f), lineNumber);
    return *v;
}

// Every "* " removed, in one pass from the left.
std::string withoutCommentMarks(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '*' && i + 1 < text.size() && text[i + 1] == ' ') {
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

// The distance a comment carries: the second ";" piece, after its ":", before its first "m".
std::optional<double> distanceInComment(const std::string &comment) {
    const std::vector<std::string> pieces = splitOn(comment, ';');
    if (pieces.size() < 2)
        return std::nullopt;
    const std::vector<std::string> parts = splitOn(pieces[1], ':');
    if (parts.size() < 2)
        return std::nullopt;
    const std::string &figure = parts[1];
    return parseDecimal(std::string_view(figure).substr(0, figure.find('m')));
}

} // namespace

std::optional<double> totalDistanceInComment(const std::string &comment) {
    for (const std::string &piece : splitOn(comment, ';')) {
        const std::vector<std::string> parts = splitOn(piece, ':');
        if (parts.size() >= 2 && parts[0].find("Total Dist") != std::string::npos) {
            const std::string &figure = parts[1];
            return parseDecimal(std::string_view(figure).substr(0, figure.find('m')));
        }
    }
    return std::nullopt;
}

void LigneObs::checkWritable(const Denivelee &dn) {
    if (!dn.origin || !dn.target)
        throw ValueError("Une dénivelée sans point de départ ou d'arrivée ne peut pas être écrite dans le "
                         "fichier d'observations.");
    if (!dn.value)
        throw ValueError(
            fmt::format("La dénivelée de {} à {} n'a pas de valeur : elle ne peut pas être écrite "
                        "dans le fichier d'observations.",
                        *dn.origin, *dn.target));
    // An infinite or absurd figure would be written as "inf" or as hundreds of digits.
    auto check = [&](double value, Measure what) {
        if (!acceptableMeasure(what, value))
            throw ValueError(fmt::format("La dénivelée de {} à {} ne peut pas être écrite dans le fichier "
                                         "d'observations : « {} » refusé : {}.",
                                         *dn.origin, *dn.target, shortQuote(shortestText(value)),
                                         measureRule(what)));
    };
    check(*dn.value, Measure::HeightDifference);
    check(dn.sigma, Measure::Sigma);
}

void LigneObs::readDN(const Denivelee &dn) {
    checkWritable(dn);
    type = "4";
    origin = *dn.origin;
    target = *dn.target;
    value = *dn.value;
    sigmaAbs = dn.sigma;
    sigmaRel = 0.0;
    hstation = 0.0;
    htarget = 0.0;
    comment = dn.comment ? *dn.comment : std::string();
    distTotale = dn.distTotale;
}

namespace {

// The smallest standard deviation written: one unit of the fifth decimal.
constexpr double kLeastSigma = 0.00001;

// Whether `sigma` would be written as 0.00000 (or -0.00000).
bool writtenAsZero(double sigma) {
    if (!(std::fabs(sigma) < kLeastSigma))
        return false;
    const std::string text = fixedText(sigma, 5);
    return text == "0.00000" || text == "-0.00000";
}

// The code column: a loop is written commented out.
std::string_view codeOf(bool loop) {
    return loop ? "*4" : "4";
}

void appendMetresColumn(std::string &out, const LigneObs::Field &f) {
    if (const double *v = std::get_if<double>(&f))
        appendFixedColumn(out, *v, 5);
    else
        appendColumn(out, std::get<std::string>(f));
}

void appendWholeColumn(std::string &out, const LigneObs::Field &f) {
    if (const double *v = std::get_if<double>(&f); v && std::isfinite(*v)) {
        const std::size_t start = out.size();
        fmt::format_to(std::back_inserter(out), "{}", static_cast<long long>(*v));
        const std::size_t len = out.size() - start;
        out.append(len < 15 ? 15 - len : 1, ' ');
        return;
    }
    appendColumn(out, wholeText(f));
}

// The comment of a height-difference line after its marker, and the line feed.
void appendComment(std::string &out, std::string_view comment) {
    if (!comment.empty()) {
        out += "* ";
        out += comment;
    }
    out += '\n';
}

} // namespace

bool LigneObs::appendLine(std::string &out) const {
    const bool loop = origin == target;
    appendColumn(out, loop && type == "4" ? "*4" : type);
    appendColumn(out, origin);
    appendColumn(out, target);
    appendMetresColumn(out, value);
    if (const double *sigma = std::get_if<double>(&sigmaAbs); sigma && writtenAsZero(*sigma))
        appendFixedColumn(out, kLeastSigma, 5);
    else
        appendMetresColumn(out, sigmaAbs);
    appendWholeColumn(out, sigmaRel);
    appendWholeColumn(out, hstation);
    appendWholeColumn(out, htarget);
    appendComment(out, comment);
    return loop;
}

bool LigneObs::appendDN(std::string &out, const Denivelee &dn, DiagnosticSink &said) {
    checkWritable(dn);
    const bool loop = *dn.origin == *dn.target;
    const bool leastSigma = writtenAsZero(dn.sigma);
    LineBuffer line(out);
    line.column(codeOf(loop));
    line.column(*dn.origin);
    line.column(*dn.target);
    line.fixedColumn(*dn.value, 5);
    line.fixedColumn(leastSigma ? kLeastSigma : dn.sigma, 5);
    // The relative deviation and both heights are whole zeros.
    for (int i = 0; i < 3; ++i)
        line.column("0");
    if (dn.comment && !dn.comment->empty()) {
        line.add("* ");
        line.add(*dn.comment);
    }
    line.add("\n");
    line.flush();
    if (loop)
        said.say(fmt::format("WARNING ! Dénivelée de {} à {} : même point au départ et à l'arrivée, ligne écrite "
                             "en commentaire (*4)",
                             *dn.origin, *dn.target));
    if (leastSigma)
        said.say(fmt::format("WARNING ! Dénivelée de {} à {} : écart-type de {} m, écrit 0.00001 m (un écart-type "
                             "nul donnerait un poids infini à la compensation)",
                             *dn.origin, *dn.target, shortestText(dn.sigma)));
    return loop;
}

PrintedObsLine LigneObs::printLine() const {
    PrintedObsLine printed;
    printed.text.reserve(130 + comment.size());
    printed.loop = appendLine(printed.text);
    if (printed.loop)
        printed.loopPoint = origin;
    return printed;
}

bool LigneObs::readLine(std::string_view text, DiagnosticSink &out) {
    auto fail = [&] {
        // The line keeps its own line feed out of the diagnostic, which ends with one.
        std::string_view shown = text;
        if (!shown.empty() && shown.back() == '\n')
            shown.remove_suffix(1);
        out.say(fmt::format("Erreur à la lecture de la ligne :  {}", shortQuote(shown)));
        return false;
    };
    const std::vector<std::string> fields = splitWhitespace(text);
    if (fields.empty())
        return fail();
    // "-4": a height difference deactivated by its code, as by a negative sigma.
    if (fields[0] != "4" && fields[0] != "-4") {
        out.say("ERROR ! La ligne n'est pas une dénivelée. Lecture impossible.");
        return false;
    }
    if (fields.size() < 5)
        return fail();
    const std::optional<double> sigma = parseDecimal(fields[4]);
    if (!sigma)
        return fail();
    // The relative deviation and the two heights may be left out, or a comment may follow
    // the standard deviation at once: the first of them that begins with "*" starts it.
    std::size_t commentFrom = 8;
    for (std::size_t i = 5; i < 8 && i < fields.size(); ++i)
        if (fields[i].front() == '*') {
            commentFrom = i;
            break;
        }
    const auto optionalField = [&](std::size_t i) -> Field {
        return i < commentFrom && i < fields.size() ? Field(fields[i]) : Field(std::string("0"));
    };
    type = fields[0];
    origin = fields[1];
    target = fields[2];
    value = fields[3];
    sigmaAbs = fields[4];
    sigmaRel = optionalField(5);
    hstation = optionalField(6);
    htarget = optionalField(7);
    if (*sigma < 0 || fields[0] == "-4")
        active = false;
    if (fields.size() > commentFrom) {
        std::string joined = fields[commentFrom];
        for (std::size_t i = commentFrom + 1; i < fields.size(); ++i) {
            joined += ' ';
            joined += fields[i];
        }
        comment = withoutCommentMarks(joined);
    }
    return true;
}

Denivelee LigneObs::createDN(int lineNumber) const {
    Denivelee dn;
    dn.origin = origin;
    dn.target = target;
    dn.value = measureField(value, Measure::HeightDifference, lineNumber);
    dn.sigma = measureField(sigmaAbs, Measure::Sigma, lineNumber);
    dn.active = active;
    if (!comment.empty()) {
        dn.comment = comment;
        dn.dist = distanceInComment(comment);
    }
    return dn;
}
