/*
 * Builds the window's status bar and keeps its parts up to date. The constructor creates the
 * widgets as children of the bar, which frees them; the progress bar, cancel button and warnings
 * button start hidden. showCommand stores the full lines in `written`, and layOutWritten derives
 * the shortened text from them, again at each resize of the label. showProgress and clearProgress
 * only show and hide widgets.
 */
#include "Gui/CommandStatusBar.h"

#include "Gui/MessagesPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

CommandStatusBar::CommandStatusBar(QWidget *parent) : QStatusBar(parent) {
    setObjectName("statusBar");
    writtenLabel = new QLabel(this);
    // A long path must not widen the window: the label takes the room left and cuts the
    // text with an ellipsis; the whole text is in its tooltip.
    writtenLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    writtenLabel->setMinimumWidth(1);
    writtenLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The label's own resizes are watched, since its width can change without the bar's changing,
    // for example when a widget beside it appears.
    writtenLabel->installEventFilter(this);
    addWidget(writtenLabel, 1);

    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setMinimumWidth(240);
    progress->setMaximumWidth(360);
    progress->setTextVisible(true);
    progress->hide();
    addPermanentWidget(progress);

    cancelButton = new QToolButton(this);
    cancelButton->setText("Annuler");
    cancelButton->setToolTip("Arrêter la commande (Échap) : le fichier en cours d'écriture n'est pas écrit");
    cancelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cancelButton->hide();
    addPermanentWidget(cancelButton);

    cursorLabel = new QLabel(this);
    addPermanentWidget(cursorLabel);

    warningsButton = new QToolButton(this);
    warningsButton->setAutoRaise(true);
    warningsButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    warningsButton->setToolTip("Afficher les messages");
    warningsButton->hide();
    addPermanentWidget(warningsButton);
    connect(warningsButton, &QToolButton::clicked, this, &CommandStatusBar::warningsClicked);
}

void CommandStatusBar::showCommand(const DiagnosticCollector &collected) {
    // The list is replaced, not extended: only the files of the last command stay listed.
    written.clear();
    for (const std::string &path : collected.writtenFiles())
        written << "Écrit : " + QString::fromStdString(path);
    writtenLabel->setToolTip(written.join('\n'));
    layOutWritten();
    warningsButton->setText(warningSummary(collected.warningCount(), collected.errorCount()));
    warningsButton->show();
}

void CommandStatusBar::showCursor(int line, int column) {
    cursorLabel->setText(QString("Ligne %1, colonne %2").arg(line).arg(column));
}

void CommandStatusBar::clearCursor() {
    cursorLabel->clear();
}

void CommandStatusBar::showProgress(const QString &what, int percent, bool cancellable) {
    cancelButton->setVisible(cancellable);
    QString format = what;
    format.replace('%', "%%");
    progress->setFormat(format + " : %p %");
    // A progress bar ignores a value outside its range, so 101 is shown as 100 instead of leaving
    // the old value.
    progress->setValue(std::clamp(percent, 0, 100));
    progress->show();
}

void CommandStatusBar::clearProgress() {
    progress->hide();
    cancelButton->hide();
}

bool CommandStatusBar::eventFilter(QObject *watched, QEvent *event) {
    // The event is still passed on, so the label handles its resize as usual.
    if (watched == writtenLabel && event->type() == QEvent::Resize)
        layOutWritten();
    return QStatusBar::eventFilter(watched, event);
}

void CommandStatusBar::layOutWritten() {
    const QString text = written.join("   ");
    // Before the first layout there may be no room yet; the full text is then set and cut at the
    // next resize. Cutting in the middle keeps both ends of the text visible.
    const int room = writtenLabel->width() - 4;
    writtenLabel->setText(room > 0 ? writtenLabel->fontMetrics().elidedText(text, Qt::ElideMiddle, room)
                                   : text);
}
