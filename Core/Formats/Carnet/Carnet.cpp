#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Common/Progress.h"

#include "Core/Common/Diagnostics.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Text.h"
#include "Core/Formats/Carnet/LigneCarnetNiv.h"
#include "Core/Formats/OBS/OBS.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <tuple>
#include <utility>
#include <variant>
#include <fmt/format.h>

namespace {

// Appends the reading line of a reading the writer must print. A reading whose value on
// the staff, distance or deviation is not a number would come back from the field book as
// another kind of line or carry a hole into the reduction: it stops the writing.
void addReading(BlockWriter &out, const ObservationNiv &obs) {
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
    LigneCarnetNiv::appendObs(out.buffer(), obs);
    out.flushIfFull();
}

bool figurePrintable(const std::optional<Number> &figure) {
    return !figure || figure->isWhole() || !std::isnan(figure->toDouble());
}

// Appends the altitude line of a summary; false, writing nothing, when it cannot be
// printed: no point, no numeric altitude, or a distance figure that is present but not a number.
bool addAltitude(BlockWriter &out, const RecapitulatifNiv &recap) {
    if (!recap.idPt || !recap.alti || std::isnan(*recap.alti) || !figurePrintable(recap.ddist) ||
        !figurePrintable(recap.sumdist))
        return false;
    if (!acceptableMeasure(Measure::Altitude, *recap.alti))
        throw ValueError(fmt::format("L'altitude du point {} ne peut pas être écrite dans le carnet : « {} » "
                                     "refusé : {}.",
                                     *recap.idPt, shortQuote(shortestText(*recap.alti)),
                                     measureRule(Measure::Altitude)));
    LigneCarnetNiv::appendRecap(out.buffer(), recap);
    out.flushIfFull();
    return true;
}

void writeCollimation(BlockWriter &out, const CheminementNiv &chem) {
    for (const PorteeNiv &p : chem.portees) {
        if (p.lectArr.isFilled())
            addReading(out, p.lectArr);
        if (p.lectAvt.isFilled())
            addReading(out, p.lectAvt);
        for (const ObservationNiv &obs : p.lectInt)
            if (obs.isFilled())
                addReading(out, obs);
    }
}

void writeTraverse(BlockWriter &out, const CheminementNiv &chem, int count) {
    const PorteeNiv &first = chem.portees.front();
    if (!first.altiDep || !addAltitude(out, *first.altiDep))
        diag(fmt::format("Pas de ligne arrière dans le cheminement {}.", count));

    const bool ra = chem.type == "RA";
    const bool raar = chem.type == "RAAR";
    for (const PorteeNiv &p : chem.portees) {
        if (p.lectArr.isFilled())
            addReading(out, p.lectArr);
        if (ra) {
            for (std::size_t i = 0; i < p.lectInt.size(); ++i) {
                const ObservationNiv &obs = p.lectInt[i];
                if (!obs.isFilled())
                    continue;
                addReading(out, obs);
                if (i >= p.recapInt.size() || !addAltitude(out, p.recapInt[i]))
                    diag(fmt::format("Pas d'altitude associée au point {} a priori", *obs.idPt));
            }
        }
        if (p.lectAvt.isFilled()) {
            addReading(out, p.lectAvt);
            if (ra && !addAltitude(out, p.recap))
                diag(fmt::format("Pas d'altitude avec le point {} du {}e cheminement", *p.lectAvt.idPt,
                                 count));
        }
        if (raar) {
            if (p.lectAvt2.isFilled())
                addReading(out, p.lectAvt2);
            if (p.lectArr2.isFilled()) {
                addReading(out, p.lectArr2);
                if (!addAltitude(out, p.recap))
                    diag(fmt::format("Pas d'altitude avec le point {} du {}e cheminement",
                                     p.lectArr.isFilled() ? *p.lectArr.idPt : *p.lectArr2->idPt, count));
            }
        }
    }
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

// Lines of a field book read by one task, and the most of them made ahead of their use.
constexpr std::size_t kCarnetBlock = 8192;
constexpr std::size_t kCarnetBlocksAhead = 6;

// One line of a field book that builds the model: a traverse or collimation heading, or a
// reading or altitude line read into its reading or summary. Blank lines, the title, the
// column heads and other "*" lines build nothing and are left out.
struct CarnetItem {
    enum Kind : unsigned char { Heading, Collimation, Line };
    Kind kind = Line;
    bool isReading = false;
    int lineNumber = 0;
    std::string type; // of a heading
    std::variant<ObservationNiv, RecapitulatifNiv> object;
    std::vector<DiagnosticCapture::Line> said; // said while the line was read
};

// The items of a block of lines, and the error of the line that stopped its reading, with
// what was said while reading that line.
struct CarnetBlock {
    std::vector<CarnetItem> items;
    std::size_t read = 0; // the lines looked at, the bad one included
    std::exception_ptr error;
    std::vector<DiagnosticCapture::Line> errorSaid;
};

// Reads lines [begin, end) of `lines`. Touches nothing but the block it makes: it runs on
// any thread. The lines said while reading a line are kept with its item, to be said when
// the traverses are built up to it.
CarnetBlock readCarnetBlock(const EffectiveContent &lines, std::size_t begin, std::size_t end) {
    CarnetBlock block;
    block.items.reserve(end - begin);
    DiagnosticCapture capture;
    for (std::size_t k = begin; k < end; ++k) {
        try {
            const std::string_view text = lines[k];
            const std::string_view bare = trimmed(text);
            if (bare.empty() || startsWith(text, "###") || startsWith(text, "Id Point "))
                continue;
            const int lineNumber = lines.lineNumber(k);
            if (startsWith(text, "* Cheminement ")) {
                std::string type = headingType(text, lineNumber);
                block.items.push_back({CarnetItem::Heading, false, lineNumber, std::move(type), {}, capture.take()});
            } else if (startsWith(text, "* Collimation ")) {
                block.items.push_back({CarnetItem::Collimation, false, lineNumber, {}, {}, capture.take()});
            } else if (bare.front() != '*') {
                LigneCarnetNiv line;
                line.parseLine(text, lineNumber);
                // Made straight in the block: the reading is moved there once.
                auto [object, isReading] = line.takeObsOrRecap();
                block.items.emplace_back(CarnetItem::Line, isReading, lineNumber, std::string(), std::move(object),
                                         capture.take());
            }
        } catch (...) {
            block.error = std::current_exception();
            block.errorSaid = capture.take();
            block.read = k + 1 - begin;
            return block;
        }
    }
    block.read = end - begin;
    return block;
}

// Builds the traverses from the items of a field book, in order.
class CarnetBuilder {
public:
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
            return;
        }
    }

    ContentFileNiv finish() {
        closeSpan();
        closeTraverse();
        return std::move(content_);
    }

private:
    void closeSpan() {
        if (span_.hasBacksight())
            chem_.addPortee(std::move(span_));
        span_ = PorteeNiv();
    }
    void closeTraverse() {
        // A traverse of tens of thousands of spans is handed over in its own list: its
        // room past the last span was never written, so it holds no memory, and copying
        // it into a list of its size would need the traverse twice for a while.
        constexpr std::size_t kHandedWhole = std::size_t(64) << 20;
        CheminementNiv done;
        if (chem_.portees.capacity() * sizeof(PorteeNiv) >= kHandedWhole)
            done = std::exchange(chem_, CheminementNiv());
        else
            done = chem_.takeSpans();
        if (!done.portees.empty())
            content_.addCheminement(std::move(done));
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
                diag(fmt::format(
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
                if (!lastKind_)
                    span_.altiDep = std::move(recap);
                else if (lastKind_.known() == ReadingKind::Intermediate)
                    span_.setRecapInt(std::move(recap));
                else if (lastKind_.known() == ReadingKind::Foresight)
                    span_.recap = std::move(recap);
            }
        } else if (chem_.type == "RAAR") {
            if (isReading) {
                ObservationNiv &obs = std::get<ObservationNiv>(object);
                lastKind_ = obs.typeObs;
                if (obs.typeObs.known() == ReadingKind::Backsight) {
                    if (!span_.lectArr.isFilled()) {
                        span_.lectArr = std::move(obs);
                    } else if (!span_.lectArr2.isFilled()) {
                        span_.lectArr2 = std::move(obs);
                        chem_.addPortee(std::move(span_));
                        span_ = PorteeNiv();
                        span_.type = "RAAR";
                    }
                } else if (obs.typeObs.known() == ReadingKind::Foresight) {
                    if (!span_.lectAvt.isFilled())
                        span_.lectAvt = std::move(obs);
                    else if (!span_.lectAvt2.isFilled())
                        span_.lectAvt2 = std::move(obs);
                }
            } else {
                RecapitulatifNiv &recap = std::get<RecapitulatifNiv>(object);
                if (!lastKind_)
                    span_.altiDep = std::move(recap);
                else if (lastKind_.known() == ReadingKind::Foresight)
                    span_.recap = std::move(recap);
            }
        }
    }

    ContentFileNiv content_;
    CheminementNiv chem_;
    PorteeNiv span_;
    bool collimation_ = false;
    ReadingKind lastKind_;
};

} // namespace

// The parse walks every line of a field book and passes over its blank ones itself: no
// list of the kept lines is made (a line number each, tens of megabytes for a big book).
static bool everyLine(std::string_view) {
    return true;
}

Carnet::Carnet(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, everyLine);
}

Carnet::Carnet(const std::string &path, Config &config, ForWriting) : File(path, config, forWriting) {}

void Carnet::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, everyLine);
}

void Carnet::parse_niv() {
    // The lines are read in blocks on every core; the traverses are built from them here,
    // in order, so the warnings and the first error come out as a plain walk gives them.
    const std::size_t total = effective_content.size();
    const std::size_t parts = (total + kCarnetBlock - 1) / kCarnetBlock;
    CarnetBuilder builder;
    runInOrder<CarnetBlock>(
        parts,
        [&](std::size_t i) {
            return readCarnetBlock(effective_content, i * kCarnetBlock,
                                   std::min(total, (i + 1) * kCarnetBlock));
        },
        [&](CarnetBlock block, std::size_t i) {
            const std::size_t begin = i * kCarnetBlock;
            const std::size_t end = begin + block.read;
            for (std::size_t k = begin; k < end; ++k)
                reportProgressEvery(ProgressStage::Reading, k, total);
            for (CarnetItem &item : block.items) {
                if (!item.said.empty())
                    sayCaptured(item.said);
                builder.take(item);
            }
            if (!block.errorSaid.empty())
                sayCaptured(block.errorSaid);
            if (block.error)
                std::rethrow_exception(block.error);
            // The model holds its own copies of the texts: the bytes read are given back.
            effective_content.releaseBefore(end);
        },
        kCarnetBlocksAhead);
    contenu_niv = builder.finish();
}

void Carnet::writeCarnetNiv(const std::string &path) {
    static const ContentFileNiv empty;
    writeCarnetNiv(path, contenu_niv ? *contenu_niv : empty);
}

std::string writeFieldBookBeside(const File &record, const std::optional<ContentFileNiv> &content) {
    const std::string carnetPath = record.dir_path + record.name + ".carnet";
    Carnet carnet(carnetPath, *record.config, File::forWriting);
    static const ContentFileNiv empty;
    carnet.writeCarnetNiv(carnetPath, content ? *content : empty);
    return carnetPath;
}

void Carnet::writeCarnetNiv(const std::string &path, const ContentFileNiv &content) {
    AtomicFile file(path);
    BlockWriter out(file);
    out.add("##########   CARNET DE TERRAIN DE NIVELLEMENT   ##########\n\n");
    out.add(fmt::format("### {}\n### fichier créé le {}\n\n", absoluteNormalPath(path),
                        localStampText(file.creationTime())));
    out.add(LigneCarnetNiv::printEnTete());

    int traverses = 0;
    int collimations = 0;
    std::size_t written = 0;
    for (const CheminementNiv &chem : content.listeCheminements) {
        reportProgress(ProgressStage::Writing, written++, content.listeCheminements.size());
        if (chem.portees.empty())
            continue;
        if (chem.portees.front().isCollim()) {
            out.add(fmt::format("\n* Collimation n°{}\n", ++collimations));
            writeCollimation(out, chem);
            continue;
        }
        ++traverses;
        if (chem.type == "RA" || chem.type == "RAAR")
            out.add(fmt::format("\n* Cheminement n°{} - {}\n", traverses, chem.type));
        writeTraverse(out, chem, traverses);
    }
    out.flush();
    file.commit();
}

ObsWriteResult Carnet::to_obs_niv(bool suppr_crapauds) {
    if (!contenu_niv)
        parse_niv();
    const ordered_json &niv = config->niv();
    if (!suppr_crapauds)
        suppr_crapauds = nivBool(niv, "suppr_crapauds");
    ObsWriteResult result;
    result.path = dir_path + name + ".obs";
    // A failed writing leaves no file behind and keeps any old one: the writing is atomic.
    // Each height difference is written as soon as it is reduced; no table is gathered.
    OBS obs(result.path, *config, forWriting);
    auto [error, names] = obs.writeObsNiv(result.path, *contenu_niv, suppr_crapauds);
    result.error = error;
    result.samePointNames = std::move(names);
    return result;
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
