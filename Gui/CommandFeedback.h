#pragma once

#include <QElapsedTimer>
#include <QString>

class CommandStatusBar;

// What the window shows while a command works on the one user-interface thread: the busy
// cursor at once, and, once the command has lasted about half a second, its step and the
// percentage of lines read or written in the status bar, the window painted again meanwhile
// (the user's keys and clicks wait until the command ends). The feedback ends with the object;
// one made while another lives only keeps the cursor busy.
class CommandFeedback {
public:
    explicit CommandFeedback(CommandStatusBar *status);
    ~CommandFeedback();
    CommandFeedback(const CommandFeedback &) = delete;
    CommandFeedback &operator=(const CommandFeedback &) = delete;

    // What the command does now, as the status bar names it ("Étape 1 sur 2 : carnet").
    void step(const QString &text);

    // Whether a command is working: work that can wait (the filling of a big tab) waits.
    static bool running();

    // After this long a command shows its progress.
    static constexpr int progressAfterMs = 500;

private:
    void show(const QString &doing, int percent);
    CommandStatusBar *status_;
    QElapsedTimer started_;
    QElapsedTimer lastShown_;
    QString step_;
    bool shown_ = false;
    bool outermost_;
};
