#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

// What the window keeps from one run to the next, for the user who runs it: its size and
// place on the screen, the folder of the last file opened (where the open dialog starts) and
// the files opened last, newest first. Kept in the user's settings folder
// ($XDG_CONFIG_HOME/Orvane/fenetre.ini, %APPDATA%\Orvane\fenetre.ini), apart from the
// program's settings file.
class WindowMemory {
public:
    // The user's own store.
    WindowMemory();
    explicit WindowMemory(std::unique_ptr<QSettings> store);
    ~WindowMemory();
    WindowMemory(const WindowMemory &) = delete;
    WindowMemory &operator=(const WindowMemory &) = delete;

    QByteArray geometry() const;
    void setGeometry(const QByteArray &geometry);

    // The folder of the last file opened; empty at the first run.
    QString lastFolder() const;
    // The files opened last, newest first, at most kRecentKept.
    QStringList recentFiles() const;
    // `path` was opened: it goes first among the recent files, its folder is the last one.
    void opened(const QString &path);
    // `path` is no longer offered (it was removed or moved).
    void forget(const QString &path);

    static constexpr int kRecentKept = 10;

private:
    std::unique_ptr<QSettings> store_;
};
