/*
 * Builds the text of a synthetic leveling record from a RecordOptions, along with the traverse
 * ends a reader of that text should find, and converts record kinds and counts to and from text.
 * Writer works in whole units: its run() loop cuts the spans into traverses, a station method
 * draws readings and moves the altitude, and the shared line methods format them as GSI or DAT
 * into one growing string. All random values come from one generator, so adding, removing or
 * reordering a draw changes everything drawn after it for the same seed.
 */
#include "bench/RecordGenerator.h"

#include <charconv>
#include <fmt/format.h>
#include <random>
#include <utility>

namespace {

// Lengths in hundredths of a millimetre.
using Units = long long;

// One metre is 100000 units, so a reading of 150000 is 1.5 m.
double metres(Units u) {
    return static_cast<double>(u) / 100000.0;
}

// Five decimals show a value to the unit; three round it to the millimetre, so 1234567 units print
// as 12.346.
std::string metresText(Units u, int decimals) {
    return fmt::format("{:.{}f}", metres(u), decimals);
}

// Good for one run: the counters carry on from traverse to traverse and run() moves the text out
// at the end.
class Writer {
public:
    // The reserve is a starting capacity that spares reallocations, not a limit; the string grows
    // past it if the lines need more.
    explicit Writer(const RecordOptions &o) : o_(o), rng_(o.seed) { out_.reserve(o.spans * 260); }

    // Altitude and start point pass from one traverse to the next, so the whole record is one
    // continuous line of levels. With zero spans no traverse is written, but end() still runs.
    GeneratedRecord run() {
        GeneratedRecord rec;
        std::size_t done = 0;
        Units altitude = uniform(5000000, 50000000); // 50 to 500 m
        std::string start = benchmark();
        while (done < o_.spans) {
            // The length varies by a quarter either way: 100 spans per traverse give a jitter of
            // 25 and a length of 75 to 125.
            const std::size_t jitter = o_.spansPerTraverse / 4;
            std::size_t n = o_.spansPerTraverse - jitter + static_cast<std::size_t>(uniform(0, 2 * jitter));
            // The remaining spans cap the last traverse, and the minimum of 1 keeps the loop
            // advancing when spansPerTraverse is 0.
            n = std::max<std::size_t>(1, std::min(n, o_.spans - done));
            GeneratedTraverse t;
            t.startPoint = start;
            t.startAltitude = metres(altitude);
            t.spans = n;
            beginTraverse(start, altitude);
            std::string back = start;
            balance_ = 0;
            covered_ = 0;
            for (std::size_t i = 0; i < n; ++i) {
                const bool last = i + 1 == n;
                // The last foresight must be a benchmark because the next traverse starts there.
                // The test on `last` comes first, so no random number is drawn for that span.
                std::string fore = last || uniform(0, 99) >= o_.turningPercent ? benchmark() : turningPoint();
                // The parity restarts with each traverse, whose first station is therefore
                // measured backsight first.
                if (alternating())
                    alternatingStation(back, fore, altitude, rec, i % 2 == 1);
                else
                    station(back, fore, altitude, rec);
                back = fore;
            }
            endTraverse();
            // After the loop `back` holds the last foresight point.
            t.endPoint = back;
            t.endAltitude = metres(altitude);
            rec.traverses.push_back(t);
            start = back;
            done += n;
        }
        end();
        rec.text = std::move(out_);
        return rec;
    }

private:
    // The same three kinds are listed in recordExtension(); the two must agree, or a file's
    // extension would not match its contents.
    bool gsi() const {
        return o_.kind == RecordKind::GSI8 || o_.kind == RecordKind::GSI16 || o_.kind == RecordKind::GSI8_aBF;
    }
    bool raar() const { return o_.kind == RecordKind::DAT_RAAR || o_.kind == RecordKind::DAT_aBFFB; }
    bool english() const { return o_.kind == RecordKind::DAT_aBF || o_.kind == RecordKind::DAT_aBFFB; }
    bool alternating() const { return english() || o_.kind == RecordKind::GSI8_aBF; }

    // Both bounds are included. The standard does not fix how the distribution uses the generator,
    // so the same seed may give another record with another standard library.
    Units uniform(Units lo, Units hi) { return std::uniform_int_distribution<Units>(lo, hi)(rng_); }

    std::string benchmark() { return fmt::format("R{}", ++benchmarks_); }
    // Numbers run from 1000 to 8999 and then start over, so the 8001st turning point is 1000
    // again.
    std::string turningPoint() { return fmt::format("{}", 1000 + (turning_++ % 8000)); }
    std::string radiated() { return fmt::format("I{}", ++radiated_); }

    // The second backsight and foresight of a double-run station: the same height
    // difference within 0.1 mm, and a mean of the two runs that is a whole number of
    // units, so that it prints exactly.
    std::pair<Units, Units> secondRun(Units backReading, Units foreReading) {
        // The shift moves both readings alike, as a changed instrument height would, and cancels
        // out of the height difference.
        const Units shift = uniform(-20000, 20000);
        Units back2 = backReading + shift + uniform(-10, 10);
        const Units fore2 = foreReading + shift;
        // With readings 150000 and 120000, a shift of 5000 and a deviation of 3, the differences
        // are 30000 and 30003. Their sum is odd, so back2 becomes 155004 and the mean is exactly
        // 30002. Only an odd deviation triggers this, so the result stays within 10 units.
        if (((backReading - foreReading) + (back2 - fore2)) % 2 != 0)
            ++back2;
        return {back2, fore2};
    }

    // One set-up from `back` to `fore`: readings, radiated sight, summaries.
    void station(const std::string &back, const std::string &fore, Units &altitude, GeneratedRecord &rec) {
        // Readings lie between 0.5 and 3.5 m, backsight distances between 5 and 35 m, and the
        // foresight distance is within 1 m of the backsight's.
        const Units backReading = uniform(50000, 350000);
        const Units foreReading = uniform(50000, 350000);
        const Units backDist = uniform(500000, 3500000);
        const Units foreDist = backDist + uniform(-100000, 100000);
        const Units start = altitude;
        reading(back, 'B', backReading, backDist);
        balance_ += backDist;
        covered_ += backDist;
        if (!raar() && uniform(0, 99) < o_.intermediatePercent) {
            const Units r = uniform(50000, 350000);
            const Units d = uniform(300000, 2000000);
            const std::string name = radiated();
            reading(name, 'I', r, d);
            // This comes before the foresight, so the distance totals in this line already include
            // the backsight but not yet the foresight. The radiated sight's own distance is not
            // added to them.
            summary(name, start + backReading - r);
            ++rec.intermediateSights;
        }
        reading(fore, 'F', foreReading, foreDist);
        balance_ -= foreDist;
        covered_ += foreDist;
        // From 10000000 (100 m), a backsight of 150000 and a foresight of 120000 lead to 10030000,
        // or 100.3 m.
        altitude = start + backReading - foreReading;
        if (raar()) {
            // Second run of the station, foresight first.
            const auto [back2, fore2] = secondRun(backReading, foreReading);
            reading(fore, 'F', fore2, foreDist + uniform(-1000, 1000));
            reading(back, 'B', back2, backDist + uniform(-1000, 1000));
            // The level records the mean of the two runs.
            const Units sum = (backReading - foreReading) + (back2 - fore2);
            // Replaces the single-run altitude. The division is exact because secondRun() made the
            // sum even.
            altitude = start + sum / 2;
        }
        summary(fore, altitude);
    }

    // One set-up of an alternating record; `reversed` for a station measured foresight first.
    void alternatingStation(const std::string &back, const std::string &fore, Units &altitude,
                            GeneratedRecord &rec, bool reversed) {
        const Units backReading = uniform(50000, 350000);
        const Units foreReading = uniform(50000, 350000);
        const Units backDist = uniform(500000, 3500000);
        const Units foreDist = backDist + uniform(-100000, 100000);
        // Kept apart from `altitude`, which is updated before the late call to sights(); the
        // radiated altitudes must still be reduced from the set-up's starting point.
        const Units start = altitude;
        auto backsight = [&](Units v, Units d) {
            reading(back, 'B', v, d);
            balance_ += d;
            covered_ += d;
        };
        auto foresight = [&](Units v, Units d) {
            reading(fore, 'F', v, d);
            balance_ -= d;
            covered_ += d;
        };
        // Radiated sights from this set-up, reduced from its backsight by the level.
        auto sights = [&] {
            // The draw decides whether this set-up has sights at all; if it does, one or two
            // follow.
            if (uniform(0, 99) >= o_.intermediatePercent)
                return;
            if (english())
                datLine("TO  Intermediate sight.", "", "", "");
            for (Units k = uniform(1, 2); k > 0; --k) {
                const Units r = uniform(50000, 350000);
                const Units d = uniform(300000, 2000000);
                const std::string name = radiated();
                // The English DAT form puts reading, distance and altitude on one line between two
                // marker lines, while GSI uses a reading line followed by a summary line.
                if (english()) {
                    datLine(datPoint(name, true), fmt::format("Rz {:>15} m", metresText(r, 5)),
                            fmt::format("HD {:>15} m", metresText(d, 3)),
                            fmt::format("Z {:>15} m", metresText(start + backReading - r, 5)));
                } else {
                    reading(name, 'I', r, d);
                    summary(name, start + backReading - r);
                }
                ++rec.intermediateSights;
            }
            if (english())
                datLine("TO  End of interm. sight.", "", "", "");
        };
        if (reversed) {
            foresight(foreReading, foreDist);
            backsight(backReading, backDist);
        } else {
            backsight(backReading, backDist);
            // This call and the one after the readings exclude each other, so sights() runs once
            // per station whatever the order and method.
            if (!raar())
                sights();
            foresight(foreReading, foreDist);
        }
        altitude = start + backReading - foreReading;
        if (raar()) {
            // Second run of the station, in the order opposite to the first.
            const auto [back2, fore2] = secondRun(backReading, foreReading);
            // The four readings run back, fore, fore, back in a usual station and fore, back,
            // back, fore in a reversed one.
            if (reversed) {
                backsight(back2, backDist + uniform(-1000, 1000));
                foresight(fore2, foreDist + uniform(-1000, 1000));
            } else {
                foresight(fore2, foreDist + uniform(-1000, 1000));
                backsight(back2, backDist + uniform(-1000, 1000));
            }
            altitude = start + ((backReading - foreReading) + (back2 - fore2)) / 2;
        }
        if (reversed || raar())
            sights();
        summary(fore, altitude);
    }

    // --- GSI ---------------------------------------------------------------

    std::string gsiText(const char *index2, const std::string &data) {
        const std::size_t width = o_.kind == RecordKind::GSI16 ? 16 : 8;
        // Text longer than the word is cut at its end and shorter text is filled with zeros in
        // front: in GSI8, "R12" becomes "00000R12".
        std::string d = data.size() >= width ? data.substr(0, width) : std::string(width - data.size(), '0') + data;
        return fmt::format("{}{:04d}+{} ", index2, (block_ + 1) % 10000, d);
    }

    // `head` is the six characters before the sign (index area, two info characters, unit).
    std::string gsiNumber(const char *head, Units value) {
        const std::size_t width = o_.kind == RecordKind::GSI16 ? 16 : 8;
        // The sign is written apart so that the zeros pad the magnitude: in GSI8, head "331.08"
        // and value 150000 give "331.08+00150000 ".
        return fmt::format("{}{}{:0{}d} ", head, value < 0 ? '-' : '+', value < 0 ? -value : value, width);
    }

    void gsiLine(std::string words) {
        ++block_;
        if (o_.kind == RecordKind::GSI16)
            out_ += '*';
        out_ += words;
        out_ += "\r\n";
    }

    // --- DAT ---------------------------------------------------------------

    void datLine(const std::string &typeField, const std::string &f4, const std::string &f5, const std::string &f6) {
        // Counted before formatting, so the address is this line's own number, starting at 1.
        ++block_;
        out_ += fmt::format("For M5|Adr {:>5}|{:<30}|{:<22}|{:<22}|{:<22}| \r\n", block_, typeField, f4, f5, f6);
    }

    std::string datPoint(const std::string &name, bool withTime) {
        // The time is the same on every reading; summaries and start points leave it blank.
        return fmt::format("KD1 {:>10}      {}   7", name, withTime ? "09:02:151" : "         ");
    }

    // --- Shared ------------------------------------------------------------

    void beginTraverse(const std::string &start, Units altitude) {
        // The altitude written here is the base for all the later altitudes of the traverse, so
        // this must run before its first station.
        if (gsi()) {
            gsiLine(gsiText("41", "?......2"));
            gsiLine(gsiText("11", start) + gsiNumber("83..08", altitude));
        } else if (english()) {
            datLine(fmt::format("TO  Start-Line         {}", raar() ? "aBFFB" : "aBF"), "", "", "");
            datLine(datPoint(start, false), "", "", fmt::format("Z {:>15} m", metresText(altitude, 5)));
        } else {
            datLine(fmt::format("TO  Debut du Chem. {}", raar() ? "RAAR" : "RA"), "", "", "");
            datLine(datPoint(start, false), "", "", fmt::format("Z {:>15} m", metresText(altitude, 5)));
        }
    }

    // `kind` is 'B', 'F', or 'I' for a radiated sight, which is also what other letters give. GSI
    // carries the distance in whole units, DAT rounded to the millimetre.
    void reading(const std::string &point, char kind, Units value, Units dist) {
        if (gsi()) {
            const char *head = kind == 'B' ? "331.08" : kind == 'F' ? "332.08" : "333.08";
            gsiLine(gsiText("11", point) + gsiNumber("32...8", dist) + gsiNumber(head, value) +
                    gsiNumber("390...", 2) + gsiNumber("391.08", 1));
        } else if (english()) {
            const char *code = kind == 'B' ? "Rb" : kind == 'F' ? "Rf" : "Rz";
            datLine(datPoint(point, true), fmt::format("{} {:>15} m", code, metresText(value, 5)),
                    fmt::format("HD {:>15} m", metresText(dist, 3)), "");
        } else {
            const char *code = kind == 'B' ? "Lr" : kind == 'F' ? "Lv" : "Lz";
            datLine(datPoint(point, true), fmt::format("{} {:>15} m", code, metresText(value, 5)),
                    fmt::format("HD {:>15} m", metresText(dist, 3)), "");
        }
    }

    void summary(const std::string &point, Units altitude) {
        if (gsi()) {
            // Dividing by 100 turns units into millimetres and drops the rest: a balance of 34517
            // is written as 345. The totals themselves keep the full units, so the loss does not
            // build up. DAT summaries leave both totals out.
            gsiLine(gsiText("11", point) + gsiNumber("573..0", balance_ / 100) + gsiNumber("574..0", covered_ / 100) +
                    gsiNumber("83..08", altitude));
        } else {
            datLine(datPoint(point, false), "", "", fmt::format("Z {:>15} m", metresText(altitude, 5)));
        }
    }

    void endTraverse() {
        // English DAT records close each traverse, the other DAT records close once in end(), and
        // GSI has no closing line.
        if (english())
            datLine("TO  End-Line", "", "", "");
    }

    void end() {
        if (!gsi() && !english())
            datLine("TO  Fin du Chem.", "", "", "");
    }

    // A reference, so the options must outlive the Writer.
    const RecordOptions &o_;
    std::mt19937 rng_;
    std::string out_;
    // Lines written so far in the whole record.
    std::size_t block_ = 0;
    std::size_t benchmarks_ = 0, turning_ = 0, radiated_ = 0;
    // Backsight minus foresight distances, and their sum, both in units and set back to zero by
    // run() at each traverse.
    Units balance_ = 0, covered_ = 0;
};

} // namespace

GeneratedRecord generateRecord(const RecordOptions &options) {
    return Writer(options).run();
}

namespace {

struct KindName {
    RecordKind kind;
    const char *name;
};

// Both name lookups and allRecordKinds() read this table, so a new kind needs a row here, and the
// order of the rows is the order callers get.
const KindName kKindNames[] = {
    {RecordKind::GSI8, "gsi8"},           {RecordKind::GSI16, "gsi16"},
    {RecordKind::DAT_RA, "dat"},          {RecordKind::DAT_RAAR, "dat-raar"},
    {RecordKind::GSI8_aBF, "gsi8-abf"},   {RecordKind::DAT_aBF, "dat-abf"},
    {RecordKind::DAT_aBFFB, "dat-abffb"},
};

} // namespace

const char *recordExtension(RecordKind kind) {
    return kind == RecordKind::GSI8 || kind == RecordKind::GSI16 || kind == RecordKind::GSI8_aBF ? "GSI"
                                                                                                 : "DAT";
}

const char *recordKindName(RecordKind kind) {
    for (const KindName &k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return "";
}

// Names must match exactly, case included; on failure `kind` keeps the value it had.
bool recordKindFromName(const std::string &name, RecordKind &kind) {
    for (const KindName &k : kKindNames)
        if (name == k.name) {
            kind = k.kind;
            return true;
        }
    return false;
}

const std::vector<RecordKind> &allRecordKinds() {
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    static const std::vector<RecordKind> kinds = [] {
        std::vector<RecordKind> out;
        for (const KindName &k : kKindNames)
            out.push_back(k.kind);
        return out;
    }();
    return kinds;
}

std::optional<std::size_t> countArgument(const std::string &text, std::size_t least) {
    // The digit check comes first because from_chars would stop quietly at the first other
    // character and read "12abc" as 12.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::size_t value = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for size_t ends here as an error instead of wrapping round; with `least`
    // at 1, "0" is refused too.
    if (res.ec != std::errc() || value < least)
        return std::nullopt;
    return value;
}
