#pragma once

#include "ConfigFile/Config.h"
#include "Core/Commands/CommandOutcome.h"
#include "Core/Common/RunContext.h"
#include "Core/Formats/OBS/EpochSuffix.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// The tools on observation and coordinate files, as the window's commands and orvane-cli run
// them: the closure check ("fermeture"), the comparison with a coordinate file ("comparer"),
// the concatenation of a master file ("concatener") and the epoch suffixes ("suffixer").
// Each reads the text it is given (an editor's, saved or not, or a file's) and writes its
// report beside the source.

enum class ObsTool { Closure, Comparison, Concatenation, Suffix };

// The texts that refuse a file of the wrong kind, the window's error box and the tool's
// standard error.
inline constexpr const char *kClosureWrongFormat =
    "Vérification des allers-retours possible uniquement depuis un fichier obs.";
inline constexpr const char *kComparisonWrongFormat =
    "Vérification des dénivelées possible uniquement depuis un fichier obs";
inline constexpr const char *kConcatenationWrongFormat =
    "Concaténation possible uniquement depuis un fichier obs ou cor maitre.";
inline constexpr const char *kSuffixWrongFormat = "Ajout de suffixe possible uniquement depuis un fichier obs.";

// Why `tool` does not work on a source of `format` (the text the window shows in its error
// box), or nothing when it does.
std::optional<std::string> toolRefusal(ObsTool tool, const std::string &format);

// The forward/back closure check of the observation file: the .AR report beside it.
CommandOutcome closureCheck(const CommandSource &source, Config &config, RunContext &run);

// The comparison of the observation file's height differences with the altitudes of the
// coordinate file at `corPath`: the .dn report beside the observation file. Without a
// coordinate file (its choice cancelled), the observation file is read and nothing written.
CommandOutcome compareWithCoordinates(const CommandSource &source, const std::optional<std::string> &corPath,
                                      Config &config, RunContext &run);

// The master observation or coordinate file with the files its include lines name:
// _concat.obs or _concat.cor beside it.
CommandOutcome concatenate(const CommandSource &master, Config &config, RunContext &run);

// What adding an epoch suffix did: the files rewritten in the copied folder (the outcome's
// written files), the include lines found disabled (file, line), and what could not be
// renamed, for which the copied folder was removed.
struct SuffixOutcome {
    CommandOutcome outcome;
    std::vector<std::pair<std::string, std::string>> disabledLines;
    std::vector<std::string> problems;
    std::string removedFolder; // the suffix folder, removed because of the problems
};

// Renames the points in the copy, made under `choice.suffix`, of the folder of the
// observation file at `obsPath`: its master copy and the files it includes or refers to.
// With problems, the copy is removed (see suffixCopiedTree).
SuffixOutcome suffixCopy(const std::string &obsPath, const SuffixChoice &choice, Config &config, RunContext &run);
