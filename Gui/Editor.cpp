#include "Gui/Editor.h"

#include <QKeyEvent>

Editor::Editor(QWidget *parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setCenterOnScroll(true);
}

bool Editor::isCommandKey(const QKeyEvent *event) {
    static const QList<QKeySequence> commandKeys = {
        QKeySequence("Ctrl+O"),       QKeySequence("Ctrl+S"),       QKeySequence("Ctrl+F"),
        QKeySequence("Ctrl+H"),       QKeySequence("Ctrl+K"),       QKeySequence("Ctrl+Shift+D"),
        QKeySequence("Ctrl+T"),       QKeySequence("Ctrl+Shift+R"), QKeySequence("Ctrl+Shift+B"),
        QKeySequence("Ctrl+Shift+C"), QKeySequence("Ctrl+D"),       QKeySequence("Ctrl+I"),
    };
    return commandKeys.contains(QKeySequence(event->keyCombination()));
}

bool Editor::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride && isCommandKey(static_cast<QKeyEvent *>(event))) {
        event->ignore(); // let the shortcut run
        return true;
    }
    return QPlainTextEdit::event(event);
}

void Editor::keyPressEvent(QKeyEvent *event) {
    // A command key whose command is not on the page shown does nothing here.
    if (isCommandKey(event)) {
        event->ignore();
        return;
    }
    // The key alone decides: Ctrl+Tab inserts the spaces too. Shift+Tab arrives as Backtab.
    if (event->key() == Qt::Key_Tab) {
        insertPlainText("    ");
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
