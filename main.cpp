#include "ConfigFile/Config.h"
#include "Gui/StartOptions.h"
#include "Gui/Translations.h"
#include "Orvane.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>

#include <iostream>

int main(int argc, char *argv[]) {
    // --help and --version are answered before the toolkit looks for a display.
    QStringList raw;
    for (int i = 1; i < argc; ++i)
        raw << QString::fromLocal8Bit(argv[i]);
    const StartOptions asked = parseStartOptions(raw);
    if (asked.help) {
        std::cout << kWindowUsage;
        return 0;
    }
    if (asked.version) {
        std::cout << "orvane " << ORVANE_VERSION << "\n";
        return 0;
    }

    QApplication app(argc, argv);
    // The desktop entry the window belongs to, for its icon and name in the task bar.
    QGuiApplication::setDesktopFileName("orvane");
    installQtFrench(app);
    // Read again without the toolkit's own options (-platform, -style, …).
    const StartOptions options = parseStartOptions(app.arguments().mid(1));
    if (!options.error.isEmpty()) {
        std::cerr << "orvane : " << options.error.toStdString() << "\n" << kWindowUsage;
        return 2;
    }
    std::unique_ptr<Orvane> window;
    try {
        window = std::make_unique<Orvane>(nullptr, options.settingsFile);
    } catch (const ConfigError &e) {
        // Without its settings the program cannot reduce anything: say why and stop,
        // writing nothing.
        const QString text = QString::fromUtf8(e.what()) + "\nOrvane ne peut pas démarrer sans son fichier de réglages.";
        std::cerr << text.toStdString() << std::endl;
        if (QGuiApplication::platformName() != "offscreen" && QGuiApplication::platformName() != "minimal")
            QMessageBox::critical(nullptr, "Erreur", text);
        return 1;
    }
    window->show();
    // The files named on the command line open once the window is up, so that a box about
    // one of them shows over it.
    if (!options.files.isEmpty())
        QTimer::singleShot(0, window.get(), [&window, &options] { window->open_paths(options.files); });
    return app.exec();
}
