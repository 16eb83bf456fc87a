/*
 * Walks the model from each cheminement to its portées and writes their parts in a fixed order, so
 * equal text means equal printed fields in the same order. Absent values get a marker of their
 * own, to stay distinct from empty or zero ones.
 */
#pragma once

// Every field of a leveling model as text, one line per reading or summary, so that two
// models read two ways can be compared whole and a difference shows where it is.

#include "Core/Nivellement/CheminementNiv.h"

#include <fmt/format.h>
#include <string>

namespace modeltext {

// Without a precision, fmt writes the shortest text that reads back to the same double, so the
// smallest difference shows. Two NaN also compare equal this way.
inline std::string figure(double v) {
    return fmt::format("{}", v);
}

// A reading is skipped only when it is unfilled and has no type; an unfilled one with a type still
// gets its line.
inline void addReading(std::string &out, const char *slot, const ObservationNiv &o) {
    if (!o.isFilled() && !o.typeObs)
        return;
    out += fmt::format("  {} {} {} {} d={} n={} s={} «{}»\n", slot, o.idPt.value_or("<aucun>"),
                       o.typeObs.value_or("<aucun>"), figure(o.lectureMire), figure(o.distance),
                       nbMesuresText(o.nbMesures), figure(o.stdDev), o.comment);
}

// "-" means absent, as opposed to a stored 0.
inline std::string numberText(const std::optional<Number> &n) {
    return n ? (n->isWhole() ? std::to_string(n->wholeValue()) : figure(n->toDouble())) : "-";
}

inline void addSummary(std::string &out, const char *slot, const RecapitulatifNiv &r) {
    out += fmt::format("  {} {} {} dd={} sd={} «{}»\n", slot, r.idPt.value_or("<aucun>"),
                       r.alti ? figure(*r.alti) : "-", numberText(r.ddist), numberText(r.sumdist), r.comment);
}

inline std::string of(const ContentFileNiv &content) {
    std::string out;
    for (const CheminementNiv &c : content.listeCheminements) {
        out += fmt::format("cheminement {} ({} portées)\n", c.type, c.portees.size());
        for (const PorteeNiv &p : c.portees) {
            out += fmt::format(" portée {}\n", p.type);
            // Only this summary is optional; the final recap is written even when empty.
            if (p.altiDep)
                addSummary(out, "départ", *p.altiDep);
            addReading(out, "arr", p.lectArr);
            addReading(out, "avt", p.lectAvt);
            for (const ObservationNiv &o : p.lectInt)
                addReading(out, "ray", o);
            for (const RecapitulatifNiv &r : p.recapInt)
                addSummary(out, "alt-ray", r);
            addReading(out, "avt2", p.lectAvt2.get());
            addReading(out, "arr2", p.lectArr2.get());
            addSummary(out, "recap", p.recap);
        }
    }
    return out;
}

} // namespace modeltext
