#include "Core/Formats/GSI/GSI.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"
#include "Core/Formats/GSI/GSIdatablock.h"
#include "Core/Formats/LinesInOrder.h"
#include "Core/Formats/ReaderSpans.h"
#include "Core/Platform/Platform.h"

#include <algorithm>
#include <fmt/format.h>
#include <variant>
#include <vector>

namespace {

// Walks the blocks of a record and assembles spans and traverses.
//
// A reading belongs to the station at which it was measured. A station is complete with
// one backsight and one foresight ("RA") or with its two runs ("RAAR", words 331, 332,
// 336, 335 in any of the level's orders), in either order, and stays the current station
// until the next station's first reading: intermediate sights and summaries met meanwhile
// are its own. A backsight closes the station before it, and a backsight on another point
// than the one the chain reached breaks the traverse.
//
// Levels set to an alternating method measure every second station foresight first. A
// foresight after a complete single-run station is therefore held back until the next
// reading tells what it is: a backsight on the station's foresight point makes it the
// first reading of the next station; anything else makes it the station's foresight
// measured again, as in a record read in the order of its words.
class GsiReader {
public:
    // What it says goes to `out`.
    GsiReader(TraverseHandOver handOver, DiagnosticSink &out) : content_(std::move(handOver)), out_(out) {}

    void blockId() {
        settlePendingForesight();
        closeSpan();
        closeTraverse();
        span_.reset();
        lastPoint_.reset();
        reversed_ = false;
        previousForesight_.reset();
    }

    void summary(RecapitulatifNiv &&recap) {
        settlePendingForesight();
        if (!lastPoint_) {
            lastPoint_ = recap.idPt;
            span_.setAltiDep(std::move(recap));
        } else if (recap.idPt == lastPoint_) {
            if (intermediate_)
                intermediateSummary(std::move(recap));
            else
                span_.recap = std::move(recap);
        } else if (reversed_ && span_.lectAvt.isFilled() && recap.idPt == span_.lectAvt.idPt) {
            // A station measured foresight first: its summary follows its backsight and
            // the intermediate sights taken from it.
            span_.recap = std::move(recap);
        } else {
            out_.say(fmt::format("WARNING ! Dernière lecture {} et récapitulatif {} : pas le même point ! Recap "
                             "abandonné",
                             pointText(lastPoint_), pointText(recap.idPt)));
        }
    }

    void reading(ObservationNiv &&obs) {
        const ReadingKind::Known kind = obs.typeObs.known();
        if (kind == ReadingKind::None)
            return;
        if (obs.idPt && kind != ReadingKind::Other)
            ++readings_;
        if (kind == ReadingKind::Backsight) {
            backsight(std::move(obs));
            return;
        }
        if (kind == ReadingKind::Foresight) {
            foresight(std::move(obs));
            return;
        }
        settlePendingForesight();
        if (kind == ReadingKind::Intermediate)
            intermediate(std::move(obs));
        else if (kind == ReadingKind::B2 || kind == ReadingKind::F2)
            secondReading(std::move(obs));
    }

    // The traverses read; call once, after the last block.
    ContentFileNiv finish() {
        settlePendingForesight();
        closeSpan();
        closeTraverse();
        return content_.content();
    }

    std::size_t readings() const { return readings_; }

private:
    void backsight(ObservationNiv &&obs) {
        if (pendingForesight_) {
            if (obs.idPt && obs.idPt == span_.lectAvt.idPt && obs.idPt != pendingForesight_->idPt)
                openReversedStation();
            else
                settlePendingForesight();
        }
        if (span_.hasBacksight()) {
            // The point the chain reached: the last reading's, or the foresight of a station
            // measured foresight first, whose backsight and intermediate sights came after it.
            const std::optional<std::string> reached = reversed_ ? span_.lectAvt.idPt : lastPoint_;
            closeSpan();
            if (reached && reached != obs.idPt) {
                out_.say(fmt::format("WARNING ! avant {} et arrière {} : pas le même point ! nouveau cheminement",
                                 pointText(reached), pointText(obs.idPt)));
                closeTraverse();
            }
            span_.reset();
            reversed_ = false;
        } else if (reversed_ || span_.lectAvt.isFilled()) {
            // The backsight of a station measured foresight first: the chain goes on from the
            // foresight of the station before (none for the first station of a line), and
            // the last point number stays this station's foresight, which its summary names.
            if (!reversed_)
                previousForesight_.reset();
            reversed_ = true;
            if (obs.idPt && previousForesight_ && *previousForesight_ != *obs.idPt) {
                out_.say(fmt::format("WARNING ! avant {} et arrière {} : pas le même point ! nouveau cheminement",
                                 pointText(previousForesight_), pointText(obs.idPt)));
                closeTraverse();
            }
            if (obs.idPt) {
                span_.lectArr = std::move(obs);
                intermediate_ = false;
            }
            return;
        }
        if (obs.idPt) {
            lastPoint_ = obs.idPt;
            span_.lectArr = std::move(obs);
            intermediate_ = false;
        }
    }

    void foresight(ObservationNiv &&obs) {
        // After a complete double-run station a foresight opens the next station, measured
        // foresight first (alternating orders).
        if (span_.type == "RAAR" && span_.hasAllFourReadings()) {
            previousForesight_ = span_.lectAvt.idPt;
            closeSpan();
            span_.reset();
            reversed_ = true;
        } else if (obs.idPt && span_.type == "RA" && span_.hasBacksight() && span_.lectAvt.isFilled()) {
            settlePendingForesight();
            pendingForesight_ = std::move(obs);
            return;
        }
        if (obs.idPt) {
            warnReplacedReading(span_.lectAvt, obs, out_);
            lastPoint_ = obs.idPt;
            span_.lectAvt = std::move(obs);
            intermediate_ = false;
        }
    }

    // The foresight held back is the first reading of a station measured foresight first.
    void openReversedStation() {
        previousForesight_ = span_.lectAvt.idPt;
        closeSpan();
        span_.reset();
        reversed_ = true;
        lastPoint_ = pendingForesight_->idPt;
        span_.lectAvt = std::move(*pendingForesight_);
        pendingForesight_.reset();
        intermediate_ = false;
    }

    // The foresight held back is the current station's foresight measured again.
    void settlePendingForesight() {
        if (!pendingForesight_)
            return;
        warnReplacedReading(span_.lectAvt, *pendingForesight_, out_);
        lastPoint_ = pendingForesight_->idPt;
        span_.lectAvt = std::move(*pendingForesight_);
        pendingForesight_.reset();
        intermediate_ = false;
    }

    void intermediate(ObservationNiv &&obs) {
        if (obs.idPt) {
            lastPoint_ = obs.idPt;
            span_.lectInt.push_back(std::move(obs));
            intermediate_ = true;
        }
    }

    // The summary of the last intermediate sight, put at that sight's position: sights
    // without summary before it get an empty one, so that each altitude stays with its
    // own sight in the field book.
    void intermediateSummary(RecapitulatifNiv &&recap) {
        while (span_.recapInt.size() + 1 < span_.lectInt.size()) {
            RecapitulatifNiv none;
            none.idPt = span_.lectInt[span_.recapInt.size()].idPt;
            none.alti.reset();
            span_.setRecapInt(std::move(none));
        }
        span_.setRecapInt(std::move(recap));
    }

    void secondReading(ObservationNiv &&obs) {
        if (!obs.idPt)
            return;
        // A collimation measurement keeps its second readings among the intermediate ones,
        // where the field book's collimation section shows them.
        if (span_.isCollim()) {
            intermediate(std::move(obs));
            return;
        }
        if (obs.typeObs.known() == ReadingKind::F2) {
            warnReplacedReading(span_.lectAvt2, obs, out_);
            span_.setLectAvt2(std::move(obs));
        } else {
            warnReplacedReading(span_.lectArr2, obs, out_);
            span_.setLectArr2(std::move(obs));
        }
        span_.type = "RAAR";
    }

    // Adds the current span to the current traverse when it can be reduced.
    void closeSpan() {
        PorteeNiv &p = span_;
        if (dropIncompleteDoubleRun(p, out_))
            return;
        if (!p.hasBacksight()) {
            warnReadingsWithoutBacksight(p, out_);
            return;
        }
        if (keepFirstRunOfMismatchedDoubleRun(p, out_)) {
            // A single-run span cannot stand among double-run ones in the field book: it
            // makes a traverse of its own.
            closeTraverse();
            traverse_.addPortee(std::move(p));
            closeTraverse();
            return;
        }
        const bool doubleRun = p.type == "RAAR";
        if (doubleRun && (!p.lectInt.empty() || !p.recapInt.empty())) {
            for (const ObservationNiv &o : p.lectInt)
                out_.say(fmt::format(
                    "WARNING ! Portée double arrière {} et avant {} : visée intermédiaire {} ignorée",
                    pointText(p.lectArr.idPt), pointText(p.lectAvt.idPt), pointText(o.idPt)));
            p.lectInt.clear();
            p.recapInt.clear();
        }
        if (!traverse_.portees.empty() && (traverse_.type == "RAAR") != doubleRun) {
            out_.say(fmt::format(
                "WARNING ! arrière {} : nivellement simple et double dans la même ligne ! nouveau "
                "cheminement",
                pointText(p.lectArr.idPt)));
            closeTraverse();
        }
        if (doubleRun)
            traverse_.type = "RAAR";
        traverse_.addPortee(std::move(p));
    }

    void closeTraverse() {
        content_.takeSpansOf(traverse_);
    }

    TraverseOutlet content_;
    DiagnosticSink &out_;
    CheminementNiv traverse_;
    PorteeNiv span_;
    std::optional<std::string> lastPoint_;
    bool intermediate_ = false;
    // The current span was opened by a foresight, its backsight measured after it.
    bool reversed_ = false;
    std::optional<std::string> previousForesight_;
    // A foresight met after a complete single-run station, not yet placed.
    std::optional<ObservationNiv> pendingForesight_;
    std::size_t readings_ = 0;
};

// One line of the record as read on any thread: its kind, the reading or summary it holds,
// and what was said while it was read, kept to be said in the order of the lines.
struct ReadBlock {
    GSIdatablock::BlockType type = GSIdatablock::BlockType::Unknown;
    bool feet = false;
    int lineNumber = 0;
    SaidLines saidReadingWords; // while its words were read
    SaidLines saidBuilding;     // while its reading or summary was made
    std::variant<std::monostate, ObservationNiv, RecapitulatifNiv> value;
};

// Lines of a record read by one task, and the most of them made ahead of their use: enough
// that the threads reading lines go on while the traverses wait for their writing.
constexpr std::size_t kLinesPerPart = 4096;
constexpr std::size_t kPartsAhead = 32;

} // namespace

GSI::GSI(const std::string &path, Config &config) : LevelingFile(path, config) {
    effective_content = linesHoldingCharacter(current_content);
}

GSI::GSI(const std::string &path, Config &config, const RunContext &run) : LevelingFile(path, config, run) {
    effective_content = linesHoldingCharacter(current_content, run.helpers());
}

GSI::GSI(const std::string &path, Config &config, TextLines lines, unsigned helpers)
    : LevelingFile(path, config, std::move(lines)) {
    effective_content = linesHoldingCharacter(current_content, helpers);
}

void GSI::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void GSI::set_format_gsi_niv() {
    // The first line that holds a block; a record without any shows no format.
    std::string room;
    std::size_t k = 0;
    while (k < effective_content.size() && !holdsCharacter(effective_content.line(k, room)))
        ++k;
    if (k == effective_content.size()) {
        format.reset();
        return;
    }
    std::string_view first = effective_content.line(k, room);
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
        first.remove_suffix(1);
    const std::string_view piece = first.substr(0, first.find(' '));
    format = utf8Length(piece) > 16 ? "GSI16" : "GSI8";
}

ContentFileNiv GSI::readTraverses(RunContext &run, const TraverseHandOver &handOver) {
    notices.clear();
    set_format_gsi_niv();
    // What the reader says as it takes a line is about that line.
    LineSink atLine(run);
    GsiReader reader(handOver, atLine);
    bool feetSaid = false;
    // The lines are read in parts on every core; the traverses are assembled here, in the
    // order of the lines, and each line's diagnostic lines are said where a reading of the
    // lines one after the other says them.
    readLinesInOrder<ReadBlock>(
        run, effective_content, kLinesPerPart, kPartsAhead,
        [&](std::size_t k, std::string_view line, SaidLines &said, std::vector<ReadBlock> &blocks) {
            // A line of blanks alone carries nothing.
            if (!holdsCharacter(line))
                return;
            // Most lines are as levels write them: read without word objects, into what the
            // words' reading makes of them when it says nothing.
            std::optional<GSIdatablock::PlainLine> ownPlain;
            GSIdatablock::PlainLine &plain = platform::keptByThread(ownPlain, [] {});
            if (GSIdatablock::readPlainLine(line, plain)) {
                // A line of no kind the reader uses changes nothing.
                if (plain.type == GSIdatablock::BlockType::Unknown)
                    return;
                ReadBlock &read = blocks.emplace_back();
                read.type = plain.type;
                read.lineNumber = effective_content.lineNumber(k);
                bool made = true;
                if (read.type == GSIdatablock::BlockType::NivContext)
                    made = GSIdatablock::plainSummary(plain, read.value.emplace<RecapitulatifNiv>());
                else if (read.type == GSIdatablock::BlockType::NivObs)
                    made = GSIdatablock::plainObservation(plain, read.value.emplace<ObservationNiv>());
                if (made)
                    return;
                blocks.pop_back(); // read again below, where what is said is said
            }
            // One block per thread, reused from line to line with the room of its words.
            std::optional<GSIdatablock> ownBlock;
            GSIdatablock &block = platform::keptByThread(ownBlock, [] {});
            const int lineNumber = effective_content.lineNumber(k);
            // Garbage of millions of words would fill memory with word objects: refused first.
            if (holdsMoreWordsThan(line, kMostWordsOnALevelLine))
                throw tooManyWords(lineNumber);
            block.readGSIDataBlock(line, said, lineNumber);
            // Made in place in the part; taken back when the line changes nothing.
            ReadBlock &read = blocks.emplace_back();
            read.type = block.blockType();
            read.feet = block.feet;
            read.lineNumber = lineNumber;
            read.saidReadingWords = said.take();
            // Made in place in the part's item, not moved there.
            if (read.type == GSIdatablock::BlockType::NivContext)
                block.parseToRecapitulatifNiv(read.value.emplace<RecapitulatifNiv>(), said);
            else if (read.type == GSIdatablock::BlockType::NivObs)
                block.parseToObservationNiv(read.value.emplace<ObservationNiv>(), said);
            read.saidBuilding = said.take();
            // A line of no kind the reader uses, that said nothing, changes nothing.
            if (read.type == GSIdatablock::BlockType::Unknown && !read.feet && read.saidReadingWords.empty())
                blocks.pop_back();
        },
        [&](ReadBlock &read) {
            read.saidReadingWords.sayTo(run);
            atLine.setLine(read.lineNumber);
            if (read.feet && !feetSaid) {
                feetSaid = true;
                notices.push_back(feetNotice(path));
                atLine.say(notices.back());
            }
            read.saidBuilding.sayTo(run);
            switch (read.type) {
            case GSIdatablock::BlockType::BlockId:
                reader.blockId();
                break;
            case GSIdatablock::BlockType::NivContext:
                reader.summary(std::move(std::get<RecapitulatifNiv>(read.value)));
                break;
            case GSIdatablock::BlockType::NivObs:
                reader.reading(std::move(std::get<ObservationNiv>(read.value)));
                break;
            default:
                break;
            }
        },
        // A block's words end at a blank or at the end of the line: its line end is not needed.
        LineShown::WithoutEnd);
    atLine.setLine(std::nullopt);
    ContentFileNiv content = reader.finish();
    if (reader.readings() == 0) {
        const std::string notice = "WARNING : aucune lecture reconnue dans le fichier " + path;
        run.say(notice);
        notices.push_back(notice);
    }
    return content;
}

