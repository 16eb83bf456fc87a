#include "Core/Formats/DAT/DAT.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"
#include "Core/Formats/DAT/DATline.h"
#include "Core/Formats/LinesInOrder.h"
#include "Core/Formats/ReaderSpans.h"

#include <fmt/format.h>

#include <algorithm>
#include <variant>

namespace {

// Walks the lines of a DiNi record and assembles spans and traverses.
//
// Stations are assembled in the order of their readings (a foresight replaces the span's
// foresight, a backsight closes the span), except in traverses started with an alternating
// method, where every second station is measured foresight first: there a station is
// assembled by count, one backsight and one foresight ("RA") or two of each ("RAAR"), and
// stays the current station until the next station's first reading. Intermediate sights
// and altitudes met while a station is current are its own, whatever order its backsight
// and foresight came in.
class DatReader {
public:
    // What it says goes to `out`.
    DatReader(TraverseHandOver handOver, DiagnosticSink &out) : content_(std::move(handOver)), out_(out) {}

    void newTraverse(const std::string &type, bool alternating) {
        closeSpan();
        closeTraverse();
        travType_ = type;
        byCount_ = alternating && (travType_ == "RA" || travType_ == "RAAR");
        traverse_.portees.clear(); // empty after closeTraverse, its room kept
        traverse_.type = travType_;
        span_.reset();
        span_.setType(travType_, out_);
        lastForesight_.reset();
        previousForesight_.reset();
    }

    void altitude(RecapitulatifNiv &&recap) {
        recap.ddist = balance_;
        if (!span_.hasBacksight()) {
            span_.altiDep = std::move(recap);
        } else if (lastIntermediate_ && recap.idPt == lastIntermediate_ && !span_.recapInt.empty() &&
                   !span_.recapInt.back().alti) {
            // The altitude of the intermediate sight just read, written on its own line.
            span_.recapInt.back() = std::move(recap);
            lastIntermediate_.reset();
        } else if (recap.idPt == lastForesight_) {
            span_.recap = std::move(recap);
        } else {
            out_.say(fmt::format("WARNING ! Dernière lecture {} et récapitulatif {} : pas le même point ! Recap "
                             "abandonné",
                             pointText(lastForesight_), pointText(recap.idPt)));
        }
    }

    // A reading with the standard deviation set, and the altitude its line carries.
    void reading(ObservationNiv &&obs, std::optional<double> altitude) {
        if (!obs.typeObs) {
            // A reading in another unit than the metre: its distance does not count either.
            out_.say(fmt::format("WARNING : lecture {} ignorée : unité autre que le mètre", pointText(obs.idPt)));
            return;
        }
        ++readings_;
        const ReadingKind::Known kind = obs.typeObs.known();
        if (kind == ReadingKind::Intermediate) {
            intermediate(std::move(obs), altitude);
            return;
        }
        lastIntermediate_.reset();
        if (kind == ReadingKind::Backsight)
            balance_ = balance_ + Number::decimal(obs.distance);
        else
            balance_ = balance_ - Number::decimal(obs.distance);
        if (byCount_)
            byCount(std::move(obs));
        else if (kind == ReadingKind::Backsight)
            backsightInOrder(std::move(obs));
        else
            foresightInOrder(std::move(obs));
    }

    ContentFileNiv finish() {
        closeSpan();
        closeTraverse();
        return content_.content();
    }

    std::size_t readings() const { return readings_; }

private:
    void backsightInOrder(ObservationNiv &&obs) {
        if (!span_.hasBacksight()) {
            const std::optional<std::string> point = obs.idPt;
            span_.lectArr = std::move(obs);
            if (lastForesight_ && lastForesight_ != point)
                breakChain(lastForesight_, point);
        } else if (span_.type == "RAAR" && !span_.lectArr2.isFilled()) {
            span_.lectArr2 = std::move(obs);
        } else {
            const std::string type = span_.type;
            closeSpan();
            lastForesight_.reset();
            span_.reset();
            span_.type = type;
            span_.lectArr = std::move(obs);
        }
    }

    void foresightInOrder(ObservationNiv &&obs) {
        if (travType_ == "RA") {
            warnReplacedReading(span_.lectAvt, obs, out_);
            lastForesight_ = obs.idPt;
            span_.lectAvt = std::move(obs);
        } else if (travType_ == "RAAR") {
            if (!span_.lectAvt.isFilled()) {
                lastForesight_ = obs.idPt;
                span_.lectAvt = std::move(obs);
            } else if (!span_.lectAvt2.isFilled()) {
                span_.lectAvt2 = std::move(obs);
            } else {
                out_.say(fmt::format(
                    "WARNING : lecture avant {} de trop dans la portée double arrière {} et avant {} "
                    "ignorée",
                    pointText(obs.idPt), pointText(span_.lectArr.idPt), pointText(span_.lectAvt.idPt)));
            }
        } else {
            out_.say(fmt::format("WARNING : lecture avant {} ignorée dans un cheminement {}", pointText(obs.idPt),
                             travType_));
        }
    }

    bool complete(const PorteeNiv &p) const {
        return travType_ == "RAAR" ? p.hasAllFourReadings() : p.lectArr.isFilled() && p.lectAvt.isFilled();
    }

    void byCount(ObservationNiv &&obs) {
        const bool doubleRun = travType_ == "RAAR";
        if (complete(span_)) {
            previousForesight_ = span_.lectAvt.idPt;
            closeSpan();
            lastForesight_.reset();
            span_.reset();
            span_.type = travType_;
        }
        if (obs.typeObs.known() == ReadingKind::Backsight) {
            if (!span_.lectArr.isFilled()) {
                const std::optional<std::string> point = obs.idPt;
                span_.lectArr = std::move(obs);
                if (previousForesight_ && previousForesight_ != point)
                    breakChain(previousForesight_, point);
            } else if (doubleRun && !span_.lectArr2.isFilled()) {
                span_.lectArr2 = std::move(obs);
            } else if (doubleRun) {
                warnReplacedReading(span_.lectArr2, obs, out_); // a backsight measured again: the later one
                span_.lectArr2 = std::move(obs);
            } else {
                warnReplacedReading(span_.lectArr, obs, out_);
                span_.lectArr = std::move(obs);
            }
        } else {
            if (!span_.lectAvt.isFilled()) {
                lastForesight_ = obs.idPt;
                span_.lectAvt = std::move(obs);
            } else if (doubleRun) {
                warnReplacedReading(span_.lectAvt2, obs, out_);
                span_.lectAvt2 = std::move(obs);
            } else {
                warnReplacedReading(span_.lectAvt, obs, out_);
                lastForesight_ = obs.idPt;
                span_.lectAvt = std::move(obs);
            }
        }
    }

    void intermediate(ObservationNiv &&obs, std::optional<double> altitude) {
        if (travType_ != "RA") {
            out_.say(fmt::format("WARNING : visée intermédiaire {} ignorée dans un cheminement {}",
                             pointText(obs.idPt), travType_));
            return;
        }
        // Every intermediate reading gets its summary at the same position, so that the
        // field book puts each altitude after its own reading; without an altitude on the
        // line the summary has none (an altitude line on the point may still bring it).
        RecapitulatifNiv recap;
        recap.idPt = obs.idPt;
        recap.alti = altitude;
        recap.ddist = balance_;
        lastIntermediate_ = altitude ? std::nullopt : obs.idPt;
        span_.lectInt.push_back(std::move(obs));
        span_.recapInt.push_back(std::move(recap));
    }

    void breakChain(const std::optional<std::string> &before, const std::optional<std::string> &back) {
        out_.say(fmt::format("WARNING ! avant {} et arrière {} : pas le même point ! nouveau cheminement",
                         pointText(before), pointText(back)));
        if (!traverse_.portees.empty()) {
            content_.takeSpansOf(traverse_);
            traverse_.type = travType_;
        }
    }

    // Adds the current span to the traverse when it has a backsight. A double-run span
    // lacking one of its four readings is left out: the field book pairs the readings of
    // its double-run sections four by four; for the same reason a double-run span kept on
    // its first run alone makes a traverse of its own.
    void closeSpan() {
        PorteeNiv &p = span_;
        if (dropIncompleteDoubleRun(p, out_))
            return;
        if (!p.hasBacksight()) {
            warnReadingsWithoutBacksight(p, out_);
            return;
        }
        if (keepFirstRunOfMismatchedDoubleRun(p, out_)) {
            closeTraverse();
            traverse_.addPortee(std::move(p));
            closeTraverse();
            traverse_.type = travType_;
            return;
        }
        traverse_.addPortee(std::move(p));
    }

    void closeTraverse() {
        content_.takeSpansOf(traverse_);
    }

    TraverseOutlet content_;
    DiagnosticSink &out_;
    CheminementNiv traverse_;
    std::string travType_ = "RA";
    bool byCount_ = false;
    PorteeNiv span_;
    std::optional<std::string> lastForesight_;
    std::optional<std::string> previousForesight_;
    std::optional<std::string> lastIntermediate_;
    // Back distances minus fore distances over the whole record; whole 0 until the first
    // reading, so that a start altitude before any reading shows the balance 0.
    Number balance_ = Number::whole(0);
    std::size_t readings_ = 0;
};

} // namespace

DAT::DAT(const std::string &path, Config &config) : LevelingFile(path, config) {
    effective_content = linesHoldingCharacter(current_content);
}

DAT::DAT(const std::string &path, Config &config, const RunContext &run) : LevelingFile(path, config, run) {
    effective_content = linesHoldingCharacter(current_content, run.helpers());
}

DAT::DAT(const std::string &path, Config &config, TextLines lines, unsigned helpers)
    : LevelingFile(path, config, std::move(lines)) {
    effective_content = linesHoldingCharacter(current_content, helpers);
}

void DAT::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void DAT::parse(DiagnosticSink &out) {
    out.say("Non implémenté");
}

namespace {

// One line of the record as read: what the reader takes from it, with the diagnostic lines
// its reading said, to be said when the reader reaches it.
struct ReadLine {
    struct NewTraverse {
        std::string type;
        bool alternating;
    };
    struct Reading {
        ObservationNiv obs;
        std::optional<double> altitude;
    };
    // Nothing for a line the reader passes over.
    std::variant<std::monostate, NewTraverse, RecapitulatifNiv, Reading> item;
    bool inFeet = false;
    int lineNumber = 0;
    SaidLines said;
};

// Lines read together: enough for the threads to share the work, few enough to keep the
// blocks in hand small.
constexpr std::size_t kBlockLines = 4096;
// Blocks made ahead of their use, at most: enough that the threads reading lines go on
// while the traverses wait for their writing.
constexpr std::size_t kBlocksAhead = 32;

// Reads one line of the record into `lines` (see readLinesInOrder); a line passed over in
// silence gives nothing. Runs on any thread.
void readDatLine(std::string_view text, int lineNumber, double stdDev, SaidLines &capture,
                 std::vector<ReadLine> &lines) {
    // Garbage of millions of fields or words would fill memory before any is read: refused first.
    if (holdsMoreWordsThan(text, kMostWordsOnALevelLine, true))
        throw tooManyWords(lineNumber);
    DATline line;
    line.readDATline(text, capture, lineNumber);
    SaidLines said = capture.take();
    if (!line.type && !line.enPieds && said.empty())
        return;
    ReadLine &read = lines.emplace_back();
    read.inFeet = line.enPieds;
    read.lineNumber = lineNumber;
    read.said = std::move(said);
    if (!line.type)
        return;
    if (*line.type == "nouvChem") {
        read.item = ReadLine::NewTraverse{line.type_cheminement.value_or(""), line.alternee};
    } else if (*line.type == "alti") {
        read.item = std::move(line).parseToRecapitulatifNiv();
    } else if (*line.type == "lecture") {
        const std::optional<double> altitude = line.altitude;
        ObservationNiv obs = std::move(line).parseToObservationNiv();
        obs.stdDev = stdDev;
        read.item = ReadLine::Reading{std::move(obs), altitude};
    }
}

} // namespace

ContentFileNiv DAT::readTraverses(RunContext &run, const TraverseHandOver &handOver) {
    notices.clear();
    // The settings as they stand on disk now: the settings dialog may have changed them.
    const Config fresh(config->config_path);
    const double stdDev = nivNumber(fresh.niv(), "ref_stdv") / 1000;
    // What the reader says as it takes a line is about that line.
    LineSink atLine(run);
    DatReader reader(handOver, atLine);
    bool feetSaid = false;
    // Lines are read on every core, block by block; the reader takes them in order on this
    // thread, each after the lines its reading said, as one thread reading line after line.
    readLinesInOrder<ReadLine>(
        run, effective_content, kBlockLines, kBlocksAhead,
        [&](std::size_t k, std::string_view text, SaidLines &said, std::vector<ReadLine> &lines) {
            if (holdsCharacter(text))
                readDatLine(text, effective_content.lineNumber(k), stdDev, said, lines);
        },
        [&](ReadLine &read) {
            read.said.sayTo(run);
            atLine.setLine(read.lineNumber);
            if (read.inFeet && !feetSaid) {
                feetSaid = true;
                notices.push_back(feetNotice(path));
                atLine.say(notices.back());
            }
            if (auto *start = std::get_if<ReadLine::NewTraverse>(&read.item))
                reader.newTraverse(start->type, start->alternating);
            else if (auto *summary = std::get_if<RecapitulatifNiv>(&read.item))
                reader.altitude(std::move(*summary));
            else if (auto *reading = std::get_if<ReadLine::Reading>(&read.item))
                reader.reading(std::move(reading->obs), reading->altitude);
        });
    atLine.setLine(std::nullopt);
    ContentFileNiv content = reader.finish();
    if (reader.readings() == 0) {
        const std::string notice = "WARNING : aucune lecture reconnue dans le fichier " + path;
        run.say(notice);
        notices.push_back(notice);
    }
    return content;
}
