// orvane-cli: the leveling conversions of the window, for scripts and whole campaigns.
#include "Cli/ObsToolCommands.h"
#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Core/Common/Errors.h"
#include "Core/Common/MemoryPolicy.h"
#include "Core/Conversion/Conversion.h"

#include <cstring>
#include <fmt/format.h>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

const char *kUsage =
    "Usage : orvane-cli convertir FICHIER… [--vers carnet|obs] [--supprimer-crapauds] [--config CHEMIN]\n"
    "        orvane-cli fermeture FICHIER.obs… [--config CHEMIN]\n"
    "        orvane-cli comparer FICHIER.obs FICHIER.cor [--config CHEMIN]\n"
    "        orvane-cli concatener FICHIER.obs|FICHIER.cor… [--config CHEMIN]\n"
    "        orvane-cli suffixer FICHIER.obs SUFFIXE [--exceptions POINTS.txt] [--config CHEMIN]\n"
    "        orvane-cli --help | --version\n"
    "\n"
    "convertir : convertit chaque relevé GSI ou DAT en carnet de terrain (.carnet) puis, par défaut,\n"
    "            en fichier d'observations (.obs) ; un carnet (.carnet) en fichier d'observations.\n"
    "            Les fichiers sont écrits à côté de leur source, comme le fait la commande « Convertir ».\n"
    "  --vers carnet|obs       format de destination (défaut : obs)\n"
    "  --supprimer-crapauds    supprime les crapauds à la réduction du carnet, quel que soit le réglage\n"
    "                          suppr_crapauds (sans cette option, le réglage décide)\n"
    "  --config CHEMIN         fichier de réglages (défaut : ConfigFile/config.json du dossier courant)\n"
    "\n"
    "fermeture : écrit le rapport de fermeture aller-retour (.AR) de chaque fichier d'observations.\n"
    "comparer : compare les dénivelées du fichier d'observations aux altitudes du fichier de\n"
    "           coordonnées et écrit le rapport (.dn) à côté du fichier d'observations.\n"
    "concatener : écrit chaque fichier maître avec ses fichiers appelés (_concat.obs, _concat.cor).\n"
    "suffixer : copie le dossier du fichier d'observations dans un dossier voisin nommé d'après\n"
    "           le suffixe et y ajoute « _SUFFIXE » aux noms de points, sauf à ceux du fichier\n"
    "           de points donné par --exceptions (un point par ligne).\n"
    "\n"
    "Codes de sortie : 0 tout a réussi, 1 au moins un fichier a échoué, 2 erreur d'utilisation.\n";

struct Options {
    std::vector<std::string> files;
    std::string destination = "obs";
    bool forceRemoval = false;
    std::optional<std::string> configPath;
};

int usageError(const std::string &message) {
    std::cerr << "orvane-cli : " << message << "\n" << kUsage;
    return 2;
}

std::string fileNameOf(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs the plan of one source file as the window's "Convertir" does: each step parses the
// file object, writes its destination, and the next step reads the file just written.
// A source that is missing or not a regular file is refused (nothing is created for it),
// and so is a source whose outputs would replace files written earlier in the same run.
bool convertOne(const std::string &source, const Options &opt, Config &config, RunOutputs &run) {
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
        try {
            file->parse_niv();
        } catch (const ValueError &e) {
            std::cerr << parseErrorReport(*file, e.what()) << "\n";
            return false;
        }
        StepResult written = writeDestination(*file, stepFormat, destination, opt.forceRemoval);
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
        file.reset(); // the next step reads the file just written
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
        return runObsTool(args, kUsage);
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

    // A batch of conversions: memory kept from step to step, heap in huge pages, and each
    // file object held for one step only, so its file may be read through a map.
    useBatchMemoryPolicy(std::size_t(2) << 30);
    File::setMappedReading(true);

    std::optional<Config> config;
    try {
        config.emplace(opt.configPath ? Config(*opt.configPath) : Config());
        config->niv();
    } catch (const ConfigError &e) {
        std::cerr << e.what() << "\n";
        return 1;
    }

    bool allOk = true;
    RunOutputs run;
    for (const std::string &source : opt.files) {
        try {
            allOk = convertOne(source, opt, *config, run) && allOk;
        } catch (const std::exception &e) {
            std::cerr << source << " : " << e.what() << "\n";
            allOk = false;
        }
        std::cout.flush();
    }
    return allOk ? 0 : 1;
}
