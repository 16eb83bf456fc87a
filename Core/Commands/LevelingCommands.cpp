#include "Core/Commands/LevelingCommands.h"

#include "Core/Commands/FileFormats.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/ReplacedFileBackup.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/OBS/ObsNivWriter.h"
#include "Core/Formats/TraverseConveyor.h"

#include <exception>
#include <fmt/format.h>

CommandSource loadSource(const std::string &path, const std::string &format, Config &config, const RunContext &run) {
    requireRegularFile(path);
    File file(path, config, File::forWriting);
    return {path, format, file.getcontent(run.reading(), run.helpers())};
}

DestinationChoice destinationChoice(const std::string &format) {
    if (format == "obs")
        return {"Pas de conversion possible depuis un fichier obs de nivellement.", {}, ""};
    const std::string label = "Sélectionnez le format de sortie désiré parmi ceux-ci :";
    if (format == "carnet")
        return {label, {"GSI", "DAT", "obs"}, "obs"};
    return {label, {"carnet", "obs"}, "carnet"};
}

std::vector<std::string> conversionPlan(const std::string &format, const std::string &destination) {
    std::vector<std::string> plan;
    if (format != "carnet" && destination != "carnet")
        plan.push_back("carnet");
    plan.push_back(destination);
    return plan;
}

std::optional<std::string> conversionRefusal(const std::string &format, const std::string &destination) {
    // Observation files, reports and coordinate files hold height differences or altitudes,
    // not readings: no field book can be made from them.
    if (!isLevelingFormat(format))
        return fmt::format("pas de conversion de nivellement depuis un fichier {}.", format);
    if (format == "carnet" && destination == "carnet")
        return std::string("le fichier est déjà un carnet de terrain.");
    return std::nullopt;
}

std::optional<std::string> reductionRefusal(const std::string &format) {
    if (format != "carnet")
        return std::string("Réduction possible uniquement depuis un fichier carnet.");
    return std::nullopt;
}

std::vector<std::string> plannedOutputs(const std::string &format, const std::string &path,
                                        const std::vector<std::string> &plan) {
    const std::string beside = File::folderOf(path) + File::baseNameOf(path);
    const bool record = format == "GSI" || format == "DAT";
    std::vector<std::string> outputs;
    std::string stepFormat = format;
    for (const std::string &destination : plan) {
        if (destination == "carnet" && record)
            outputs.push_back(beside + ".carnet");
        else if (destination == "obs" && stepFormat == "carnet")
            outputs.push_back(beside + ".obs");
        else if ((destination == "GSI" || destination == "DAT") && stepFormat == "carnet")
            outputs.push_back(beside + "_out." + destination);
        else
            break; // nothing written: the steps after it do not run
        stepFormat = destination;
    }
    return outputs;
}

std::optional<std::string> RunOutputs::refusal(const std::string &source,
                                               const std::vector<std::string> &outputs) const {
    for (const std::string &output : outputs) {
        const std::string absolute = absoluteNormalPath(output);
        for (const Written &w : written_)
            if (w.absolutePath == absolute)
                return fmt::format(
                    "{} : conversion refusée : elle remplacerait {}, écrit par {} dans cette même "
                    "exécution.",
                    source, w.path, w.source);
    }
    return std::nullopt;
}

void RunOutputs::record(const std::string &source, const std::string &written) {
    written_.push_back({absoluteNormalPath(written), written, source});
}

std::string parseErrorReport(const File &file, const std::string &message) {
    std::string text = "Erreurs rencontrées au parsing du fichier\n\n";
    for (const auto &[label, messages] : file.errors) {
        text += "\n" + label;
        for (const auto &m : messages)
            text += m + "\n";
    }
    text += "\n";
    text += message;
    return text;
}

std::optional<ParseFailure> parseOrFailure(File &file, RunContext &run) {
    try {
        file.parse_niv(run);
    } catch (const ValueError &e) {
        return ParseFailure{file.path, e.what(), e.line(), parseErrorReport(file, e.what())};
    }
    return std::nullopt;
}

std::string samePointWarning(const std::vector<std::string> &names) {
    if (names.empty())
        return {};
    std::string text = fmt::format("Il y a {} dénivelées avec le même point de départ et d'arrivée : \n", names.size());
    for (const auto &n : names)
        text += n + "\n";
    return text;
}

std::string backupNotice(const std::string &backup) {
    return "ancien carnet conservé : " + backup;
}

std::string to_carnet_niv(LevelingFile &record, RunContext &run) {
    return writeFieldBookBeside(record, record.contenu_niv, run);
}

ObsWriteResult to_obs_niv(Carnet &carnet, bool suppr_crapauds, RunContext &run) {
    if (!carnet.contenu_niv)
        carnet.parse_niv(run);
    const ordered_json &niv = carnet.config->niv();
    if (!suppr_crapauds)
        suppr_crapauds = nivBool(niv, "suppr_crapauds");
    ObsWriteResult result;
    result.path = carnet.dir_path + carnet.name + ".obs";
    // A failed writing leaves no file behind and keeps any old one: the writing is atomic.
    // Each height difference is written as soon as it is reduced; no table is gathered.
    OBS obs(result.path, *carnet.config, File::forWriting);
    auto [error, names] = obs.writeObsNiv(result.path, *carnet.contenu_niv, suppr_crapauds, run);
    result.error = error;
    result.samePointNames = std::move(names);
    return result;
}

namespace {

std::string noReadingRefusal(const std::string &record) {
    return "Aucune lecture de nivellement reconnue dans le fichier " + record;
}

std::string noTraverseRefusal(const std::string &fieldBook) {
    return "Aucun cheminement de nivellement dans le carnet " + fieldBook +
           " : aucun fichier d'observations n'a été écrit.";
}

// A step stopped by a file that cannot be written, or a reading or height difference that
// the destination cannot hold.
struct WriteFailure {
    std::exception_ptr error;
};

// Parses `file` and writes the step's destination in the same walk: each traverse is
// written as soon as the reader has assembled it, on another thread when `run` has helpers.
// What the writer says comes after everything the reader said; its error is raised, as a
// WriteFailure, only once the parse has succeeded. A source with nothing in it writes
// nothing and gives its refusal.
template <class Writer, class Commit>
std::optional<std::string> writeWhileReading(LevelingFile &file, Writer &writer, RunContext &run,
                                             const std::string &refusal, Commit &&commit) {
    TraverseConveyor conveyor([&](const CheminementNiv &traverse, DiagnosticSink &said) { writer.add(traverse, said); },
                              run.helpers() > 0);
    file.parseHandingOver(run, [&](CheminementNiv &traverse) { conveyor.add(traverse); });
    TraverseConveyor::Done done = conveyor.finish();
    // Nothing is refused, said or written from a source that changed while it was read.
    file.current_content.requireUnchanged();
    if (conveyor.traverses() == 0)
        return refusal;
    done.said.sayTo(run);
    try {
        if (done.error)
            std::rethrow_exception(done.error);
        commit();
    } catch (...) {
        throw WriteFailure{std::current_exception()};
    }
    return std::nullopt;
}

// One step of a plan on the leveling file `file`, its pairing with `destination` already
// allowed (only a field book goes back to a record).
void runStep(LevelingFile &file, const std::string &destination, bool forceRemoval,
             RunContext &run, StepOutcome &step, CommandOutcome &outcome) {
    std::optional<std::string> refusal;
    if (destination == "carnet") {
        const std::string path = file.dir_path + file.name + ".carnet";
        // A field book corrected by hand and converted again keeps its corrections beside it.
        ReplacedFileBackup previous(path);
        FieldBookWriter writer(path);
        refusal = writeWhileReading(file, writer, run, noReadingRefusal(file.path), [&] {
            writer.commit();
            step.written = path;
            step.backup = previous.keepIfChanged(isFieldBookStampLine);
        });
    } else if (destination == "obs") {
        const std::string path = file.dir_path + file.name + ".obs";
        const ordered_json &niv = file.config->niv();
        TraverseObsWriter writer(path, niv, forceRemoval || nivBool(niv, "suppr_crapauds"), run);
        // Each height difference is held against the altitudes the level wrote in the field book.
        file.keepLevelHeights(true);
        writer.checkLevelHeights();
        refusal = writeWhileReading(file, writer, run, noTraverseRefusal(file.path), [&] {
            step.samePointNames = writer.finish();
            step.written = path;
            const LevelCheck &check = *writer.levelCheck();
            check.report(run);
            step.levelCheck = LevelCheckOutcome{check.compared(), check.agreeing(), check.withoutHeights()};
        });
    } else {
        // The field book back into a record: read, then a placeholder written beside it.
        file.parse_niv(run);
        file.current_content.requireUnchanged();
        auto &carnet = static_cast<Carnet &>(file);
        try {
            step.written = destination == "GSI" ? carnet.to_gsi_niv() : carnet.to_dat_niv();
        } catch (...) {
            throw WriteFailure{std::current_exception()};
        }
    }
    step.notices = file.notices;
    if (refusal)
        outcome.refusal = Refusal{Refusal::Kind::NothingToConvert, *refusal, file.path, std::nullopt};
}

// The refusal of a step whose writing failed.
Refusal failureOf(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return Refusal{Refusal::Kind::Failure, failureText(e), {}, std::nullopt};
    }
}

} // namespace

CommandOutcome convert(CommandSource source, const std::vector<std::string> &plan, bool forceRemoval,
                       Config &config, RunContext &run, const CommandHost &host) {
    CommandOutcome outcome;
    std::string path = source.path;
    std::string format = source.format;
    TextLines lines = std::move(source.lines);
    for (std::size_t s = 0; s < plan.size(); ++s) {
        const std::string &destination = plan[s];
        if (const std::optional<std::string> refusal = conversionRefusal(format, destination)) {
            outcome.refusal = Refusal{Refusal::Kind::WrongFormat, *refusal, path, std::nullopt};
            return outcome;
        }
        const std::vector<std::string> target = plannedOutputs(format, path, {destination});
        if (!target.empty() && host.mayReplace && !host.mayReplace(target.front())) {
            outcome.declined = true;
            return outcome;
        }
        StepOutcome &step = outcome.steps.emplace_back();
        step.source = path;
        step.destination = destination;
        run.setSource(path);
        std::unique_ptr<LevelingFile> file = makeLevelingFile(format, path, config, std::move(lines), run.helpers());
        lines = TextLines();
        try {
            runStep(*file, destination, forceRemoval, run, step, outcome);
        } catch (const CommandCancelled &) {
            outcome.cancelled = true;
            return outcome;
        } catch (const ValueError &e) {
            // A value the reader could not read may be the trace of a source rewritten meanwhile.
            file->current_content.requireUnchanged();
            outcome.parseFailure = ParseFailure{path, e.what(), e.line(), parseErrorReport(*file, e.what())};
            return outcome;
        } catch (const WriteFailure &failure) {
            outcome.refusal = failureOf(failure.error);
            return outcome;
        }
        if (outcome.refusal || !step.written)
            return outcome;
        outcome.written.push_back(*step.written);
        if (host.written)
            host.written(*step.written);
        if (s + 1 == plan.size())
            break;
        // The next step reads the file just written.
        file.reset();
        path = *step.written;
        format = destination;
        std::optional<TextLines> shown = host.reopen ? host.reopen(path) : std::nullopt;
        try {
            lines = shown ? std::move(*shown) : loadSource(path, format, config, run).lines;
        } catch (const FileError &e) {
            outcome.refusal = Refusal{Refusal::Kind::Failure, e.what(), path, std::nullopt};
            return outcome;
        }
    }
    return outcome;
}
