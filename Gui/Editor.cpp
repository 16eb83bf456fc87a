#include "Gui/Editor.h"

#include "Gui/Surligneur.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPaintEvent>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QTextDocument>

#include <algorithm>

namespace {
// Characters of a line, without its line break.
int lineLength(const QTextBlock &block) { return block.length() - 1; }

bool isSidewaysOrLineKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down ||
           key == Qt::Key_Home || key == Qt::Key_End;
}
} // namespace

namespace {
// The line numbers beside the text; the editor paints them.
class LineNumberGutter : public QWidget {
public:
    explicit LineNumberGutter(Editor *editor) : QWidget(editor), editor_(editor) {}
    QSize sizeHint() const override { return {editor_->gutterWidth(), 0}; }

protected:
    void paintEvent(QPaintEvent *event) override { editor_->paintGutter(event); }

private:
    Editor *editor_;
};
} // namespace

Editor::Editor(QWidget *parent) : QPlainTextEdit(parent), gutter_(new LineNumberGutter(this)) {
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { fitGutter(); });
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect &rect, int dy) {
        if (dy)
            gutter_->scroll(0, dy);
        else
            gutter_->update(0, rect.y(), gutter_->width(), rect.height());
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, gutter_, qOverload<>(&QWidget::update));
    fitGutter();
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setCenterOnScroll(true);
    surligneur = new Surligneur(document());
    surligneur->shownBlocks = [this] {
        const QTextBlock first = firstVisibleBlock();
        QTextBlock last = first;
        const qreal bottom = viewport()->height();
        const QPointF offset = contentOffset();
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            last = b;
            if (blockBoundingGeometry(b).translated(offset).bottom() >= bottom)
                break;
        }
        return std::make_pair(first, last);
    };
    surligneur->shownNumbers = [this] {
        // Without line wrapping every line is one row, and the scroll position is the number
        // of the first line shown; a few rows of margin cover a scroll in progress.
        const int first = verticalScrollBar()->value();
        const int rows = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 1;
        return std::make_pair(std::max(0, first - rows), first + 2 * rows);
    };
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &Editor::AltClicCursorMoved);
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int removed, int added) {
        if (surligneur->drawing())
            return;
        const int count = document()->blockCount();
        lastChange_ = {position, removed, added, blockCount_, count};
        blockCount_ = count;
    });
}

bool Editor::isCommandKey(const QKeyEvent *event) {
    static const QList<QKeySequence> commandKeys = {
        QKeySequence("Ctrl+O"),       QKeySequence("Ctrl+S"),       QKeySequence("Ctrl+F"),
        QKeySequence("Ctrl+H"),       QKeySequence("Ctrl+K"),       QKeySequence("Ctrl+Shift+D"),
        QKeySequence("Ctrl+T"),       QKeySequence("Ctrl+Shift+R"), QKeySequence("Ctrl+Shift+B"),
        QKeySequence("Ctrl+Shift+C"), QKeySequence("Ctrl+D"),       QKeySequence("Ctrl+I"),
        QKeySequence("Ctrl+G"),
        // The window's: the next and previous tab (Shift+Tab comes as Backtab), closing the tab.
        QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
        QKeySequence(Qt::CTRL | Qt::Key_W),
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

void Editor::ordinaryKey(QKeyEvent *event) { QPlainTextEdit::keyPressEvent(event); }

void Editor::keyPressEvent(QKeyEvent *event) {
    // A command key whose command is not on the page shown does nothing here.
    if (isCommandKey(event)) {
        event->ignore();
        return;
    }
    if (event->matches(QKeySequence::Undo) && !document()->isUndoAvailable() && undoPastStart &&
        undoPastStart()) {
        event->accept();
        return;
    }
    // The key alone decides: Shift and Ctrl are not looked at (Shift+Tab inserts the spaces
    // too, Shift+Up moves the column cursor), Alt only through altPressed.
    const int key = event->key();
    if (key == Qt::Key_Alt) {
        altPressed = true; // kept here: the window would drop the column cursor
        event->accept();
        return;
    }
    // A key typed at the column cursor is one edit with its copies on the other lines of the
    // column (see AltWrite): one undo takes it back on every line.
    // Only keys that change the text: an edit block that changes nothing is still reported
    // as a change, which would drop the column.
    const bool typing = key == Qt::Key_Tab || key == Qt::Key_Backspace ||
                        (!event->text().isEmpty() && event->text().front().isPrint() &&
                         !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
    const bool columnKey = altPos >= 0 && !altPressed && typing;
    QTextCursor oneEdit(document());
    if (columnKey)
        oneEdit.beginEditBlock();
    const auto endEdit = qScopeGuard([&] {
        if (columnKey)
            oneEdit.endEditBlock();
    });
    if (key == Qt::Key_Tab) {
        keyboard = true;
        insertPlainText("    ");
        event->accept();
        return;
    }
    if (altPos >= 0) {
        if (isSidewaysOrLineKey(key)) {
            decaleAlt(key);
            autoChange = false;
            event->accept();
            return;
        }
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            reinitialiseAlt();
            event->accept();
            return;
        }
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
            reinitialiseAlt();
            ordinaryKey(event);
            return;
        }
        if (key == Qt::Key_Delete) {
            altSuppr();
            event->accept();
            return;
        }
        // A Backspace that joins the line to the one above, and an undo or redo, change
        // other lines than the one at the column: the column cursor is dropped first so that
        // nothing is copied to its lines.
        const QTextCursor cursor = textCursor();
        const bool joinsLines = key == Qt::Key_Backspace && !cursor.hasSelection() && cursor.positionInBlock() == 0;
        if (joinsLines || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
            reinitialiseAlt();
        keyboard = true;
        ordinaryKey(event);
        return;
    }
    if (altPressed && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        decaleAlt(key);
        autoChange = false;
        event->accept();
        return;
    }
    keyboard = true;
    ordinaryKey(event);
}

void Editor::keyReleaseEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Alt) {
        altPressed = false;
        event->accept();
        return;
    }
    QPlainTextEdit::keyReleaseEvent(event);
}

void Editor::altKeyFromWindow(bool pressed) {
    altPressed = pressed;
    if (!pressed)
        return;
    altBlocks.clear();
    altPos = -1;
    altNewPos = -1;
    surligneur->clear_cursor_highlight();
}

void Editor::focusInEvent(QFocusEvent *event) {
    // A release of Alt while the focus was elsewhere may never have been passed on (a text
    // field keeps it): the key's state is taken again as the focus comes back.
    altPressed = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::AltModifier);
    QPlainTextEdit::focusInEvent(event);
}

int Editor::gutterWidth() const {
    const int digits = static_cast<int>(QString::number(std::max(1, blockCount())).size());
    return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(2, digits);
}

void Editor::fitGutter() {
    // Only a change of width (more digits, another font) moves the text.
    const int width = gutterWidth();
    if (width != gutterWidth_) {
        gutterWidth_ = width;
        setViewportMargins(width, 0, 0, 0);
    }
    const QRect inside = contentsRect();
    gutter_->setGeometry(QRect(inside.left(), inside.top(), width, inside.height()));
}

void Editor::textPutInUnseen() {
    blockCount_ = document()->blockCount();
    fitGutter();
}

void Editor::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    fitGutter();
}

void Editor::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitGutter();
}

void Editor::paintGutter(QPaintEvent *event) {
    QPainter painter(gutter_);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    const int width = gutter_->width() - 4;
    const int height = fontMetrics().height();
    const int current = textCursor().blockNumber();
    QTextBlock block = firstVisibleBlock();
    qreal top = blockBoundingGeometry(block).translated(contentOffset()).top();
    while (block.isValid() && top <= event->rect().bottom()) {
        const qreal bottom = top + blockBoundingRect(block).height();
        if (block.isVisible() && bottom >= event->rect().top()) {
            QFont f = font();
            f.setBold(block.blockNumber() == current);
            painter.setFont(f);
            painter.drawText(0, static_cast<int>(top), width, height, Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        block = block.next();
        top = bottom;
    }
}

void Editor::paintEvent(QPaintEvent *event) {
    // Lines drawn for an older searched word are drawn again as they come into view.
    surligneur->refreshShown();
    QPlainTextEdit::paintEvent(event);
}

void Editor::insertFromMimeData(const QMimeData *source) {
    // A paste of several lines at the column has no column meaning: the column cursor is
    // dropped and the text goes in at the cursor only.
    if (altPos >= 0 && source && source->hasText()) {
        const QString text = source->text();
        if (text.contains(QChar('\n')) || text.contains(QChar('\r')) || text.contains(QChar(0x2029)))
            reinitialiseAlt();
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void Editor::reinitialiseAlt() {
    altBlocks.clear();
    altPos = -1;
    altNewPos = -1;
    surligneur->clear_cursor_highlight();
}

int Editor::AltGlobalPosition(int posInBlock, const QTextBlock &block) const {
    const QTextBlock line = block.isValid() ? block : textCursor().block();
    return line.position() + posInBlock;
}

void Editor::moveCursorTo(int position) {
    QTextCursor c = textCursor();
    c.setPosition(position);
    setTextCursor(c);
}

void Editor::joinColumn(const QTextBlock &block) {
    altBlocks.append(block);
    surligneur->addBlockWithCursor(block);
}

void Editor::AltClicCursorMoved() {
    // The toolkit also reports a cursor whose place did not change (a later redraw of a line
    // passes on a notice kept from an edit); that is no move.
    const QTextCursor cursor = textCursor();
    if (cursor.block() == seenBlock_ && cursor.positionInBlock() == seenColumn_)
        return;
    seenBlock_ = cursor.block();
    seenColumn_ = cursor.positionInBlock();
    if (altPressed && !autoChange) {
        const QTextBlock line = textCursor().block();
        if (altPos == -1) {
            altPos = textCursor().positionInBlock();
            surligneur->setCursorPosInBlock(altPos);
        } else {
            if (lineLength(line) < altPos)
                remplitDEspaces(line);
            // The cursor goes to the column; that move is the editor's own.
            autoChange = true;
            moveCursorTo(AltGlobalPosition(altPos, line));
            seenColumn_ = altPos;
            autoChange = false;
        }
        if (!altBlocks.contains(line))
            joinColumn(line);
    } else if (!altPressed && !keyboard && !autoChange && altPos >= 0) {
        reinitialiseAlt();
    }
}

void Editor::remplitDEspaces(const QTextBlock &block) {
    autoChange = true;
    const int missing = altPos - lineLength(block);
    if (missing <= 0)
        return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock);
    c.insertText(QString(missing, QChar(' ')));
}

void Editor::decaleAlt(int key) {
    autoChange = true;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        if (key == Qt::Key_Left) {
            if (altPos > 0)
                --altPos;
        } else {
            ++altPos;
            for (const QTextBlock &b : std::as_const(altBlocks))
                if (lineLength(b) < altPos)
                    remplitDEspaces(b);
        }
        const QTextBlock line = textCursor().block();
        moveCursorTo(AltGlobalPosition(std::min(altPos, lineLength(line)), line));
        surligneur->setCursorPosInBlock(altPos);
        surligneur->rehighlightCursorBlocks();
        return;
    }
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return; // Home and End keep the column cursor where it is
    const bool up = key == Qt::Key_Up;
    auto neighbour = [up](const QTextBlock &b) { return up ? b.previous() : b.next(); };

    if (!altPressed) {
        // The whole set moves one line; it stays when one of its lines has no neighbour.
        QSet<int> inSet;
        for (const QTextBlock &b : std::as_const(altBlocks))
            inSet.insert(b.blockNumber());
        QList<QTextBlock> moved;
        for (const QTextBlock &b : std::as_const(altBlocks)) {
            const QTextBlock n = neighbour(b);
            if (!n.isValid())
                return;
            if (!inSet.contains(n.blockNumber()))
                remplitDEspaces(n);
            moved.append(n);
        }
        altBlocks = moved;
        surligneur->clear_cursor_highlight();
        surligneur->setCursorPosInBlock(altPos);
        surligneur->setBlocksWithCursor(altBlocks);
        surligneur->rehighlightCursorBlocks();
        const QTextBlock target = neighbour(textCursor().block());
        if (target.isValid())
            moveCursorTo(AltGlobalPosition(std::min(altPos, lineLength(target)), target));
        return;
    }

    // Alt held: the set grows by the next line up or down.
    if (altPos == -1) {
        const QTextBlock line = textCursor().block();
        altPos = textCursor().positionInBlock();
        altBlocks.clear();
        surligneur->setCursorPosInBlock(altPos);
        joinColumn(line);
    }
    const QTextBlock target = neighbour(textCursor().block());
    if (!target.isValid())
        return;
    if (!altBlocks.contains(target)) {
        remplitDEspaces(target);
        joinColumn(target);
    }
    moveCursorTo(AltGlobalPosition(std::min(altPos, lineLength(target)), target));
}

bool Editor::lastChangeOnCursorLine() const {
    if (lastChange_.blockCountBefore != lastChange_.blockCountAfter)
        return false;
    const QTextBlock line = textCursor().block();
    const int start = line.position();
    const int end = start + lineLength(line);
    return lastChange_.position >= start && lastChange_.position + lastChange_.added <= end;
}

void Editor::AltWrite() {
    if (altPos < 0 || autoChange || altPressed)
        return;
    // An edit that reached beyond the cursor's line (lines joined or split, a paste of
    // several lines, an undo) has no column meaning: the column cursor is dropped.
    if (!lastChangeOnCursorLine()) {
        reinitialiseAlt();
        return;
    }
    keyboard = false;
    autoChange = true;
    const QTextBlock current = textCursor().block();
    altNewPos = textCursor().positionInBlock();
    // The copies join the key's own edit: one undo takes back the column edit on every line.
    QTextCursor c(document());
    c.joinPreviousEditBlock();
    if (altNewPos > altPos) {
        const QString typed = current.text().mid(altPos, altNewPos - altPos);
        for (const QTextBlock &b : std::as_const(altBlocks)) {
            if (b == current || !b.isValid())
                continue;
            if (lineLength(b) < altPos)
                remplitDEspaces(b);
            c.setPosition(AltGlobalPosition(altPos, b));
            c.insertText(typed);
        }
    } else if (altNewPos < altPos) {
        for (const QTextBlock &b : std::as_const(altBlocks)) {
            if (b == current || !b.isValid() || lineLength(b) <= altNewPos)
                continue;
            c.setPosition(AltGlobalPosition(altNewPos, b));
            c.setPosition(AltGlobalPosition(std::min(altPos, lineLength(b)), b), QTextCursor::KeepAnchor);
            c.removeSelectedText();
        }
    }
    altPos = altNewPos;
    surligneur->setCursorPosInBlock(altPos);
    c.endEditBlock();
    surligneur->rehighlightCursorBlocks();
    autoChange = false;
}

void Editor::altSuppr() {
    if (altPos < 0 || autoChange || altPressed)
        return;
    keyboard = false;
    autoChange = true;
    QTextCursor c(document());
    c.beginEditBlock();
    for (const QTextBlock &b : std::as_const(altBlocks)) {
        if (b.isValid() && lineLength(b) > altPos) {
            c.setPosition(AltGlobalPosition(altPos, b));
            c.deleteChar();
        }
    }
    c.endEditBlock();
    autoChange = false;
}
