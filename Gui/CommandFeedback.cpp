#include "Gui/CommandFeedback.h"

#include "Core/Common/RunContext.h"
#include "Gui/CommandStatusBar.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QToolButton>

namespace {
int working = 0;
}

CommandFeedback::CommandFeedback(CommandStatusBar *status, RunContext *run)
    : status_(status), run_(run), outermost_(working == 0) {
    ++working;
    started_.start();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (!run_)
        return;
    run_->setProgressListener([this](ProgressStage stage, std::size_t done, std::size_t total) {
        const int percent = total ? static_cast<int>(done * 100 / total) : 0;
        show(stage == ProgressStage::Reading ? "lecture" : "écriture", percent);
    });
}

CommandFeedback::~CommandFeedback() {
    if (run_)
        run_->setProgressListener({});
    --working;
    QApplication::restoreOverrideCursor();
    done();
}

bool CommandFeedback::running() { return working > 0; }

void CommandFeedback::step(const QString &text) {
    step_ = text;
    show(QString(), 0);
}

void CommandFeedback::done() {
    if (shown_ && status_)
        status_->clearProgress();
    shown_ = false;
}

void CommandFeedback::show(const QString &doing, int percent) {
    // A short command shows nothing but the cursor; a long one every tenth of a second.
    if (!status_ || started_.elapsed() < progressAfterMs)
        return;
    if (shown_ && lastShown_.elapsed() < 100)
        return;
    shown_ = true;
    lastShown_.start();
    status_->showProgress(doing.isEmpty() ? step_ : step_ + " — " + doing, percent, run_ != nullptr);
    if (run_ && !cancel_)
        cancel_ = connect(status_->cancelButton, &QToolButton::clicked, this, [this] { run_->cancel(); });
    // Painted now: the status bar and whatever the step changed (a new tab). Only the
    // "Annuler" button and the Escape key reach the window meanwhile.
    qApp->installEventFilter(this);
    QApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
}

bool CommandFeedback::eventFilter(QObject *watched, QEvent *event) {
    // The events of the system reach a top-level window first, which hands them to the widget
    // concerned: the widget's copy is the one let through or not.
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget && event->type() != QEvent::KeyPress && event->type() != QEvent::Close)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (run_ && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            run_->cancel();
            return true;
        }
        // A window hands the key to the widget with the focus, whose copy is held back.
        return widget != nullptr;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        if (run_ && status_ &&
            (widget == status_->cancelButton || status_->cancelButton->isAncestorOf(widget)))
            return false;
        return true;
    }
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    case QEvent::Close:
        // The window stays open until the command ends.
        event->ignore();
        return true;
    default:
        return false;
    }
}
