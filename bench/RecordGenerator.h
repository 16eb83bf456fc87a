#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Synthetic but valid leveling records for benchmarks and volume tests.
// Every traverse runs from one named benchmark to the next through numbered turning
// points (1000 to 8999, inside the shipped turning-point interval) and named points,
// with radiated sights on some set-ups. The altitudes the records carry agree with their
// readings: each summary's altitude is the start altitude plus the height differences so far.
// Values are whole multiples of 0.01 mm, so the expected figures are exact.
enum class RecordKind { GSI8, GSI16, DAT_RA, DAT_RAAR };

struct RecordOptions {
    RecordKind kind = RecordKind::GSI8;
    std::size_t spans = 1000;
    unsigned seed = 1;
    std::size_t spansPerTraverse = 100; // a traverse ends after about this many spans
    int intermediatePercent = 10;       // set-ups with one radiated sight (not in RAAR records)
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
