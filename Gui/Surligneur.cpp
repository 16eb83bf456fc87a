/*
 * Lowers text for searching, finds the hits of a word in it, and colours them in the document
 * together with the marks of the column cursor. A change of word raises a generation number, and
 * drawing a line stores that number with the line, which is how refreshShown() tells stale lines
 * from current ones. set_highlight_word() only records the word, so rehighlight_find() has to
 * follow for it to show. Redraws asked for here go through redraw(), whose flag lets listeners
 * tell them from edits and makes highlightBlock() draw at once.
 */
#include "Gui/Surligneur.h"

#include <QTextDocument>

#include <algorithm>
#include <string>

void lowerForSearch(QString &text, qsizetype from) {
    QChar *c = text.data();
    const qsizetype size = text.size();
    for (qsizetype i = from; i < size; ++i) {
        const char16_t u = c[i].unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z')
                c[i] = QChar(char16_t(u + 32));
        } else if (u == 0x2029 || u == 0x2028) {
            c[i] = QChar(u'\n');
        } else if (u == 0xa0) {
            c[i] = QChar(u' ');
        } else if (!QChar::isSurrogate(u)) { // letters outside the basic plane keep their case
            // A lower-case form that does not fit in one UTF-16 unit is left out, since writing it
            // would shift the positions that follow.
            const char32_t lower = QChar::toLower(char32_t(u));
            if (lower <= 0xffff)
                c[i] = QChar(char16_t(lower));
        }
    }
}

QString searchLowered(QStringView text) {
    QString out = text.toString();
    lowerForSearch(out);
    return out;
}

QList<int> hitPositions(QStringView lowered, QStringView word, int offset) {
    QList<int> hits;
    const qsizetype length = word.size();
    // This guard keeps `lastStart` from going negative and makes w[0] readable below.
    if (length == 0 || lowered.size() < length)
        return hits;
    // A plain scan for the first character of the word, then a comparison of the rest.
    const char16_t *text = lowered.utf16();
    const char16_t *w = word.utf16();
    const qsizetype lastStart = lowered.size() - length;
    // Looking no further than `lastStart` leaves room for the whole word at each candidate, so the
    // comparison stays inside the text. For "aa" in "aaaa", `lastStart` is 2: hits at 0 and 2,
    // then `at` is 4 and the loop ends.
    for (qsizetype at = 0; at <= lastStart;) {
        const char16_t *found = std::char_traits<char16_t>::find(text + at, std::size_t(lastStart - at + 1), w[0]);
        if (!found)
            break;
        at = found - text;
        if (std::equal(w + 1, w + length, text + at + 1)) {
            hits.append(offset + int(at));
            at += length;
        } else {
            ++at;
        }
    }
    return hits;
}

namespace {
// The searched word a line was last drawn for.
struct DrawnFor : QTextBlockUserData {
    explicit DrawnFor(int g) : generation(g) {}
    int generation;
};
} // namespace

Surligneur::Surligneur(QTextDocument *document) : QSyntaxHighlighter(document) {}

QTextCharFormat Surligneur::hitFormat() {
    QTextCharFormat f;
    f.setBackground(QColor(255, 0, 255));
    f.setForeground(QColor(255, 255, 0));
    return f;
}

QTextCharFormat Surligneur::beforeColumnFormat() {
    QTextCharFormat f;
    f.setForeground(QColor(180, 50, 0));
    f.setFontUnderline(true);
    return f;
}

QTextCharFormat Surligneur::atColumnFormat() {
    QTextCharFormat f;
    f.setForeground(QColor(0, 180, 50));
    f.setFontUnderline(true);
    return f;
}

void Surligneur::set_highlight_word(const QString &word) {
    highlight_word = searchLowered(word);
    // Raised even when the same word is set again, so the lines already drawn count as stale.
    ++wordGeneration_;
}

void Surligneur::clear_find_highlight() {
    // The word is emptied before the redraw, which then leaves the hit colours out. In a long
    // text, lines out of view stay stale until refreshShown() meets them.
    highlight_word.clear();
    ++wordGeneration_;
    rehighlight_find();
}

void Surligneur::setCursorPosInBlock(int pos) { cursorPosInBlock = pos; }

void Surligneur::addBlockWithCursor(const QTextBlock &block) {
    if (!block.isValid() || carriesCursor(block))
        return;
    blocksWithCursor.append(block);
    // The fragment index stays with a line when lines are added or removed above it, whereas its
    // block number would change.
    cursorBlockIds_.insert(block.fragmentIndex());
    // The lines already in the set carry the marks of the present column unless the column
    // moved since they were drawn; then only the new line needs drawing.
    if (markedColumn_ != cursorPosInBlock)
        rehighlightCursorBlocks();
    else
        redraw(block);
}

void Surligneur::setBlocksWithCursor(const QList<QTextBlock> &blocks) {
    blocksWithCursor = blocks;
    cursorBlockIds_.clear();
    for (const QTextBlock &b : blocks)
        cursorBlockIds_.insert(b.fragmentIndex());
}

void Surligneur::clear_cursor_highlight() {
    // Only the lines of the column cursor ever carry its marks: drawing them again is
    // drawing again every line that could show one.
    const QList<QTextBlock> marked = blocksWithCursor;
    // Column and set are emptied before the redraw, otherwise highlightBlock() would put the marks
    // back. That is why the old lines are copied first.
    cursorPosInBlock = -1;
    setBlocksWithCursor({});
    for (const QTextBlock &b : marked)
        if (b.isValid())
            redraw(b);
}

void Surligneur::rehighlight_find() {
    QTextDocument *doc = document();
    if (!doc)
        return;
    if (!shownBlocks || doc->blockCount() <= wholeTextLines) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            redraw(b);
    } else {
        refreshShown();
    }
    // Column cursor lines may lie outside the shown range, where refreshShown() does not reach.
    rehighlightCursorBlocks();
}

void Surligneur::rehighlightCursorBlocks() {
    // Recorded so that addBlockWithCursor() can draw just the added line while the column stays
    // the same.
    markedColumn_ = cursorPosInBlock;
    for (const QTextBlock &b : std::as_const(blocksWithCursor))
        if (b.isValid())
            redraw(b);
}

void Surligneur::refreshShown() {
    if (!shownBlocks || !document())
        return;
    const auto [first, last] = shownBlocks();
    if (!first.isValid())
        return;
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        if (!isCurrent(b))
            redraw(b);
        if (b == last)
            break;
    }
}

void Surligneur::redraw(const QTextBlock &block) {
    // The former value is restored rather than false, so a nested redraw does not lower the flag
    // of the outer one.
    const bool outer = drawing_;
    drawing_ = true;
    rehighlightBlock(block);
    drawing_ = outer;
}

bool Surligneur::carriesCursor(const QTextBlock &block) const {
    return cursorBlockIds_.contains(block.fragmentIndex());
}

bool Surligneur::isCurrent(const QTextBlock &block) const {
    // A line without a mark was drawn before any word was searched.
    const auto *drawn = static_cast<const DrawnFor *>(block.userData());
    // No mark counts as generation 0, which matches only until the first word is set or cleared.
    return (drawn ? drawn->generation : 0) == wordGeneration_;
}

bool Surligneur::outOfView(const QTextBlock &block) const {
    if (!shownBlocks || !document() || document()->blockCount() <= wholeTextLines)
        return false;
    if (!shownNumbers)
        return false;
    const auto [first, last] = shownNumbers();
    const int n = block.blockNumber();
    return n < first || n > last;
}

void Surligneur::highlightBlock(const QString &text) {
    // A line out of view that an edit changed (a replace over the whole text) gets its hits
    // when it comes into view.
    const bool later = !highlight_word.isEmpty() && !drawing_ && outOfView(currentBlock());
    if (!highlight_word.isEmpty() && !later) {
        const QString lowered = searchLowered(text);
        const int length = int(highlight_word.size());
        const QTextCharFormat hit = hitFormat();
        for (int at : hitPositions(lowered, highlight_word))
            setFormat(at, length, hit);
    }
    // Drawn after the hits, so the marks replace the hit colours on these characters. With column
    // 3, a line of 5 characters gets marks on characters 3 and 2, a line of 3 characters only on
    // character 2, and an empty line none.
    if (cursorPosInBlock >= 0 && carriesCursor(currentBlock())) {
        const int size = int(text.size());
        if (cursorPosInBlock < size)
            setFormat(cursorPosInBlock, 1, atColumnFormat());
        if (cursorPosInBlock - 1 >= 0 && cursorPosInBlock - 1 < size)
            setFormat(cursorPosInBlock - 1, 1, beforeColumnFormat());
    }
    // The generation starts at 0 and only grows, so -1 never matches it: isCurrent() answers false
    // and refreshShown() draws the line once it is shown.
    const int generation = later ? -1 : wordGeneration_;
    auto *drawn = static_cast<DrawnFor *>(currentBlockUserData());
    if (drawn)
        drawn->generation = generation;
    else if (generation != 0)
        setCurrentBlockUserData(new DrawnFor(generation));
}
