#pragma once

#include "Core/Common/FileSystem.h"
#include "Core/Nivellement/CheminementNiv.h"
#include "Core/Nivellement/Denivelee.h"

#include <optional>
#include <string>
#include <vector>

// Forward/back closure check: the determinations of one section, measured forward (aller)
// or back (retour), paired and graded.

// One determination of a section and the direction it was measured in.
struct SectionMember {
    const Denivelee *dn;
    int sense; // +1 in the direction of the section's first determination, -1 the other way
};

// Determinations between the same two points, in either direction, in reading order.
struct Section {
    std::string origin, target; // of its first determination
    std::vector<SectionMember> members;
};

// The sections of a table of height differences: traverses in number order, height
// differences in list order; commented ones left out, deactivated ones kept. A section is
// identified by its two end points, not by the text "origin-target": a point named A-B
// and a point named B-C are different sections even though both texts read A-B-C.
std::vector<Section> gatherSections(const DNTable &table);

// Value rounded to 2 decimals as it is written (nearest, ties to even on the exact value).
double roundedTo2(double value);

// "   Parfait", "   Bon", "*  Moyen" or "** Mauvais", from the rounded closure, its
// standard deviation and its tolerance in millimetres, strict comparisons.
std::string closureGrade(double closureMm, double sigmaMm, double toleranceMm);

// Distance of a determination as the report shows it: its distance read from the comment
// in its shortest form, "-" when there is none or it is 0.
std::string distanceText(const Denivelee &dn);

// The figures of a pair of determinations, in millimetres rounded as the report writes them:
// the closure, its standard deviation S = the root of the sum of their squared sigmas, the
// tolerance T = 2.56 S, and the grade.
struct PairClosure {
    double closureMm = 0;
    double sigmaMm = 0;
    double toleranceMm = 0;
    std::string grade;
};
PairClosure pairClosure(const Denivelee &d1, const Denivelee &d2, double closureMm);

// Closure of a pair in millimetres, rounded: the difference of two determinations in the
// same direction, the sum of two in opposite directions.
double closureOf(const SectionMember &a, const SectionMember &b);

// One pair row (d2 given, closure in millimetres already rounded) or one single row (d2
// absent): the fields, padded to 15 characters, and the line break.
std::string write_line_AR(const Denivelee &d1, const Denivelee *d2, const std::string &type,
                          std::optional<double> closureMm, const std::string &dist1,
                          const std::string &dist2);

// The report for `table`, handed to `out` row after row as it is made: a section of many
// determinations has a row for every pair of them, so the report is never held whole.
// `keepSingles` writes the sections of one determination.
void writeClosureReport(const DNTable &table, bool keepSingles, BlockWriter &out);
