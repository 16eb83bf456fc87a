/*
 * Decides what becomes of spans and readings that cannot be kept, and reports each loss through
 * the caller's DiagnosticSink. The two double-run checks return true when they acted: the
 * incomplete one leaves discarding the span to the caller, while the mismatched one rewrites it in
 * place. The two warn functions only report and change nothing.
 */
#include "Core/Formats/ReaderSpans.h"

#include "Core/Common/Text.h"

#include <fmt/format.h>

namespace {

// The word follows the reading's own kind, not the slot it sits in; kinds other than these four
// read as intermediate.
const char *kindWord(const ObservationNiv &o) {
    switch (o.typeObs.known()) {
    case ReadingKind::Backsight:
        return "arrière";
    case ReadingKind::Foresight:
        return "avant";
    case ReadingKind::B2:
        return "arrière 2";
    case ReadingKind::F2:
        return "avant 2";
    default:
        return "intermédiaire";
    }
}

} // namespace

bool dropIncompleteDoubleRun(const PorteeNiv &p, DiagnosticSink &out) {
    if (!p.dropIfIncompleteDoubleRun(out))
        return false;
    // When the first run lacks a point, the second run's reading names that end.
    const std::optional<std::string> &back = p.lectArr.idPt ? p.lectArr.idPt : p.lectArr2->idPt;
    const std::optional<std::string> &fore = p.lectAvt.idPt ? p.lectAvt.idPt : p.lectAvt2->idPt;
    auto warn = [&](const ObservationNiv &o) {
        // With back A and fore B, a second backsight on C gets its own line; one on A is already
        // named.
        if (o.isFilled() && o.idPt != back && o.idPt != fore)
            out.say(fmt::format("WARNING ! Lecture {} {} de la portée double arrière {} et avant {} abandonnée",
                             kindWord(o), pointText(o.idPt), pointText(back), pointText(fore)));
    };
    warn(p.lectArr);
    warn(p.lectAvt);
    warn(p.lectAvt2);
    warn(p.lectArr2);
    for (const ObservationNiv &o : p.lectInt)
        warn(o);
    return true;
}

bool keepFirstRunOfMismatchedDoubleRun(PorteeNiv &p, DiagnosticSink &out) {
    if (p.type != "RAAR" || !p.hasAllFourReadings())
        return false;
    // One differing point is enough: A to B followed by A to C loses both second readings.
    if (p.lectArr2->idPt == p.lectArr.idPt && p.lectAvt2->idPt == p.lectAvt.idPt)
        return false;
    // Said before the slots are reset, since the message reads their points.
    out.say(fmt::format(
        "WARNING ! Portée double arrière {} et avant {} : secondes lectures arrière {} et avant {} "
        "sur d'autres points ! Secondes lectures abandonnées",
        pointText(p.lectArr.idPt), pointText(p.lectAvt.idPt), pointText(p.lectArr2->idPt),
        pointText(p.lectAvt2->idPt)));
    p.lectArr2 = ReadingSlot{};
    p.lectAvt2 = ReadingSlot{};
    p.type = "RA";
    return true;
}

void warnReadingsWithoutBacksight(const PorteeNiv &p, DiagnosticSink &out) {
    auto warn = [&](const ObservationNiv &o) {
        if (o.isFilled())
            out.say(fmt::format(
                "WARNING ! Lecture {} {} sans lecture arrière dans sa portée : lecture abandonnée",
                kindWord(o), pointText(o.idPt)));
    };
    warn(p.lectAvt);
    for (const ObservationNiv &o : p.lectInt)
        warn(o);
    warn(p.lectAvt2);
    warn(p.lectArr2);
}

void warnReplacedReading(const ObservationNiv &earlier, const ObservationNiv &later, DiagnosticSink &out) {
    if (earlier.isFilled())
        out.say(fmt::format(
            "WARNING ! Lecture {} {} remplacée par la lecture {} {} : première lecture abandonnée",
            kindWord(earlier), pointText(earlier.idPt), kindWord(later), pointText(later.idPt)));
}
