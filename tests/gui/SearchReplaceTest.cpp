// Search and replace in a file tab: the bars, the count of hits, the highlighting, stepping
// through the hits with wrap-around, and the two replace buttons.

#include "EditorTestHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QRandomGenerator>

namespace {

// The key goes to the main window rather than to the focused widget, so the tests can call this
// whether the field, the editor or a button last took the focus.
void ctrl(OpenTab &o, Qt::Key key) { QTest::keyClick(o.t.window.get(), key, Qt::ControlModifier); }

// Types the searched word in the field, key by key, as the user does. A word over a line end
// cannot be typed: it is selected in the editor and taken with Ctrl+F.
void typeSearch(OpenTab &o, const QString &word) {
    // The line-end case needs the word to stand in the text in the same letter case, since indexOf
    // compares exactly, whereas the search itself ignores case.
    if (word.contains('\n')) {
        const qsizetype at = o.text().indexOf(word);
        // In a helper, QVERIFY records the failure and leaves this function alone; the calling
        // test runs on, so its own checks may then fail too.
        QVERIFY(at >= 0);
        o.select(int(at), int(at + word.size()));
        ctrl(o, Qt::Key_F);
        return;
    }
    // Keys go in at the field's cursor and replace what is selected there. To search a second
    // word, a caller first selects the whole field, otherwise the new word is joined to the old
    // one.
    QLineEdit *field = o.tab->searchBar->searchedText;
    field->setFocus();
    for (QChar c : word) {
        // ASCII characters are sent as ordinary key clicks. Others, such as é, travel as the text
        // of an event with Qt::Key_unknown, because the line edit inserts the event's text and
        // needs no key code.
        if (c.unicode() < 0x80)
            QTest::keyClick(field, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Reference for the positions the search bar keeps up to date: the whole text and the word are
// both lowered, then all hits are found again. Lowering one side alone would lose the hits that
// differ in letter case.
QList<int> countedFromScratch(const OpenTab &o) {
    return hitPositions(searchLowered(o.text()), searchLowered(o.tab->searchBar->searchedText->text()));
}

// The count as the user reads it, for example "4 trouvé(s)". The tests check it beside wcount and
// listPosW, so the label and the stored hits cannot drift apart unnoticed.
QString label(const OpenTab &o) { return o.tab->searchBar->numberFound->text(); }

} // namespace

// Each test opens its own tab, so no word, selection or highlighting passes from one to the next.
// Expected highlighting is written with one character per character of the line: h inside a hit, a
// dot elsewhere. Positions in listPosW count from the start of the text, with each line end as one
// character.
class SearchReplaceTest : public QObject {
    Q_OBJECT
private slots:
    // The layout is checked by index, so a widget added or moved in a bar shifts the items after
    // it and these numbers must follow.
    void barsAreBuiltHiddenInTheirOrder() {
        OpenTab o("abc\n");
        SearchBar *s = o.tab->searchBar;
        ReplaceBar *r = o.tab->replaceBar;
        QVERIFY(s->isHidden());
        QVERIFY(r->isHidden());
        QCOMPARE(s->frameShape(), QFrame::NoFrame);
        QCOMPARE(r->frameShape(), QFrame::NoFrame);
        QCOMPARE(s->layout()->contentsMargins(), QMargins(5, 0, 5, 0));
        QCOMPARE(r->layout()->contentsMargins(), QMargins(5, 0, 5, 0));
        // The spacer comes first, ahead of the widgets, so the field starts at index 1.
        QVERIFY(s->layout()->itemAt(0)->spacerItem());
        QCOMPARE(s->layout()->itemAt(1)->widget(), s->searchedText);
        QCOMPARE(s->layout()->itemAt(2)->widget(), s->numberFound);
        QCOMPARE(s->layout()->itemAt(3)->widget(), s->searchPrevious);
        QCOMPARE(s->layout()->itemAt(4)->widget(), s->searchNext);
        QCOMPARE(s->layout()->itemAt(5)->widget(), s->closeSearchButton);
        for (QPushButton *b : {s->searchPrevious, s->searchNext, s->closeSearchButton})
            QCOMPARE(b->maximumWidth(), 25);
        QCOMPARE(s->searchPrevious->text(), QString("<"));
        QCOMPARE(s->searchNext->text(), QString(">"));
        QCOMPARE(s->closeSearchButton->text(), QString("X"));
        QCOMPARE(s->closeSearchButton->styleSheet(), QString("QPushButton {background-color: #ff2211;}"));
        // Before any search the label is empty, which differs from the "0 trouvé(s)" shown when a
        // word was searched and not found.
        QVERIFY(s->numberFound->text().isEmpty());
        QVERIFY(r->layout()->itemAt(0)->spacerItem());
        QCOMPARE(qobject_cast<QLabel *>(r->layout()->itemAt(1)->widget())->text(), QString("Remplacer par "));
        QCOMPARE(r->layout()->itemAt(2)->widget(), r->toReplaceText);
        QCOMPARE(r->replaceOneButton->text(), QString("Remplacer"));
        QCOMPARE(r->layout()->itemAt(3)->widget(), r->replaceOneButton);
        QCOMPARE(r->replaceAllButton->text(), QString("Tout remplacer"));
        QCOMPARE(r->layout()->itemAt(4)->widget(), r->replaceAllButton);
        // The bars stand above the editor.
        QCOMPARE(o.tab->layout()->itemAt(0)->widget(), s);
        QCOMPARE(o.tab->layout()->itemAt(1)->widget(), r);
        QCOMPARE(o.tab->layout()->itemAt(2)->widget(), o.editor);
    }

    void ctrlFAndCtrlHOpenTheBarsAndXClosesBoth() {
        OpenTab o("abc abc\n");
        ctrl(o, Qt::Key_F);
        QVERIFY(o.tab->searchBar->isVisible());
        QVERIFY(o.tab->replaceBar->isHidden());
        QCOMPARE(QApplication::focusWidget(), o.tab->searchBar->searchedText); // typing searches
        ctrl(o, Qt::Key_H);
        QVERIFY(o.tab->searchBar->isVisible());
        QVERIFY(o.tab->replaceBar->isVisible());

        typeSearch(o, "b");
        // In "abc abc" the letter b stands at columns 1 and 5, hence one h at each of them.
        QCOMPARE(drawn(o.line(0)), QString(".h...h."));
        QTest::mouseClick(o.tab->searchBar->closeSearchButton, Qt::LeftButton);
        QVERIFY(o.tab->searchBar->isHidden());
        QVERIFY(o.tab->replaceBar->isHidden());
        // Closing must wipe the highlighting even though the word stays in the field.
        QCOMPARE(drawn(o.line(0)), QString("......."));
        QCOMPARE(o.tab->searchBar->searchedText->text(), QString("b")); // kept
        // The count goes on while the bars are hidden.
        o.putCursor(0, 0);
        // The b typed at the very start gives "babc abc", so the two hits become three with the
        // bars still closed.
        QTest::keyClick(o.editor, Qt::Key_B, Qt::NoModifier);
        QCOMPARE(o.tab->searchBar->wcount, 3);
    }

    // Typed just after opening the bars, a number goes into the search field and never into
    // the field book; Tab then reaches the replacement and Escape gives the editor back.
    void openingTheBarsTakesTheKeyboard_data() {
        // The number picks the way in: the two shortcuts, then the two window actions behind the
        // buttons. All four must leave the keyboard in the search field.
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("replaceBar");
        QTest::newRow("Ctrl+F") << 0 << false;
        QTest::newRow("Ctrl+H") << 1 << true;
        QTest::newRow("Rechercher") << 2 << false;
        QTest::newRow("Rechercher et remplacer") << 3 << true;
    }
    void openingTheBarsTakesTheKeyboard() {
        QFETCH(int, how);
        QFETCH(bool, replaceBar);
        const std::string text = "A1 0.02000 0100 2001\n";
        OpenTab o(text);
        // "A1" is selected before opening so that the field starts with a word in it; this shows
        // that the first key typed replaces that word instead of adding to it.
        o.select(0, 2);
        switch (how) {
        case 0: ctrl(o, Qt::Key_F); break;
        case 1: ctrl(o, Qt::Key_H); break;
        case 2: o.t.w().search_action(); break;
        default: o.t.w().search_replace_action(); break;
        }
        QLineEdit *field = o.tab->searchBar->searchedText;
        QLineEdit *replacement = o.tab->replaceBar->toReplaceText;
        QCOMPARE(QApplication::focusWidget(), field);
        QCOMPARE(replacement->isVisible(), replaceBar);
        // The selected text taken into the field is replaced by what is typed.
        QTest::keyClicks(QApplication::focusWidget(), "2001");
        // Had "A1" not been selected in the field, the typing would have given "A12001" or
        // "2001A1".
        QCOMPARE(field->text(), QString("2001"));
        QCOMPARE(o.text(), QString::fromStdString(text));
        QCOMPARE(label(o), QString("1 trouvé(s)"));
        if (replaceBar) {
            // Tab is sent to whichever widget has the focus, so the check covers the real tab
            // order from the search field to the replacement.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), replacement);
            QTest::keyClicks(QApplication::focusWidget(), "2002");
            QCOMPARE(replacement->text(), QString("2002"));
            QCOMPARE(o.text(), QString::fromStdString(text));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(o.tab->searchBar->isHidden());
        QVERIFY(o.tab->replaceBar->isHidden());
        // The line is 20 characters long, and Escape must clear the hit on "2001" just as the X
        // button does.
        QCOMPARE(drawn(o.line(0)), QString(20, QChar('.')));
        QCOMPARE(QApplication::focusWidget(), o.editor);
        o.putCursor(0, 0);
        QTest::keyClicks(QApplication::focusWidget(), "X");
        QCOMPARE(o.text(), "X" + QString::fromStdString(text)); // the editor types again
    }

    void toolbarButtonsOpenTheBarsOfTheTabShown() {
        OpenTab o("abc\n");
        // Opening a second file makes its tab the current one, so o.tab is now in the background
        // and its bars must stay hidden.
        o.t.w().file_open(o.t.write("Other.obs", "x\n"));
        FileTab *other = o.t.current();
        o.t.w().search_action();
        QVERIFY(other->searchBar->isVisible());
        QVERIFY(o.tab->searchBar->isHidden());
        o.t.w().search_replace_action();
        QVERIFY(other->replaceBar->isVisible());
        QVERIFY(o.tab->replaceBar->isHidden());
    }

    void theSelectedTextIsSearchedInEveryLetterCase() {
        OpenTab o("Rep rep\nREP x rEp\n");
        o.select(0, 3);
        ctrl(o, Qt::Key_F);
        QCOMPARE(o.tab->searchBar->searchedText->text(), QString("Rep"));
        QCOMPARE(drawn(o.line(0)), QString("hhh.hhh"));
        QCOMPARE(drawn(o.line(1)), QString("hhh...hhh"));
        QCOMPARE(label(o), QString("4 trouvé(s)"));
        // The first line takes positions 0 to 6 and its line end 7, so "REP" starts at 8 and "rEp"
        // at 14.
        QCOMPARE(o.tab->searchBar->listPosW, (QList<int>{0, 4, 8, 14}));

        // Nothing selected: the field is emptied, nothing is highlighted, the count stays.
        o.putCursor(0, 0);
        ctrl(o, Qt::Key_F);
        QVERIFY(o.tab->searchBar->searchedText->text().isEmpty());
        QCOMPARE(drawn(o.line(0)), QString("......."));
        QCOMPARE(drawn(o.line(1)), QString("........."));
        QCOMPARE(label(o), QString("4 trouvé(s)"));
        // Emptying the field clears the highlighting but leaves the count alone, so wcount can be
        // non-zero while the field is empty.
        QCOMPARE(o.tab->searchBar->wcount, 4);
    }

    void hitRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QList<int>>("hits");
        QTest::addColumn<QString>("firstLine");
        // After a hit the search resumes past its end: in "aaaa" the hit at 0 takes two letters
        // and the next starts at 2. Overlapping hits would give 0, 1 and 2.
        QTest::newRow("[aa][aa]: hits never overlap") << "aaaa" << "aa" << QList<int>{0, 2} << "hhhh";
        QTest::newRow("[aa][aa]a") << "aaaaa" << "aa" << QList<int>{0, 2} << "hhhh.";
        QTest::newRow("letter case ignored") << "Été ÉTÉ été" << "éTé" << QList<int>{0, 4, 8} << "hhh.hhh.hhh";
        // The hit starts at 2, on the last letter of the first line, and runs into the second. It
        // is counted, but the first line shows no highlighting for it.
        QTest::newRow("over a line end") << "xab\nab" << "b\na" << QList<int>{2} << "...";
        QTest::newRow("no hit") << "abc" << "abd" << QList<int>{} << "...";
        QTest::newRow("non-breaking space reads as a space") << QString("a") + QChar(0xa0) + "b" << "a b"
                                                                 << QList<int>{0} << "hhh";
    }
    void hitRule() {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(QList<int>, hits);
        QFETCH(QString, firstLine);
        OpenTab o("");
        // The row's text is set in the editor directly instead of coming from the opened file, so
        // it is searched just as the row gives it, with no line end added.
        o.editor->setPlainText(text);
        ctrl(o, Qt::Key_F);
        typeSearch(o, word);
        QCOMPARE(o.tab->searchBar->listPosW, hits);
        QCOMPARE(o.tab->searchBar->wcount, int(hits.size()));
        QCOMPARE(label(o), QString("%1 trouvé(s)").arg(hits.size()));
        QCOMPARE(drawn(o.line(0)), firstLine);
    }

    void nextAndPreviousWrapAround() {
        OpenTab o("ab x\nAB\nyab\n");
        ctrl(o, Qt::Key_F);
        typeSearch(o, "ab");
        SearchBar *s = o.tab->searchBar;
        o.putCursor(0, 0);
        // Start and text are compared together: the text keeps its own letter case, so "AB" tells
        // the second hit from the others.
        auto selection = [&] { return std::make_pair(o.editor->textCursor().selectionStart(),
                                                     o.editor->textCursor().selectedText()); };
        // The hits start at 0, 5 and 9. The cursor is at 0 with nothing selected, and the hit that
        // begins right there is the one taken, not skipped.
        QTest::mouseClick(s->searchNext, Qt::LeftButton);
        QCOMPARE(selection(), std::make_pair(0, QString("ab")));
        QTest::mouseClick(s->searchNext, Qt::LeftButton);
        QCOMPARE(selection(), std::make_pair(5, QString("AB")));
        QTest::mouseClick(s->searchNext, Qt::LeftButton);
        QCOMPARE(selection(), std::make_pair(9, QString("ab")));
        QTest::mouseClick(s->searchNext, Qt::LeftButton); // last hit: back to the first
        QCOMPARE(selection(), std::make_pair(0, QString("ab")));
        QTest::mouseClick(s->searchPrevious, Qt::LeftButton); // first hit: on to the last
        QCOMPARE(selection(), std::make_pair(9, QString("ab")));
        QTest::mouseClick(s->searchPrevious, Qt::LeftButton);
        QCOMPARE(selection(), std::make_pair(5, QString("AB")));
    }

    void stepButtonsDoNothingWhenNothingWasFound() {
        OpenTab o("ab ab\n");
        ctrl(o, Qt::Key_F);
        typeSearch(o, "zz");
        QCOMPARE(label(o), QString("0 trouvé(s)"));
        // The cursor is put at 2, away from the start, so that a jump to the beginning would show
        // up as well as a selection.
        o.putCursor(0, 2);
        QTest::mouseClick(o.tab->searchBar->searchNext, Qt::LeftButton);
        QTest::mouseClick(o.tab->searchBar->searchPrevious, Qt::LeftButton);
        QCOMPARE(o.editor->textCursor().position(), 2);
        QVERIFY(!o.editor->textCursor().hasSelection());
    }

    void enterInTheFieldsDoesNothing() {
        OpenTab o("ab ab\n");
        ctrl(o, Qt::Key_H);
        typeSearch(o, "ab");
        // From position 1 a step to the next or previous hit would move the cursor, so finding it
        // still at 1 proves that Return did not step.
        o.putCursor(0, 1);
        QTest::keyClick(o.tab->searchBar->searchedText, Qt::Key_Return);
        QTest::keyClick(o.tab->replaceBar->toReplaceText, Qt::Key_Return);
        QCOMPARE(o.editor->textCursor().position(), 1);
        QCOMPARE(o.text(), QString("ab ab\n"));
    }

    void replaceOneReplacesOnlyTheExactLetterCase() {
        OpenTab o("REP rep Rep\n");
        ctrl(o, Qt::Key_H);
        typeSearch(o, "rep");
        o.tab->replaceBar->toReplaceText->setText("X");
        // "REP" is a hit for the search, but its case differs from "rep", so the button leaves it
        // and moves on to the hit at 4. The second click finds "rep" selected, replaces it and
        // moves on again, to "Rep".
        o.select(0, 3); // REP
        QTest::mouseClick(o.tab->replaceBar->replaceOneButton, Qt::LeftButton);
        QCOMPARE(o.text(), QString("REP rep Rep\n"));
        QCOMPARE(o.editor->textCursor().selectionStart(), 4); // stepped to the next hit
        QTest::mouseClick(o.tab->replaceBar->replaceOneButton, Qt::LeftButton);
        QCOMPARE(o.text(), QString("REP X Rep\n"));
        QCOMPARE(o.editor->textCursor().selectedText(), QString("Rep"));
        QCOMPARE(label(o), QString("2 trouvé(s)"));
        QCOMPARE(drawn(o.line(0)), QString("hhh...hhh"));
    }

    void replaceAllIsOneUndoStep() {
        OpenTab o("aXa\n");
        ctrl(o, Qt::Key_H);
        typeSearch(o, "a");
        o.tab->replaceBar->toReplaceText->setText("ab");
        // One letter is added by the replacement in front of the cursor, so position 2 has to
        // become 3 for it to stay before the same a.
        o.putCursor(0, 2); // before the second a
        QTest::mouseClick(o.tab->replaceBar->replaceAllButton, Qt::LeftButton);
        // The replacement contains the searched word. Searching again from inside the inserted
        // text would replace without end, so each original hit must be replaced once.
        QCOMPARE(o.text(), QString("abXab\n"));
        QCOMPARE(o.editor->textCursor().position(), 3); // still before it
        // The replacement holds the word: new hits, counted, not replaced.
        QCOMPARE(label(o), QString("2 trouvé(s)"));
        QCOMPARE(o.tab->searchBar->listPosW, (QList<int>{0, 3}));
        QCOMPARE(drawn(o.line(0)), QString("h..h."));
        // A single undo has to bring back both replacements, and the hit list has to follow it,
        // returning from 0 and 3 to 0 and 2.
        o.editor->undo();
        QCOMPARE(o.text(), QString("aXa\n"));
        QCOMPARE(o.tab->searchBar->listPosW, (QList<int>{0, 2}));
    }

    void replaceButtonsDoNothingWithoutAWordOrAHit() {
        OpenTab o("abc\n");
        ctrl(o, Qt::Key_H);
        o.tab->replaceBar->toReplaceText->setText("Z");
        // Selected after the bars are opened, so the letter does not reach the search field: both
        // buttons are clicked with a selection but an empty word.
        o.select(0, 1);
        QTest::mouseClick(o.tab->replaceBar->replaceAllButton, Qt::LeftButton);
        QTest::mouseClick(o.tab->replaceBar->replaceOneButton, Qt::LeftButton);
        // Now there is a word, but no hit for it in "abc".
        typeSearch(o, "q");
        QTest::mouseClick(o.tab->replaceBar->replaceAllButton, Qt::LeftButton);
        QCOMPARE(o.text(), QString("abc\n"));
    }

    void typingInTheEditorFollowsTheCountAndTheHighlighting() {
        OpenTab o("ab\ncd\n");
        ctrl(o, Qt::Key_F);
        typeSearch(o, "ab");
        QCOMPARE(label(o), QString("1 trouvé(s)"));
        o.editor->setFocus();
        o.putCursor(1, 2);
        // The second line becomes "cda", which holds no hit yet; the B that follows completes "aB"
        // and the count rises at once, whatever the case.
        QTest::keyClicks(o.editor, "a");
        QCOMPARE(label(o), QString("1 trouvé(s)"));
        QTest::keyClicks(o.editor, "B");
        QCOMPARE(label(o), QString("2 trouvé(s)"));
        QCOMPARE(drawn(o.line(1)), QString("..hh"));
        QTest::keyClick(o.editor, Qt::Key_Backspace);
        QCOMPARE(label(o), QString("1 trouvé(s)"));
        QCOMPARE(drawn(o.line(1)), QString("..."));
        // The word typed again counts over the text as it is now.
        QTest::keyClicks(o.editor, "Ab");
        // Without this the word would be added to the one already there and the search would be
        // for "abab".
        o.tab->searchBar->searchedText->selectAll();
        typeSearch(o, "ab");
        QCOMPARE(label(o), QString("2 trouvé(s)"));
        // The text is now "ab", a line end, then "cdaAb": the second line starts at 3, so its hit
        // is at 6.
        QCOMPARE(o.tab->searchBar->listPosW, (QList<int>{0, 6}));
    }

    // The count follows edits without counting the whole text again; after each edit it must
    // be the count of the whole text.
    void theCountFollowsEveryKindOfEdit_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        // Runs are the hard case, since hits do not overlap: one letter put into or taken out of a
        // run can move every later hit in that run, not just those touching the edit.
        QTest::newRow("aa in runs of a") << "aa" << "aaa aaaa\naaaaa a\naa";
        // The hits cross from one line to the next, so an edit in one line can make or break a hit
        // that starts in the line before.
        QTest::newRow("word over a line end") << "a\nb" << "xa\nb a\nba\nb";
        QTest::newRow("field-book word") << "nan" << "P1  nan  1.0  nan\nP2  NaN  nan\n### nan nan\n";
    }
    void theCountFollowsEveryKindOfEdit() {
        QFETCH(QString, word);
        QFETCH(QString, text);
        OpenTab o(text.toStdString());
        ctrl(o, Qt::Key_F);
        typeSearch(o, word);
        QCOMPARE(o.tab->searchBar->listPosW, countedFromScratch(o));
        // The fixed seed makes the same edits on every run, so a failing step can be reproduced.
        QRandomGenerator random(7);
        const QStringList inserts = {"a", "n", "\n", "aa", "A", "an", "b", "x\na", "na"};
        for (int step = 0; step < 300; ++step) {
            const int size = int(o.text().size());
            // The upper bound of bounded() is excluded, so size + 1 lets an edit fall at the very
            // end of the text too.
            const int at = int(random.bounded(size + 1));
            // Up to three characters are taken, cut short near the end, because a position past
            // the end of the document is not valid for the cursor.
            const int span = std::min(int(random.bounded(4)), size - at);
            QTextCursor c(o.editor->document());
            c.setPosition(at);
            c.setPosition(at + span, QTextCursor::KeepAnchor);
            // Two of the four values insert, replacing the selected span if there is one. A
            // removal with an empty span changes nothing, and the count must hold then as well.
            switch (random.bounded(4)) {
            case 0: c.removeSelectedText(); break;
            case 3: o.editor->undo(); break;
            default: c.insertText(inserts[int(random.bounded(inserts.size()))]);
            }
            // Compared after each edit rather than once at the end, so an error is caught at the
            // step that causes it and cannot be hidden by a later edit.
            QCOMPARE(o.tab->searchBar->listPosW, countedFromScratch(o));
            QCOMPARE(o.tab->searchBar->wcount, int(o.tab->searchBar->listPosW.size()));
        }
    }

    // A long text: the lines out of view are drawn as they come into view.
    void linesOutOfViewAreDrawnWhenShown() {
        std::string text;
        for (int i = 0; i < 3 * Surligneur::wholeTextLines; ++i)
            text += "P" + std::to_string(i) + " nan 1.0\n";
        OpenTab o(text);
        ctrl(o, Qt::Key_F);
        typeSearch(o, "nan");
        // The count covers the whole text from the start; it is the highlighting alone that waits
        // for a line to be shown.
        QCOMPARE(o.tab->searchBar->wcount, 3 * Surligneur::wholeTextLines);
        // The last line but one, far below the first view. Its text "P1498" also ties this test to
        // wholeTextLines being 500, as 3 * 500 - 2 = 1498; changing that constant means changing
        // the texts expected here.
        const int far = 3 * Surligneur::wholeTextLines - 2;
        QCOMPARE(o.line(far).text(), QString("P1498 nan 1.0"));
        QCOMPARE(drawn(o.line(0)), QString("...hhh...."));
        QCOMPARE(drawn(o.line(far)), QString(".............")); // not drawn while out of view
        o.putCursor(far, 0);
        // repaint() paints at once, whereas update() would wait for the event loop, and the line
        // gets its highlighting when it is painted.
        o.editor->viewport()->repaint();
        QCOMPARE(drawn(o.line(far)), QString("......hhh...."));
        // A new word: the line shown is drawn for it, whatever was drawn before.
        o.tab->searchBar->searchedText->selectAll();
        typeSearch(o, "1.0");
        o.editor->viewport()->repaint();
        QCOMPARE(drawn(o.line(far)), QString("..........hhh"));
        QCOMPARE(o.tab->searchBar->wcount, 3 * Surligneur::wholeTextLines);

        // "Tout remplacer": the lines out of view get their hits as they come into view.
        o.tab->replaceBar->show();
        // The replacement holds the word twice, so each line goes from one hit to two, and the
        // total from 3 to 6 times wholeTextLines.
        o.tab->replaceBar->toReplaceText->setText("1.0 1.0");
        QTest::mouseClick(o.tab->replaceBar->replaceAllButton, Qt::LeftButton);
        QCOMPARE(o.tab->searchBar->wcount, 6 * Surligneur::wholeTextLines);
        QCOMPARE(o.tab->searchBar->listPosW, countedFromScratch(o));
        // Both ends of the text are visited, each brought into view and painted before its
        // highlighting is read.
        for (int n : {0, far}) {
            o.putCursor(n, 0);
            o.editor->viewport()->repaint();
            QVERIFY(drawn(o.line(n)).endsWith("hhh.hhh"));
        }
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so the moc output has to be included here,
// after the class, for the test to link.
ORVANE_GUI_TEST_MAIN(SearchReplaceTest)
#include "SearchReplaceTest.moc"
