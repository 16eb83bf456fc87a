#include "Core/Formats/GSI/GSI.h"

#include "Core/Common/Diagnostics.h"
#include "Core/Common/Text.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/GSI/GSIdatablock.h"

#include <fmt/format.h>

namespace {

// Walks the blocks of a record and assembles spans and traverses.
//
// Single-run stations (331, 332) follow the order of the words: a backsight closes the
// span before it, and a backsight on another point than the last point number breaks the
// chain. Double-run stations (331, 332, 336, 335 in any of the level's orders) become
// "RAAR" spans: the second readings change neither the last point number nor the
// intermediate flag, so the summary that follows a station still matches its foresight.
class GsiReader {
public:
    void blockId() {
        closeSpan();
        closeTraverse();
        span_ = PorteeNiv{};
        lastPoint_.reset();
        reversed_ = false;
        previousForesight_.reset();
    }

    void summary(RecapitulatifNiv recap) {
        if (!lastPoint_) {
            lastPoint_ = recap.idPt;
            span_.setAltiDep(std::move(recap));
        } else if (recap.idPt == lastPoint_) {
            if (intermediate_)
                span_.setRecapInt(std::move(recap));
            else
                span_.setRecap(std::move(recap));
        } else {
            diag(fmt::format("WARNING ! Dernière lecture {} et récapitulatif {} : pas le même point ! Recap "
                             "abandonné",
                             pointText(lastPoint_), pointText(recap.idPt)));
        }
    }

    void reading(ObservationNiv obs) {
        const ReadingKind::Known kind = obs.typeObs.known();
        if (kind == ReadingKind::None)
            return;
        if (obs.idPt && kind != ReadingKind::Other)
            ++readings_;
        if (kind == ReadingKind::Backsight)
            backsight(std::move(obs));
        else if (kind == ReadingKind::Foresight)
            foresight(std::move(obs));
        else if (kind == ReadingKind::Intermediate)
            intermediate(std::move(obs));
        else if (kind == ReadingKind::B2 || kind == ReadingKind::F2)
            secondReading(std::move(obs));
    }

    // The traverses read; call once, after the last block.
    ContentFileNiv finish() {
        closeSpan();
        closeTraverse();
        return std::move(content_);
    }

    std::size_t readings() const { return readings_; }

private:
    void backsight(ObservationNiv obs) {
        if (span_.hasBacksight()) {
            closeSpan();
            if (lastPoint_ && lastPoint_ != obs.idPt) {
                diag(fmt::format("WARNING ! avant {} et arrière {} : pas le même point ! nouveau cheminement",
                                 pointText(lastPoint_), pointText(obs.idPt)));
                closeTraverse();
            }
            span_ = PorteeNiv{};
            reversed_ = false;
        } else if (reversed_) {
            // The backsight of a double-run station measured foresight first: the chain goes
            // on from the foresight of the station before, and the last point number stays
            // this station's foresight, which its summary names.
            if (obs.idPt && previousForesight_ && *previousForesight_ != *obs.idPt) {
                diag(fmt::format("WARNING ! avant {} et arrière {} : pas le même point ! nouveau cheminement",
                                 pointText(previousForesight_), pointText(obs.idPt)));
                closeTraverse();
            }
            if (obs.idPt) {
                span_.setLectArr(std::move(obs));
                intermediate_ = false;
            }
            return;
        }
        if (obs.idPt) {
            lastPoint_ = obs.idPt;
            span_.setLectArr(std::move(obs));
            intermediate_ = false;
        }
    }

    void foresight(ObservationNiv obs) {
        // After a complete double-run station a foresight opens the next station, measured
        // foresight first (alternating orders).
        if (span_.type == "RAAR" && span_.hasAllFourReadings()) {
            previousForesight_ = span_.lectAvt.idPt;
            closeSpan();
            span_ = PorteeNiv{};
            reversed_ = true;
        }
        if (obs.idPt) {
            lastPoint_ = obs.idPt;
            span_.setLectAvt(std::move(obs));
            intermediate_ = false;
        }
    }

    void intermediate(ObservationNiv obs) {
        if (obs.idPt) {
            lastPoint_ = obs.idPt;
            span_.addLectInt(std::move(obs));
            intermediate_ = true;
        }
    }

    void secondReading(ObservationNiv obs) {
        if (!obs.idPt)
            return;
        // A collimation measurement keeps its second readings among the intermediate ones,
        // where the field book's collimation section shows them.
        if (span_.isCollim()) {
            intermediate(std::move(obs));
            return;
        }
        if (obs.typeObs.known() == ReadingKind::F2)
            span_.setLectAvt2(std::move(obs));
        else
            span_.setLectArr2(std::move(obs));
        span_.type = "RAAR";
    }

    // Adds the current span to the current traverse when it can be reduced.
    void closeSpan() {
        PorteeNiv &p = span_;
        const bool doubleRun = p.type == "RAAR";
        if (p.dropIfIncompleteDoubleRun())
            return;
        if (!p.hasBacksight())
            return;
        if (doubleRun && (!p.lectInt.empty() || !p.recapInt.empty())) {
            for (const ObservationNiv &o : p.lectInt)
                diag(fmt::format(
                    "WARNING ! Portée double arrière {} et avant {} : visée intermédiaire {} ignorée",
                    pointText(p.lectArr.idPt), pointText(p.lectAvt.idPt), pointText(o.idPt)));
            p.lectInt.clear();
            p.recapInt.clear();
        }
        if (!traverse_.portees.empty() && (traverse_.type == "RAAR") != doubleRun) {
            diag(fmt::format(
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
        CheminementNiv done = traverse_.takeSpans();
        if (!done.portees.empty())
            content_.addCheminement(std::move(done));
    }

    ContentFileNiv content_;
    CheminementNiv traverse_;
    PorteeNiv span_;
    std::optional<std::string> lastPoint_;
    bool intermediate_ = false;
    // The current span was opened by a foresight after a complete double-run station.
    bool reversed_ = false;
    std::optional<std::string> previousForesight_;
    std::size_t readings_ = 0;
};

} // namespace

GSI::GSI(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, holdsCharacter);
}

void GSI::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void GSI::set_format_gsi_niv() {
    // The first line that holds a block; a record without any shows no format.
    std::size_t k = 0;
    while (k < effective_content.size() && !holdsCharacter(effective_content[k]))
        ++k;
    if (k == effective_content.size()) {
        format.reset();
        return;
    }
    std::string_view first = effective_content[k];
    while (!first.empty() && (first.back() == '\n' || first.back() == '\r'))
        first.remove_suffix(1);
    const std::string_view piece = first.substr(0, first.find(' '));
    format = utf8Length(piece) > 16 ? "GSI16" : "GSI8";
}

void GSI::parse_niv() {
    notices.clear();
    set_format_gsi_niv();
    GsiReader reader;
    GSIdatablock block; // reused from line to line, with the room of its words
    bool feetSaid = false;
    for (std::size_t k = 0; k < effective_content.size(); ++k) {
        const std::string_view line = effective_content[k];
        // A line of blanks alone carries nothing.
        if (!holdsCharacter(line))
            continue;
        block.readGSIDataBlock(line, effective_content.lineNumber(k));
        if (block.feet && !feetSaid) {
            feetSaid = true;
            notices.push_back(feetNotice(path));
            diag(notices.back());
        }
        switch (block.blockType()) {
        case GSIdatablock::BlockType::BlockId:
            reader.blockId();
            break;
        case GSIdatablock::BlockType::NivContext:
            reader.summary(block.parseToRecapitulatifNiv());
            break;
        case GSIdatablock::BlockType::NivObs:
            reader.reading(block.parseToObservationNiv());
            break;
        default:
            break;
        }
    }
    ContentFileNiv content = reader.finish();
    if (reader.readings() == 0) {
        const std::string notice = "WARNING : aucune lecture reconnue dans le fichier " + path;
        diag(notice);
        notices.push_back(notice);
    }
    contenu_niv = std::move(content);
}

std::string GSI::to_carnet_niv() {
    return writeFieldBookBeside(*this, contenu_niv);
}
