#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Synthetic but valid leveling records for benchmarks and volume tests.
// Every traverse runs from one named benchmark to the next through numbered turning
// points (1000 to 8999, inside the shipped turning-point interval) and named points,
// with radiated sights on some set-ups. The altitudes the records carry agree with their
// readings: each summary's altitude is the start altitude plus the height differences so far.
// Values are whole multiples of 0.01 mm, so the expected figures are exact.
//
// The alternating kinds are written as a level set to an alternating method writes them:
// every second station of a traverse is measured foresight first. GSI8_aBF is a single-run
// Leica record; DAT_aBF and DAT_aBFFB are DiNi records with the English labels ("Rb", "Rf",
// "Rz", "TO Start-Line <method>"). Their intermediate sights (one or two on a set-up) come
// between backsight and foresight of a station measured in the usual order, and after all
// the readings of a station measured foresight first or of a double-run station.
enum class RecordKind { GSI8, GSI16, DAT_RA, DAT_RAAR, GSI8_aBF, DAT_aBF, DAT_aBFFB };

struct RecordOptions {
    RecordKind kind = RecordKind::GSI8;
    std::size_t spans = 1000;
    unsigned seed = 1;
    std::size_t spansPerTraverse = 100; // a traverse ends after about this many spans
    int intermediatePercent = 10;       // set-ups with radiated sights (none in DAT_RAAR records)
    int turningPercent = 70;            // foresights on turning points (the last of a traverse never)
};

// What the record says about one traverse.
struct GeneratedTraverse {
    std::string startPoint;
    std::string endPoint;
    double startAltitude = 0; // metres
    double endAltitude = 0;   // metres
    std::size_t spans = 0;
};

struct GeneratedRecord {
    std::string text;
    std::vector<GeneratedTraverse> traverses;
    std::size_t intermediateSights = 0;
};

GeneratedRecord generateRecord(const RecordOptions &options);

// File extension of a record kind: "GSI" or "DAT".
const char *recordExtension(RecordKind kind);

// The name `orvane-gen` gives a record kind ("gsi8", "dat-abffb", ...), and back; false
// for an unknown name.
const char *recordKindName(RecordKind kind);
bool recordKindFromName(const std::string &name, RecordKind &kind);

// A count given to a tool (spans, lines, runs, a seed): digits only, at least `least`;
// nothing for any other text, which the tool refuses.
std::optional<std::size_t> countArgument(const std::string &text, std::size_t least = 0);

// Every record kind, in the order above.
const std::vector<RecordKind> &allRecordKinds();
