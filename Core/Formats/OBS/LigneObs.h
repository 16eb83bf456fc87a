#pragma once

#include "Core/Common/Diagnostics.h"
#include "Core/Nivellement/Denivelee.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

// What printing a height-difference line gives: its text (with its line feed), and
// whether it starts and ends on the same point, that point then being `loopPoint`.
struct PrintedObsLine {
    std::string text;
    bool loop = false;
    std::string loopPoint;
};

// One height-difference line (code 4) of an observation file. A line filled from a
// Denivelee holds numbers; a line read from a file keeps the texts of its fields.
class LigneObs {
public:
    using Field = std::variant<std::string, double>;

    std::string type;
    std::string origin;
    std::string target;
    Field value;
    Field sigmaAbs;
    Field sigmaRel;
    Field hstation;
    Field htarget;
    std::string comment;
    double distTotale = 0;
    bool active = true;

    // Fills the line from a height difference. Throws ValueError when the height
    // difference has no origin, no target or no value: such a line cannot be written.
    void readDN(const Denivelee &dn);

    // The text of the line, with the loop flag and point. A loop (the same point at both
    // ends) is written commented out, as "*4": a network adjustment refuses an observation
    // between a point and itself. A standard deviation that would be written 0.00000 is
    // written 0.00001: a null one would weigh the observation infinitely.
    PrintedObsLine printLine() const;
    // Appends the text of the line to `out`; returns whether it is a loop.
    bool appendLine(std::string &out) const;
    // The line that readDN then appendLine give, appended to `out` without filling a line
    // first; returns whether it is a loop (its origin is then dn.origin). A loop written
    // commented out and a standard deviation raised to 0.00001 are each named in a WARNING
    // line said to `out`.
    static bool appendDN(std::string &out, const Denivelee &dn, DiagnosticSink &said);
    // Throws the ValueError of readDN when the height difference cannot be written.
    static void checkWritable(const Denivelee &dn);

    // Reads one line of an observation file; false, after a diagnostic line, when it is
    // not a height difference or cannot be read. Code "-4" is a deactivated height
    // difference. The fields after the standard deviation may be missing (read as 0) or
    // cut short by a comment: a field beginning with "*" starts the comment.
    bool readLine(std::string_view text, DiagnosticSink &out);

    // A new height difference made from the fields. Throws ValueError naming the text
    // and `lineNumber` when the height difference is not a number.
    Denivelee createDN(int lineNumber = 0) const;
};

// The total sighting distance a comment written by the reduction carries (its "Total Dist"
// piece), whether the height difference covers one span or several; nothing without one.
// (The distance `dist` read by createDN is the comment's second piece, the distance
// difference "dDist" for a single span.)
std::optional<double> totalDistanceInComment(const std::string &comment);
