#pragma once

// Shared by the search and column-editing tests: a window with one file open in a tab, and a
// picture of what the highlighter drew on a line.

#include "GuiTestSupport.h"

#include "Gui/Editor.h"
#include "Gui/SearchBar.h"
#include "Gui/Surligneur.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>

#include <string>

// One file open in a shown, active window.
struct OpenTab {
    explicit OpenTab(const std::string &text, const std::string &name = "T.carnet") {
        t.w().file_open(t.write(name, text));
        tab = t.current();
        editor = tab->editor;
        t.showActive();
        editor->setFocus();
    }
    WindowUnderTest t;
    FileTab *tab;
    Editor *editor;

    QTextBlock line(int n) const { return editor->document()->findBlockByNumber(n); }
    // Places the cursor at `column` of line `n` (0-based), without selection.
    void putCursor(int n, int column) const {
        QTextCursor c(editor->document());
        c.setPosition(line(n).position() + column);
        editor->setTextCursor(c);
    }
    void select(int from, int to) const {
        QTextCursor c(editor->document());
        c.setPosition(from);
        c.setPosition(to, QTextCursor::KeepAnchor);
        editor->setTextCursor(c);
    }
    QString text() const { return editor->toPlainText(); }
};

// One character per character of the line: 'h' a search hit, 'b' the column mark before the
// column, 'a' the column mark at the column, '.' nothing, '?' any other format.
inline QString drawn(const QTextBlock &block) {
    QString picture(block.length() - 1, QChar('.'));
    for (const QTextLayout::FormatRange &r : block.layout()->formats()) {
        QChar mark('?');
        if (r.format == Surligneur::hitFormat())
            mark = 'h';
        else if (r.format == Surligneur::beforeColumnFormat())
            mark = 'b';
        else if (r.format == Surligneur::atColumnFormat())
            mark = 'a';
        for (int i = r.start; i < r.start + r.length && i < picture.size(); ++i)
            picture[i] = mark;
    }
    return picture;
}
