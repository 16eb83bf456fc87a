#include "Core/Commands/ProfileCommands.h"

#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Formats/OBS/OBS.h"

#include <memory>

std::optional<std::string> profileRefusal(const std::string &format) {
    if (format == "carnet" || format == "obs")
        return std::nullopt;
    return kProfileWrongFormat;
}

ProfileOutcome lineProfile(const CommandSource &source, Config &config, RunContext &run) {
    ProfileOutcome outcome;
    if (const std::optional<std::string> refusal = profileRefusal(source.format)) {
        outcome.refusal = Refusal{Refusal::Kind::WrongFormat, *refusal, source.path, std::nullopt};
        return outcome;
    }
    run.setSource(source.path);
    LineProfile profile;
    if (source.format == "carnet") {
        std::unique_ptr<LevelingFile> carnet =
            makeLevelingFile(source.format, source.path, config, source.lines, run.helpers());
        // The level's own altitudes are drawn beside the computed heights.
        carnet->keepLevelHeights(true);
        try {
            carnet->parse_niv(run);
        } catch (const ValueError &e) {
            outcome.parseFailure =
                ParseFailure{source.path, e.what(), e.line(), parseErrorReport(*carnet, e.what())};
            return outcome;
        }
        profile = profileOfFieldBook(*carnet->contenu_niv, config.niv(), run);
    } else {
        OBS obs(source.path, config, source.lines);
        try {
            obs.parse_niv(run);
        } catch (const ValueError &e) {
            outcome.parseFailure = ParseFailure{source.path, e.what(), e.line(), parseErrorReport(obs, e.what())};
            return outcome;
        }
        profile = profileOfObservations(*obs.contenu_niv, obs.dnLines);
    }
    if (profile.traverses.empty()) {
        outcome.refusal = Refusal{Refusal::Kind::NothingToConvert,
                                  "Aucun cheminement à dessiner dans " + source.path +
                                      " : aucune dénivelée n'a pu être calculée.",
                                  source.path, std::nullopt};
        return outcome;
    }
    outcome.profile = std::move(profile);
    return outcome;
}
