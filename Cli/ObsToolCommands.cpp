// The tools on observation and coordinate files from a terminal, running the core
// operations the window's commands run, with the same files written beside the source.
#include "Cli/ObsToolCommands.h"

#include "Cli/CliSupport.h"

#include "ConfigFile/Config.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Conversion/Conversion.h"
#include "Core/Formats/OBS/Concatenation.h"
#include "Core/Formats/OBS/EpochSuffix.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Formats/OBS/ObsTools.h"

#include <filesystem>
#include <fmt/format.h>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

namespace {

struct ToolOptions {
    std::vector<std::string> files;
    std::optional<std::string> configPath;
    std::optional<std::string> exceptionsPath;
};

// Format key of a source given on the command line, or nothing when its extension is unknown.
std::optional<std::string> formatOf(const std::string &path) {
    return formatOfExtension(extensionOf(std::filesystem::path(path).filename().string()));
}

// A source must exist: the window only opens existing files, and a mistyped name must not
// leave an empty file behind.
void requireExisting(const std::string &path) {
    if (!fileExists(path))
        throw ToolError(fmt::format("Le fichier {} est introuvable.", path));
}

// The parse step of the window: false after printing the report the window shows.
bool parsed(File &file) {
    try {
        file.parse_niv();
        return true;
    } catch (const ValueError &e) {
        std::cerr << parseErrorReport(file, e.what()) << "\n";
        return false;
    }
}

void written(const std::string &path) {
    std::cout << "écrit : " << path << "\n";
}

// The observation file `source`, read and parsed as the window's command does before its
// tool runs; nothing after printing `wrongFormat` or the parse report.
std::unique_ptr<OBS> parsedObservationFile(const std::string &source, const char *wrongFormat,
                                           Config &config) {
    if (formatOf(source) != "obs") {
        std::cerr << source << " : " << wrongFormat << "\n";
        return nullptr;
    }
    requireExisting(source);
    auto obs = std::make_unique<OBS>(source, config);
    if (!parsed(*obs))
        return nullptr;
    return obs;
}

bool closureOne(const std::string &source, Config &config) {
    const std::unique_ptr<OBS> obs = parsedObservationFile(source, kClosureWrongFormat, config);
    if (obs)
        written(obs->check_AR());
    return obs != nullptr;
}

bool compareOne(const std::string &source, const std::string &corPath, Config &config) {
    const std::unique_ptr<OBS> obs = parsedObservationFile(source, kComparisonWrongFormat, config);
    if (obs)
        written(obs->compare_deniv(corPath));
    return obs != nullptr;
}

bool concatenateOne(const std::string &source, Config &config) {
    const std::optional<std::string> format = formatOf(source);
    if (format != "obs" && format != "cor") {
        std::cerr << source << " : " << kConcatenationWrongFormat << "\n";
        return false;
    }
    requireExisting(source);
    std::unique_ptr<File> master = makeFileObject(*format, source, config);
    written(concatenateMaster(*master, *format));
    return true;
}

// The dialog's checks in the dialog's order, the folder copied, then the renaming the window's
// command runs. What the window shows in its boxes goes to standard error.
bool suffixOne(const std::string &source, const std::string &typed,
               const std::optional<std::string> &exceptionsPath, Config &config) {
    if (formatOf(source) != "obs") {
        std::cerr << source << " : " << kSuffixWrongFormat << "\n";
        return false;
    }
    requireExisting(source);
    // The suffix folder is a sibling of the file's folder, also when the path names no folder.
    OBS obs(absoluteNormalPath(source), config);
    SuffixChoice choice;
    std::string folder;
    try {
        choice.suffix = record_suffix(typed);
        choice.exceptions = exceptionsPath ? record_exception(*exceptionsPath) : std::vector<std::string>();
        folder = suffixFolderOf(obs.dir_path, choice.suffix);
        create_suffix_folder(suffixFolderOf(obs.dir_path, ""), folder, choice.suffix);
    } catch (const ToolError &e) {
        std::cerr << e.what() << "\n";
        return false;
    }
    written(folder);
    const SuffixReport report = suffixCopiedTree(obs, choice);
    for (const std::string &path : report.rewritten)
        written(path);
    std::cerr << warningFilesNotSuffixedText(obs.desabled_lines) << suffixProblemsText(report.problems);
    return report.problems.empty();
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

    if (command == "fermeture")
        return forEachSource(opt.files, [&](const std::string &s) { return closureOne(s, *config); });
    if (command == "comparer")
        return forEachSource({opt.files[0]},
                             [&](const std::string &s) { return compareOne(s, opt.files[1], *config); });
    if (command == "suffixer")
        return forEachSource({opt.files[0]}, [&](const std::string &s) {
            return suffixOne(s, opt.files[1], opt.exceptionsPath, *config);
        });
    if (command == "concatener")
        return forEachSource(opt.files, [&](const std::string &s) { return concatenateOne(s, *config); });
    return usageError(fmt::format("commande inconnue « {} ».", command));
}
