#include "Core/Formats/GSI/GSIdatablock.h"

#include "Core/Common/Diagnostics.h"

#include <fmt/format.h>

namespace {

// Information (42 to 49) and remark (71 to 79) words become the comment.
bool isCommentIndex(const std::string &idx) {
    return idx.size() == 2 && (idx[0] == '4' || idx[0] == '7') && idx[1] >= (idx[0] == '4' ? '2' : '1') &&
           idx[1] <= '9';
}

void unknownCode(const std::string &idx) {
    diag(fmt::format("WARNING : Code {} inconnu ! Mesure non gérée", idx));
}

} // namespace

void GSIdatablock::readGSIDataBlock(std::string_view line, int lineNumber) {
    std::string_view text = line;
    // The line end is not part of the last word, even when no blank precedes it.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '*')
        text.remove_prefix(1);

    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    if (!pieces.empty() && pieces.back().empty())
        pieces.pop_back();

    words.clear();
    words.reserve(pieces.size());
    target.reset();
    bool targetFound = false;
    for (std::string_view piece : pieces) {
        GSIdataword w;
        w.readGSIDataWord(std::string(piece), lineNumber);
        if (!targetFound && w.index() == "11") {
            targetFound = true;
            if (const std::string *t = w.textData())
                target = *t;
        }
        words.push_back(std::move(w));
    }
}

std::string GSIdatablock::findTypeBlock() const {
    for (const GSIdataword &w : words) {
        const std::string &idx = w.index();
        if (idx == "41")
            return "block_id";
        if (idx.size() == 3 && idx[0] == '3' && idx[1] == '3' && idx[2] >= '0' && idx[2] <= '6')
            return "niv_obs";
        if (idx == "83")
            return "niv_context";
    }
    return "unknown";
}

ObservationNiv GSIdatablock::parseToObservationNiv() const {
    ObservationNiv obs;
    for (const GSIdataword &w : words) {
        const std::string &idx = w.index();
        if (w.kind == GSIdataword::Kind::Text) {
            const std::string *t = w.textData();
            if (!t)
                continue;
            if (idx == "11")
                obs.idPt = *t;
            else if (isCommentIndex(idx))
                obs.comment += " - " + *t;
            continue;
        }
        const Number *n = w.numberData();
        if (!n) {
            unknownCode(idx);
            continue;
        }
        if (idx == "32") {
            obs.distance = n->toDouble();
        } else if (idx == "331") {
            obs.typeObs = ReadingKind::Backsight;
            obs.lectureMire = n->toDouble();
        } else if (idx == "332") {
            obs.typeObs = ReadingKind::Foresight;
            obs.lectureMire = n->toDouble();
        } else if (idx == "333" || idx == "334") {
            obs.typeObs = ReadingKind::Intermediate;
            obs.lectureMire = n->toDouble();
            obs.idPt = target;
        } else if (idx == "335") {
            obs.typeObs = ReadingKind::B2;
            obs.lectureMire = n->toDouble();
            obs.idPt = target;
        } else if (idx == "336") {
            obs.typeObs = ReadingKind::F2;
            obs.lectureMire = n->toDouble();
            obs.idPt = target;
        } else if (idx == "390") {
            obs.nbMesures = *n;
        } else if (idx == "391") {
            obs.stdDev = n->toDouble();
        } else {
            unknownCode(idx);
        }
    }
    if (!obs.idPt)
        diag("WARNING : Il manque un numéro de point!!");
    return obs;
}

RecapitulatifNiv GSIdatablock::parseToRecapitulatifNiv() const {
    RecapitulatifNiv recap;
    for (const GSIdataword &w : words) {
        const std::string &idx = w.index();
        if (w.kind == GSIdataword::Kind::Text) {
            const std::string *t = w.textData();
            if (!t)
                continue;
            if (idx == "11")
                recap.idPt = *t;
            else if (isCommentIndex(idx))
                recap.comment += " - " + *t;
            continue;
        }
        const Number *n = w.numberData();
        if (!n) {
            unknownCode(idx);
            continue;
        }
        if (idx == "83")
            recap.alti = n->toDouble();
        else if (idx == "573")
            recap.ddist = *n;
        else if (idx == "574")
            recap.sumdist = *n;
        else
            unknownCode(idx);
    }
    if (!recap.idPt)
        diag("WARNING : Il manque un numéro de point!!");
    return recap;
}
