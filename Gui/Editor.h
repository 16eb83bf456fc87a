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

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
