// Big files keep the window responsive: a big file goes into its tab's editor part after part
// from the event loop (read-only meanwhile, its progress in the status bar), commands read
// the lines as loaded without waiting for the editor, an untouched tab hands over its loaded
// lines exactly as the editor's text would give them, and a command shows the busy cursor.

#include "GuiTestSupport.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/RunContext.h"
#include "Core/Common/Text.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Gui/CommandFeedback.h"
#include "Gui/CommandStatusBar.h"
#include "Gui/Editor.h"
#include "Gui/SearchBar.h"
#include "Gui/Surligneur.h"
#include "bench/RecordGenerator.h"

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QWindow>
#include <QTextDocument>

namespace {

// More than the size that goes into the editor at once.
std::string bigText() {
    std::string text;
    for (int i = 0; text.size() <= FileTab::fillAtOnceBytes + 200000; ++i)
        text += "ligne " + std::to_string(i) + "\n";
    return text;
}

// The lines of a written file that do not depend on where or when it was written.
std::string stableLines(const std::string &path) {
    std::string kept;
    for (const std::string &line : splitLinesKeepEnds(readAll(path)))
        if (!startsWith(line, "###"))
            kept += line;
    return kept;
}

} // namespace

class BigFileTest : public QObject {
    Q_OBJECT
private slots:
    void aBigFileIsShownAtOnceThenFilledPartAfterPart() {
        WindowUnderTest t;
        const std::string text = bigText();
        t.w().file_open(t.write("grand.obs", text));
        FileTab *tab = t.current();
        QVERIFY(tab->filling());
        QVERIFY(tab->editor->isReadOnly());
        const QString first = tab->editor->toPlainText();
        QVERIFY(first.size() > 0 && first.size() < int(text.size()));
        QVERIFY(first.endsWith('\n')); // no line cut
        QVERIFY(!t.w().status->progress->isHidden());
        QVERIFY(t.w().status->progress->text().startsWith("Chargement de grand.obs"));
        // Typed keys wait for the whole text.
        QTest::keyClicks(tab->editor, "x");
        QVERIFY(!tab->editor->toPlainText().contains('x'));
        // The progress is that of the tab shown.
        t.w().file_open(t.write("petit.obs", "a\n"));
        QVERIFY(t.w().status->progress->isHidden());
        t.w().editor->setCurrentIndex(0);
        QVERIFY(!t.w().status->progress->isHidden());
        QVERIFY(t.w().closeTab(1));

        waitFilled(tab);
        QVERIFY(!tab->filling());
        QCOMPARE(tab->editor->toPlainText().toStdString(), text);
        QVERIFY(!tab->editor->isReadOnly());
        QVERIFY(t.w().status->progress->isHidden());
        // The text as loaded is no edit: nothing to undo, nothing to save, no question.
        QVERIFY(!tab->editor->document()->isUndoAvailable());
        QVERIFY(!tab->hasUnsavedEdits());
        QVERIFY(!tab->is_modified());
        QVERIFY(tab->editor->lineNumbers()->width() >=
                6 * tab->editor->fontMetrics().horizontalAdvance('9')); // six-digit line numbers
        QVERIFY(t.w().closeTab(0));
        QVERIFY(t.saveQuestions.isEmpty());
    }

    void aSearchTypedWhileTheTextGoesInCountsTheWholeText_data() {
        QTest::addColumn<QString>("lineEnd");
        QTest::newRow("line feeds") << QString("\n");
        // The editor makes one line end of each pair: its characters are read back from it.
        QTest::newRow("carriage returns") << QString("\r\n");
    }

    void aSearchTypedWhileTheTextGoesInCountsTheWholeText() {
        QFETCH(QString, lineEnd);
        WindowUnderTest t;
        const std::string text = QString::fromStdString(bigText()).replace("\n", lineEnd).toStdString();
        t.w().file_open(t.write("grand.obs", text));
        FileTab *tab = t.current();
        QVERIFY(tab->filling());
        tab->CTRLFactivated();
        tab->searchBar->searchedText->setText("LIGNE");
        tab->searchBar->search();
        const int partial = tab->searchBar->wcount;
        // The count follows the parts as they go in, without a key typed.
        QApplication::processEvents();
        QVERIFY(tab->searchBar->wcount > partial);
        QCOMPARE(tab->searchBar->numberFound->text(), QString::number(tab->searchBar->wcount) + " trouvé(s)");
        waitFilled(tab);
        const QList<int> whole = hitPositions(searchLowered(tab->editor->document()->toRawText()), u"ligne");
        QCOMPARE(tab->searchBar->listPosW, whole);
        // A word typed after the text is in counts the same.
        tab->searchBar->search();
        QCOMPARE(tab->searchBar->listPosW, whole);
    }

    void columnEditingWorksOnceTheTextIsIn() {
        WindowUnderTest t;
        t.w().file_open(t.write("grand.obs", bigText()));
        FileTab *tab = t.current();
        waitFilled(tab);
        Editor *editor = tab->editor;
        const int last = editor->document()->blockCount() - 2; // the line before the empty last one
        editor->setTextCursor(QTextCursor(editor->document()->findBlockByNumber(last - 1)));
        QTest::keyPress(editor, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyClick(editor, Qt::Key_Down, Qt::AltModifier);
        QTest::keyRelease(editor, Qt::Key_Alt, Qt::NoModifier);
        QTest::keyClicks(editor, "|");
        QCOMPARE(editor->document()->findBlockByNumber(last - 1).text().left(1), QString("|"));
        QCOMPARE(editor->document()->findBlockByNumber(last).text().left(1), QString("|"));
        QVERIFY(tab->hasUnsavedEdits());
    }

    void aCommandOnAFillingTabReadsTheWholeRecord() {
        WindowUnderTest t;
        RecordOptions o;
        o.spans = 6000; // well over the size shown at once
        const std::string record = generateRecord(o).text;
        QVERIFY(record.size() > FileTab::fillAtOnceBytes);
        t.w().file_open(t.write("grand.GSI", record));
        QVERIFY(t.current()->filling());
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        QCOMPARE(t.current()->file_name, QString("grand.carnet"));

        // The same record converted straight from its file.
        TempDir other;
        Config config(writeConfig(other));
        const std::string path = other.write("grand.GSI", record);
        CapturedDiagnostics run;
        const std::string expected = writtenFieldBook(path, config, run);
        QCOMPARE(stableLines(t.dir.file("grand.carnet")), stableLines(expected));
    }

    void anUntouchedTabHandsOverTheLinesTheEditorWouldGive() {
        // The lines a command reads from an untouched tab are those of the editor's text:
        // taken as loaded when the editor gives them back unchanged, from the editor otherwise.
        const struct {
            const char *name;
            std::string bytes;
        } cases[] = {
            {"plain", "a\nb\n"},
            {"no last line end", "a\nb"},
            {"empty", ""},
            {"non-breaking space", "A\xc2\xa0" "B\n"},
            {"vertical tab and form feed", "a\vb\fc\n"},
            {"separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c\x1d" "d\xc2\x85" "e\n"},
            {"carriage returns", "a\r\nb\rc\n"},
            {"accents", "rep\xc3\xa8re \xc2\xb0\n"},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            t.w().file_open(t.write("f.carnet", c.bytes));
            FileTab *tab = t.current();
            tab->update_contents();
            const TextLines fromEditor(splitLinesKeepEnds(tab->editor->toPlainText().toStdString()));
            QVERIFY2(tab->file->current_content == fromEditor, c.name);
            // An edit undone by hand gives the same lines again.
            QTest::keyClicks(tab->editor, "z");
            QTest::keyClick(tab->editor, Qt::Key_Backspace);
            tab->update_contents();
            QVERIFY2(tab->file->current_content == fromEditor, c.name);
        }
    }

    void aBigEditedTabHandsOverItsEditedLines() {
        WindowUnderTest t;
        const std::string text = bigText();
        t.w().file_open(t.write("grand.carnet", text));
        FileTab *tab = t.current();
        waitFilled(tab);
        tab->editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(tab->editor, "fin");
        tab->update_contents();
        QCOMPARE(tab->file->current_content.size(), TextLines::fromText(text + "fin").size());
        QCOMPARE(std::string(tab->file->current_content.text()), text + "fin");
        QVERIFY(tab->is_modified());
    }

    void theFillingWaitsWhileACommandWorks() {
        WindowUnderTest t;
        t.w().file_open(t.write("grand.obs", bigText()));
        FileTab *tab = t.current();
        const QString before = tab->editor->toPlainText();
        {
            CommandFeedback feedback(t.w().status);
            for (int i = 0; i < 20; ++i)
                QApplication::processEvents();
            QCOMPARE(tab->editor->toPlainText(), before);
            QVERIFY(tab->filling());
        }
        waitFilled(tab);
        QVERIFY(!tab->filling());
    }

    void aCommandShowsTheBusyCursorAndALongOneItsProgress() {
        WindowUnderTest t;
        CommandStatusBar *status = t.w().status;
        {
            RunContext run;
            CommandFeedback feedback(status, &run);
            QVERIFY(QApplication::overrideCursor());
            QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
            QVERIFY(CommandFeedback::running());
            feedback.step("Étape 1 sur 2 : carnet");
            run.progress(ProgressStage::Reading, 10, 100);
            QVERIFY(status->progress->isHidden()); // a short command shows only the cursor
            QTest::qWait(CommandFeedback::progressAfterMs + 50);
            run.progress(ProgressStage::Reading, 40, 100);
            QVERIFY(!status->progress->isHidden());
            QVERIFY(!status->cancelButton->isHidden());
            QCOMPARE(status->cancelButton->text(), QString("Annuler"));
            QCOMPARE(status->progress->value(), 40);
            QCOMPARE(status->progress->text(), QString("Étape 1 sur 2 : carnet — lecture : 40 %"));
        }
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!CommandFeedback::running());
        QVERIFY(status->progress->isHidden());
        QVERIFY(status->cancelButton->isHidden());
        // Work inside a command keeps the cursor busy and the command's progress listening.
        {
            RunContext run;
            CommandFeedback outer(status, &run);
            QTest::qWait(CommandFeedback::progressAfterMs + 50);
            { const CommandFeedback inner(nullptr); }
            QVERIFY(QApplication::overrideCursor());
            run.progress(ProgressStage::Writing, 3, 4);
            QCOMPARE(status->progress->value(), 75);
        }
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(status->progress->isHidden());
    }

    // "Annuler" beside the progress, or the Escape key, stops the command at its next report;
    // while the command works, the other keys and clicks do not reach the window.
    void aLongCommandCanBeCancelledAndNothingElseIsTyped() {
        WindowUnderTest t;
        QVERIFY(t.showActive());
        t.w().file_open(t.write("petit.carnet", "A 1.5 nan nan 2 0.0001 10 nan\n"));
        FileTab *tab = t.w().currentTab();
        QVERIFY(tab);
        const QString before = tab->editor->toPlainText();
        CommandStatusBar *status = t.w().status;
        for (const bool byButton : {true, false}) {
            RunContext run;
            CommandFeedback feedback(status, &run);
            feedback.step("Conversion : obs");
            QTest::qWait(CommandFeedback::progressAfterMs + 50);
            // A key typed meanwhile goes nowhere. Events come as the system gives them: to the
            // window, which hands them to its widgets, while the command shows its progress.
            tab->editor->setFocus();
            QWindow *window = t.w().windowHandle();
            QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
            run.progress(ProgressStage::Reading, 10, 100);
            QCOMPARE(tab->editor->toPlainText(), before);
            QVERIFY(!run.cancelRequested());
            QVERIFY(!status->cancelButton->isHidden());
            QTest::qWait(150);
            if (byButton) {
                const QPointF at = status->cancelButton->mapTo(&t.w(), status->cancelButton->rect().center());
                const QPointF global = t.w().mapToGlobal(at);
                QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                                    Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                                    Qt::NoButton, Qt::NoModifier));
            } else {
                QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
            }
            bool stopped = false;
            try {
                run.progress(ProgressStage::Reading, 20, 100);
            } catch (const CommandCancelled &) {
                stopped = true;
            }
            QVERIFY2(stopped, byButton ? "Annuler" : "Échap");
        }
    }

    void theConversionRunsUnderTheBusyCursor() {
        WindowUnderTest t;
        t.w().file_open(t.write("loop.carnet", readAll(fixturePath("conversion/loop_on_same_point.carnet"))));
        std::optional<Qt::CursorShape> during;
        t.w().prompts->showBox = [&](QMessageBox &, const QString &) {
            if (QApplication::overrideCursor())
                during = QApplication::overrideCursor()->shape();
        };
        t.onDialog = press("obs");
        t.w().launch_convertion_niv(); // warns about the loop: a box in the middle of the command
        QCOMPARE(during, std::optional<Qt::CursorShape>(Qt::WaitCursor));
        QVERIFY(!QApplication::overrideCursor());
    }
};

ORVANE_GUI_TEST_MAIN(BigFileTest)
#include "BigFileTest.moc"
