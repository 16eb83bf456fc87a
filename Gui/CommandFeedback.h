#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class CommandStatusBar;
class RunContext;

// What the window shows while a command works on the one user-interface thread: the busy
// cursor at once, and, once the command has lasted about half a second, its step and the
// percentage of lines read or written in the status bar, with an "Annuler" button (and the
// Escape key) that asks the command to stop, the window painted again meanwhile. Any other
// key or click waits until the command ends. The feedback ends with the object; one made
// while another lives only keeps the cursor busy.
class CommandFeedback : public QObject {
public:
    // Reports the progress of `run`, which "Annuler" cancels; none for work that only
    // shows the busy cursor.
    CommandFeedback(CommandStatusBar *status, RunContext *run = nullptr);
    ~CommandFeedback() override;
    CommandFeedback(const CommandFeedback &) = delete;
    CommandFeedback &operator=(const CommandFeedback &) = delete;

    // What the command does now, as the status bar names it ("Étape 1 sur 2 : carnet").
    void step(const QString &text);
    // The work is over: the progress leaves the status bar before the command's boxes show.
    void done();

    // Whether a command is working: work that can wait (the filling of a big tab) waits.
    static bool running();

    // After this long a command shows its progress.
    static constexpr int progressAfterMs = 500;

protected:
    // While the window is painted again, only "Annuler" and Escape reach it.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show(const QString &doing, int percent);
    CommandStatusBar *status_;
    RunContext *run_;
    QElapsedTimer started_;
    QElapsedTimer lastShown_;
    QString step_;
    bool shown_ = false;
    bool outermost_;
    QMetaObject::Connection cancel_; // "Annuler" asks `run_` to stop
};
