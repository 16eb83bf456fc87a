#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class Editor;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextDocument;

// The hits of one searched word in a document, kept in step with the text. A new word is
// counted by one plain scan of the text; an edit only scans again from the last hit before
// the changed range until the hits fall back in step with those already known.
class HitList {
public:
    // Edits reported while `redrawing` answers true are redraws of lines, not edits.
    HitList(QTextDocument *document, std::function<bool()> redrawing);

    // Counts the hits of `word` in the whole text and follows it from now on.
    void recount(const QString &word);
    // Stops following the text (no word searched); the positions stay as they were.
    void stopFollowing() { following_ = false; }
    // Text went in at the end of the document without the document's report (a big file's
    // text going in part by part), from `oldEnd` on: the lowered copy and the hits grow by
    // the new part only. `added` is the new part when the caller has it as the document's
    // characters (empty: read back from the document).
    void appendedUnseen(int oldEnd, QStringView added);
    bool following() const { return following_; }
    const QList<int> &positions() const { return positions_; }

    // The text changed over [position, position + removed) of the old text, now
    // [position, position + added): the document's own report of every change.
    void textChanged(int position, int removed, int added);

    // Changes that bring in more characters than this are counted again over the whole text.
    static constexpr int wholeCountSize = 1 << 16;

private:
    // Walks the hits from `from` on, giving each to `take` until it answers false.
    template <class Take> void scan(int from, Take take) const;

    QTextDocument *document_;
    std::function<bool()> redrawing_;
    QString word_; // lowered
    QList<int> positions_;
    bool following_ = false;
    QString lowered_; // the whole text lowered, kept until it changes
    bool loweredValid_ = false;
};

// The replace bar: the replacement and its two buttons.
class ReplaceBar : public QFrame {
    Q_OBJECT
public:
    explicit ReplaceBar(QWidget *parent = nullptr);
    QLineEdit *toReplaceText;
    QPushButton *replaceOneButton;
    QPushButton *replaceAllButton;
};

// The search bar of a file tab: the searched word, the count of its hits and the buttons
// that step through them. It searches the tab's editor and replaces with the replace bar's text.
class SearchBar : public QFrame {
    Q_OBJECT
public:
    SearchBar(Editor *editor, ReplaceBar *replaceBar, QWidget *parent = nullptr);

    QLineEdit *searchedText;
    QLabel *numberFound;
    QPushButton *searchPrevious;
    QPushButton *searchNext;
    QPushButton *closeSearchButton;

    int wcount = 0;       // hits at the last count
    QList<int> listPosW;  // their positions in the text, in increasing order

    // Opens the bar with the editor's selected text as the searched word.
    void CTRLFactivated();
    void search();
    void listPosWords();
    // Text was put in at the end, from `oldEnd` on, with the document's reports blocked (a
    // big file's text going in): the count follows it.
    void textAppendedUnseen(int oldEnd, QStringView added);
    void nextWord();
    void previousWord();
    void replaceOne();
    void replaceAll();
    void closeSearch();
    // Places the editor's cursor at `position`, without selection.
    void actuallyMoveCursor(int position);

private:
    Editor *editor_;
    ReplaceBar *replaceBar_;
    HitList hits_;
};
