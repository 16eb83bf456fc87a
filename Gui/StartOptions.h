#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

// What the window's command line asks: `orvane [--config CHEMIN] [FICHIER…]`, or
// `orvane --help | --version`. The file manager starts it so, with the files to open.
struct StartOptions {
    std::optional<std::string> settingsFile; // --config CHEMIN
    QStringList files;                       // the files to open, in order
    bool help = false;
    bool version = false;
    QString error; // the first usage error; empty when there is none
};

// The text of "orvane --help".
extern const char *const kWindowUsage;

// Reads the arguments that follow the program's name. After "--" every argument is a file.
// An error does not stop the reading, so that --help and --version are seen wherever they stand.
StartOptions parseStartOptions(const QStringList &arguments);
