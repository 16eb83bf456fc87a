#pragma once

#include "ConfigFile/Config.h"
#include "Core/Common/Diagnostics.h"
#include "Core/Nivellement/CheminementNiv.h"
#include "Core/Nivellement/Denivelee.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The profile of a leveling line, as the surveyor looks at it before trusting it: for each
// traverse, the heights of its points against the distance covered from its start, the
// altitudes the level wrote itself beside them, and the figures of the traverse table.
// The heights come from the reduction's own height differences (without removing the
// turning points); the closures of forward/back traverses from the closure check's own
// computation.

// One point of a traverse's profile.
struct ProfilePoint {
    enum class Kind : unsigned char {
        Start,        // the traverse's first backsight point
        Benchmark,    // a foresight point that is not a turning point
        Turning,      // a turning point (a "crapaud": numeric name in a turning-point interval)
        Intermediate, // a radiated sight, hanging off the line
        End,          // the traverse's last foresight point
    };
    std::string point;
    Kind kind = Kind::Benchmark;
    double distance = 0; // from the start of the traverse, metres
    double height = 0;   // computed from the height differences, metres
    std::optional<double> levelAltitude; // written by the level in the field book
    int line = 0; // line of its sight in the field book, of its height difference in an observation file

    bool onLine() const { return kind != Kind::Intermediate; }
};

// One traverse: its points in order and its line of the traverse table.
struct TraverseProfile {
    int number = 0;   // "Cheminement n°" in the file
    std::string type; // "RA" or "RAAR" in a field book; empty in an observation file
    std::vector<ProfilePoint> points;
    // Whether the distances are lengths in metres; an observation file written without the
    // distances in its comments places its height differences one after the other instead.
    bool metricDistances = true;

    std::size_t spans = 0;     // spans (field book) or height differences (observation file) used
    std::size_t skipped = 0;   // spans of the field book that yield no height difference
    double length = 0;         // metres
    double heightDifference = 0; // the sum of the height differences that carry the line, metres
    // The level's own difference, end altitude minus start altitude, when it wrote both.
    std::optional<double> levelDifference;
    // The traverse as one height difference from its start to its end (value, sigma), the
    // closure check's determination of the section it levels.
    Denivelee whole;

    const std::string &start() const { return points.front().point; }
    const std::string &end() const;
    // Sum of the height differences minus the level's difference, millimetres.
    std::optional<double> gapMm() const {
        if (!levelDifference)
            return std::nullopt;
        return (heightDifference - *levelDifference) * 1000;
    }
};

// Two traverses levelling the same section, forward/back (or twice the same way), with the
// closure the closure check gives such a pair.
struct TraversePair {
    std::size_t first = 0, second = 0; // indices in the profile's traverses
    bool sameDirection = false;        // "Aller-Aller" rather than "Aller-Retour"
    double closureMm = 0, sigmaMm = 0, toleranceMm = 0;
    std::string grade; // "   Parfait", "   Bon", "*  Moyen", "** Mauvais"
};

struct LineProfile {
    std::vector<TraverseProfile> traverses; // those with at least one height difference
    std::vector<TraversePair> pairs;
    std::size_t points() const;
};

// The profile of a field book's traverses (read keeping the level's altitudes, see
// LevelingFile::keepLevelHeights), reduced with the settings `tab_config_niv` without
// removing the turning points. What the reduction says goes to `out`.
LineProfile profileOfFieldBook(const ContentFileNiv &content, const ordered_json &tab_config_niv,
                               DiagnosticSink &out);

// The profile of an observation file's traverses; `lines` gives the line of each height
// difference (as OBS::dnLines). Commented height differences take no part; the back half of
// a double-run span (the reverse of the height difference just before it) does not carry the
// line further.
LineProfile profileOfObservations(const DNTable &table, const std::map<int, std::vector<int>> &lines);

// French label of a kind of point, for legends and tooltips.
const char *kindLabel(ProfilePoint::Kind kind);
