// The user's work in the tabs is never lost or hidden: a file a command writes again is
// loaded into its open tab (one undoable edit, asked first over unsaved edits), a file left
// alone closes without a question, bytes that cannot be shown exactly open read-only, and
// the editor numbers its lines and goes to one (Ctrl+G, the parse report's button).

#include "GuiTestSupport.h"

#include "Core/Common/FileSystem.h"
#include "Gui/CommandStatusBar.h"
#include "Gui/Editor.h"
#include "Gui/MessagesPanel.h"
#include <QTreeWidget>
#include "bench/RecordGenerator.h"

#include <QLabel>
#include <QPointer>
#include <QTextBlock>

namespace fs = std::filesystem;

namespace {

QStringList tabTitles(Orvane &w) {
    QStringList titles;
    for (int i = 0; i < w.editor->count(); ++i)
        titles << w.editor->tabText(i);
    return titles;
}

QString onDisk(WindowUnderTest &t, const std::string &name) {
    return QString::fromStdString(readAll(t.dir.file(name)));
}

void typeAtEnd(FileTab *tab, const QString &text) {
    tab->editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(tab->editor, text);
}

// The record L.GSI open, converted once to L.carnet, then edited so that a second
// conversion writes a different field book (point 1001 becomes 2001).
struct ConvertedTwice {
    WindowUnderTest t;
    QPointer<FileTab> book;
    QString firstBook;

    ConvertedTwice() {
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        book = t.current();
        firstBook = book->editor->toPlainText();
        t.w().editor->setCurrentIndex(0);
        FileTab *record = t.tab(0);
        QTextCursor cursor(record->editor->document());
        cursor = record->editor->document()->find("00001001");
        cursor.insertText("00002001");
    }
    void convertAgain() {
        t.w().editor->setCurrentIndex(0);
        t.action("Convertir : Ctrl+T")->trigger();
    }
};

} // namespace

class TabSafetyTest : public QObject {
    Q_OBJECT
private slots:
    void aConversionRunAgainLoadsTheOpenTabInPlace() {
        ConvertedTwice c;
        QVERIFY(c.book);
        c.convertAgain();
        QCOMPARE(tabTitles(c.t.w()), (QStringList{"L.GSI*", "L.carnet"})); // the record edited, unsaved
        QCOMPARE(c.t.current(), c.book.data());
        QCOMPARE(c.book->editor->toPlainText(), onDisk(c.t, "L.carnet"));
        QVERIFY(c.book->editor->toPlainText().contains("2001"));
        QVERIFY(!c.book->hasUnsavedEdits());
        QVERIFY(!c.book->is_modified());
        QVERIFY(c.t.replaceQuestions.isEmpty());
        // One undo gives back what the tab showed before.
        c.book->editor->undo();
        QCOMPARE(c.book->editor->toPlainText(), c.firstBook);
        QVERIFY(c.book->hasUnsavedEdits());
        c.book->editor->redo();
        QVERIFY(!c.book->hasUnsavedEdits());
    }

    void turningPointRemovalAfterAConversionReusesTheObservationTab() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        QPointer<FileTab> obs = t.current();
        const QString kept = obs->editor->toPlainText();
        QVERIFY(kept.contains("1001"));
        t.w().editor->setCurrentIndex(1); // the field book
        t.w().suppress_crap();
        QCOMPARE(tabTitles(t.w()), (QStringList{"L.GSI", "L.carnet", "L.obs"}));
        QCOMPARE(t.current(), obs.data());
        QCOMPARE(obs->editor->toPlainText(), onDisk(t, "L.obs"));
        QVERIFY(!obs->editor->toPlainText().contains("1001"));
        obs->editor->undo();
        QCOMPARE(obs->editor->toPlainText(), kept);
    }

    void unsavedEditsAreAskedAboutBeforeAnythingIsWritten() {
        ConvertedTwice c;
        typeAtEnd(c.book, "relu");
        const QString edited = c.book->editor->toPlainText();
        const QString before = onDisk(c.t, "L.carnet");

        // "Annuler": the command stops, the file and the tab's text stay as they were.
        c.t.replaceAnswer = false;
        c.convertAgain();
        QCOMPARE(c.t.replaceQuestions, QStringList{"L.carnet"});
        QCOMPARE(onDisk(c.t, "L.carnet"), before);
        QCOMPARE(c.book->editor->toPlainText(), edited);
        QCOMPARE(tabTitles(c.t.w()), (QStringList{"L.GSI*", "L.carnet*"})); // both edited, unsaved
        QVERIFY(c.t.shown.empty());

        // "Remplacer": written and loaded; the edits are one undo away.
        c.t.replaceAnswer = true;
        c.convertAgain();
        QCOMPARE(c.t.replaceQuestions, (QStringList{"L.carnet", "L.carnet"}));
        QVERIFY(onDisk(c.t, "L.carnet").contains("2001"));
        QCOMPARE(c.book->editor->toPlainText(), onDisk(c.t, "L.carnet"));
        c.book->editor->undo();
        QCOMPARE(c.book->editor->toPlainText(), edited);
    }

    void theSecondStepIsNotRunWhenItsTabIsKept() {
        // Converting to an observation file whose tab holds edits: "Annuler" keeps L.obs
        // as it was, after the field book was written.
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        FileTab *obs = t.current();
        typeAtEnd(obs, "* note");
        const QString before = onDisk(t, "L.obs");
        t.w().editor->setCurrentIndex(0);
        t.w().launch_convertion_niv();
        QCOMPARE(t.replaceQuestions, QStringList{"L.obs"});
        QCOMPARE(onDisk(t, "L.obs"), before);
        QVERIFY(obs->editor->toPlainText().endsWith("* note"));
        QCOMPARE(t.current(), obs);
    }

    void aBigFileWrittenAgainComesBackWithCtrlZ() {
        // Big texts go into the editor part after part; what the tab showed before is kept
        // whole and Ctrl+Z, with nothing else to undo, gives it back.
        WindowUnderTest t;
        RecordOptions o;
        o.spans = 6000;
        t.w().file_open(t.write("G.GSI", generateRecord(o).text));
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        QPointer<FileTab> book = t.current();
        QVERIFY(book->file->opened_content.text().size() > FileTab::fillAtOnceBytes);
        waitFilled(book);
        const QString first = book->editor->toPlainText();

        // The record edited while its own text still goes in: the edit is converted.
        t.w().editor->setCurrentIndex(0);
        FileTab *record = t.tab(0);
        QTextCursor cursor = record->editor->document()->find("000000R1");
        QVERIFY(!cursor.isNull());
        cursor.insertText("000000Q1");
        t.w().launch_convertion_niv();
        QCOMPARE(tabTitles(t.w()), (QStringList{"G.GSI*", "G.carnet"})); // the record edited, unsaved
        QCOMPARE(t.current(), book.data());
        waitFilled(book);
        QCOMPARE(book->editor->toPlainText(), onDisk(t, "G.carnet"));
        QVERIFY(book->editor->toPlainText().contains("\nQ1 "));
        QVERIFY(!book->hasUnsavedEdits());

        QTest::keyClick(book->editor, Qt::Key_Z, Qt::ControlModifier);
        waitFilled(book);
        QCOMPARE(book->editor->toPlainText(), first);
        QVERIFY(book->hasUnsavedEdits());
    }

    void aFileLeftAloneClosesWithoutAQuestion() {
        const struct {
            const char *name;
            std::string bytes;
            const char *readOnlyBecause; // nothing: shown exactly, editable
        } cases[] = {
            {"binaire.DAT", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\n\xff\xfe", 23),
             "il contient des octets nuls"},
            {"accents.GSI", "410001+\xe9\x81z\n", "il contient des octets qui ne sont pas du texte en "},
            {"espace.carnet", "A\xc2\xa0" "B\n", nullptr},
            {"lignes.obs", "a\nb\n", nullptr},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            const QString path = t.write(c.name, c.bytes);
            t.w().file_open(path);
            FileTab *tab = t.current();
            QCOMPARE(tab->editor->isReadOnly(), c.readOnlyBecause != nullptr);
            QCOMPARE(!tab->readOnlyNote->isHidden(), c.readOnlyBecause != nullptr);
            if (c.readOnlyBecause) {
                QVERIFY2(tab->readOnlyNote->text().startsWith("Ouvert en lecture seule : "),
                         qPrintable(tab->readOnlyNote->text()));
                QVERIFY2(tab->readOnlyNote->text().contains(c.readOnlyBecause), qPrintable(tab->readOnlyNote->text()));
                // Keys typed change nothing, and a save writes nothing.
                typeAtEnd(tab, "x");
                t.w().file_save();
                QCOMPARE(t.shown.size(), std::size_t(1));
                QCOMPARE(t.shown[0].title, QString("Erreur"));
                QVERIFY(t.shown[0].text.contains(c.readOnlyBecause));
            }
            t.saveAnswers = {Prompts::SaveAnswer::Save};
            QVERIFY(t.w().closeTab(0));
            QVERIFY2(t.saveQuestions.isEmpty(), c.name);
            QCOMPARE(t.w().editor->count(), 0);
            QCOMPARE(readAll(path.toStdString()), c.bytes);
        }
    }

    void anEditAsksOnCloseAndAnEditUndoneDoesNot() {
        WindowUnderTest t;
        t.w().file_open(t.write("K.carnet", "A\xc2\xa0" "B\n"));
        FileTab *tab = t.current();
        typeAtEnd(tab, "z");
        QVERIFY(tab->hasUnsavedEdits());
        tab->editor->undo();
        QVERIFY(!tab->hasUnsavedEdits());
        typeAtEnd(tab, "y");
        t.saveAnswers = {Prompts::SaveAnswer::Cancel};
        QVERIFY(!t.w().closeTab(0));
        QCOMPARE(t.saveQuestions, QStringList{"K.carnet"});
    }

    void aReadOnlyFieldBookIsNotSavedOver() {
        WindowUnderTest t;
        const QString path = t.write("ligne1.carnet", "A\n");
        fs::permissions(path.toStdString(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        t.w().file_open(path);
        FileTab *tab = t.current();
        typeAtEnd(tab, "CORRIGE");
        // What the command before wrote, as the status bar showed it.
        DiagnosticCollector before;
        before.addWritten(t.dir.file("ligne1.obs"));
        t.w().status->showCommand(before);
        QCOMPARE(t.w().status->written.size(), qsizetype(1));
        QVERIFY(t.showActive());
        QTest::keyClick(tab->editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(t.w().status->written.isEmpty()); // the failed save wrote nothing
        QCOMPARE(t.w().messages->tree->topLevelItem(0)->child(0)->text(0), t.shown[0].text);
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QVERIFY2(t.shown[0].text.startsWith("Le fichier ligne1.carnet n'a pas été enregistré.\nImpossible d'écrire le fichier " + path),
                 qPrintable(t.shown[0].text));
        QCOMPARE(onDisk(t, "ligne1.carnet"), QString("A\n"));
        QVERIFY(tab->hasUnsavedEdits()); // the correction stays in the editor, unsaved
        QCOMPARE(fs::status(path.toStdString()).permissions(),
                 fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }

    // "ligne1.carnet*" while the text differs from the file saved; a save, or undoing back to
    // the saved text, takes the mark away. A big file going in part after part is no edit.
    void aTabWithUnsavedChangesIsMarked() {
        WindowUnderTest t;
        std::string big;
        while (big.size() <= FileTab::fillAtOnceBytes * 2)
            big += "A1             1.23456        nan            nan            2\n";
        for (const std::string &text : {std::string("A\n"), big}) {
            t.w().file_open(t.write("ligne1.carnet", text));
            FileTab *tab = t.current();
            waitFilled(tab);
            const int at = t.w().editor->currentIndex();
            const auto title = [&] { return t.w().editor->tabText(at); };
            QCOMPARE(title(), QString("ligne1.carnet"));
            typeAtEnd(tab, "x");
            QCOMPARE(title(), QString("ligne1.carnet*"));
            tab->editor->undo();
            QCOMPARE(title(), QString("ligne1.carnet"));
            tab->editor->redo();
            QCOMPARE(title(), QString("ligne1.carnet*"));
            tab->fileSave();
            QCOMPARE(title(), QString("ligne1.carnet"));
            QCOMPARE(onDisk(t, "ligne1.carnet"), QString::fromStdString(text) + "x");
            QTest::keyClick(tab->editor, Qt::Key_Home);
            QTest::keyClicks(tab->editor, "y");
            QCOMPARE(title(), QString("ligne1.carnet*"));
            tab->editor->undo(); // back to the text saved
            QCOMPARE(title(), QString("ligne1.carnet"));
            tab->editor->undo(); // past the save: a change again
            QCOMPARE(title(), QString("ligne1.carnet*"));
        }
    }

    void quittingAsksNothingForFilesLeftAlone() {
        WindowUnderTest t;
        t.w().file_open(t.write("b.GSI", std::string("\0\0\x01\x02", 4)));
        t.w().file_open(t.write("n.obs", "x\xc2\xa0y\n"));
        t.w().show();
        QVERIFY(t.w().close());
        QVERIFY(t.saveQuestions.isEmpty());
    }

    void linesAreNumberedInAGutter() {
        WindowUnderTest t;
        std::string lines;
        for (int i = 0; i < 120; ++i)
            lines += "ligne\n";
        t.w().file_open(t.write("n.obs", lines));
        t.w().resize(640, 480);
        t.w().show();
        QVERIFY(QTest::qWaitForWindowExposed(t.window.get()));
        Editor *editor = t.current()->editor;
        QWidget *gutter = editor->lineNumbers();
        QVERIFY(gutter->isVisible());
        QVERIFY(gutter->width() > 0);
        // The text starts right of the gutter, which is wide enough for three digits.
        QVERIFY(editor->viewport()->geometry().left() >= gutter->geometry().right());
        QVERIFY(gutter->width() >= 3 * editor->fontMetrics().horizontalAdvance('9'));
        const int narrow = gutter->width();
        QTextCursor cursor(editor->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString("ligne\n").repeated(900));
        QVERIFY(gutter->width() > narrow); // four digits
    }

    void ctrlGGoesToTheLineAsked() {
        WindowUnderTest t;
        t.w().file_open(t.write("n.obs", "un\ndeux\ntrois\nquatre\n"));
        QVERIFY(t.showActive());
        Editor *editor = t.current()->editor;
        editor->setFocus();
        t.lineAnswer = 3;
        QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(t.lineAsked, std::make_pair(1, 5));
        QCOMPARE(editor->textCursor().blockNumber(), 2);
        QCOMPARE(editor->textCursor().block().text(), QString("trois"));
        t.lineAnswer.reset(); // cancelled: the cursor stays
        QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(t.lineAsked, std::make_pair(3, 5));
        QCOMPARE(editor->textCursor().blockNumber(), 2);
    }

    void theParseReportLeadsToTheLineItNames() {
        WindowUnderTest t;
        const std::string book = fixture("conversion/non_number_in_reading.carnet");
        t.w().file_open(t.write("K.carnet", book));
        t.w().file_open(t.write("autre.obs", "x\n")); // another tab in front
        t.w().editor->setCurrentIndex(0);
        QStringList buttons;
        t.w().prompts->showBox = [&](QMessageBox &box, const QString &text) {
            t.shown.push_back({box.windowTitle(), text});
            for (QAbstractButton *b : box.buttons())
                buttons << b->text();
            for (QAbstractButton *b : box.buttons())
                if (b->text().startsWith("Aller à la ligne "))
                    b->click();
        };
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(buttons.size(), 2);
        const int line = buttons.filter("Aller à la ligne ").value(0).section(' ', -1).toInt();
        QVERIFY(line > 0);
        QVERIFY2(t.shown[0].text.contains(QString::number(line)), qPrintable(t.shown[0].text));
        QCOMPARE(t.current(), t.tab(0));
        QCOMPARE(t.current()->editor->textCursor().blockNumber() + 1, line);
        QVERIFY(t.current()->editor->textCursor().block().text().contains("1,20000"));
        // The box keeps only its OK button for the next texts.
        QCOMPARE(t.w().info_window->buttons().size(), 1);
    }
};

ORVANE_GUI_TEST_MAIN(TabSafetyTest)
#include "TabSafetyTest.moc"
