#include "Gui/CommandFeedback.h"

#include "Core/Common/Progress.h"
#include "Gui/CommandStatusBar.h"

#include <QApplication>
#include <QCursor>

namespace {
int working = 0;
}

CommandFeedback::CommandFeedback(CommandStatusBar *status) : status_(status), outermost_(working == 0) {
    ++working;
    started_.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Work inside a command (a tab's text completed for it) reports to the command's feedback.
    if (!outermost_)
        return;
    setProgressListener([this](ProgressStage stage, std::size_t done, std::size_t total) {
        const int percent = total ? static_cast<int>(done * 100 / total) : 0;
        show(stage == ProgressStage::Reading ? "lecture" : "écriture", percent);
    });
}

CommandFeedback::~CommandFeedback() {
    if (outermost_)
        setProgressListener({});
    --working;
    QApplication::restoreOverrideCursor();
    if (shown_ && status_)
        status_->clearProgress();
}

bool CommandFeedback::running() { return working > 0; }

void CommandFeedback::step(const QString &text) {
    step_ = text;
    show(QString(), 0);
}

void CommandFeedback::show(const QString &doing, int percent) {
    // A short command shows nothing but the cursor; a long one every tenth of a second.
    if (!status_ || started_.elapsed() < progressAfterMs)
        return;
    if (shown_ && lastShown_.elapsed() < 100)
        return;
    shown_ = true;
    lastShown_.start();
    status_->showProgress(doing.isEmpty() ? step_ : step_ + " — " + doing, percent);
    // Painted now: the status bar and whatever the step changed (a new tab).
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
