/*
 * Makes the profile of a field book or an observation file, and gives back either a profile, a
 * parse failure or a refusal. The format test, the parse and the making of the profile follow in
 * that order, and the first that cannot go on ends the work.
 */
#include "Core/Commands/ProfileCommands.h"

#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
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
    // Outlives the reader object, which each branch below destroys at its closing brace.
    LineProfile profile;
    if (source.format == "carnet") {
        std::unique_ptr<LevelingFile> carnet =
            makeLevelingFile(source.format, source.path, config, source.lines, run.helpers());
        // The level's own altitudes are drawn beside the computed heights.
        carnet->keepLevelHeights(true);
        // The option above is set before this parse, and the model is dereferenced only once the
        // parse has given no failure.
        if ((outcome.parseFailure = parseOrFailure(*carnet, run)))
            return outcome;
        profile = profileOfFieldBook(*carnet->contenu_niv, config.niv(), run);
    } else {
        OBS obs(source.path, config, source.lines);
        if ((outcome.parseFailure = parseOrFailure(obs, run)))
            return outcome;
        profile = profileOfObservations(*obs.contenu_niv, obs.dnLines);
    }
    // A source can parse and still give no traverse. Refusing it here means that a profile handed
    // back has at least one.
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
