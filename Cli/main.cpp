// orvane-cli: the leveling conversions of the window, for scripts and whole campaigns.
#include "Cli/CliSupport.h"
#include "Cli/ObsToolCommands.h"
#include "Cli/ProfileCommand.h"
#include "ConfigFile/Config.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Common/MemoryPolicy.h"
#include "Core/Common/RunContext.h"
#include "Core/Platform/Platform.h"

#include <fmt/format.h>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::vector<std::string> files;
    std::string destination = "obs";
    bool forceRemoval = false;
    bool levelCheckStatus = false; // --controle: exit status 3 on a disagreement with the level
    std::optional<std::string> configPath;
};

// Runs the plan of one source file as the window's "Convertir" does, through the same
// command: each step reads its source and writes its destination, the next step reads the
// file just written. A source that is missing or not a regular file is refused (nothing is
// created for it), and so is a source whose outputs would replace files written earlier in
// the same run.
bool convertOne(const std::string &source, const Options &opt, Config &config, RunContext &run, RunOutputs &outputs,
                bool &disagreed) {
    const std::string extension = extensionOf(fileNameOf(source));
    const std::optional<std::string> format = formatOfExtension(extension);
    if (!format) {
        std::cerr << source << " : " << unrecognisedExtensionMessage(extension) << "\n";
        return false;
    }
    if (const std::optional<std::string> refusal = conversionRefusal(*format, opt.destination)) {
        std::cerr << source << " : " << *refusal << "\n";
        return false;
    }
    const std::vector<std::string> plan = conversionPlan(*format, opt.destination);
    CommandSource loaded = loadSource(source, *format, config, run);
    if (const std::optional<std::string> refusal = outputs.refusal(source, plannedOutputs(*format, source, plan))) {
        std::cerr << *refusal << "\n";
        return false;
    }
    CommandHost host;
    host.written = [&](const std::string &path) {
        outputs.record(source, path);
        std::cout << "écrit : " << path << "\n";
    };
    const CommandOutcome outcome = convert(std::move(loaded), plan, opt.forceRemoval, config, run, host);
    // What the window shows in its boxes goes to standard error.
    for (const StepOutcome &step : outcome.steps) {
        if (!step.written)
            continue;
        if (step.backup)
            std::cout << backupNotice(*step.backup) << "\n";
        if (step.levelCheck && step.levelCheck->disagrees())
            disagreed = true;
        for (const std::string &notice : step.notices)
            std::cerr << notice << "\n";
        std::cerr << samePointWarning(step.samePointNames);
    }
    if (outcome.parseFailure)
        std::cerr << outcome.parseFailure->report << "\n";
    if (outcome.refusal) {
        if (outcome.refusal->kind == Refusal::Kind::NothingToConvert)
            std::cerr << outcome.refusal->text << "\n";
        else
            std::cerr << source << " : " << outcome.refusal->text << "\n";
    }
    return outcome.succeeded();
}

int runCommandLine(const std::vector<std::string> &args);

} // namespace

int main(int argc, char **argv) {
    // A failure no step reported itself (memory that could not be had, say) still ends in
    // a sentence, not in the name of an exception.
    try {
        // The arguments in UTF-8 on every system: on Windows a folder named with accents
        // arrives whole, not in the console's code page.
        platform::prepareConsole();
        std::vector<std::string> args = platform::programArguments(argc, argv);
        if (!args.empty())
            args.erase(args.begin());
        return runCommandLine(args);
    } catch (const std::exception &e) {
        std::cerr << "orvane-cli : " << failureText(e) << "\n";
        return 1;
    }
}

namespace {

int runCommandLine(const std::vector<std::string> &args) {
    if (args.empty())
        return usageError("commande manquante.");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (args[0] == "--version") {
        std::cout << "orvane-cli " << ORVANE_VERSION << "\n";
        return 0;
    }
    if (isObsToolCommand(args[0]))
        return runObsTool(args);
    if (args[0] == "profil")
        return runProfileCommand(args);
    if (args[0] != "convertir")
        return usageError(fmt::format("commande inconnue « {} ».", args[0]));

    Options opt;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--vers") {
            if (i + 1 >= args.size())
                return usageError("--vers demande carnet ou obs.");
            opt.destination = args[++i];
            if (opt.destination != "carnet" && opt.destination != "obs")
                return usageError(fmt::format("destination inconnue « {} » (carnet ou obs).", opt.destination));
        } else if (a == "--supprimer-crapauds") {
            opt.forceRemoval = true;
        } else if (a == "--controle") {
            opt.levelCheckStatus = true;
        } else if (a == "--config") {
            if (i + 1 >= args.size())
                return usageError("--config demande un chemin.");
            opt.configPath = args[++i];
        } else if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usageError(fmt::format("option inconnue « {} ».", a));
        } else {
            opt.files.push_back(a);
        }
    }
    if (opt.files.empty())
        return usageError("aucun fichier à convertir.");

    // A batch of conversions: memory kept from step to step, and each source held for one
    // step only, so its file may be read through a map. What the readers and writers say
    // goes to standard output as they say it.
    useBatchMemoryPolicy(std::size_t(2) << 30);
    RunContext run(&std::cout);
    run.setReading(FileReading::Mapped);

    std::optional<Config> config = loadConfig(opt.configPath);
    if (!config)
        return 1;

    RunOutputs outputs;
    bool disagreed = false;
    const int status = forEachSource(
        opt.files, [&](const std::string &source) { return convertOne(source, opt, *config, run, outputs, disagreed); });
    return status == 0 && disagreed && opt.levelCheckStatus ? 3 : status;
}

} // namespace
