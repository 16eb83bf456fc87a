/*
 * Stretches a label over the tab widget and refreshes its size and visibility when that widget
 * resizes, shows or changes tab.
 */
#include "Gui/EmptyAreaHint.h"

#include <QEvent>
#include <QTabWidget>

EmptyAreaHint::EmptyAreaHint(const QString &text, QTabWidget *tabs) : QLabel(text, tabs), tabs_(tabs) {
    setObjectName("emptyHint");
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setEnabled(false); // drawn in the style's quiet colour
    tabs->installEventFilter(this);
    // Also emitted with -1 when the last tab closes, which brings the hint back.
    connect(tabs, &QTabWidget::currentChanged, this, [this] { follow(); });
    follow();
}

bool EmptyAreaHint::eventFilter(QObject *watched, QEvent *event) {
    if (watched == tabs_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        follow();
    // The base returns false, so the tab widget still handles the event.
    return QLabel::eventFilter(watched, event);
}

void EmptyAreaHint::follow() {
    setGeometry(tabs_->rect());
    setVisible(tabs_->count() == 0);
    raise();
}
