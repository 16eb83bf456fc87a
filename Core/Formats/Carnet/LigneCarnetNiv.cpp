#include "Core/Formats/Carnet/LigneCarnetNiv.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"

#include <fmt/format.h>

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
    comment = "*** ";
    if (recap.ddist)
        comment += "dDist : " + recapFigureText(*recap.ddist) + "m ; ";
    if (recap.sumdist)
        comment += "Dist depuis le début : " + recapFigureText(*recap.sumdist) + "m ; ";
    comment += recap.comment;
}

std::string LigneCarnetNiv::printLigneObs() const {
    if (!idPoint)
        throw ValueError("Une lecture sans identifiant de point ne peut pas être écrite dans le carnet.");
    std::string line;
    line.reserve(140 + comment.size());
    line += padColumn(*idPoint);
    line += padColumn(fixedText(lectArr, 5));
    line += padColumn(fixedText(lectAvt, 5));
    line += padColumn(fixedText(lectInterm, 5));
    line += padColumn(nbMesuresText(nbMesures));
    line += padColumn(fixedText(stdDev, 5));
    line += padColumn(fixedText(dist, 5));
    line += padColumn("nan");
    line += comment;
    line += '\n';
    return line;
}

std::string LigneCarnetNiv::printLigneAlti() const {
    if (!idPoint)
        throw ValueError("Une altitude sans identifiant de point ne peut pas être écrite dans le carnet.");
    if (std::isnan(alti))
        throw ValueError(fmt::format("L'altitude du point {} n'est pas un nombre.", *idPoint));
    std::string line;
    line.reserve(140 + comment.size());
    line += padColumn(*idPoint);
    for (int i = 0; i < 6; ++i)
        line += padColumn("nan");
    line += padColumn(fixedText(alti, 5));
    line += comment;
    line += '\n';
    return line;
}

void LigneCarnetNiv::parseLine(std::string_view text, int lineNumber) {
    const std::vector<std::string> words = splitWhitespace(text);
    if (words.size() < 8)
        throw badLine(
            fmt::format("la ligne « {} » n'a que {} colonne(s) ; une ligne du carnet en a au moins 8 "
                        "(point, lectures arrière, avant et rayonnée, nombre de mesures, E.M.Q., "
                        "distance, altitude).",
                        trimmed(text), words.size()),
            lineNumber);
    auto number = [&](std::size_t column) {
        const std::string &word = words[column - 1];
        const std::optional<double> v = parseDecimal(word);
        if (!v)
            throw notANumber(word, lineNumber);
        return *v;
    };
    // Converted in this order, so the first bad column in it is the one named.
    const double arr = number(2);
    const double interm = number(4);
    const double avt = number(3);
    const double sd = number(6);
    const double d = number(7);
    const double alt = number(8);

    idPoint = words[0];
    lectArr = arr;
    lectAvt = avt;
    lectInterm = interm;
    nbMesures = words[4];
    stdDev = sd;
    dist = d;
    alti = alt;
    comment.clear();
    for (std::size_t i = 8; i < words.size(); ++i) {
        if (i > 8)
            comment += ' ';
        comment += words[i];
    }
}

std::pair<std::variant<ObservationNiv, RecapitulatifNiv>, bool> LigneCarnetNiv::createObsOrRecap() const {
    if (!std::isnan(alti)) {
        RecapitulatifNiv recap;
        recap.idPt = idPoint;
        recap.alti = alti;
        recap.comment = comment;
        return {std::move(recap), false};
    }
    ObservationNiv obs;
    obs.idPt = idPoint;
    obs.distance = dist;
    obs.nbMesures = nbMesures;
    obs.stdDev = stdDev;
    obs.comment = comment;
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
