// Column editing: Alt+click and Alt+Up/Down gather lines into a column cursor; what is typed,
// removed or moved at the column is done on each of its lines, and the highlighter marks the
// two characters on either side of the column.

#include "EditorTestHelpers.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

// Lines 1 to 6; line 3 is shorter than the column used below.
const std::string sixLines = "0123456789\n"
                             "abcdefgh\n"
                             "xy\n"
                             "ABCDEFGH\n"
                             "klmnopqr\n"
                             "end";

void altDown(Editor *e) { QTest::keyPress(e, Qt::Key_Alt, Qt::AltModifier); }
void altUp(Editor *e) { QTest::keyRelease(e, Qt::Key_Alt, Qt::NoModifier); }

// Clicks at `column` of line `n` (0-based), with the given modifiers.
void clickAt(OpenTab &o, int n, int column, Qt::KeyboardModifiers mods) {
    QTextCursor c(o.editor->document());
    c.setPosition(o.line(n).position() + column);
    const QPoint at = o.editor->cursorRect(c).center() + QPoint(1, 0);
    QTest::mouseClick(o.editor->viewport(), Qt::LeftButton, mods, at);
}

// The column cursor of the first example: Alt+click at column 4 of line 2, then on lines 3
// and 5 away from the column.
void columnOnLines2_3_5(OpenTab &o) {
    altDown(o.editor);
    clickAt(o, 1, 4, Qt::AltModifier);
    clickAt(o, 2, 1, Qt::AltModifier);
    clickAt(o, 4, 7, Qt::AltModifier);
    altUp(o.editor);
}

QList<int> columnLines(const Editor *e) {
    QList<int> n;
    for (const QTextBlock &b : e->altBlocks)
        n << b.blockNumber();
    return n;
}

int cursorLine(const OpenTab &o) { return o.editor->textCursor().blockNumber(); }
int cursorColumn(const OpenTab &o) { return o.editor->textCursor().positionInBlock(); }

QStringList lines(const OpenTab &o) { return o.text().split('\n'); }

} // namespace

class ColumnEditingTest : public QObject {
    Q_OBJECT
private slots:
    void altClicksGatherLinesAtTheFirstColumn() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        QCOMPARE(o.editor->altPos, 4);
        QCOMPARE(columnLines(o.editor), (QList<int>{1, 2, 4}));
        QCOMPARE(cursorLine(o), 4);
        QCOMPARE(cursorColumn(o), 4);
        QCOMPARE(lines(o)[2], QString("xy  ")); // padded up to the column
        QCOMPARE(drawn(o.line(1)), QString("...ba..."));
        QCOMPARE(drawn(o.line(2)), QString("...b"));
        QCOMPARE(drawn(o.line(4)), QString("...ba..."));
        QCOMPARE(drawn(o.line(3)), QString("........"));
        // An Alt+click on a line already gathered only puts the cursor at the column.
        altDown(o.editor);
        clickAt(o, 1, 7, Qt::AltModifier);
        altUp(o.editor);
        QCOMPARE(columnLines(o.editor), (QList<int>{1, 2, 4}));
        QCOMPARE(cursorLine(o), 1);
        QCOMPARE(cursorColumn(o), 4);
    }

    void typingBackspaceAndDeleteWorkOnEveryLine() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        QTest::keyClicks(o.editor, "XY");
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcdXYefgh", "xy  XY", "ABCDEFGH", "klmnXYopqr", "end"}));
        QCOMPARE(o.editor->altPos, 6);
        QCOMPARE(cursorColumn(o), 6);
        QCOMPARE(drawn(o.line(2)), QString(".....b"));

        QTest::keyClick(o.editor, Qt::Key_Backspace);
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcdXefgh", "xy  X", "ABCDEFGH", "klmnXopqr", "end"}));
        QCOMPARE(o.editor->altPos, 5);

        QTest::keyClick(o.editor, Qt::Key_Delete); // line 3 has nothing at the column
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcdXfgh", "xy  X", "ABCDEFGH", "klmnXpqr", "end"}));
        QCOMPARE(o.editor->altPos, 5);
        QCOMPARE(cursorColumn(o), 5);

        QTest::keyClick(o.editor, Qt::Key_Tab);
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcdX    fgh", "xy  X    ", "ABCDEFGH", "klmnX    pqr", "end"}));
        QCOMPARE(o.editor->altPos, 9);

        // One undo takes back the key on every line of the column and drops the column cursor.
        QTest::keyClick(o.editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcdXfgh", "xy  X", "ABCDEFGH", "klmnXpqr", "end"}));
        QCOMPARE(o.editor->altPos, -1);
        QCOMPARE(drawn(o.line(1)).count('.'), o.line(1).length() - 1);
    }

    void eachKeyTypedAtTheColumnIsUndoneOnEveryLineAtOnce() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        const QStringList before = lines(o);
        QTest::keyClicks(o.editor, "1");
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcd1efgh", "xy  1", "ABCDEFGH", "klmn1opqr", "end"}));
        QTest::keyClick(o.editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(lines(o), before);
        QTest::keyClick(o.editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(lines(o), (QStringList{"0123456789", "abcd1efgh", "xy  1", "ABCDEFGH", "klmn1opqr", "end"}));
    }

    void returnAndEscapeDropTheColumnWithoutALineBreak_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void returnAndEscapeDropTheColumnWithoutALineBreak() {
        QFETCH(int, key);
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        const QString before = o.text();
        QTest::keyClick(o.editor, Qt::Key(key));
        QCOMPARE(o.text(), before);
        QCOMPARE(o.editor->altPos, -1);
        QVERIFY(o.editor->altBlocks.isEmpty());
        QCOMPARE(drawn(o.line(1)), QString("........"));
        QCOMPARE(drawn(o.line(4)), QString("........"));
    }

    void pageDownDropsTheColumnAndMovesOn() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        QTest::keyClick(o.editor, Qt::Key_PageDown);
        QCOMPARE(o.editor->altPos, -1);
        QCOMPARE(cursorLine(o), 5);
    }

    // What the arrow keys do to the column cursor of lines 2, 3 and 5 at column 4.
    void arrowKeysMoveTheColumnOrTheLines_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("column");
        QTest::addColumn<QList<int>>("gathered");
        QTest::addColumn<int>("line");
        QTest::addColumn<QStringList>("text");
        const QStringList padded{"0123456789", "abcdefgh", "xy  ", "ABCDEFGH", "klmnopqr", "end"};
        QTest::newRow("Home and End do nothing")
            << QList<int>{Qt::Key_Home, Qt::Key_End} << 4 << QList<int>{1, 2, 4} << 4 << padded;
        QTest::newRow("Left") << QList<int>{Qt::Key_Left} << 3 << QList<int>{1, 2, 4} << 4 << padded;
        QTest::newRow("Left at column 0 stays")
            << QList<int>(5, Qt::Key_Left) << 0 << QList<int>{1, 2, 4} << 4 << padded;
        QTest::newRow("Right past the end of line 3 adds one space")
            << QList<int>{Qt::Key_Right} << 5 << QList<int>{1, 2, 4} << 4
            << QStringList{"0123456789", "abcdefgh", "xy   ", "ABCDEFGH", "klmnopqr", "end"};
        QTest::newRow("Up moves every line up")
            << QList<int>{Qt::Key_Up} << 4 << QList<int>{0, 1, 3} << 3 << padded;
        QTest::newRow("Down pads the lines it reaches")
            << QList<int>{Qt::Key_Down} << 4 << QList<int>{2, 3, 5} << 5
            << QStringList{"0123456789", "abcdefgh", "xy  ", "ABCDEFGH", "klmnopqr", "end "};
        QTest::newRow("Down at the last line changes nothing more")
            << QList<int>{Qt::Key_Down, Qt::Key_Down} << 4 << QList<int>{2, 3, 5} << 5
            << QStringList{"0123456789", "abcdefgh", "xy  ", "ABCDEFGH", "klmnopqr", "end "};
    }
    void arrowKeysMoveTheColumnOrTheLines() {
        QFETCH(QList<int>, keys);
        QFETCH(int, column);
        QFETCH(QList<int>, gathered);
        QFETCH(int, line);
        QFETCH(QStringList, text);
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        for (int key : keys)
            QTest::keyClick(o.editor, Qt::Key(key));
        QCOMPARE(o.editor->altPos, column);
        QCOMPARE(columnLines(o.editor), gathered);
        QCOMPARE(cursorLine(o), line);
        QCOMPARE(cursorColumn(o), column);
        QCOMPARE(lines(o), text);
        for (int n : gathered)
            QCOMPARE(drawn(o.line(n)).mid(std::max(column - 1, 0), 2).remove('.').right(1),
                     QString(column < o.line(n).length() - 1 ? "a" : "b"));
    }

    void shiftDoesNotChangeWhatAnArrowDoes() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        QTest::keyClick(o.editor, Qt::Key_Up, Qt::ShiftModifier);
        QCOMPARE(columnLines(o.editor), (QList<int>{0, 1, 3}));
        QVERIFY(!o.editor->textCursor().hasSelection());
    }

    void altDownThreeTimesGathersFourLines() {
        OpenTab o(sixLines);
        o.putCursor(1, 3);
        altDown(o.editor);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(o.editor, Qt::Key_Down, Qt::AltModifier);
        altUp(o.editor);
        QCOMPARE(o.editor->altPos, 3);
        QCOMPARE(columnLines(o.editor), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(cursorLine(o), 4);
        QCOMPARE(cursorColumn(o), 3);
        QCOMPARE(lines(o)[2], QString("xy "));
        QTest::keyClicks(o.editor, "|");
        QCOMPARE(lines(o), (QStringList{"0123456789", "abc|defgh", "xy |", "ABC|DEFGH", "klm|nopqr", "end"}));
        // A move after the column write drops it; Alt+Up on the first line of the text then
        // starts a column there that nothing above can join.
        o.putCursor(0, 2);
        QCOMPARE(o.editor->altPos, -1);
        altDown(o.editor);
        QTest::keyClick(o.editor, Qt::Key_Up, Qt::AltModifier);
        altUp(o.editor);
        QCOMPARE(columnLines(o.editor), QList<int>{0});
        QCOMPARE(o.editor->altPos, 2);
        QCOMPARE(cursorLine(o), 0);
    }

    void aPlainClickAfterAColumnEditDropsTheColumn() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        // A key that went to the ordinary editing without a column write keeps it.
        QTest::keyClick(o.editor, Qt::Key_Shift);
        clickAt(o, 0, 2, Qt::NoModifier);
        QCOMPARE(o.editor->altPos, 4);
        clickAt(o, 4, 4, Qt::NoModifier);
        QTest::keyClicks(o.editor, "Z");
        QCOMPARE(lines(o)[1], QString("abcdZefgh"));
        clickAt(o, 0, 2, Qt::NoModifier);
        QCOMPARE(o.editor->altPos, -1);
        QCOMPARE(drawn(o.line(1)), QString("........."));
    }

    void altPressedInTheSearchFieldDropsTheColumn() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        QTest::keyClick(o.t.window.get(), Qt::Key_F, Qt::ControlModifier);
        QLineEdit *field = o.tab->searchBar->searchedText;
        field->setFocus();
        QTest::keyPress(field, Qt::Key_Alt, Qt::AltModifier);
        QVERIFY(o.editor->altPressed);
        QCOMPARE(o.editor->altPos, -1);
        QVERIFY(o.editor->altBlocks.isEmpty());
        QCOMPARE(drawn(o.line(1)), QString("........"));
        // The search field keeps the release of Alt to itself: the editor takes the state of
        // the key again when it gets the focus back, so a plain click is no Alt+click.
        QTest::keyRelease(field, Qt::Key_Alt, Qt::NoModifier);
        clickAt(o, 1, 2, Qt::NoModifier);
        QVERIFY(o.editor->hasFocus());
        QVERIFY(!o.editor->altPressed);
        QCOMPARE(o.editor->altPos, -1);
        // A release that reaches the window is passed on.
        o.editor->altPressed = true;
        QTest::keyRelease(o.t.window.get(), Qt::Key_Alt, Qt::NoModifier);
        QVERIFY(!o.editor->altPressed);
    }

    void altPressedInTheEditorKeepsTheColumn() {
        OpenTab o(sixLines);
        columnOnLines2_3_5(o);
        altDown(o.editor);
        altUp(o.editor);
        QCOMPARE(o.editor->altPos, 4);
        QCOMPARE(columnLines(o.editor), (QList<int>{1, 2, 4}));
    }

    void replaceAllIsNotCopiedToTheColumnLines() {
        OpenTab o("a-a\nbbbb\nbbbb\n");
        altDown(o.editor);
        clickAt(o, 1, 2, Qt::AltModifier);
        clickAt(o, 2, 2, Qt::AltModifier);
        altUp(o.editor);
        QTest::keyClick(o.t.window.get(), Qt::Key_H, Qt::ControlModifier);
        o.tab->searchBar->searchedText->setFocus();
        QTest::keyClicks(o.tab->searchBar->searchedText, "a");
        o.tab->replaceBar->toReplaceText->setText("xyz");
        QTest::mouseClick(o.tab->replaceBar->replaceAllButton, Qt::LeftButton);
        QCOMPARE(o.text(), QString("xyz-xyz\nbbbb\nbbbb\n"));
        QCOMPARE(o.editor->altPos, 2);
        QCOMPARE(columnLines(o.editor), (QList<int>{1, 2}));
        // "Remplacer" neither.
        o.tab->searchBar->searchedText->selectAll();
        QTest::keyClicks(o.tab->searchBar->searchedText, "y");
        o.tab->replaceBar->toReplaceText->setText("Y");
        o.select(1, 2);
        QTest::mouseClick(o.tab->replaceBar->replaceOneButton, Qt::LeftButton);
        QCOMPARE(o.text(), QString("xYz-xyz\nbbbb\nbbbb\n"));
    }

    void theColumnMarkReplacesTheHitOnItsCharacter() {
        OpenTab o("abcdefgh\nabcdefgh\n");
        QTest::keyClick(o.t.window.get(), Qt::Key_F, Qt::ControlModifier);
        o.tab->searchBar->searchedText->setFocus();
        QTest::keyClicks(o.tab->searchBar->searchedText, "cde");
        altDown(o.editor);
        clickAt(o, 0, 4, Qt::AltModifier);
        altUp(o.editor);
        QCOMPARE(drawn(o.line(0)), QString("..hba..."));
        QCOMPARE(drawn(o.line(1)), QString("..hhh...")); // not a column line
    }

    // Edits that reach beyond the cursor's line have no column meaning: the column cursor
    // is dropped and the other lines stay as they were.
    void editsOverSeveralLinesDropTheColumn() {
        {
            OpenTab o(sixLines);
            columnOnLines2_3_5(o);
            o.putCursor(4, 0);
            QTest::keyClick(o.editor, Qt::Key_Backspace); // joins line 5 to line 4
            QCOMPARE(o.editor->altPos, -1);
            QCOMPARE(lines(o), (QStringList{"0123456789", "abcdefgh", "xy  ", "ABCDEFGHklmnopqr", "end"}));
        }
        {
            OpenTab o(sixLines);
            columnOnLines2_3_5(o);
            QApplication::clipboard()->setText("P\nQ");
            QTest::keyClick(o.editor, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(o.editor->altPos, -1);
            QCOMPARE(lines(o), (QStringList{"0123456789", "abcdefgh", "xy  ", "ABCDEFGH", "klmnP", "Qopqr", "end"}));
        }
        {
            // A paste of one line is a column write like typing.
            OpenTab o(sixLines);
            columnOnLines2_3_5(o);
            QApplication::clipboard()->setText("PQ");
            QTest::keyClick(o.editor, Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(o.editor->altPos, 6);
            QCOMPARE(lines(o), (QStringList{"0123456789", "abcdPQefgh", "xy  PQ", "ABCDEFGH", "klmnPQopqr", "end"}));
        }
    }
};

ORVANE_GUI_TEST_MAIN(ColumnEditingTest)
#include "ColumnEditingTest.moc"
