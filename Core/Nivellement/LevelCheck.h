#pragma once

#include "Core/Common/Diagnostics.h"
#include "Core/Nivellement/CheminementNiv.h"
#include "Core/Nivellement/Denivelee.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

// The height differences of a field book's reduction held against the heights the level
// computed itself (the altitudes written in the field book): the difference of the level's
// altitudes of the two points must equal the observed value within 1.5 units of the last
// decimal of those altitudes. A height difference is checked within its traverse only: the
// origin takes the altitude of its point nearest before its reading, the target the
// altitude written after its own sight, so that a name re-used elsewhere mixes nothing.
//
// It follows the reduction: beginTraverse, then beginSpan before each span is given to the
// reducer and take for each height difference the reducer gives while that span is the
// last one given (those given when the traverse ends belong to its last span).
class LevelCheck {
public:
    // A height difference that disagrees with the level's heights.
    struct Gap {
        int traverse = 0; // its "Cheminement n°" in the field book
        int line = 0;     // field-book line of its target's sight
        std::string origin, target;
        double observed = 0; // metres
        double level = 0;    // the level's altitude difference, metres
    };

    // `number` is the traverse's number in the field book (0 when it has none).
    void beginTraverse(const CheminementNiv &traverse, int number);
    void beginSpan(std::size_t index);
    void take(const Denivelee &dn);
    void endTraverse();

    std::size_t compared() const { return compared_; }
    std::size_t agreeing() const { return compared_ - gaps_.size(); }
    std::size_t withoutHeights() const { return withoutHeights_; }
    const std::vector<Gap> &gaps() const { return gaps_; }
    // The tolerance of altitudes written to `decimals` decimals, metres.
    static double toleranceFor(int decimals);

    // The summary line, then one WARNING line per disagreement, about its field-book line.
    void report(DiagnosticSink &out) const;
    std::string summary() const;

private:
    // The height written after a sight of the span under way, the last one of `point`.
    const LevelHeight *sightHeight(const std::string &point) const;
    const LevelHeight *originHeight(const std::string &origin);
    // The last height of `point` written before the span under way (its start included).
    const LevelHeight *knownHeight(const std::string &point);

    const CheminementNiv *traverse_ = nullptr;
    int number_ = 0;
    std::size_t next_ = 0;      // first height of the span under way
    std::size_t known_end_ = 0; // heights before it are known: those of the spans before, its start
    std::size_t mapped_ = 0;    // heights put in known_ so far
    std::size_t span_ = 0;      // span under way
    std::unordered_map<std::string, const LevelHeight *> known_; // the last height of each point, up to mapped_
    std::vector<const LevelHeight *> sights_;        // heights after the sights of the span
    std::size_t compared_ = 0;
    std::size_t withoutHeights_ = 0;
    int coarsest_ = 12; // fewest decimals of the altitudes compared
    std::vector<Gap> gaps_;
};
