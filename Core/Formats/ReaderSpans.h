#pragma once

// Checks the record readers make on a span before it joins a traverse, and the warnings
// that name the readings they cannot keep: every reading of a record ends up in the field
// book or is named in a WARNING line.

#include "Core/Common/Diagnostics.h"
#include "Core/Nivellement/PorteeNiv.h"

// A double-run span lacking one of its four readings is left out: the field book pairs
// the readings of double-run sections four by four. Writes the span's warning, and one
// for each of its readings on a point that warning does not name. True when left out.
bool dropIncompleteDoubleRun(const PorteeNiv &p, DiagnosticSink &out);

// A double-run span whose second readings stand on other points than its first ones
// cannot be reduced as such. Writes a warning naming the four points, drops the second
// readings and leaves a single-run span on the first run. True when it did so.
bool keepFirstRunOfMismatchedDoubleRun(PorteeNiv &p, DiagnosticSink &out);

// A span without backsight cannot join a traverse: a warning for each of its readings.
void warnReadingsWithoutBacksight(const PorteeNiv &p, DiagnosticSink &out);

// A reading of the span measured again: the earlier one is dropped and named.
void warnReplacedReading(const ObservationNiv &earlier, const ObservationNiv &later, DiagnosticSink &out);
