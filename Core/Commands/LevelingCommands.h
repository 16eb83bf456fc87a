#pragma once

#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/LevelingFile.h"
#include "Core/Commands/CommandOutcome.h"
#include "Core/Common/RunContext.h"

#include <optional>
#include <string>
#include <vector>

class Carnet;

// The leveling conversions ("Convertir", "Supprimer les crapauds", orvane-cli convertir): a
// record into its field book, a field book into its observation file, as one plan of steps.
// Each step writes its file while its source is read: a traverse goes to the writing, on
// another thread, as soon as the reader has assembled it, so no model of the whole source is
// held. What the user sees is what a whole parse followed by the writing gives: the reader's
// lines, then a parse error (nothing written), or the writer's lines and the file written.

// Loads the source at `path` as `run` reads files. Throws FileError, "fichier introuvable"
// when nothing is at `path` and "ce n'est pas un fichier ordinaire" for a device or a pipe:
// nothing is created for a source.
CommandSource loadSource(const std::string &path, const std::string &format, Config &config, const RunContext &run);

// Buttons of the destination dialog for a tab of `format`, left to right, and the default one.
struct DestinationChoice {
    std::string label;
    std::vector<std::string> buttons;
    std::string defaultButton;
};
DestinationChoice destinationChoice(const std::string &format);

// The plan that choosing `destination` makes for a source of `format`: a record goes to an
// observation file through its field book.
std::vector<std::string> conversionPlan(const std::string &format, const std::string &destination);

// Why a source of `format` cannot be converted to `destination` at all ("pas de conversion de
// nivellement depuis un fichier cor."), before anything is read; nothing when it can.
std::optional<std::string> conversionRefusal(const std::string &format, const std::string &destination);

// "Réduction possible uniquement depuis un fichier carnet." for a source that is not a field
// book; nothing for a field book.
std::optional<std::string> reductionRefusal(const std::string &format);

// The files that the steps of `plan` write from the source at `path` of format `format`, in
// step order, named as the writers name them beside the source (base name cut at the first
// "."). A pairing that writes nothing adds nothing.
std::vector<std::string> plannedOutputs(const std::string &format, const std::string &path,
                                        const std::vector<std::string> &plan);

// Runs the plan on `source`: each step reads its source and writes its destination beside
// it; the next step reads the file just written (as `host.reopen` gives it, or from disk as
// `run` reads files). `forceRemoval` merges the turning points away whatever the setting
// `suppr_crapauds` says. The first step that cannot go on ends the plan; the files written
// before stay. The source's text is let go once its step is done, before the next step reads.
// Throws only what no step expects (an error of the program).
CommandOutcome convert(CommandSource source, const std::vector<std::string> &plan, bool forceRemoval,
                       Config &config, RunContext &run, const CommandHost &host = {});

// The field book of the record's last parse (its model kept), written beside the record;
// returns its path.
std::string to_carnet_niv(LevelingFile &record, RunContext &run);

// What writing an observation file gives back: its path, whether some height difference
// starts and ends on the same point, and those points in file order.
struct ObsWriteResult {
    std::string path;
    bool error = false;
    std::vector<std::string> samePointNames;
};

// Reduces the field book's last parse (parsed first when it has none) into an observation
// file beside it. false: the setting suppr_crapauds decides; true: turning points are removed.
ObsWriteResult to_obs_niv(Carnet &carnet, bool suppr_crapauds, RunContext &run);

// The report shown when a parse fails: the heading, the file's errors map, then the message.
std::string parseErrorReport(const File &file, const std::string &message);

// Parses `file` (its parse_niv); a value the reader cannot read gives the parse failure, with
// its report, instead of an exception.
std::optional<ParseFailure> parseOrFailure(File &file, RunContext &run);

// Says where a conversion kept the field book that it replaced ("ancien carnet conservé : …").
std::string backupNotice(const std::string &backup);

// The same-point warning, or an empty text when the list is empty.
std::string samePointWarning(const std::vector<std::string> &names);

// The files written by the sources of one batch run. Sources named alike (site.day1.GSI and
// site.day2.GSI both write site.carnet) would silently replace each other's results: a
// later source whose outputs would replace a file written earlier in the run is refused.
class RunOutputs {
public:
    // The refusal of `source`, naming it, the file and the source that wrote it; nothing
    // when none of `outputs` was written by an earlier source of the run.
    std::optional<std::string> refusal(const std::string &source, const std::vector<std::string> &outputs) const;
    // Notes that `source` wrote `written`.
    void record(const std::string &source, const std::string &written);

private:
    struct Written {
        std::string absolutePath;
        std::string path; // as the writer named it
        std::string source;
    };
    std::vector<Written> written_;
};
