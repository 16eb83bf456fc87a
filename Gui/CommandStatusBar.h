#pragma once

#include "Core/Common/Diagnostics.h"

#include <QStatusBar>
#include <QStringList>

class QLabel;
class QProgressBar;
class QToolButton;

// The foot of the window: the files the last command wrote, the cursor's place in the
// current tab, and how many warnings the last command gave (a click opens the messages).
class CommandStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit CommandStatusBar(QWidget *parent = nullptr);

    // What the last command wrote and said.
    void showCommand(const DiagnosticCollector &collected);
    // The cursor of the current tab, line and column counted from 1; no tab: nothing shown.
    void showCursor(int line, int column);
    void clearCursor();

    // The progress of long work, with what is being done ("Lecture de releve.GSI"), in
    // percent, and the "Annuler" button when the work can be stopped; hidden again by
    // clearProgress.
    void showProgress(const QString &what, int percent, bool cancellable = false);
    void clearProgress();

    // "Écrit : CHEMIN", one per file written by the last command.
    QStringList written;

    QLabel *writtenLabel;
    QLabel *cursorLabel;
    QToolButton *warningsButton;
    QProgressBar *progress;
    QToolButton *cancelButton; // "Annuler", beside the progress of a command that can be stopped

signals:
    void warningsClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layOutWritten();
};
