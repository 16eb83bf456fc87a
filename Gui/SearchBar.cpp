#include "Gui/SearchBar.h"

#include "Gui/Editor.h"
#include "Gui/Surligneur.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

HitList::HitList(QTextDocument *document, std::function<bool()> redrawing)
    : document_(document), redrawing_(std::move(redrawing)) {}

void HitList::recount(const QString &word) {
    word_ = searchLowered(word);
    // Between two keys typed in the search field the text stays the same: it is lowered once.
    if (!loweredValid_) {
        lowered_ = document_->toRawText();
        lowerForSearch(lowered_);
        loweredValid_ = true;
    }
    positions_ = hitPositions(lowered_, word_);
    following_ = !word_.isEmpty();
}

void HitList::appendedUnseen(int oldEnd, QStringView added) {
    if (!loweredValid_ && !following_)
        return;
    if (!loweredValid_ || lowered_.size() != oldEnd) {
        // Not the text the copy was made of: made again at the next count.
        loweredValid_ = false;
        lowered_ = QString();
        if (following_)
            recount(word_);
        return;
    }
    if (!added.isEmpty() && oldEnd + added.size() == document_->characterCount() - 1) {
        lowered_ += added;
    } else {
        QTextCursor part(document_);
        part.setPosition(oldEnd);
        part.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        lowered_ += part.selectedText();
    }
    lowerForSearch(lowered_, oldEnd);
    if (!following_)
        return;
    // A hit may begin up to one word before the old end, never inside the last known hit.
    const int length = int(word_.size());
    int from = std::max(0, oldEnd - length + 1);
    if (!positions_.isEmpty())
        from = std::max(from, positions_.back() + length);
    positions_ += hitPositions(QStringView(lowered_).mid(from), word_, from);
}

template <class Take> void HitList::scan(int from, Take take) const {
    QTextBlock block = document_->findBlock(from);
    if (!block.isValid())
        return;
    // The lowered text from the line of `from` on, one line at a time, dropping what lies
    // before the next possible hit: a hit may run over a line end only when the word holds one.
    auto lineText = [](const QTextBlock &b) {
        QString t = searchLowered(b.text());
        if (b.next().isValid())
            t += QChar('\n');
        return t;
    };
    QString window = lineText(block);
    int windowStart = block.position();
    qsizetype at = from - windowStart;
    for (;;) {
        const qsizetype hit = QStringView(window).indexOf(word_, std::min(at, window.size()));
        if (hit >= 0 && hit >= at) {
            if (!take(int(windowStart + hit)))
                return;
            at = hit + word_.size();
            continue;
        }
        block = block.next();
        if (!block.isValid())
            return;
        const qsizetype drop = std::min(at, window.size());
        window.remove(0, drop);
        windowStart += int(drop);
        at -= drop;
        window += lineText(block);
    }
}

void HitList::textChanged(int position, int removed, int added) {
    if (redrawing_())
        return;
    loweredValid_ = false;
    lowered_ = QString();
    if (!following_)
        return;
    // Replacing the whole text is reported one character past its end.
    const int textEnd = document_->characterCount() - 1;
    if (const int over = position + added - textEnd; over > 0) {
        added -= over;
        removed = std::max(0, removed - over);
    }
    // A change over much of the text is counted again at once: one plain scan is quicker
    // than the walk line by line.
    if (added > wholeCountSize) {
        recount(word_);
        return;
    }
    const int delta = added - removed;
    const int length = int(word_.size());

    // Hits that end before the change stay. No hit of the old text began between the last of
    // them and the change, so the search starts again at most one word before the change.
    const auto kept = std::partition_point(positions_.begin(), positions_.end(),
                                           [&](int h) { return h + length <= position; });
    const qsizetype keptCount = kept - positions_.begin();
    int from = keptCount > 0 ? positions_[keptCount - 1] + length : 0;
    from = std::max(from, position - length + 1);

    // Past the change, the hits are those of the old text, moved by delta, as soon as one of
    // them is met again: from a common hit the search goes on over the same text.
    qsizetype resume = std::lower_bound(positions_.begin(), positions_.end(), position + removed) - positions_.begin();
    const qsizetype oldCount = positions_.size();
    QList<int> fresh;
    bool inStep = false;
    scan(from, [&](int h) {
        if (h >= position + added) {
            const int old = h - delta;
            while (resume < oldCount && positions_[resume] < old)
                ++resume;
            if (resume < oldCount && positions_[resume] == old) {
                inStep = true;
                return false;
            }
        }
        fresh.append(h);
        return true;
    });
    if (!inStep)
        resume = oldCount;
    // positions_ := kept hits, fresh hits, the old hits from `resume` on moved by delta.
    positions_.remove(keptCount, resume - keptCount);
    positions_.insert(keptCount, fresh.size(), 0);
    std::copy(fresh.begin(), fresh.end(), positions_.begin() + keptCount);
    if (delta != 0)
        for (auto it = positions_.begin() + keptCount + fresh.size(); it != positions_.end(); ++it)
            *it += delta;
}

namespace {
QPushButton *smallButton(const QString &text, QWidget *parent) {
    auto *b = new QPushButton(text, parent);
    b->setMaximumWidth(25);
    return b;
}
} // namespace

ReplaceBar::ReplaceBar(QWidget *parent) : QFrame(parent) {
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 5, 0);
    row->addStretch();
    row->addWidget(new QLabel("Remplacer par ", this));
    toReplaceText = new QLineEdit(this);
    row->addWidget(toReplaceText);
    replaceOneButton = new QPushButton("Remplacer", this);
    row->addWidget(replaceOneButton);
    replaceAllButton = new QPushButton("Tout remplacer", this);
    row->addWidget(replaceAllButton);
}

SearchBar::SearchBar(Editor *editor, ReplaceBar *replaceBar, QWidget *parent)
    : QFrame(parent), editor_(editor), replaceBar_(replaceBar), hits_(editor->document(), [editor] { return editor->surligneur->drawing(); }) {
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(5, 0, 5, 0);
    row->addStretch();
    searchedText = new QLineEdit(this);
    row->addWidget(searchedText);
    numberFound = new QLabel(this);
    row->addWidget(numberFound);
    searchPrevious = smallButton("<", this);
    row->addWidget(searchPrevious);
    searchNext = smallButton(">", this);
    row->addWidget(searchNext);
    closeSearchButton = smallButton("X", this);
    closeSearchButton->setStyleSheet("QPushButton {background-color: #ff2211;}");
    row->addWidget(closeSearchButton);

    // Only the user's edits of the field search; Enter in either field does nothing.
    connect(searchedText, &QLineEdit::textEdited, this, &SearchBar::search);
    connect(searchNext, &QPushButton::clicked, this, &SearchBar::nextWord);
    connect(searchPrevious, &QPushButton::clicked, this, &SearchBar::previousWord);
    connect(closeSearchButton, &QPushButton::clicked, this, &SearchBar::closeSearch);
    connect(replaceBar->replaceOneButton, &QPushButton::clicked, this, &SearchBar::replaceOne);
    connect(replaceBar->replaceAllButton, &QPushButton::clicked, this, &SearchBar::replaceAll);
    connect(editor->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { hits_.textChanged(position, removed, added); });

    // Tab goes from the searched word to its replacement; Escape in either bar closes both
    // and gives the keyboard back to the editor.
    setTabOrder(searchedText, replaceBar->toReplaceText);
    for (QWidget *bar : {static_cast<QWidget *>(this), static_cast<QWidget *>(replaceBar)}) {
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), bar);
        escape->setContext(Qt::WidgetWithChildrenShortcut);
        connect(escape, &QShortcut::activated, this, &SearchBar::closeSearch);
    }
}

void SearchBar::CTRLFactivated() {
    show();
    searchedText->setText(editor_->textCursor().selectedText());
    search();
    // What is typed next is the searched word, never a change of the text.
    searchedText->setFocus(Qt::ShortcutFocusReason);
    searchedText->selectAll();
}

void SearchBar::textAppendedUnseen(int oldEnd, QStringView added) {
    hits_.appendedUnseen(oldEnd, added);
    listPosWords();
}

void SearchBar::search() {
    Surligneur *s = editor_->surligneur;
    s->clear_find_highlight();
    s->set_highlight_word(searchedText->text());
    s->rehighlight_find();
    // A new word is counted over the whole text; edits of the text then only update the count.
    if (searchedText->text().isEmpty())
        hits_.stopFollowing();
    else
        hits_.recount(searchedText->text());
    listPosWords();
}

void SearchBar::listPosWords() {
    if (searchedText->text().isEmpty() || !hits_.following())
        return;
    listPosW = hits_.positions();
    wcount = int(listPosW.size());
    numberFound->setText(QString::number(wcount) + " trouvé(s)");
}

void SearchBar::actuallyMoveCursor(int position) {
    QTextCursor c = editor_->textCursor();
    c.setPosition(position);
    editor_->setTextCursor(c);
}

void SearchBar::nextWord() {
    const QString word = searchedText->text();
    if (wcount <= 0 || word.isEmpty())
        return;
    if (!editor_->find(word)) {
        actuallyMoveCursor(0);
        editor_->find(word);
    }
}

void SearchBar::previousWord() {
    const QString word = searchedText->text();
    if (wcount <= 0 || word.isEmpty())
        return;
    if (!editor_->find(word, QTextDocument::FindBackward)) {
        actuallyMoveCursor(editor_->document()->characterCount() - 1);
        editor_->find(word, QTextDocument::FindBackward);
    }
}

void SearchBar::replaceOne() {
    const QString word = searchedText->text();
    if (word.isEmpty() || wcount <= 0)
        return;
    editor_->autoChange = true;
    // Only a hit of the exact letter case is replaced; another one is only stepped over.
    if (editor_->textCursor().selectedText() == word)
        editor_->insertPlainText(replaceBar_->toReplaceText->text());
    nextWord();
    editor_->surligneur->rehighlight_find();
    editor_->autoChange = false;
}

void SearchBar::replaceAll() {
    const QString word = searchedText->text();
    if (word.isEmpty() || wcount <= 0)
        return;
    editor_->autoChange = true;
    const QString replacement = replaceBar_->toReplaceText->text();
    const QList<int> hits = listPosW; // the count follows the text as soon as the edit ends
    const int length = int(word.size());
    QTextDocument *doc = editor_->document();
    const int cursorBefore = editor_->textCursor().position();

    // One undo step; from the last hit to the first, so the positions still to be handled
    // stay valid. The hits of one line are replaced together, in one edit of that line: the
    // same text as one edit per hit, in a fraction of the time on a long file. A word that
    // runs over a line end is replaced hit by hit.
    const bool oneLineWord = !searchLowered(word).contains(QChar('\n'));
    QTextCursor c(doc);
    c.beginEditBlock();
    for (qsizetype last = hits.size() - 1; last >= 0;) {
        qsizetype first = last;
        QString replaced = replacement;
        if (oneLineWord) {
            const QTextBlock line = doc->findBlock(hits[last]);
            const int lineStart = line.position();
            while (first > 0 && hits[first - 1] >= lineStart)
                --first;
            const QString text = line.text();
            replaced.clear();
            for (qsizetype i = first; i <= last; ++i) {
                if (i > first)
                    replaced += QStringView(text).mid(hits[i - 1] + length - lineStart,
                                                      hits[i] - hits[i - 1] - length);
                replaced += replacement;
            }
        }
        c.setPosition(hits[first]);
        c.setPosition(hits[last] + length, QTextCursor::KeepAnchor);
        c.insertText(replaced);
        last = first - 1;
    }
    c.endEditBlock();

    // The cursor stays by the text it stood by: moved by the replacements before it, at the
    // start of a replaced hit it stood in.
    const int growth = int(replacement.size()) - length;
    int cursorAfter = cursorBefore;
    for (int h : hits) {
        if (h >= cursorBefore)
            break;
        if (h + length <= cursorBefore) {
            cursorAfter += growth;
        } else {
            cursorAfter += h - cursorBefore;
            break;
        }
    }
    if (editor_->textCursor().position() != cursorAfter || editor_->textCursor().hasSelection())
        actuallyMoveCursor(cursorAfter);
    editor_->surligneur->rehighlight_find();
    editor_->autoChange = false;
}

void SearchBar::closeSearch() {
    QWidget *keyboard = QApplication::focusWidget();
    const bool hadKeyboard = keyboard && (isAncestorOf(keyboard) || replaceBar_->isAncestorOf(keyboard));
    hide();
    editor_->surligneur->clear_find_highlight();
    replaceBar_->hide();
    if (hadKeyboard)
        editor_->setFocus(Qt::OtherFocusReason);
}
