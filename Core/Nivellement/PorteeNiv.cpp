/*
 * Judges whether a span holds the readings its type needs: two for "RA", four on matching points
 * for "RAAR". checkifvalid() tests presence and points, while dropIfIncompleteDoubleRun() tests
 * presence alone and reports what is left out.
 */
#include "Core/Nivellement/PorteeNiv.h"

#include "Core/Common/Text.h"

#include <fmt/format.h>

std::string nbMesuresText(const NbMesures &n) {
    if (const auto *s = std::get_if<std::string>(&n))
        return *s;
    return std::get<Number>(n).text();
}

const ObservationNiv &ReadingSlot::empty() {
    // One immutable reading serves all the empty slots; edit() gives a slot its own before a
    // write.
    static const ObservationNiv none;
    return none;
}

void PorteeNiv::setType(const std::string &t, DiagnosticSink &out) {
    if (t == "RA" || t == "RAAR")
        type = t;
    else
        out.say(fmt::format("Le type de portée {} n'est pas pris en compte.", t));
}

PorteeNiv PorteeNiv::from_2lect(const ObservationNiv &arr, const ObservationNiv &avt) {
    PorteeNiv p;
    p.lectArr = arr;
    p.lectAvt = avt;
    return p;
}

bool PorteeNiv::checkifvalid() const {
    if (!lectAvt.isFilled() || !lectArr.isFilled())
        return false;
    if (type == "RAAR") {
        if (!lectAvt2.isFilled() || !lectArr2.isFilled())
            return false;
        // All four readings are filled by now, so their point names can be dereferenced.
        if (*lectAvt2->idPt != *lectAvt.idPt || *lectArr2->idPt != *lectArr.idPt)
            return false;
    }
    return true;
}

static bool isCollimName(const std::optional<std::string> &id) {
    return id && (*id == "A1" || *id == "A2" || *id == "B1" || *id == "B2");
}

bool PorteeNiv::isCollim() const {
    return isCollimName(lectArr.idPt) && isCollimName(lectAvt.idPt);
}

bool PorteeNiv::dropIfIncompleteDoubleRun(DiagnosticSink &out) const {
    if (type != "RAAR" || hasAllFourReadings())
        return false;
    // With none of the four readings the span goes silently. Otherwise each name falls back to the
    // second reading's point, and an empty slot, const here, is read without being filled.
    if (hasBacksight() || lectAvt.isFilled() || lectAvt2.isFilled() || lectArr2.isFilled())
        out.say(fmt::format("WARNING ! Portée double arrière {} et avant {} incomplète : portée abandonnée",
                         pointText(lectArr.idPt ? lectArr.idPt : lectArr2->idPt),
                         pointText(lectAvt.idPt ? lectAvt.idPt : lectAvt2->idPt)));
    return true;
}
