/*
 * Reads the arguments of profil and, when ORVANE_CLI_PROFILE is defined, draws the profile into a
 * PNG or PDF file. runProfileCommand fills a ProfileOptions and passes it to drawProfile, which
 * computes the profile, renders it through Qt into bytes in memory and writes them last. Arguments
 * are checked before the build makes a difference, so a usage error gives 2 with or without Qt. Qt
 * starts only once the profile is known to exist.
 */
#include "Cli/ProfileCommand.h"

#include "Cli/CliSupport.h"

#include <fmt/format.h>
#include <iostream>
#include <optional>

#ifdef ORVANE_CLI_PROFILE
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Commands/ProfileCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Gui/Render/ProfileRender.h"

#include <QApplication>
#include <cstdlib>
#endif

namespace {

// An empty source means that no file has been given yet. Without an output the name comes from the
// source, and pdf stays false, so the default picture is a PNG.
struct ProfileOptions {
    std::string source;
    std::optional<std::string> output;
    bool pdf = false;
    std::optional<std::string> configPath;
};

#ifdef ORVANE_CLI_PROFILE
// At most this many traverses in one PNG picture: one chart under the other.
constexpr std::size_t kTraversesPerPicture = 16;

int drawProfile(const ProfileOptions &opt) {
    if (!fileExists(opt.source)) {
        std::cerr << opt.source << " : " << missingFileMessage(opt.source) << "\n";
        return 1;
    }
    const std::optional<std::string> format = formatOfPath(opt.source);
    std::optional<Config> config = loadConfig(opt.configPath);
    if (!config)
        return 1;
    RunContext run(&std::cout);
    const ProfileOutcome outcome = lineProfile(loadSource(opt.source, format.value_or(""), *config, run), *config, run);
    if (outcome.parseFailure) {
        std::cerr << outcome.parseFailure->report << "\n";
        return 1;
    }
    if (outcome.refusal) {
        std::cerr << opt.source << " : " << outcome.refusal->text << "\n";
        return 1;
    }
    // Dereferenced without a test: lineProfile must fill the profile whenever it reports neither a
    // parse failure nor a refusal.
    const LineProfile &profile = *outcome.profile;
    // For /releves/a.obs the default is /releves/a_profil.png. The path is made absolute first, so
    // a bare file name also gets its folder.
    const std::string output =
        opt.output.value_or(File::folderOf(absoluteNormalPath(opt.source)) + File::baseNameOf(opt.source) +
                            (opt.pdf ? "_profil.pdf" : "_profil.png"));

    // The charts are drawn without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's own remarks about the session (no runtime folder, no display) are not the tool's:
    // only its failures are said.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::cerr << message.toStdString() << "\n";
    });
    // QApplication keeps references to argc and argv, so they are declared before it and outlive
    // it.
    int argc = 1;
    char name[] = "orvane-cli";
    char *argv[] = {name, nullptr};
    // Qt picks its platform while this object is built, so the variable and the message handler
    // have to be set beforehand.
    QApplication app(argc, argv);
    const QString fileName = QString::fromStdString(fileNameOf(opt.source));
    QByteArray bytes;
    if (opt.pdf) {
        // The PDF takes positions in profile.traverses: three traverses give 0, 1, 2, that is, all
        // of them.
        std::vector<std::size_t> all(profile.traverses.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = i;
        bytes = ProfileRender::pdf(profile, all, fileName);
    } else {
        // These pointers lead into profile.traverses, so outcome must stay alive and unchanged
        // until the picture is rendered.
        std::vector<const TraverseProfile *> drawn;
        for (const TraverseProfile &t : profile.traverses)
            if (drawn.size() < kTraversesPerPicture)
                drawn.push_back(&t);
        // With 20 traverses, the first 16 are drawn and this notice is printed; the exit status is
        // still 0.
        if (profile.traverses.size() > drawn.size())
            std::cerr << fmt::format("{} : {} cheminements, les {} premiers sont dessinés ; --pdf les dessine tous.\n",
                                     opt.source, profile.traverses.size(), drawn.size());
        bytes = ProfileRender::png(drawn, fileName);
    }
    try {
        ProfileRender::writeAtomically(QString::fromStdString(output), bytes);
    } catch (const FileError &e) {
        std::cerr << output << " : " << e.what() << "\n";
        return 1;
    }
    std::cout << "écrit : " << output << "\n";
    return 0;
}
#endif

} // namespace

int runProfileCommand(const std::vector<std::string> &args) {
    ProfileOptions opt;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string &a = args[i];
        if (a == "--png" || a == "--pdf") {
            // Either option fills output, so this refuses the same option given twice as well as
            // the two together.
            if (opt.output)
                return usageError("une seule sortie : --png ou --pdf.");
            if (i + 1 >= args.size())
                return usageError(fmt::format("{} demande le chemin du fichier à écrire.", a));
            // The option alone decides the format; the extension of the path given is not looked
            // at.
            opt.pdf = a == "--pdf";
            opt.output = args[++i];
        } else if (a == "--config") {
            if (i + 1 >= args.size())
                return usageError("--config demande un chemin.");
            opt.configPath = args[++i];
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            // A lone "-" is too short to get here and counts as a file name.
            return usageError(fmt::format("option inconnue « {} ».", a));
        } else if (!opt.source.empty()) {
            return usageError("profil demande un seul fichier.");
        } else {
            opt.source = a;
        }
    }
    if (opt.source.empty())
        return usageError("profil demande un carnet ou un fichier d'observations.");
#ifdef ORVANE_CLI_PROFILE
    return drawProfile(opt);
#else
    std::cerr << "orvane-cli : le profil du cheminement n'est pas disponible dans cette version de "
                 "orvane-cli (construite sans Qt).\n";
    return 1;
#endif
}
