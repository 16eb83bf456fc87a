#pragma once

#include <QList>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <functional>

class Surligneur;

// The plain-text editor of a file tab. Field books and observation files are laid out in
// fixed columns, so the Tab key inserts four spaces, never a tab character, and a column
// cursor edits several lines at once at one column: Alt+click or Alt+Up/Down gathers the
// lines, and what is typed, pasted or removed at the column is done on each of them.
class Editor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit Editor(QWidget *parent = nullptr);

    Surligneur *surligneur;

    // The Alt key is held, as last reported to the editor or to the main window.
    bool altPressed = false;
    // The editor itself, or a replace, is changing the text or moving the cursor: such
    // changes are not copied to the column lines and such moves leave the column cursor alone.
    bool autoChange = false;
    // A key went to the ordinary editing since the last column write or delete.
    bool keyboard = false;
    int altPos = -1;            // column of the column cursor; -1: none
    QList<QTextBlock> altBlocks; // its lines, in the order they were added
    int altNewPos = -1;         // the cursor's column at the last column write

    // Key sequences that belong to the window's commands and the tab's own shortcuts. Some
    // keyboard schemes give a few of them an editing role (Ctrl+K deletes to the end of the
    // line on X11); in this editor they only ever run their command.
    static bool isCommandKey(const QKeyEvent *event);

    // Drops the column cursor.
    void reinitialiseAlt();
    // Follows every move of the cursor: an Alt+click starts or grows the column cursor, a
    // plain move after a column edit drops it.
    void AltClicCursorMoved();
    // Pads the line with spaces up to the column.
    void remplitDEspaces(const QTextBlock &block);
    // Moves the column sideways (Left, Right) or the lines up and down (Up, Down).
    void decaleAlt(int key);
    // Copies the edit just made at the column to the other lines of the column cursor.
    void AltWrite();
    // Delete at the column, on every line of the column cursor.
    void altSuppr();
    // Document position of a position within a line (the cursor's line by default).
    int AltGlobalPosition(int posInBlock, const QTextBlock &block = QTextBlock()) const;

    // Called by the main window when it receives the Alt key (the focus is elsewhere).
    void altKeyFromWindow(bool pressed);

    // The gutter at the left of the text, showing the number of each line shown.
    QWidget *lineNumbers() const { return gutter_; }
    // Its width: the digits of the last line's number and a margin.
    int gutterWidth() const;
    void paintGutter(QPaintEvent *event);
    // Ctrl+Z with nothing left to undo in the document: the tab may give back an older text
    // (true when it did).
    std::function<bool()> undoPastStart;
    // Sizes the gutter for the present number of lines (on every change of that number).
    void fitGutter();
    // Text was put in with the document's reports blocked (a big file's text going in): the
    // gutter and the count of lines follow.
    void textPutInUnseen();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *gutter_;
    int gutterWidth_ = -1;
    void ordinaryKey(QKeyEvent *event);
    void moveCursorTo(int position);
    // Adds a line to the column cursor and draws its marks.
    void joinColumn(const QTextBlock &block);
    // Whether the last change of the text stayed inside the cursor's line.
    bool lastChangeOnCursorLine() const;

    struct Change {
        int position = -1;
        int removed = 0;
        int added = 0;
        int blockCountBefore = 0;
        int blockCountAfter = 0;
    };
    Change lastChange_;
    QTextBlock seenBlock_; // where the cursor was at its last move
    int seenColumn_ = -1;
    int blockCount_ = 1;
};
