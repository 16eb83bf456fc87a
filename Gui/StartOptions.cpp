/*
 * Reads the window's arguments in one pass from left to right and holds the usage text. Nothing is
 * printed or opened here: file names and the settings path are recorded as given, and a usage
 * error is kept as a message beside whatever else was read.
 */
#include "Gui/StartOptions.h"

#include <QFile>

const char *const kWindowUsage =
    "Usage : orvane [--config CHEMIN] [FICHIER…]\n"
    "        orvane --help | --version\n"
    "\n"
    "Ouvre la fenêtre d'Orvane, et chaque FICHIER (.GSI, .DAT, .carnet, .obs, .cor, .AR, .dn) dans\n"
    "un onglet.\n"
    "  --config CHEMIN   fichier de réglages (sinon la variable ORVANE_CONFIG ; sans elle, une fois\n"
    "                    installé, ~/.config/orvane/config.json, et lancé depuis les sources,\n"
    "                    ConfigFile/config.json du dossier courant)\n";

StartOptions parseStartOptions(const QStringList &arguments) {
    StartOptions options;
    // Keeps the first message only: for `--foo --bar` the error names `--foo`.
    const auto refuse = [&](const QString &message) {
        if (options.error.isEmpty())
            options.error = message;
    };
    bool onlyFiles = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (onlyFiles) {
            options.files << a;
        } else if (a == "--") {
            onlyFiles = true;
        } else if (a == "--help" || a == "-h") {
            options.help = true;
        } else if (a == "--version") {
            options.version = true;
        } else if (a == "--config") {
            // The next argument is taken whatever it looks like: `--config --help` makes `--help`
            // the path. A second --config replaces the first.
            if (i + 1 < arguments.size())
                options.settingsFile = QFile::encodeName(arguments[++i]).toStdString();
            else
                refuse("--config demande un chemin.");
        } else if (a.size() > 1 && a.startsWith('-')) {
            refuse(QString("option inconnue « %1 ».").arg(a));
        } else {
            options.files << a;
        }
    }
    return options;
}
