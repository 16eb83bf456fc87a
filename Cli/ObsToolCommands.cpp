// The tools on observation and coordinate files from a terminal, running the commands the
// window runs, with the same files written beside the source.
#include "Cli/ObsToolCommands.h"

#include "Cli/CliSupport.h"

#include "ConfigFile/Config.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Commands/ObsCommands.h"
#include "Core/Common/FileSystem.h"
#include "Core/Formats/ToolFiles.h"

#include <fmt/format.h>
#include <functional>
#include <iostream>
#include <optional>

namespace {

struct ToolOptions {
    std::vector<std::string> files;
    std::optional<std::string> configPath;
    std::optional<std::string> exceptionsPath;
};

// A source must exist: the window only opens existing files, and a mistyped name must not
// leave an empty file behind.
void requireExisting(const std::string &path) {
    if (!fileExists(path))
        throw ToolError(missingFileMessage(path));
}

// The text of `source` as the window's tab would hold it, once `tool` is known to work on
// its format; nothing after printing the tool's refusal.
std::optional<CommandSource> sourceFor(ObsTool tool, const std::string &source, Config &config, RunContext &run) {
    const std::string format = formatOfPath(source).value_or("");
    if (const std::optional<std::string> refusal = toolRefusal(tool, format)) {
        std::cerr << source << " : " << *refusal << "\n";
        return std::nullopt;
    }
    requireExisting(source);
    return loadSource(source, format, config, run);
}

// Prints what a tool did: the files written, the parse report or the refusal the window
// shows in its boxes.
bool present(const std::string &source, const CommandOutcome &outcome) {
    for (const std::string &path : outcome.written)
        std::cout << "écrit : " << path << "\n";
    if (outcome.parseFailure)
        std::cerr << outcome.parseFailure->report << "\n";
    if (outcome.refusal)
        std::cerr << source << " : " << outcome.refusal->text << "\n";
    return outcome.succeeded();
}

bool closureOne(const std::string &source, Config &config, RunContext &run) {
    const std::optional<CommandSource> obs = sourceFor(ObsTool::Closure, source, config, run);
    return obs && present(source, closureCheck(*obs, config, run));
}

bool compareOne(const std::string &source, const std::string &corPath, Config &config, RunContext &run) {
    const std::optional<CommandSource> obs = sourceFor(ObsTool::Comparison, source, config, run);
    return obs && present(source, compareWithCoordinates(*obs, corPath, config, run));
}

bool concatenateOne(const std::string &source, Config &config, RunContext &run) {
    const std::optional<CommandSource> master = sourceFor(ObsTool::Concatenation, source, config, run);
    return master && present(source, concatenate(*master, config, run));
}

// The dialog's checks in the dialog's order, the folder copied, then the renaming the window's
// command runs. What the window shows in its boxes goes to standard error.
bool suffixOne(const std::string &source, const std::string &typed,
               const std::optional<std::string> &exceptionsPath, Config &config, RunContext &run) {
    if (const std::optional<std::string> refusal = toolRefusal(ObsTool::Suffix, formatOfPath(source).value_or(""))) {
        std::cerr << source << " : " << *refusal << "\n";
        return false;
    }
    requireExisting(source);
    requireRegularFile(source);
    // The suffix folder is a sibling of the file's folder, also when the path names no folder.
    const std::string master = absoluteNormalPath(source);
    const std::string dirPath = File::folderOf(master);
    SuffixChoice choice;
    std::string folder;
    try {
        choice.suffix = record_suffix(typed);
        choice.exceptions = exceptionsPath ? record_exception(*exceptionsPath) : std::vector<std::string>();
        folder = suffixFolderOf(dirPath, choice.suffix);
        create_suffix_folder(suffixFolderOf(dirPath, ""), folder, choice.suffix);
    } catch (const ToolError &e) {
        std::cerr << e.what() << "\n";
        return false;
    }
    std::cout << "écrit : " << folder << "\n";
    const SuffixOutcome done = suffixCopy(master, choice, config, run);
    for (const std::string &path : done.outcome.written)
        std::cout << "écrit : " << path << "\n";
    std::cerr << warningFilesNotSuffixedText(done.disabledLines)
              << suffixProblemsText(done.problems, done.removedFolder);
    return done.problems.empty();
}

} // namespace

bool isObsToolCommand(const std::string &command) {
    return command == "fermeture" || command == "comparer" || command == "concatener" ||
           command == "suffixer";
}

int runObsTool(const std::vector<std::string> &args) {
    const std::string &command = args.at(0);
    ToolOptions opt;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--config") {
            if (i + 1 >= args.size())
                return usageError("--config demande un chemin.");
            opt.configPath = args[++i];
        } else if (a == "--exceptions" && command == "suffixer") {
            if (i + 1 >= args.size())
                return usageError("--exceptions demande un fichier de points.");
            opt.exceptionsPath = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            return usageError(fmt::format("option inconnue « {} ».", a));
        } else {
            opt.files.push_back(a);
        }
    }
    if ((command == "fermeture" || command == "concatener") && opt.files.empty())
        return usageError("aucun fichier à traiter.");
    if (command == "suffixer" && opt.files.size() != 2)
        return usageError("suffixer demande un fichier d'observations et un suffixe.");
    if (command == "comparer" && opt.files.size() != 2)
        return usageError("comparer demande un fichier d'observations et un fichier de coordonnées.");

    std::optional<Config> config = loadConfig(opt.configPath);
    if (!config)
        return 1;
    // What the tools say goes to standard output as they say it.
    RunContext run(&std::cout);

    if (command == "fermeture")
        return forEachSource(opt.files, [&](const std::string &s) { return closureOne(s, *config, run); });
    if (command == "comparer")
        return forEachSource({opt.files[0]},
                             [&](const std::string &s) { return compareOne(s, opt.files[1], *config, run); });
    if (command == "suffixer")
        return forEachSource({opt.files[0]}, [&](const std::string &s) {
            return suffixOne(s, opt.files[1], opt.exceptionsPath, *config, run);
        });
    if (command == "concatener")
        return forEachSource(opt.files, [&](const std::string &s) { return concatenateOne(s, *config, run); });
    return usageError(fmt::format("commande inconnue « {} ».", command));
}
