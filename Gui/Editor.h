#pragma once

#include <QPlainTextEdit>

// The plain-text editor of a file tab. Field books and observation files are laid out in
// fixed columns, so the Tab key inserts four spaces, never a tab character.
class Editor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Editor(QWidget *parent = nullptr);

    // True while the program itself edits the text (replace commands), so that such
    // edits are not taken for the user's typing.
    bool autoChange = false;

    // Key sequences that belong to the window's commands and the tab's own shortcuts. Some
    // keyboard schemes give a few of them an editing role (Ctrl+K deletes to the end of the
    // line on X11); in this editor they only ever run their command.
    static bool isCommandKey(const QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};
