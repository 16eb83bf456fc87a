#pragma once

#include "ConfigFile/Config.h"
#include "Core/Commands/CommandOutcome.h"
#include "Core/Common/RunContext.h"
#include "Core/Nivellement/TraverseProfile.h"

#include <optional>
#include <string>

// "Profil du cheminement" and orvane-cli profil: the profile of the traverses of a field book
// or an observation file, read from the text it is given (an editor's, saved or not, or a
// file's). Nothing is written: the window draws it, the tool renders it to a picture.

inline constexpr const char *kProfileWrongFormat =
    "Profil du cheminement possible uniquement depuis un fichier carnet ou obs.";

// Why there is no profile of a source of `format`, or nothing when there is one.
std::optional<std::string> profileRefusal(const std::string &format);

// The profile, or the parse report, or the refusal (a source of another kind, a source
// without any traverse that yields a height difference).
struct ProfileOutcome {
    std::optional<LineProfile> profile;
    std::optional<ParseFailure> parseFailure;
    std::optional<Refusal> refusal;
};

// Reads the field book or observation file of `source` and makes its profile; what the
// reading and the reduction say goes to `run`.
ProfileOutcome lineProfile(const CommandSource &source, Config &config, RunContext &run);
