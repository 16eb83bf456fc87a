// File tabs: the editor as set up for fixed-column files, the editor's text copied into the
// file object, saving in UTF-8, and the question asked before edits are lost.

#include "GuiTestSupport.h"

#include "Gui/Editor.h"
#include "Gui/SearchBar.h"

#include <QFrame>
#include <QLayout>
#include <QShortcut>

namespace fs = std::filesystem;

namespace {

// Types one character at the end of the editor's text, as the user would.
void typeAtEnd(FileTab *tab, Qt::Key key, const QString &text) {
    // Moves to the end first, so the character lands after a final line feed: "a\n" with "b" typed
    // becomes "a\nb". The key event goes straight to this editor, so no window has to be shown or
    // active. The text is given apart from the key because a Backspace carries none.
    tab->editor->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, tab->editor, key, text, Qt::NoModifier);
}

std::vector<std::string> lines(const TextLines &t) {
    return t.lines();
}

} // namespace

// Each slot builds its own WindowUnderTest, hence its own folder, settings and queue of answers,
// so no slot depends on what another did. Within a slot, saveAnswers is consumed from the front
// and an empty queue answers Cancel, while saveQuestions and shown keep growing until the test
// clears them.
class FileTabTest : public QObject {
    Q_OBJECT
private slots:
    void editorIsSetUpForFixedColumns() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.carnet", "ligne 1\nligne 2"));
        FileTab *tab = t.current();
        QCOMPARE(tab->editor->toPlainText(), QString("ligne 1\nligne 2"));
        QCOMPARE(tab->editor->font().family(), QString("Monospace"));
        QCOMPARE(tab->editor->font().pointSize(), 10);
        QCOMPARE(tab->editor->lineWrapMode(), QPlainTextEdit::NoWrap);
        QVERIFY(tab->editor->centerOnScroll());
        QVERIFY(tab->dst_format.empty());
        QVERIFY(tab->searchBar->isHidden());
        QVERIFY(tab->replaceBar->isHidden());
        QCOMPARE(tab->layout()->spacing(), 10);
        QCOMPARE(tab->layout()->contentsMargins(), QMargins(0, 5, 0, 0));
        QCOMPARE(tab->ctrlS->key(), QKeySequence("Ctrl+S"));
        QCOMPARE(tab->ctrlF->key(), QKeySequence("Ctrl+F"));
        QCOMPARE(tab->ctrlH->key(), QKeySequence("Ctrl+H"));
        QVERIFY(!tab->is_modified());
    }

    void tabKeyInsertsFourSpaces() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.obs", "ab"));
        Editor *e = t.current()->editor;
        QTextCursor c = e->textCursor();
        // textCursor() hands back a copy, so moving it changes nothing in the editor until
        // setTextCursor gives it back.
        c.setPosition(1);
        e->setTextCursor(c);
        QTest::keyClick(e, Qt::Key_Tab);
        // Four blanks go in whatever the column: from column 1 the cursor reaches column 5, not
        // the next multiple of four. Shift+Tab does the same rather than taking blanks away,
        // moving "b" from column 5 to column 9.
        QCOMPARE(e->toPlainText(), QString("a    b"));
        QTest::keyClick(e, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(e->toPlainText(), QString("a        b"));
        QTest::keyClick(e, Qt::Key_Tab, Qt::ControlModifier); // the window's: the next tab
        QCOMPARE(e->toPlainText(), QString("a        b"));
        QVERIFY(!e->toPlainText().contains('\t'));
    }

    // Ctrl+Tab and Ctrl+Shift+Tab go round the tabs, whatever has the keyboard; Ctrl+W closes
    // the tab shown, asking first when its text has unsaved changes.
    void ctrlTabGoesRoundTheTabsAndCtrlWClosesOne() {
        WindowUnderTest t;
        for (const char *name : {"a.obs", "b.obs", "c.obs"})
            t.w().file_open(t.write(name, "x\n"));
        QVERIFY(t.showActive());
        // Gives the keyboard to the editor shown before each key, since that editor also handles
        // Tab for itself and could swallow it. Returns the tab index after the key has been
        // handled.
        const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
            t.current()->editor->setFocus();
            QTest::keyClick(QApplication::focusWidget(), key, mods);
            return t.w().editor->currentIndex();
        };
        // Each file opened becomes the tab shown, so the round starts from the third tab; the next
        // step forward wraps from 2 to 0.
        QCOMPARE(t.w().editor->currentIndex(), 2);
        QCOMPARE(press(Qt::Key_Tab, Qt::ControlModifier), 0);
        QCOMPARE(press(Qt::Key_Tab, Qt::ControlModifier), 1);
        // Qt reports Tab pressed with Shift as Key_Backtab, so that is the key to send. The steps
        // go back from 1 to 0, then wrap to 2.
        QCOMPARE(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), 0);
        QCOMPARE(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier), 2);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(t.tab(i)->editor->toPlainText(), QString("x\n")); // no blanks typed

        // No answer is queued in this test, so the question raised by Ctrl+W is answered Cancel
        // and all three tabs remain.
        QTest::keyClicks(t.current()->editor, "y");
        press(Qt::Key_W, Qt::ControlModifier); // the question answered "Annuler"
        QCOMPARE(t.saveQuestions, QStringList{"c.obs"});
        QCOMPARE(t.tabTitles().size(), 3);
        t.w().editor->setCurrentIndex(0);
        press(Qt::Key_W, Qt::ControlModifier); // left alone: closed at once
        // The star marks the tab whose typed "y" is still unsaved. Closing the first tab moves the
        // others down one index and adds no question to the one already asked.
        QCOMPARE(t.tabTitles(), (QStringList{"b.obs", "c.obs*"}));
        QCOMPARE(t.saveQuestions.size(), 1);
    }

    void commandKeysAreLeftToTheirCommands() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.obs", "abc\ndef"));
        Editor *e = t.current()->editor;
        // With the cursor at the start there is text ahead of it, so a key that deleted forward
        // would show in the final comparison; at the end it would delete nothing and go unnoticed.
        e->moveCursor(QTextCursor::Start);
        // Before trying shortcuts, Qt offers the key to the focused widget as a ShortcutOverride.
        // A widget that accepts it gets the key as ordinary input and the shortcut does not fire.
        // The event starts unaccepted, so acceptance can only come from handling it.
        auto overridden = [e](Qt::Key key, Qt::KeyboardModifiers mods) {
            QKeyEvent event(QEvent::ShortcutOverride, key, mods);
            event.setAccepted(false);
            QApplication::sendEvent(e, &event);
            return event.isAccepted();
        };
        QVERIFY(overridden(Qt::Key_C, Qt::ControlModifier)); // the editor's own copy
        QVERIFY(!overridden(Qt::Key_K, Qt::ControlModifier));
        QVERIFY(!overridden(Qt::Key_D, Qt::ControlModifier));
        QVERIFY(!overridden(Qt::Key_T, Qt::ControlModifier));
        // Pressed where no command takes it, a command key leaves the text alone.
        QTest::keyClick(e, Qt::Key_K, Qt::ControlModifier);
        QTest::keyClick(e, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(e->toPlainText(), QString("abc\ndef"));
    }

    void editorTextBecomesTheFileLinesAtEveryLineEnd() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", "x\n"));
        FileTab *tab = t.current();
        // Covers separators beyond the line feed. U+2028 and U+2029 come back from the editor's
        // plain text as "\n", which is why "g" and "h" end in a line feed below, while the others
        // stay as the last character of the line they end.
        const QString text = QString("a\vb") + QChar(0x1c) + "c" + QChar(0x1d) + "d" + QChar(0x1e) + "e" +
                             QChar(0x85) + "f\fg" + QChar(0x2028) + "h" + QChar(0x2029) + "i\n\nj";
        tab->editor->setPlainText(text);
        tab->update_contents();
        const std::vector<std::string> expected = {"a\v", "b\x1c", "c\x1d", "d\x1e", "e\u0085", "f\f",
                                                   "g\n", "h\n", "i\n", "\n", "j"};
        QCOMPARE(lines(tab->file->current_content), expected);
        // The lines the reader walks: all but the bare line feeds.
        std::vector<std::string> effective = expected;
        // Erases one element only, which is enough because "\n" alone occurs once in the list:
        // eleven lines become ten.
        effective.erase(std::find(effective.begin(), effective.end(), "\n"));
        QCOMPARE(tab->file->effective_content.lines(), effective);
    }

    void blankLinesStayForRecordsAndObservationFilesFollowTheEditor() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", "a\n   \n\nb\n"));
        FileTab *gsi = t.current();
        // Just after opening, the line of three blanks is left out too. Calling update_contents,
        // even without an edit, brings it back and still leaves out the bare line feed.
        QCOMPARE(gsi->file->effective_content.lines(), (std::vector<std::string>{"a\n", "b\n"}));
        gsi->update_contents();
        QCOMPARE(gsi->file->effective_content.lines(), (std::vector<std::string>{"a\n", "   \n", "b\n"}));

        t.w().file_open(t.write("L.obs", "* a\n\n* b\n"));
        FileTab *obs = t.current();
        obs->editor->setPlainText("* changé\n\n");
        obs->update_contents();
        // The text ends with a line feed, which closes the second line and does not start a third,
        // so two lines are expected and not three.
        QCOMPARE(lines(obs->file->current_content), (std::vector<std::string>{"* changé\n", "\n"}));
        QCOMPARE(obs->file->effective_content.lines(), std::vector<std::string>{"* changé\n"});
    }

    void savingAnEditedSingleByteFileWritesUtf8() {
        WindowUnderTest t;
        // Windows-1252: "Repère 10°" with Windows line ends.
        const QString path = t.write("R.carnet", "Rep\xe8re 10\xb0\r\nligne 2\r\n");
        t.w().file_open(path);
        FileTab *tab = t.current();
        QCOMPARE(tab->editor->toPlainText(), QString("Repère 10°\nligne 2\n"));
        QVERIFY(!tab->is_modified());
        typeAtEnd(tab, Qt::Key_X, "X");
        QVERIFY(tab->is_modified());
        t.w().file_save();
        // The whole file is rewritten, not just the edited line: "è" and "°" become two bytes
        // each, and the Windows line ends become bare line feeds.
        QCOMPARE(readAll(path.toStdString()), std::string("Repère 10°\nligne 2\nX"));
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Tout va bien"));
        QCOMPARE(t.shown[0].text, QString("Le fichier a bien été enregistré."));
        QVERIFY(!tab->is_modified());
        QCOMPARE(t.w().editor->tabText(0), QString("R.carnet"));
        t.w().file_save();
        QCOMPARE(t.shown.back().text, QString("Pas de modifications à enregistrer."));
    }

    void anEditUndoneByHandIsNoModification() {
        WindowUnderTest t;
        const std::string bytes = "Rep\xe8re\r\n";
        const QString path = t.write("R.obs", bytes);
        t.w().file_open(path);
        FileTab *tab = t.current();
        typeAtEnd(tab, Qt::Key_Eacute, "é");
        QVERIFY(tab->is_modified());
        // Taking the "é" away makes the tab unmodified again, so the state follows the text itself
        // and not whether a key was ever pressed.
        typeAtEnd(tab, Qt::Key_Backspace, "");
        QVERIFY(!tab->is_modified());
        t.w().file_save();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].text, QString("Pas de modifications à enregistrer."));
        QCOMPARE(readAll(path.toStdString()), bytes); // left in its encoding, untouched
    }

    void aNonBreakingSpaceIsSavedAsASpace() {
        WindowUnderTest t;
        // The literal is cut in two because a hexadecimal escape takes every hex digit that
        // follows: "\xa0B" would be read as a single escape.
        const QString path = t.write("N.carnet", "A\xc2\xa0" "B\n");
        t.w().file_open(path);
        // Modified on opening, with nothing typed: Qt's plain text gives a non-breaking space back
        // as an ordinary one, so the editor's text already differs from the file.
        QVERIFY(t.current()->is_modified());
        t.w().file_save();
        QCOMPARE(readAll(path.toStdString()), std::string("A B\n"));
    }

    void ctrlSSavesTheTabShown() {
        WindowUnderTest t;
        const QString first = t.write("A.obs", "a\n");
        const QString second = t.write("B.obs", "b\n");
        t.w().file_open(first);
        typeAtEnd(t.current(), Qt::Key_1, "1");
        t.w().file_open(second);
        typeAtEnd(t.current(), Qt::Key_2, "2");
        QVERIFY(t.showActive());
        // Both tabs hold a Ctrl+S shortcut and both have unsaved text. Only the one shown may
        // answer: A.obs must keep "a\n" on disk, and a single message must appear.
        QTest::keyClick(t.window.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(readAll(second.toStdString()), std::string("b\n2"));
        QCOMPARE(readAll(first.toStdString()), std::string("a\n"));
        QCOMPARE(t.texts(), QStringList{"Le fichier a bien été enregistré."});
    }

    void aSaveThatCannotWriteSaysWhyAndStaysModified() {
        WindowUnderTest t;
        const QString path = t.write("gone/L.carnet", "a\n");
        t.w().file_open(path);
        FileTab *tab = t.current();
        typeAtEnd(tab, Qt::Key_B, "b");
        // Removing the folder after the file was opened leaves the save with nowhere to write,
        // without relying on file permissions.
        fs::remove_all(t.dir.file("gone"));
        t.w().file_save();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QVERIFY(t.shown[0].text.contains("L.carnet"));
        QVERIFY(t.shown[0].text.contains("Impossible d'écrire"));
        QVERIFY(tab->is_modified());
        QCOMPARE(tab->editor->toPlainText(), QString("a\nb"));
    }

    void closingAModifiedTabAsksFirst() {
        WindowUnderTest t;
        const QString path = t.write("L.carnet", "a\n");
        t.w().file_open(t.write("Clean.obs", "x\n"));
        t.w().file_open(path);
        FileTab *tab = t.current();
        typeAtEnd(tab, Qt::Key_B, "b");

        // Cancel: the tab and its text stay.
        t.saveAnswers = {Prompts::SaveAnswer::Cancel};
        // Emits the signal a tab's close button sends. Index 1 is L.carnet, as Clean.obs was
        // opened first.
        emit t.w().editor->tabCloseRequested(1);
        QCOMPARE(t.saveQuestions, QStringList{"L.carnet"});
        QCOMPARE(t.w().editor->count(), 2);
        QCOMPARE(tab->editor->toPlainText(), QString("a\nb"));

        // Save: written, then closed.
        t.saveAnswers = {Prompts::SaveAnswer::Save};
        emit t.w().editor->tabCloseRequested(1);
        QCOMPARE(t.w().editor->count(), 1);
        QCOMPARE(readAll(path.toStdString()), std::string("a\nb"));

        // An unmodified tab closes without a question.
        t.saveQuestions.clear();
        emit t.w().editor->tabCloseRequested(0);
        QCOMPARE(t.w().editor->count(), 0);
        QVERIFY(t.saveQuestions.isEmpty());
    }

    void discardingClosesWithoutWriting() {
        WindowUnderTest t;
        const QString path = t.write("L.carnet", "a\n");
        t.w().file_open(path);
        typeAtEnd(t.current(), Qt::Key_B, "b");
        t.saveAnswers = {Prompts::SaveAnswer::Discard};
        QVERIFY(t.w().closeTab(0));
        QCOMPARE(t.w().editor->count(), 0);
        QCOMPARE(readAll(path.toStdString()), std::string("a\n"));
    }

    void closingTheWindowAsksForEachModifiedTab() {
        WindowUnderTest t;
        const QString a = t.write("A.carnet", "a\n");
        const QString b = t.write("B.carnet", "b\n");
        t.w().file_open(a);
        typeAtEnd(t.current(), Qt::Key_1, "1");
        t.w().file_open(t.write("C.carnet", "c\n"));
        t.w().file_open(b);
        typeAtEnd(t.current(), Qt::Key_2, "2");
        t.w().show();

        // The tabs are A (modified), C (clean) and B (modified). The first answer goes to A and
        // the second to B; C takes none.
        t.saveAnswers = {Prompts::SaveAnswer::Save, Prompts::SaveAnswer::Cancel};
        QVERIFY(!t.w().close());
        QVERIFY(t.w().isVisible());
        QCOMPARE(t.saveQuestions, (QStringList{"A.carnet", "B.carnet"}));
        // Cancelling at B keeps the window open but does not undo the save already made for A.
        QCOMPARE(readAll(a.toStdString()), std::string("a\n1"));
        QCOMPARE(readAll(b.toStdString()), std::string("b\n"));

        t.saveQuestions.clear();
        // One answer is enough because A was saved by the first attempt. Were A asked about again,
        // it would use up the Discard and B would get the default Cancel.
        t.saveAnswers = {Prompts::SaveAnswer::Discard};
        QVERIFY(t.w().close());
        QCOMPARE(t.saveQuestions, QStringList{"B.carnet"});
        QCOMPARE(readAll(b.toStdString()), std::string("b\n"));
    }

    void aWindowThatCannotSaveStaysOpen() {
        WindowUnderTest t;
        t.w().file_open(t.write("gone/A.carnet", "a\n"));
        typeAtEnd(t.current(), Qt::Key_1, "1");
        fs::remove_all(t.dir.file("gone"));
        t.w().show();
        t.saveAnswers = {Prompts::SaveAnswer::Save};
        // Answering Save is not enough to close: the write fails, so the window refuses, reports
        // the error once and keeps the tab with its text.
        QVERIFY(!t.w().close());
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QCOMPARE(t.w().editor->count(), 1);
    }
};

// Supplies main, choosing the offscreen platform unless QT_QPA_PLATFORM is set. The moc include
// below has to come after the class, whose definition it needs.
ORVANE_GUI_TEST_MAIN(FileTabTest)
#include "FileTabTest.moc"
