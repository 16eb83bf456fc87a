#include "Gui/Editor.h"

#include <QKeyEvent>

Editor::Editor(QWidget *parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setCenterOnScroll(true);
}

void Editor::keyPressEvent(QKeyEvent *event) {
    // The key alone decides: Ctrl+Tab inserts the spaces too. Shift+Tab arrives as Backtab.
    if (event->key() == Qt::Key_Tab) {
        insertPlainText("    ");
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
