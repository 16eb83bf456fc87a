#pragma once

#include "Core/Nivellement/ObservationNiv.h"
#include "Core/Nivellement/RecapitulatifNiv.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

// One line of the leveling field book: a staff reading or an altitude, in nine columns
// of 15 characters (the comment runs to the end of the line). A not-a-number cell is the
// empty cell, printed and read as "nan".
class LigneCarnetNiv {
public:
    static constexpr double empty = std::numeric_limits<double>::quiet_NaN();

    std::optional<std::string> idPoint;
    double lectArr = empty;
    double lectAvt = empty;
    double lectInterm = empty;
    NbMesures nbMesures = std::string("nan");
    double stdDev = empty;
    double dist = empty;
    double alti = empty;
    int altiDecimals = 0; // decimals of the altitude as the line writes it
    std::string comment;

    // The header line of the table, with its line feed.
    static std::string printEnTete();

    // Fills the line from a reading: its value goes to the column of its kind.
    void readObs(const ObservationNiv &obs);
    // Fills the line from a summary: altitude, then the distance figures in the comment.
    void readRecap(const RecapitulatifNiv &recap);

    // The reading line and the altitude line, with their line feed.
    // Throw ValueError when the line cannot be printed (no point identifier; for the
    // altitude line also an altitude that is not a number).
    std::string printLigneObs() const;
    std::string printLigneAlti() const;
    // The same, appended to `out`.
    void appendLigneObs(std::string &out) const;
    void appendLigneAlti(std::string &out) const;
    // The line of a reading (readObs then appendLigneObs) and of a summary (readRecap then
    // appendLigneAlti), appended to `out` without filling a line first.
    static void appendObs(std::string &out, const ObservationNiv &obs);
    static void appendRecap(std::string &out, const RecapitulatifNiv &recap);

    // Fills the line from a text line of a field book. Throws ValueError naming the
    // offending word and `lineNumber` (the line's number in its file, 0 when unknown)
    // for a line of fewer than eight words or a number column that is not a number.
    void parseLine(std::string_view text, int lineNumber = 0);

    // A reading (true) or a summary (false) made from the line.
    std::pair<std::variant<ObservationNiv, RecapitulatifNiv>, bool> createObsOrRecap() const;
    // The same, made in `into` (whatever it held is replaced), moving the line's texts there
    // (the line is spent): a reader building its items in place moves no reading afterwards.
    bool takeObsOrRecapInto(std::variant<ObservationNiv, RecapitulatifNiv> &into);
};

// Distance figure of a summary as the field book comment shows it: a whole figure as an
// integer, a decimal one rounded to one decimal in shortest form (0.1, 12.0, -0.0).
std::string recapFigureText(const Number &figure);
