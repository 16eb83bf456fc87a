/*
 * Groups the height differences between the same two points into sections, then writes a text
 * report saying how well repeated measurements agree. Control starts in check_AR, which parses the
 * observations if needed and opens the output; writeClosureReport then walks the sections and
 * picks a layout by their number of determinations. Each pair goes through closureOf, pairClosure
 * and closureGrade before write_line_AR lays out its row. Sections point into the table instead of
 * copying it, so the table must stay alive and unmodified while they are used.
 */
#include "Core/Formats/OBS/ClosureCheck.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Formats/OBS/OBS.h"

#include <cmath>
#include <fmt/format.h>
#include <map>
#include <utility>

std::vector<Section> gatherSections(const DNTable &table) {
    std::vector<Section> sections;
    // Section index by its two end points, in the direction of its first determination.
    std::map<std::pair<std::string, std::string>, std::size_t> byEnds;
    for (const auto &[number, dns] : table) {
        for (const Denivelee &dn : dns) {
            if (dn.toComment)
                continue;
            const std::string origin = dn.origin.value_or(""), target = dn.target.value_or("");
            // Both orders of the end points are looked up before a section is created, so at most
            // one order is ever a key. A to B followed by B to A gives one section with senses +1
            // and -1. A missing name counts as an empty one.
            if (auto f = byEnds.find({origin, target}); f != byEnds.end()) {
                sections[f->second].members.push_back({&dn, +1});
            } else if (auto b = byEnds.find({target, origin}); b != byEnds.end()) {
                sections[b->second].members.push_back({&dn, -1});
            } else {
                // The size before the push is the index the new section will get. Indices stay
                // valid when the vector grows, which pointers to its elements would not.
                byEnds.emplace(std::make_pair(origin, target), sections.size());
                sections.push_back({origin, target, {{&dn, +1}}});
            }
        }
    }
    return sections;
}

// Going through the written text makes the number that is graded the same as the number printed.
double roundedTo2(double value) {
    return *parseDecimal(fixedText(value, 2));
}

// The order of the tests matters: a closure under 0.1 mm is "Parfait" even when sigma is smaller
// still. With sigma 1.41 and tolerance 3.61, a closure of -1.41 is not below sigma and gives
// "Moyen".
std::string closureGrade(double closureMm, double sigmaMm, double toleranceMm) {
    const double c = std::fabs(closureMm);
    if (c < 0.1)
        return "   Parfait";
    if (c < sigmaMm)
        return "   Bon";
    if (c < toleranceMm)
        return "*  Moyen";
    return "** Mauvais";
}

std::string distanceText(const Denivelee &dn) {
    if (!dn.dist || *dn.dist == 0)
        return "-";
    return shortestText(*dn.dist);
}

PairClosure pairClosure(const Denivelee &d1, const Denivelee &d2, double closureMm) {
    PairClosure pair;
    pair.closureMm = closureMm;
    pair.sigmaMm = roundedTo2(std::sqrt(d1.sigma * d1.sigma + d2.sigma * d2.sigma) * 1000);
    // The tolerance comes from the rounded sigma, so it can be recomputed from the report. Two
    // sigmas of 0.001 m give 1.41 mm, then 3.61; the unrounded sigma would give 3.62.
    pair.toleranceMm = roundedTo2(pair.sigmaMm * 2.56);
    pair.grade = closureGrade(closureMm, pair.sigmaMm, pair.toleranceMm);
    return pair;
}

double closureOf(const SectionMember &a, const SectionMember &b) {
    const double v1 = a.dn->value.value_or(NAN), v2 = b.dn->value.value_or(NAN);
    // Opposite measurements carry opposite signs, so they cancel in a sum: 1.2345 and -1.2340
    // leave 0.50 mm.
    const double metres = a.sense == b.sense ? v1 - v2 : v1 + v2;
    return roundedTo2(metres * 1000);
}

std::string write_line_AR(const Denivelee &d1, const Denivelee *d2, const std::string &type,
                          std::optional<double> closureMm, const std::string &dist1,
                          const std::string &dist2) {
    std::string row;
    const auto field = [&](std::string_view text) { appendColumn(row, text); };
    const auto metres = [&](const Denivelee &dn) { appendFixedColumn(row, dn.value.value_or(NAN), 5); };
    const auto millimetres = [&](double mm) { appendFixedColumn(row, mm, 2); };
    // A single row ignores `type` and fills the columns it cannot compute with "-", keeping the 13
    // fields of the header aligned.
    if (!d2 || !closureMm) {
        field("Pas de retour");
        field("-");
        field(d1.origin.value_or(""));
        field(d1.target.value_or(""));
        field("-");
        field("-");
        field("-");
        metres(d1);
        field("-");
        millimetres(roundedTo2(d1.sigma * 1000));
        field("-");
        field(dist1);
        field("-");
        row += '\n';
        return row;
    }
    const PairClosure pair = pairClosure(d1, *d2, *closureMm);
    field(type);
    field(pair.grade);
    field(d1.origin.value_or(""));
    field(d1.target.value_or(""));
    millimetres(pair.closureMm);
    millimetres(pair.sigmaMm);
    millimetres(pair.toleranceMm);
    metres(d1);
    metres(*d2);
    millimetres(roundedTo2(d1.sigma * 1000));
    millimetres(roundedTo2(d2->sigma * 1000));
    field(dist1);
    field(dist2);
    // The deactivated members, named by their part of the type ("Aller", "Retour", "A1", ...).
    const std::vector<std::string> parts = splitOn(type, '-');
    std::string note;
    if (!d1.active)
        note += parts[0] + " désactivé ";
    if (!d2->active)
        note += (parts.size() > 1 ? parts[1] : std::string()) + " désactivé";
    appendColumn(row, note, 25);
    row += '\n';
    return row;
}

namespace {

// The row takes its end points from `a`, so a pair starting with a back determination shows them
// in the back direction.
std::string pairRow(const SectionMember &a, const SectionMember &b, const std::string &type) {
    return write_line_AR(*a.dn, b.dn, type, closureOf(a, b), distanceText(*a.dn), distanceText(*b.dn));
}

void writeBlock(BlockWriter &writer, const Section &section) {
    std::string &out = writer.buffer();
    const std::size_t n = section.members.size();
    std::vector<std::string> labels;
    // Each direction has its own count: senses +1, -1, +1 are labelled A1, R1, A2 and paired as
    // A1-R1, A1-A2, R1-A2.
    int forward = 0, back = 0;
    for (const SectionMember &m : section.members)
        labels.push_back(m.sense > 0 ? fmt::format("A{}", ++forward) : fmt::format("R{}", ++back));
    out += fmt::format("***{} déterminations : {} allers / {} retours\n", n, forward, back);
    for (std::size_t i = 0; i < n; ++i) {
        const Denivelee &dn = *section.members[i].dn;
        appendColumn(out, labels[i]);
        appendFixedColumn(out, dn.value.value_or(NAN), 5);
        appendColumn(out, dn.active ? "" : "Désactivée");
        out += '\n';
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            out += pairRow(section.members[i], section.members[j], labels[i] + "-" + labels[j]);
            // Flushing inside the loop bounds the buffer, since n determinations make n(n-1)/2
            // rows.
            writer.flushIfFull();
        }
    }
    out += "***Fin de la travée\n";
}

} // namespace

void writeClosureReport(const DNTable &table, bool keepSingles, BlockWriter &writer) {
    std::string &out = writer.buffer();
    for (const char *title :
         {"***Type", "Validation", "Origine", "Cible", "Fermeture_mm", "Sigma_mm", "Tolérance_mm", "Aller_m",
          "Retour_m", "Sig_Aller_mm", "Sig_Retour_mm", "Dist_Aller_m", "Dist_Retour_m"})
        appendColumn(out, title);
    out += '\n';
    for (const Section &section : gatherSections(table)) {
        const auto &members = section.members;
        if (members.size() == 1) {
            if (keepSingles)
                out += write_line_AR(*members[0].dn, nullptr, "Pas de retour", std::nullopt,
                                     distanceText(*members[0].dn), "-");
        } else if (members.size() == 2) {
            const char *type = members[0].sense == members[1].sense ? "Aller-Aller" : "Aller-Retour";
            out += pairRow(members[0], members[1], type);
        } else {
            writeBlock(writer, section);
        }
        writer.flushIfFull();
    }
    // Hands over the rows still in the buffer; the caller commits the file only after this.
    writer.flush();
}

std::string OBS::check_AR(RunContext &run) {
    if (!contenu_niv)
        parse_niv(run);
    const bool keepSingles = nivText(config->niv(), "check_ar") == "KeepAllDeniv";
    const std::string path = dir_path + name + ".AR";
    AtomicFile file(path);
    BlockWriter out(file);
    writeClosureReport(*contenu_niv, keepSingles, out);
    file.commit();
    return path;
}
