#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCharFormat>

#include <functional>
#include <utility>

// The hit rule shared by the count and the highlighting: the text and the search string are
// put in lower case one character at a time (so that positions in the lowered text are
// positions in the editor's text), the editor's line and paragraph separators read as line
// feeds and non-breaking spaces as spaces, as in the editor's plain text.
QString searchLowered(QStringView text);
// Lowers `text` in place from `from` on.
void lowerForSearch(QString &text, qsizetype from = 0);

// Positions of the hits of `word` (already lowered) in `lowered`, from left to right; after a
// hit the search goes on past its end, so hits never overlap. An empty word has no hits.
// The positions are counted from `offset` (where `lowered` starts in the whole text).
QList<int> hitPositions(QStringView lowered, QStringView word, int offset = 0);

// The highlighter of an editor's document: the hits of the searched word, and the marks of
// the column cursor on either side of its column on the lines that carry it.
//
// A change of the searched word draws again only the lines shown (every line of a short
// text); each line remembers the word it was drawn for, and a line drawn for an older word
// is drawn again when it comes into view. A line that the text edits changes is drawn again
// at once by the toolkit.
class Surligneur : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit Surligneur(QTextDocument *document);

    QString highlight_word;        // lower case; empty: no hits drawn
    int cursorPosInBlock = -1;     // column of the column cursor; -1: no column marks
    QList<QTextBlock> blocksWithCursor;

    static QTextCharFormat hitFormat();
    static QTextCharFormat beforeColumnFormat();
    static QTextCharFormat atColumnFormat();

    void set_highlight_word(const QString &word);
    void clear_find_highlight();
    void setCursorPosInBlock(int pos);
    void addBlockWithCursor(const QTextBlock &block);
    void setBlocksWithCursor(const QList<QTextBlock> &blocks);
    void clear_cursor_highlight();
    void rehighlight_find();
    void rehighlightCursorBlocks();

    // The lines the view shows, first and last; set by the editor. Without it every line
    // counts as shown.
    std::function<std::pair<QTextBlock, QTextBlock>()> shownBlocks;
    // The numbers of the lines in view, first and last, cheaply, as the view scrolls them.
    std::function<std::pair<int, int>()> shownNumbers;
    // Draws again the shown lines that were drawn for an older searched word.
    void refreshShown();
    // Texts up to this many lines are drawn again whole when the searched word changes.
    static constexpr int wholeTextLines = 500;

    // True while a line is drawn again on request: the toolkit then reports the line as
    // changed, though its text is the same.
    bool drawing() const { return drawing_; }

protected:
    void highlightBlock(const QString &text) override;

private:
    void redraw(const QTextBlock &block);
    bool outOfView(const QTextBlock &block) const;
    bool carriesCursor(const QTextBlock &block) const;
    bool isCurrent(const QTextBlock &block) const;

    QSet<int> cursorBlockIds_; // the lines of blocksWithCursor, by their identity in the document
    int wordGeneration_ = 0;   // grows at every change of the searched word
    bool drawing_ = false;
    int markedColumn_ = -1; // the column the lines of blocksWithCursor were last drawn with
};
