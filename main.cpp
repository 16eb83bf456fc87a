#include "ConfigFile/Config.h"
#include "Gui/Translations.h"
#include "Orvane.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>

#include <iostream>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    installQtFrench(app);
    std::unique_ptr<Orvane> window;
    try {
        window = std::make_unique<Orvane>();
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
    return app.exec();
}
