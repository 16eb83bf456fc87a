// orvane-cli: the leveling conversions of the window, for scripts and whole campaigns.
#include "Cli/CliSupport.h"
#include "Cli/ObsToolCommands.h"
#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Core/Common/Errors.h"
#include "Core/Common/MemoryPolicy.h"
#include "Core/Conversion/Conversion.h"

#include <cstring>
#include <exception>
#include <fmt/format.h>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::vector<std::string> files;
    std::string destination = "obs";
    bool forceRemoval = false;
    std::optional<std::string> configPath;
};


// The file of a source's last step, kept until the next source starts or the run ends: at the
// end of the run the system takes its memory back at once, rather than the tool walking a
// model of a million spans to free it piece by piece (tens of milliseconds). Held here, it
// stays reachable: no leak for the memory checkers.
File *lastStepFile = nullptr;

void dropLastStepFile() {
    delete lastStepFile;
    lastStepFile = nullptr;
}

// The file of a step done, let go on another thread while the next step opens and reads the
// file just written: walking a model of a million spans to free it takes tens of
// milliseconds, during which the next step would otherwise keep a core idle. At most one
// file is let go at a time; the next drop, and the end of the run, wait for it.
class StepFileDisposal {
public:
    StepFileDisposal() = default;
    StepFileDisposal(const StepFileDisposal &) = delete;
    StepFileDisposal &operator=(const StepFileDisposal &) = delete;
    ~StepFileDisposal() { wait(); }

    void drop(std::unique_ptr<File> file) {
        wait();
        try {
            freeing_ = std::thread([f = std::move(file)]() mutable { f.reset(); });
        } catch (const std::system_error &) {
            // No thread to be had: the file is let go here (the lambda, never run, held it).
        }
    }
    void wait() {
        if (freeing_.joinable())
            freeing_.join();
    }

private:
    std::thread freeing_;
};

std::string fileNameOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the plan of one source file as the window's "Convertir" does: each step parses the
// file object, writes its destination, and the next step reads the file just written.
// A source that is missing or not a regular file is refused (nothing is created for it),
// and so is a source whose outputs would replace files written earlier in the same run.
bool convertOne(const std::string &source, const Options &opt, Config &config, RunOutputs &run) {
    dropLastStepFile(); // before anything of this source is read
    StepFileDisposal disposal;
    const std::string extension = extensionOf(fileNameOf(source));
    const std::optional<std::string> format = formatOfExtension(extension);
    if (!format) {
        std::cerr << source << " : " << unrecognisedExtensionMessage(extension) << "\n";
        return false;
    }
    if (*format == "obs" || *format == "AR" || *format == "dn" || *format == "cor") {
        std::cerr << source << " : " << fmt::format("pas de conversion de nivellement depuis un fichier {}.", *format)
                  << "\n";
        return false;
    }
    if (*format == "carnet" && opt.destination == "carnet") {
        std::cerr << source << " : le fichier est déjà un carnet de terrain.\n";
        return false;
    }

    const std::vector<std::string> plan = conversionPlan(*format, opt.destination);
    std::unique_ptr<File> file = openSource(*format, source, config);
    if (const std::optional<std::string> refusal =
            run.refusal(source, plannedOutputs(*format, source, plan))) {
        std::cerr << *refusal << "\n";
        return false;
    }
    std::string path = source;
    std::string stepFormat = *format;
    for (const std::string &destination : plan) {
        if (!file)
            file = openSource(stepFormat, path, config);
        // A record's field book, a field book's observation file: written while the source is
        // read, with no model of the whole source held.
        const bool oneWalk = writesWhileReading(stepFormat, destination);
        OneWalkStep step;
        try {
            if (oneWalk)
                step = parseAndWriteDestination(*file, stepFormat, destination, opt.forceRemoval);
            else
                file->parse_niv();
        } catch (const ValueError &e) {
            std::cerr << parseErrorReport(*file, e.what()) << "\n";
            return false;
        }
        if (step.writeError)
            std::rethrow_exception(step.writeError);
        StepResult written =
            oneWalk ? std::move(step.result) : writeDestination(*file, stepFormat, destination, opt.forceRemoval);
        if (written.refusal) {
            std::cerr << *written.refusal << "\n";
            return false;
        }
        if (!written.writtenPath) {
            std::cerr << source << " : rien n'a été écrit.\n";
            return false;
        }
        run.record(source, *written.writtenPath);
        std::cout << "écrit : " << *written.writtenPath << "\n";
        for (const std::string &notice : file->notices)
            std::cerr << notice << "\n";
        if (const std::string warning = samePointWarning(written.samePointNames); !warning.empty())
            std::cerr << warning;
        path = *written.writtenPath;
        stepFormat = destination;
        // The next step reads the file just written, in the memory this one freed.
        if (&destination == &plan.back())
            lastStepFile = file.release();
        else
            disposal.drop(std::move(file));
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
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

    // A batch of conversions: memory kept from step to step, and each
    // file object held for one step only, so its file may be read through a map.
    useBatchMemoryPolicy(std::size_t(2) << 30);
    File::setMappedReading(true);

    std::optional<Config> config = loadConfig(opt.configPath);
    if (!config)
        return 1;

    RunOutputs run;
    return forEachSource(opt.files, [&](const std::string &source) { return convertOne(source, opt, *config, run); });
}
