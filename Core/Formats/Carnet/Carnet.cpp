#include "Core/Formats/Carnet/Carnet.h"

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Text.h"
#include "Core/Formats/Carnet/LigneCarnetNiv.h"
#include "Core/Formats/LinesInOrder.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <variant>
#include <fmt/format.h>

namespace {

// Appends the reading line of a reading the writer must print. A reading whose value on
// the staff, distance or deviation is not a number would come back from the field book as
// another kind of line or carry a hole into the reduction: it stops the writing.
void addReading(std::string &out, const ObservationNiv &obs) {
    if (!obs.idPt)
        throw ValueError("Une lecture sans identifiant de point ne peut pas être écrite dans le carnet.");
    const char *what = nullptr;
    if (std::isnan(obs.lectureMire))
        what = "la lecture sur mire";
    else if (std::isnan(obs.distance))
        what = "la distance";
    else if (std::isnan(obs.stdDev))
        what = "l'écart-type";
    if (what)
        throw ValueError(fmt::format("La lecture du point {} ne peut pas être écrite dans le carnet : {} "
                                     "n'est pas un nombre.",
                                     *obs.idPt, what));
    // An infinite or absurd figure would print as "inf" or hundreds of digits.
    for (const auto &[value, kind] : {std::pair{obs.lectureMire, Measure::Reading},
                                      std::pair{obs.distance, Measure::Distance},
                                      std::pair{obs.stdDev, Measure::StdDev}})
        if (!acceptableMeasure(kind, value))
            throw ValueError(fmt::format("La lecture du point {} ne peut pas être écrite dans le carnet : « {} » "
                                         "refusé : {}.",
                                         *obs.idPt, shortQuote(shortestText(value)), measureRule(kind)));
    LigneCarnetNiv::appendObs(out, obs);
}

bool figurePrintable(const std::optional<Number> &figure) {
    return !figure || figure->isWhole() || !std::isnan(figure->toDouble());
}

// Appends the altitude line of a summary; false, writing nothing, when it cannot be
// printed: no point, no numeric altitude, or a distance figure that is present but not a number.
bool addAltitude(std::string &out, const RecapitulatifNiv &recap) {
    if (!recap.idPt || !recap.alti || std::isnan(*recap.alti) || !figurePrintable(recap.ddist) ||
        !figurePrintable(recap.sumdist))
        return false;
    if (!acceptableMeasure(Measure::Altitude, *recap.alti))
        throw ValueError(fmt::format("L'altitude du point {} ne peut pas être écrite dans le carnet : « {} » "
                                     "refusé : {}.",
                                     *recap.idPt, shortQuote(shortestText(*recap.alti)),
                                     measureRule(Measure::Altitude)));
    LigneCarnetNiv::appendRecap(out, recap);
    return true;
}

// The readings of spans [begin, end) of a collimation.
void writeCollimation(std::string &out, const CheminementNiv &chem, std::size_t begin, std::size_t end) {
    for (std::size_t s = begin; s < end; ++s) {
        const PorteeNiv &p = chem.portees[s];
        if (p.lectArr.isFilled())
            addReading(out, p.lectArr);
        if (p.lectAvt.isFilled())
            addReading(out, p.lectAvt);
        for (const ObservationNiv &obs : p.lectInt)
            if (obs.isFilled())
                addReading(out, obs);
    }
}

// The lines of spans [begin, end) of traverse number `count`; from its first span, the
// altitude of its start first. What is missing is said to `said`.
void writeTraverse(std::string &out, const CheminementNiv &chem, int count, std::size_t begin, std::size_t end,
                   DiagnosticSink &said) {
    if (begin == 0) {
        const PorteeNiv &first = chem.portees.front();
        if (!first.altiDep || !addAltitude(out, *first.altiDep))
            said.say(fmt::format("Pas de ligne arrière dans le cheminement {}.", count));
    }

    const bool ra = chem.type == "RA";
    const bool raar = chem.type == "RAAR";
    for (std::size_t s = begin; s < end; ++s) {
        const PorteeNiv &p = chem.portees[s];
        if (p.lectArr.isFilled())
            addReading(out, p.lectArr);
        if (ra) {
            for (std::size_t i = 0; i < p.lectInt.size(); ++i) {
                const ObservationNiv &obs = p.lectInt[i];
                if (!obs.isFilled())
                    continue;
                addReading(out, obs);
                if (i >= p.recapInt.size() || !addAltitude(out, p.recapInt[i]))
                    said.say(fmt::format("Pas d'altitude associée au point {} a priori", *obs.idPt));
            }
        }
        if (p.lectAvt.isFilled()) {
            addReading(out, p.lectAvt);
            if (ra && !addAltitude(out, p.recap))
                said.say(fmt::format("Pas d'altitude avec le point {} du {}e cheminement", *p.lectAvt.idPt,
                                 count));
        }
        if (raar) {
            if (p.lectAvt2.isFilled())
                addReading(out, p.lectAvt2);
            if (p.lectArr2.isFilled()) {
                addReading(out, p.lectArr2);
                if (!addAltitude(out, p.recap))
                    said.say(fmt::format("Pas d'altitude avec le point {} du {}e cheminement",
                                     p.lectArr.isFilled() ? *p.lectArr.idPt : *p.lectArr2->idPt, count));
            }
        }
    }
}

// The spans [begin, end) of one traverse or collimation that a part of the writing formats.
struct SpanRun {
    std::size_t traverse; // its place in the content's list
    std::size_t begin;
    std::size_t end;
};

// The field book's body cut into parts of about kSpansPerPart spans (a long traverse is cut
// between its spans), with the number each traverse and collimation gets in its heading.
struct WritingPlan {
    static constexpr std::size_t kSpansPerPart = 4096;
    std::vector<SpanRun> runs;
    std::vector<std::size_t> partStarts; // part i is runs[partStarts[i]] up to runs[partStarts[i + 1]]
    std::vector<int> numbers;            // traverse or collimation number; 0 for an empty one

    explicit WritingPlan(const std::vector<CheminementNiv> &traverses) {
        numbers.reserve(traverses.size());
        int traverseCount = 0;
        int collimationCount = 0;
        std::size_t filled = 0; // spans in the part being planned; an empty traverse counts one
        partStarts.push_back(0);
        const auto take = [&](std::size_t weight) {
            filled += weight;
            if (filled >= kSpansPerPart) {
                partStarts.push_back(runs.size());
                filled = 0;
            }
        };
        for (std::size_t c = 0; c < traverses.size(); ++c) {
            const std::vector<PorteeNiv> &spans = traverses[c].portees;
            if (spans.empty()) {
                numbers.push_back(0);
                runs.push_back({c, 0, 0});
                take(1);
                continue;
            }
            numbers.push_back(spans.front().isCollim() ? ++collimationCount : ++traverseCount);
            for (std::size_t begin = 0; begin < spans.size();) {
                const std::size_t end = std::min(spans.size(), begin + (kSpansPerPart - filled));
                runs.push_back({c, begin, end});
                take(end - begin);
                begin = end;
            }
        }
        if (partStarts.back() != runs.size())
            partStarts.push_back(runs.size());
    }
    std::size_t parts() const { return partStarts.size() - 1; }
};

// The heading and lines of spans [begin, end) of traverse or collimation `chem`, which the
// field book numbers `number`, saying the lines about missing altitudes to `said` as it goes.
void formatRun(std::string &text, const CheminementNiv &chem, int number, std::size_t begin, std::size_t end,
               DiagnosticSink &said) {
    if (chem.portees.empty())
        return;
    if (chem.portees.front().isCollim()) {
        if (begin == 0)
            fmt::format_to(std::back_inserter(text), "\n* Collimation n°{}\n", number);
        writeCollimation(text, chem, begin, end);
        return;
    }
    if (begin == 0 && (chem.type == "RA" || chem.type == "RAAR"))
        fmt::format_to(std::back_inserter(text), "\n* Cheminement n°{} - {}\n", number, chem.type);
    writeTraverse(text, chem, number, begin, end, said);
}

// Formats the lines of part `i` of the plan into `text`: headings, altitudes and readings,
// saying the lines about missing altitudes as it goes.
void formatPart(std::string &text, const WritingPlan &plan, std::size_t i,
                const std::vector<CheminementNiv> &traverses, DiagnosticSink &said) {
    std::size_t spans = 0;
    for (std::size_t r = plan.partStarts[i]; r < plan.partStarts[i + 1]; ++r)
        spans += plan.runs[r].end - plan.runs[r].begin;
    text.reserve(spans * 512 + 256);
    for (std::size_t r = plan.partStarts[i]; r < plan.partStarts[i + 1]; ++r) {
        const SpanRun &run = plan.runs[r];
        formatRun(text, traverses[run.traverse], plan.numbers[run.traverse], run.begin, run.end, said);
    }
}

constexpr std::string_view kStampStart = "### fichier créé le ";

// The title, the file's path and date and the column heads of a field book.
std::string fieldBookHeading(const std::string &path, const AtomicFile &file) {
    return fmt::format("##########   CARNET DE TERRAIN DE NIVELLEMENT   ##########\n\n"
                       "### {}\n{}{}\n\n{}",
                       absoluteNormalPath(path), kStampStart, localStampText(file.creationTime()),
                       LigneCarnetNiv::printEnTete());
}

// The "* Cheminement " heading needs its fifth word, the traverse type.
std::string headingType(std::string_view text, int lineNumber) {
    const std::vector<std::string> words = splitWhitespace(text);
    if (words.size() < 5)
        throw badLine(fmt::format("l'en-tête de cheminement « {} » ne donne pas le type du cheminement "
                                  "(RA ou RAAR) en cinquième mot, comme « * Cheminement n°1 - RA ».",
                                  shortQuote(trimmed(text))),
                      lineNumber);
    return words[4];
}

// Lines of a field book read by one task, and the most of them made ahead of their use:
// enough that the threads reading lines go on while the traverses wait for their writing.
constexpr std::size_t kCarnetBlock = 8192;
constexpr std::size_t kCarnetBlocksAhead = 24;

// One line of a field book that builds the model: a traverse or collimation heading, or a
// reading or altitude line read into its reading or summary. Blank lines, the title, the
// column heads and other "*" lines build nothing and are left out.
struct CarnetItem {
    enum Kind : unsigned char { Heading, Collimation, Line };
    Kind kind = Line;
    bool isReading = false;
    signed char altiDecimals = 0; // of an altitude line
    int lineNumber = 0;
    std::string type; // of a heading
    std::variant<ObservationNiv, RecapitulatifNiv> object;
    SaidLines said; // said while the line was read
};

// Reads the line `text`, line `lineNumber` of the file, into the items of its block (see
// readLinesInOrder): touches nothing but `items`, so it runs on any thread. What was said
// while reading a line is kept with its item, to be said when the traverses are built up to it.
void readCarnetLine(std::string_view text, int lineNumber, SaidLines &capture, std::vector<CarnetItem> &items) {
    const std::string_view bare = trimmed(text);
    if (bare.empty())
        return;
    // The line's first character tells the few kinds of lines apart before any comparison:
    // most lines are readings, which start with their point.
    const char first = text.front();
    if ((first == '#' && startsWith(text, "###")) || (first == 'I' && startsWith(text, "Id Point ")))
        return;
    if (first == '*' && startsWith(text, "* Cheminement ")) {
        std::string type = headingType(text, lineNumber);
        items.push_back({CarnetItem::Heading, false, 0, lineNumber, std::move(type), {}, capture.take()});
    } else if (first == '*' && startsWith(text, "* Collimation ")) {
        items.push_back({CarnetItem::Collimation, false, 0, lineNumber, {}, {}, capture.take()});
    } else if (bare.front() != '*') {
        LigneCarnetNiv line;
        line.parseLine(text, lineNumber);
        // The reading is made in its item, in the block, not moved there.
        CarnetItem &item = items.emplace_back();
        item.kind = CarnetItem::Line;
        item.lineNumber = lineNumber;
        item.altiDecimals = static_cast<signed char>(std::min(line.altiDecimals, 99));
        item.isReading = line.takeObsOrRecapInto(item.object);
        if (item.isReading)
            std::get<ObservationNiv>(item.object).line = lineNumber;
        item.said = capture.take();
    }
}

// Builds the traverses from the items of a field book, in order.
class CarnetBuilder {
public:
    // What it says goes to `out`. With `keepHeights`, each traverse keeps the altitudes the
    // level wrote in it (see LevelHeight).
    CarnetBuilder(TraverseHandOver handOver, DiagnosticSink &out, bool keepHeights)
        : content_(std::move(handOver)), out_(out), keepHeights_(keepHeights) {}

    void take(CarnetItem &item) {
        switch (item.kind) {
        case CarnetItem::Heading:
            closeSpan();
            closeTraverse();
            if (item.type == "RA" || item.type == "RAAR") {
                chem_.type = item.type;
                span_.type = std::move(item.type);
            }
            collimation_ = false;
            lastKind_.reset();
            return;
        case CarnetItem::Collimation:
            closeSpan();
            closeTraverse();
            collimation_ = true;
            lastKind_.reset();
            return;
        case CarnetItem::Line:
            takeLine(item);
            // After the line: a backsight closes the span before it, whose last sight
            // stays the one before.
            if (item.isReading)
                lastSightLine_ = item.lineNumber;
            return;
        }
    }

    ContentFileNiv finish() {
        closeSpan();
        closeTraverse();
        return content_.content();
    }

private:
    void closeSpan() {
        if (span_.hasBacksight()) {
            addSpan();
        } else {
            // A span left out takes its altitudes with it.
            while (!chem_.levelHeights.empty() && chem_.levelHeights.back().span == chem_.portees.size())
                chem_.levelHeights.pop_back();
        }
        span_.reset();
        foresightLine_ = 0;
    }

    void addSpan() {
        chem_.addPortee(std::move(span_));
        if (keepHeights_)
            chem_.spanLines.push_back(lastSightLine_);
    }

    // An altitude of the level, after the sight of line `line` in span `span`.
    void keepHeight(const RecapitulatifNiv &recap, const CarnetItem &item, std::size_t span,
                    LevelHeight::After after, int line) {
        if (!keepHeights_ || !recap.idPt || !recap.alti)
            return;
        chem_.levelHeights.push_back({span, after, item.altiDecimals, line, *recap.idPt, *recap.alti});
    }
    void closeTraverse() {
        content_.takeSpansOf(chem_);
    }

    void takeLine(CarnetItem &item) {
        const int lineNumber = item.lineNumber;
        auto &object = item.object;
        const bool isReading = item.isReading;

        // A reading line whose reading cell was emptied by hand: its kind is lost, so it
        // cannot take its place in the span. The surveyor is told. After a foresight it
        // ends the span, so that a later foresight cannot replace the span's own and join
        // two set-ups into one wrong height difference.
        if (isReading && !collimation_) {
            const ObservationNiv &obs = std::get<ObservationNiv>(object);
            if (!obs.typeObs && obs.isFilled()) {
                out_.say(fmt::format(
                         "WARNING ! Ligne {} : lecture du point {} sans valeur (colonnes arrière, avant "
                         "et rayonnée vides) : ignorée",
                         lineNumber, *obs.idPt),
                     lineNumber);
                if (chem_.type == "RA" && span_.lectAvt.isFilled()) {
                    closeSpan();
                    lastKind_.reset();
                    return;
                }
            }
        }

        if (collimation_) {
            if (!isReading)
                return;
            ObservationNiv &obs = std::get<ObservationNiv>(object);
            if (obs.typeObs.known() == ReadingKind::Backsight) {
                if (span_.hasBacksight())
                    closeSpan();
                span_.lectArr = std::move(obs);
            } else if (obs.typeObs.known() == ReadingKind::Foresight) {
                span_.lectAvt = std::move(obs);
            }
        } else if (chem_.type == "RA") {
            if (isReading) {
                ObservationNiv &obs = std::get<ObservationNiv>(object);
                lastKind_ = obs.typeObs;
                lastReadingLine_ = lineNumber;
                if (obs.typeObs.known() == ReadingKind::Backsight) {
                    if (span_.hasBacksight())
                        closeSpan();
                    span_.lectArr = std::move(obs);
                } else if (obs.typeObs.known() == ReadingKind::Intermediate) {
                    span_.addLectInt(std::move(obs));
                } else if (obs.typeObs.known() == ReadingKind::Foresight) {
                    span_.lectAvt = std::move(obs);
                }
            } else {
                RecapitulatifNiv &recap = std::get<RecapitulatifNiv>(object);
                const std::size_t span = chem_.portees.size();
                if (!lastKind_) {
                    keepHeight(recap, item, span, LevelHeight::After::Start, lineNumber);
                    span_.altiDep = std::move(recap);
                } else if (lastKind_.known() == ReadingKind::Intermediate) {
                    keepHeight(recap, item, span, LevelHeight::After::Intermediate, lastReadingLine_);
                    span_.setRecapInt(std::move(recap));
                } else if (lastKind_.known() == ReadingKind::Foresight) {
                    keepHeight(recap, item, span, LevelHeight::After::Foresight, lastReadingLine_);
                    span_.recap = std::move(recap);
                }
            }
        } else if (chem_.type == "RAAR") {
            if (isReading) {
                ObservationNiv &obs = std::get<ObservationNiv>(object);
                lastKind_ = obs.typeObs;
                closedByBacksight_ = false;
                if (obs.typeObs.known() == ReadingKind::Backsight) {
                    if (!span_.lectArr.isFilled()) {
                        span_.lectArr = std::move(obs);
                    } else if (!span_.lectArr2.isFilled()) {
                        span_.lectArr2 = std::move(obs);
                        addSpan();
                        span_.reset();
                        span_.type = "RAAR";
                        closedByBacksight_ = true;
                        closedForesightLine_ = foresightLine_;
                        foresightLine_ = 0;
                    }
                } else if (obs.typeObs.known() == ReadingKind::Foresight) {
                    if (!span_.lectAvt.isFilled()) {
                        span_.lectAvt = std::move(obs);
                        foresightLine_ = lineNumber;
                    } else if (!span_.lectAvt2.isFilled()) {
                        span_.lectAvt2 = std::move(obs);
                    }
                }
            } else {
                RecapitulatifNiv &recap = std::get<RecapitulatifNiv>(object);
                if (!lastKind_) {
                    keepHeight(recap, item, chem_.portees.size(), LevelHeight::After::Start, lineNumber);
                    span_.altiDep = std::move(recap);
                } else if (lastKind_.known() == ReadingKind::Foresight) {
                    keepHeight(recap, item, chem_.portees.size(), LevelHeight::After::Foresight, foresightLine_);
                    span_.recap = std::move(recap);
                } else if (closedByBacksight_ && !chem_.portees.empty()) {
                    // The altitude written after the second backsight of a double-run station
                    // is the level's height of its foresight point: not read into the span,
                    // kept for the check.
                    keepHeight(recap, item, chem_.portees.size() - 1, LevelHeight::After::Foresight,
                               closedForesightLine_);
                }
            }
        }
    }

    TraverseOutlet content_;
    DiagnosticSink &out_;
    bool keepHeights_;
    int lastSightLine_ = 0; // line of the last reading taken
    CheminementNiv chem_;
    PorteeNiv span_;
    bool collimation_ = false;
    ReadingKind lastKind_;
    int lastReadingLine_ = 0;
    // Double-run traverses: the line of the open span's first foresight; whether the last
    // reading was the second backsight that closed a span, and that span's foresight line.
    int foresightLine_ = 0;
    bool closedByBacksight_ = false;
    int closedForesightLine_ = 0;
};

} // namespace

bool isFieldBookStampLine(std::string_view line) {
    return line.substr(0, kStampStart.size()) == kStampStart;
}

// The parse walks every line of a field book and passes over its blank ones itself: no
// list of the kept lines is made (a line number each, tens of megabytes for a big book).
Carnet::Carnet(const std::string &path, Config &config) : LevelingFile(path, config) {
    effective_content = EffectiveContent::every(current_content);
}

Carnet::Carnet(const std::string &path, Config &config, const RunContext &run) : LevelingFile(path, config, run) {
    effective_content = EffectiveContent::every(current_content);
}

Carnet::Carnet(const std::string &path, Config &config, TextLines lines)
    : LevelingFile(path, config, std::move(lines)) {
    effective_content = EffectiveContent::every(current_content);
}

Carnet::Carnet(const std::string &path, Config &config, ForWriting) : LevelingFile(path, config, forWriting) {}

void Carnet::refreshEffectiveContent() {
    effective_content = EffectiveContent::every(current_content);
}

ContentFileNiv Carnet::readTraverses(RunContext &run, const TraverseHandOver &handOver) {
    // The lines are read in blocks on every core; the traverses are built from them here,
    // in order, so the warnings and the first error come out as a plain walk gives them.
    CarnetBuilder builder(handOver, run, keepLevelHeights_);
    readLinesInOrder<CarnetItem>(
        run, effective_content, kCarnetBlock, kCarnetBlocksAhead,
        [&](std::size_t k, std::string_view text, SaidLines &said, std::vector<CarnetItem> &items) {
            readCarnetLine(text, effective_content.lineNumber(k), said, items);
        },
        [&](CarnetItem &item) {
            if (!item.said.empty())
                item.said.sayTo(run);
            builder.take(item);
        });
    return builder.finish();
}

void Carnet::writeCarnetNiv(const std::string &path, RunContext &run) {
    static const ContentFileNiv empty;
    writeCarnetNiv(path, contenu_niv ? *contenu_niv : empty, run);
}

std::string writeFieldBookBeside(const File &record, const std::optional<ContentFileNiv> &content, RunContext &run) {
    const std::string carnetPath = record.dir_path + record.name + ".carnet";
    Carnet carnet(carnetPath, *record.config, File::forWriting);
    static const ContentFileNiv empty;
    carnet.writeCarnetNiv(carnetPath, content ? *content : empty, run);
    return carnetPath;
}

void Carnet::writeCarnetNiv(const std::string &path, const ContentFileNiv &content, RunContext &run) {
    AtomicFile file(path);
    file.write(fieldBookHeading(path, file));

    // The parts are formatted on every core and written in their order; what they say and
    // the first reading or altitude that cannot be written come out as one thread gives them.
    const std::vector<CheminementNiv> &traverses = content.listeCheminements;
    const WritingPlan plan(traverses);
    BufferPool<std::string> blocks;
    runInOrder<std::string>(
        run.helpers(), run, plan.parts(),
        [&](std::size_t i, DiagnosticSink &said) {
            std::string text = blocks.take();
            formatPart(text, plan, i, traverses, said);
            return text;
        },
        [&](std::string text, std::size_t i) {
            for (std::size_t r = plan.partStarts[i]; r < plan.partStarts[i + 1]; ++r)
                if (plan.runs[r].begin == 0)
                    run.progress(ProgressStage::Writing, plan.runs[r].traverse, traverses.size());
            file.write(text);
            blocks.give(std::move(text));
        });
    file.commit();
}

FieldBookWriter::FieldBookWriter(std::string path) : path_(std::move(path)) {}

FieldBookWriter::~FieldBookWriter() = default;

void FieldBookWriter::open() {
    if (file_)
        return;
    file_.emplace(path_);
    out_.emplace(*file_);
    out_->add(fieldBookHeading(path_, *file_));
}

void FieldBookWriter::add(const CheminementNiv &traverse, DiagnosticSink &said) {
    if (traverse.portees.empty())
        return;
    open();
    const int number = traverse.portees.front().isCollim() ? ++collimations_ : ++traverses_;
    formatRun(out_->buffer(), traverse, number, 0, traverse.portees.size(), said);
    out_->flushIfFull();
}

void FieldBookWriter::commit() {
    open();
    out_->flush();
    file_->commit();
}

std::string Carnet::to_gsi_niv() {
    const std::string out = dir_path + name + "_out.GSI";
    writeFileAtomically(out, "À implémenter...");
    return out;
}

std::string Carnet::to_dat_niv() {
    const std::string out = dir_path + name + "_out.DAT";
    writeFileAtomically(out, "À implémenter...");
    return out;
}
