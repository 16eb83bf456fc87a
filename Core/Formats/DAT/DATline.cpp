#include "Core/Formats/DAT/DATline.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"
#include "Core/Platform/Platform.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstring>

namespace {

// The characters of a UTF-8 text without its first `front` and last `back` characters.
std::string withoutEnds(std::string_view text, std::size_t front, std::size_t back) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    if (starts.size() <= front + back)
        return {};
    const std::size_t a = starts[front];
    const std::size_t b = starts[starts.size() - back];
    return std::string(text.substr(a, b - a));
}

// Metres to the foot.
constexpr double kFoot = 0.3048;

// The white space of splitWhitespace: " ", and "\t" "\n" "\v" "\f" "\r", which follow each other.
bool isBlank(char c) {
    return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t';
}

// The first position from `i` on that is not white space. The fields of a record are
// padded with spaces to their width: runs of eight spaces are passed at once.
std::size_t skipBlanks(std::string_view text, std::size_t i) {
    constexpr std::uint64_t kEightSpaces = 0x2020202020202020ULL;
    while (i + 8 <= text.size()) {
        std::uint64_t eight;
        std::memcpy(&eight, text.data() + i, 8);
        if (eight != kEightSpaces)
            break;
        i += 8;
    }
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// The first `wanted` words (at most six) of a field, the white space of splitWhitespace
// between them, as views; the words after them are not looked at, so that size() tells how
// many words there are only up to `wanted`.
struct Words {
    static constexpr std::size_t kKept = 6;
    // Left uninitialised beyond `count`: clearing them cost more than finding the words.
    struct Piece {
        const char *at;
        std::size_t size;
    };
    Piece word[kKept];
    std::size_t count = 0;

    Words() = default;
    Words(std::string_view text, std::size_t wanted) {
        std::size_t i = skipBlanks(text, 0);
        while (i < text.size() && count < wanted) {
            const std::size_t start = i;
            while (i < text.size() && !isBlank(text[i]))
                ++i;
            word[count++] = {text.data() + start, i - start};
            i = skipBlanks(text, i);
        }
    }
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::string_view operator[](std::size_t k) const { return {word[k].at, word[k].size}; }
};

// The fields of a line, cut at every "|", as views, into `fields`.
std::vector<std::string_view> &splitFields(std::string_view line, std::vector<std::string_view> &fields) {
    fields.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t bar = line.find('|', start);
        if (bar == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, bar - start));
        start = bar + 1;
    }
}

std::vector<std::string> texts(const std::vector<std::string_view> &views) {
    return std::vector<std::string>(views.begin(), views.end());
}

// The first three words of field `i`, where a value, its unit and the word before them stand.
Words fieldWords(const std::vector<std::string_view> &fields, std::size_t i) {
    return i < fields.size() ? Words(fields[i], 3) : Words();
}

// English methods of a line start, with the traverse type they give.
std::optional<std::string> englishMethodType(std::string_view method) {
    if (method == "BF" || method == "aBF")
        return std::string("RA");
    if (method == "BFFB" || method == "aBFFB" || method == "BFBF" || method == "aBFBF")
        return std::string("RAAR");
    return std::nullopt;
}

} // namespace

std::optional<double> DATline::lengthValue(std::string_view value, std::string_view unit, Measure what,
                                           int lineNumber) {
    if (unit == "m")
        return measureValue(value, what, lineNumber);
    if (unit != "ft")
        return std::nullopt;
    const std::optional<double> feetValue = parseDecimal(value);
    if (!feetValue)
        throw notANumber(value, lineNumber);
    const double metres = *feetValue * kFoot;
    checkMeasure(metres, what, value, lineNumber);
    enPieds = true;
    return metres;
}

void DATline::checkPointName(int lineNumber) const {
    if (nom_pt && !fitsColumn(*nom_pt))
        throw badPointName(*nom_pt, lineNumber);
}

void DATline::passOver(DiagnosticSink &out, int lineNumber, const std::string &why) {
    type.reset();
    type_lecture.reset();
    lecture.reset();
    out.say(fmt::format("WARNING : ligne {} ignorée : {}", lineNumber, why),
            lineNumber > 0 ? std::optional<int>(lineNumber) : std::nullopt);
}

void DATline::ajoutCommentaire(const std::string &text) {
    for (const std::string &word : splitWhitespace(text)) {
        if (!commentaires.empty())
            commentaires += ' ';
        commentaires += word;
    }
}

void DATline::litCommentaires(const std::vector<std::string> &fields, DiagnosticSink &out) {
    if (commentaire_manuel) {
        for (const std::string &f : fields)
            ajoutCommentaire(f);
    } else {
        // Field 3 without its type word area and its trailing code; then the other fields.
        if (fields.size() > 2)
            ajoutCommentaire(withoutEnds(fields[2], 3, 3));
        for (std::size_t i = 3; i < fields.size(); ++i)
            ajoutCommentaire(fields[i]);
    }
    out.say(commentaires);
}

void DATline::readDATline(std::string_view line, DiagnosticSink &out, int lineNumber) {
    std::optional<std::vector<std::string_view>> ownFields;
    const std::vector<std::string_view> &fields =
        splitFields(line, platform::keptByThread(ownFields, [] {}));
    if (startsWith(fields[0], "#")) {
        type = "commentaire";
        commentaire_manuel = true;
        litCommentaires(texts(fields), out);
        return;
    }
    if (fields.size() < 3) {
        passOver(out, lineNumber, "moins de trois champs séparés par « | »");
        return;
    }
    // The type word and the point name; the five words of a line start when it is one.
    Words w3(fields[2], 2);
    if (w3.empty()) {
        passOver(out, lineNumber, "champ de type vide");
        return;
    }

    if (w3[0] == "TO") {
        w3 = Words(fields[2], 5);
        if (w3.size() >= 2 && w3[1] == "Debut") {
            if (w3.size() < 5) {
                passOver(out, lineNumber, "début de cheminement sans type");
                return;
            }
            methode = std::string(w3[4]);
            type_cheminement = std::string(w3[4]);
        } else if (w3.size() >= 2 && w3[1] == "Start-Line") {
            if (w3.size() < 3) {
                passOver(out, lineNumber, "début de ligne sans méthode");
                return;
            }
            methode = std::string(w3[2]);
            type_cheminement = englishMethodType(w3[2]).value_or(std::string(w3[2]));
            alternee = w3[2] == "aBF" || w3[2] == "aBFFB" || w3[2] == "aBFBF";
        } else {
            type = "commentaire";
            litCommentaires(texts(fields), out);
            return;
        }
        type = "nouvChem";
        out.say(fmt::format("Type de cheminement : {}", *methode));
        return;
    }

    if (w3[0] != "KD1")
        return; // another type word: passed over

    if (w3.size() < 2) {
        passOver(out, lineNumber, "mesure sans nom de point");
        return;
    }
    nom_pt = std::string(w3[1]);
    if (endsWith(*nom_pt, "#####")) {
        // A measurement the operator rejected.
        type = "commentaire";
        litCommentaires(texts(fields), out);
        return;
    }
    const Words w4 = fieldWords(fields, 3);
    const Words w5 = fieldWords(fields, 4);
    const Words w6 = fieldWords(fields, 5);
    const std::string_view code = w4.empty() ? std::string_view() : w4[0];

    // An intermediate sight carries its point's altitude in field 6 too: it is tested first.
    const bool intermediateSight = code == "Rz" || code == "Lz";
    if (!intermediateSight && !w6.empty()) {
        if (w6.size() < 3) {
            passOver(out, lineNumber, "altitude sans valeur ou sans unité");
            return;
        }
        type = "alti";
        checkPointName(lineNumber);
        altitude = lengthValue(w6[1], w6[2], Measure::Altitude, lineNumber);
        return;
    }
    std::optional<std::string> kind;
    if (code == "Lr" || code == "Rb")
        kind = "arrière";
    else if (code == "Lv" || code == "Rf")
        kind = "avant";
    else if (intermediateSight)
        kind = "intermédiaire";
    else
        return; // neither a reading nor an altitude: passed over

    if (w4.size() < 3) {
        passOver(out, lineNumber, "lecture sans valeur ou sans unité");
        return;
    }
    type = "lecture";
    checkPointName(lineNumber);
    lecture = lengthValue(w4[1], w4[2], Measure::Reading, lineNumber);
    if (lecture)
        type_lecture = kind;
    if (w5.size() >= 3)
        distance = lengthValue(w5[1], w5[2], Measure::Distance, lineNumber);
    if (type_lecture && !distance) {
        // Without its distance in metres the reading would unbalance the distances and
        // weigh wrongly in the reduction.
        passOver(out, lineNumber, "lecture sans distance en mètres");
        return;
    }
    if (intermediateSight && w6.size() >= 3)
        altitude = lengthValue(w6[1], w6[2], Measure::Altitude, lineNumber);
}

RecapitulatifNiv DATline::parseToRecapitulatifNiv() const & {
    return DATline(*this).parseToRecapitulatifNiv();
}

ObservationNiv DATline::parseToObservationNiv() const & {
    return DATline(*this).parseToObservationNiv();
}

RecapitulatifNiv DATline::parseToRecapitulatifNiv() && {
    RecapitulatifNiv r;
    r.idPt = std::move(nom_pt);
    r.alti = altitude;
    r.comment = std::move(commentaires);
    return r;
}

ObservationNiv DATline::parseToObservationNiv() && {
    ObservationNiv o;
    o.idPt = std::move(nom_pt);
    if (type_lecture) {
        if (*type_lecture == "arrière")
            o.typeObs = ReadingKind::Backsight;
        else if (*type_lecture == "avant")
            o.typeObs = ReadingKind::Foresight;
        else if (*type_lecture == "intermédiaire")
            o.typeObs = ReadingKind::Intermediate;
    }
    o.lectureMire = lecture.value_or(0.0);
    o.distance = distance.value_or(0.0);
    o.comment = std::move(commentaires);
    return o;
}
