// What the window tells the user after a command: the messages panel (the readers' and the
// reduction's lines, each leading to its line), the status bar (files written, cursor,
// warnings), the hint of the empty window, Qt's own texts in French, and the help windows.

#include "GuiTestSupport.h"

#include "Gui/CommandStatusBar.h"
#include "Gui/Editor.h"
#include "Gui/EmptyAreaHint.h"
#include "Gui/FenetreDocumentation.h"
#include "Gui/FenetreInfo.h"
#include "Gui/MessagesPanel.h"
#include "Gui/Translations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

// Links the source tree's Ressources directory into the test's temporary directory, for the tests
// that open the help windows. This form of the call throws when the link already exists, so call
// it once for each directory, and before a help window opens.
void linkResources(const TempDir &dir) {
    fs::create_directory_symlink(fs::path(ORVANE_SOURCE_DIR) / "Ressources",
                                 fs::path(dir.path()) / "Ressources");
}

// The message rows of the newest command in the panel.
QList<QTreeWidgetItem *> newestRows(Orvane &w) {
    // Counts on the panel putting its newest command at index 0. On an empty tree topLevelItem(0)
    // is null, the loop condition stops at once and the list comes back empty.
    QList<QTreeWidgetItem *> rows;
    QTreeWidgetItem *command = w.messages->tree->topLevelItem(0);
    for (int i = 0; command && i < command->childCount(); ++i)
        rows << command->child(i);
    return rows;
}

// Compares the whole text of column 0 and gives the first match, or null. Rows of older commands
// are not searched, so a null can also mean that a newer command has come on top. Check the result
// with QVERIFY before using it: that macro leaves the test on a null.
QTreeWidgetItem *rowWithText(Orvane &w, const QString &text) {
    for (QTreeWidgetItem *row : newestRows(w))
        if (row->text(0) == text)
            return row;
    return nullptr;
}

// A real click on a row of the panel.
void clickRow(Orvane &w, QTreeWidgetItem *row) {
    QTreeWidget *tree = w.messages->tree;
    // visualItemRect is in viewport coordinates and follows the scroll position, so the row has to
    // be brought into view before its centre is taken.
    tree->scrollToItem(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
}

// One string for both outputs: it is looked for as UTF-8 bytes on standard output and as the exact
// text of a row in the panel.
const QString kCutLine = "WARNING : ligne 4 ignorée : moins de trois champs séparés par « | »";

} // namespace

// Each test builds its own WindowUnderTest, so tabs, panel and status bar start afresh. The usual
// order is to open a fixture, set onDialog, then trigger the action: the answer must be in place
// first, because the dialog is asked while the action runs.
class CommandReportTest : public QObject {
    Q_OBJECT
private slots:
    // Follows one warning from standard output to the panel, then clicks its row twice: once with
    // the record's tab open behind another, once with that tab closed.
    void aReadersWarningReachesThePanelAndLeadsToItsLine() {
        WindowUnderTest t;
        const QString record = t.write("L.dat", fixture("dat/cut_line.dat"));
        t.w().file_open(record);
        QVERIFY(t.showActive());
        QVERIFY(t.w().messages->isHidden()); // nothing said yet

        // Made before the action runs, since the reader prints its lines during the conversion.
        CapturedStdout out;
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        // Standard output as before: the reader's line word for word.
        const std::vector<std::string> said = out.lines();
        // A search and not a comparison of the whole output, because the reader also prints
        // informative lines.
        QVERIFY(std::find(said.begin(), said.end(), kCutLine.toStdString()) != said.end());

        // The panel opened by itself, the newest command on top with its count.
        QVERIFY(t.w().messages->isVisible());
        QCOMPARE(t.w().messages->tree->topLevelItemCount(), 1);
        QVERIFY2(t.w().messages->tree->topLevelItem(0)->text(0).endsWith("Convertir — 1 avertissement"),
                 qPrintable(t.w().messages->tree->topLevelItem(0)->text(0)));
        // The same item serves both clicks below, so the panel must keep its rows when a tab is
        // closed or opened again.
        QTreeWidgetItem *warning = rowWithText(t.w(), kCutLine);
        QVERIFY(warning);
        QCOMPARE(warning->text(1), QString("L.dat"));
        QCOMPARE(warning->text(2), QString("4"));
        // The informative lines of the record are there too, with the line they were read on.
        QTreeWidgetItem *info = rowWithText(t.w(), "Type de cheminement : RAAR");
        QVERIFY(info);
        QCOMPARE(info->text(2), QString("1"));
        QCOMPARE(t.w().status->warningsButton->text(), QString("1 avertissement"));

        // A click takes the user to line 4 of the record's tab.
        QCOMPARE(t.current()->file_name, QString("L.obs"));
        clickRow(t.w(), warning);
        QCOMPARE(t.current()->file_name, QString("L.dat"));
        QCOMPARE(t.current()->editor->textCursor().blockNumber(), 3);
        QVERIFY(t.current()->editor->textCursor().block().text().startsWith("For M5|Adr     4 coupée"));
        QCOMPARE(t.w().status->cursorLabel->text(), QString("Ligne 4, colonne 1"));

        // Record's tab closed: the click opens it again at that line.
        QVERIFY(t.w().closeTab(0));
        QCOMPARE(t.w().editor->count(), 2);
        clickRow(t.w(), warning);
        QCOMPARE(t.w().editor->count(), 3);
        QCOMPARE(t.current()->file_name, QString("L.dat"));
        QCOMPARE(t.current()->editor->textCursor().blockNumber(), 3);
        // Warnings go to the panel alone: no message box was recorded, whereas a failed conversion
        // records one.
        QVERIFY(t.shown.empty());
    }

    // The row must lead to the field book that was read and not to the file just written, which is
    // the tab in front when the click comes.
    void aDisagreementWithTheLevelLeadsToItsFieldBookLine() {
        WindowUnderTest t;
        QVERIFY(t.showActive());
        t.w().file_open(t.write("H.carnet", fixture("level_check/level_heights.carnet")));
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        QVERIFY(rowWithText(t.w(), "Contrôle niveau : 5 dénivelées sur 6 conformes à 0,15 mm près, 1 sans altitude "
                                   "du niveau"));
        // The figures agree with each other: 0.30000 - 0.30030 = -0.00030 m, or -0.300 mm, which
        // is beyond the 0.15 mm allowed.
        QTreeWidgetItem *gap = rowWithText(t.w(), "WARNING ! Contrôle niveau, cheminement n° 1, ligne 13 : dénivelée "
                                                  "de 1001 à R2 observée 0.30000 m, niveau 0.30030 m, écart -0.300 mm");
        QVERIFY(gap);
        QCOMPARE(gap->text(1), QString("H.carnet"));
        QCOMPARE(gap->text(2), QString("13"));
        QVERIFY(t.w().messages->isVisible());
        QCOMPARE(t.current()->file_name, QString("H.obs"));
        clickRow(t.w(), gap);
        QCOMPARE(t.current()->file_name, QString("H.carnet"));
        QCOMPARE(t.current()->editor->textCursor().blockNumber(), 12);
        QVERIFY(t.current()->editor->textCursor().block().text().startsWith("R2             nan            1.10000"));
    }

    void newestCommandFirstAndOlderOnesFolded() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.dat", fixture("dat/cut_line.dat")));
        t.onDialog = press("carnet");
        t.action("Convertir : Ctrl+T")->trigger();
        // Tab 0 is the record and tab 1 the field book written from it. Choosing it here keeps the
        // test independent of the tab the conversion leaves in front.
        t.w().editor->setCurrentIndex(1); // the field book
        t.action("Supprimer les crapauds : Ctrl+Shift+R")->trigger();
        QTreeWidget *tree = t.w().messages->tree;
        QCOMPARE(tree->topLevelItemCount(), 2);
        QVERIFY(tree->topLevelItem(0)->text(0).contains("Supprimer les crapauds"));
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QVERIFY(tree->topLevelItem(1)->text(0).contains("Convertir"));
        QVERIFY(!tree->topLevelItem(1)->isExpanded());
        // The reduction of the field book wrote one file and said no warning.
        QVERIFY(!rowWithText(t.w(), kCutLine));
        // The file "unused" is written only to learn the directory's path: section('/', 0, -2)
        // drops the last part, so "/a/b/unused" gives "/a/b".
        QVERIFY(rowWithText(t.w(), "Écrit : " + t.write("unused", "").section('/', 0, -2) + "/L.obs"));
        // The button speaks of the last command only: the warning of the conversion before it is
        // no longer counted.
        QCOMPARE(t.w().status->warningsButton->text(), QString("Aucun avertissement"));
    }

    // The conversion goes through a field book before the observations, so two files are expected,
    // in the order they are written.
    void statusBarNamesEveryFileOfATwoStepConversion() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        QVERIFY(t.w().status->written.isEmpty());
        // This window is never shown, so isVisible would be false for every widget in it. isHidden
        // still tells a widget that was hidden on purpose from one that would appear with the
        // window.
        QVERIFY(t.w().status->warningsButton->isHidden()); // no command yet
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        const QString carnet = QString::fromStdString(t.dir.file("L.carnet"));
        const QString obs = QString::fromStdString(t.dir.file("L.obs"));
        QCOMPARE(t.w().status->written, (QStringList{"Écrit : " + carnet, "Écrit : " + obs}));
        QCOMPARE(t.w().status->writtenLabel->toolTip(), "Écrit : " + carnet + "\nÉcrit : " + obs);
        QCOMPARE(t.w().status->warningsButton->text(), QString("Aucun avertissement"));
        QVERIFY(!t.w().status->warningsButton->isHidden());
        QVERIFY(t.w().messages->isHidden()); // nothing to warn about: the panel stays closed

        // A command that writes and says nothing leaves the report of the last one.
        t.action("Copier : Ctrl+C")->trigger();
        QCOMPARE(t.w().status->written.size(), 2);

        // The cursor of the current tab, and of the tab brought forward.
        QCOMPARE(t.w().status->cursorLabel->text(), QString("Ligne 1, colonne 1"));
        QTextCursor cursor = t.current()->editor->textCursor();
        cursor.movePosition(QTextCursor::Down);
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 6);
        t.current()->editor->setTextCursor(cursor);
        QCOMPARE(t.w().status->cursorLabel->text(), QString("Ligne 2, colonne 7"));
        t.w().editor->setCurrentIndex(0);
        QCOMPARE(t.w().status->cursorLabel->text(), QString("Ligne 1, colonne 1"));
        // From the last tab to the first, so that a closed tab does not shift the indexes still to
        // come.
        for (int i = t.w().editor->count() - 1; i >= 0; --i)
            QVERIFY(t.w().closeTab(i));
        QCOMPARE(t.w().status->cursorLabel->text(), QString());

        // The count opens the panel.
        QVERIFY(t.w().messages->isHidden());
        t.w().status->warningsButton->click();
        QVERIFY(!t.w().messages->isHidden());
    }

    void longWrittenPathsDoNotWidenTheWindow() {
        WindowUnderTest t;
        QVERIFY(t.showActive());
        // With its extension the name has 124 characters, far wider than the window yet short
        // enough for the usual limit of 255 on a file name.
        const std::string name(120, 'L');
        t.w().file_open(t.write(name + ".GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        QCOMPARE(t.w().status->written.size(), 2);
        // Layout changes are posted as events. Without this the size would be read before a long
        // label had the chance to push the window wider.
        QApplication::processEvents();
        QCOMPARE(t.window->size(), QSize(640, 480));
        const QString shown = t.w().status->writtenLabel->text();
        QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown)); // cut in the middle
        QVERIFY(shown.startsWith("Écrit : "));
        QVERIFY(shown.endsWith(".obs"));
    }

    void aParseFailureIsListedAsAnErrorOfItsFile() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/bad_reading_value.GSI")));
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        QCOMPARE(t.shown.size(), std::size_t(1)); // the report box, as before
        const QList<QTreeWidgetItem *> rows = newestRows(t.w());
        // Stops the test here when there is no row, before rows[0] is read.
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows[0]->text(0).contains("0015X000"), qPrintable(rows[0]->text(0)));
        QCOMPARE(rows[0]->text(1), QString("L.GSI"));
        QCOMPARE(rows[0]->text(2), QString("3")); // the line the value error names
        QVERIFY(t.w().status->written.isEmpty());
        QCOMPARE(t.w().status->warningsButton->text(), QString("1 erreur"));
        QVERIFY(!t.w().messages->isHidden());
    }

    void aFailedWriteIsListedWithoutAWrittenFile() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        // A directory already bears the name of the field book, so opening that name for writing
        // fails whatever the user's rights.
        fs::create_directory(t.dir.file("L.carnet"));
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QVERIFY(t.w().status->written.isEmpty());
        QCOMPARE(t.w().status->warningsButton->text(), QString("1 erreur"));
        // The failure, as its box said it, after what the reader said before it.
        const QList<QTreeWidgetItem *> rows = newestRows(t.w());
        // back() on an empty list is undefined, hence this check first.
        QVERIFY(!rows.isEmpty());
        QCOMPARE(rows.back()->text(0), t.shown[0].text);
        for (QTreeWidgetItem *row : rows)
            QVERIFY2(!row->text(0).startsWith("Écrit"), qPrintable(row->text(0)));
    }

    void emptyWindowSaysHowToStart() {
        WindowUnderTest t;
        // isVisible is true only inside a shown window, so the checks on the hint need this.
        QVERIFY(t.showActive());
        auto *hint = t.w().findChild<EmptyAreaHint *>();
        QVERIFY(hint);
        QCOMPARE(hint->text(), QString("Ouvrir un relevé : Ctrl+O, ou glisser un fichier ici"));
        QVERIFY(hint->isVisible());
        QCOMPARE(hint->geometry(), t.w().editor->rect());
        // An empty file still opens a tab, and it is the tab, not its text, that hides the hint.
        t.w().file_open(t.write("L.GSI", ""));
        QVERIFY(!hint->isVisible());
        QVERIFY(t.w().closeTab(0));
        QVERIFY(hint->isVisible());
    }

    void qtsOwnTextsInFrenchAndTheProgramsTextsKept() {
        WindowUnderTest t;
        // Comes before the box is built, because the standard buttons take their texts when they
        // are created.
        QVERIFY(installQtFrench(*qApp));
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Save);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QString("Annuler"));
        QCOMPARE(box.button(QMessageBox::Save)->text(), QString("Enregistrer"));
        // The boxes keep their own titles.
        QCOMPARE(t.w().error_window->windowTitle(), QString("Erreur"));

        // The real open dialog: its labels in French, its title as the program gives it.
        QString title;
        QStringList buttons;
        // askFilesToOpen does not return while its dialog is open. The timer keeps firing in the
        // dialog's own event loop, so it has to be started before the call.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible()) {
                    title = dialog->windowTitle();
                    for (QPushButton *b : dialog->findChildren<QPushButton *>())
                        buttons << b->text();
                    // Closes the dialog as Cancel would, which gives the empty list checked below.
                    // Without it the call would wait for a user.
                    dialog->reject();
                }
        });
        poll.start(50);
        const QStringList chosen = Prompts::interactive()->askFilesToOpen(t.window.get(), t.w().filterTypes);
        poll.stop();
        QVERIFY(chosen.isEmpty());
        QCOMPARE(title, QString("Open File"));
        QVERIFY2(buttons.contains("Annuler"), qPrintable(buttons.join('|')));
        // The dialog's "Type" column, which the toolkit's catalogue leaves in English.
        QCOMPARE(QFileIconProvider().type(QFileInfo(QString::fromStdString(t.dir.path()))), QString("Dossier"));
    }

    void guideIsReadOnlyAndItsContentsLeadToTheSections() {
        WindowUnderTest t;
        linkResources(t.dir);
        QVERIFY(t.showActive());
        t.w().open_doc_help();
        FenetreDocumentation *doc = t.w().docWindow.get();
        QVERIFY(doc);
        QVERIFY(doc->isWindow());
        QCOMPARE(doc->parentWidget(), t.window.get()); // over the main window
        // The text has to be laid out at its real size before cursor rectangles and scroll
        // positions mean anything.
        QVERIFY(QTest::qWaitForWindowExposed(doc));
        QTextBrowser *text = doc->text;
        QVERIFY(text->isReadOnly());

        // Typing changes nothing.
        const QString before = text->toPlainText();
        QTest::keyClicks(text->viewport(), "xyz");
        QCOMPARE(text->toPlainText(), before);

        // A click on the contents' entry scrolls to its section.
        QCOMPARE(text->verticalScrollBar()->value(), 0);
        // find starts at the top and stops at the first match, which is the contents' entry as
        // long as the contents come before the sections.
        QTextCursor entry = text->document()->find("Les réglages du nivellement");
        QVERIFY(!entry.isNull());
        // find returns the match as a selection. This drops it and sets the cursor two characters
        // in, so that the click falls inside the link and not on its edge.
        entry.setPosition(entry.selectionStart() + 2);
        const QPoint at = text->cursorRect(entry).center();
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, at);
        QVERIFY(text->verticalScrollBar()->value() > 0);
        // The number in front tells the heading from the contents' entry, which a search from the
        // top would otherwise meet first.
        const QTextCursor heading = text->document()->find("5. Les réglages du nivellement");
        QVERIFY(!heading.isNull());
        // In viewport coordinates, so 0 is the upper edge of what is seen. A negative value means
        // the heading was scrolled past; the upper half is accepted because the scroll need not
        // end exactly on it.
        const int top = text->cursorRect(heading).top();
        QVERIFY2(top >= 0 && top < text->viewport()->height() / 2, qPrintable(QString::number(top)));
        QCOMPARE(text->toPlainText(), before);
    }

    void helpWindowsOpenOverTheMainWindow() {
        WindowUnderTest t;
        linkResources(t.dir);
        // Away from the place the system would choose, so that a help window centred on the screen
        // is not taken for one centred on the main window.
        t.window->move(100, 80);
        QVERIFY(t.showActive());
        t.w().open_doc_help();
        t.w().open_info();
        for (QWidget *help : {static_cast<QWidget *>(t.w().docWindow.get()),
                              static_cast<QWidget *>(t.w().infoWindow.get())}) {
            QVERIFY(help->isWindow());
            QVERIFY(help->isVisible());
            QCOMPARE(help->parentWidget(), t.window.get());
            // Centres are compared because the sizes differ: over a window 480 high, one of 384
            // starts 48 pixels lower. The two pixels allowed cover the rounding when odd sizes are
            // halved.
            const QPoint offset = help->frameGeometry().center() - t.window->frameGeometry().center();
            QVERIFY2(std::abs(offset.x()) <= 2 && std::abs(offset.y()) <= 2,
                     qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
        }
        QCOMPARE(t.w().infoWindow->size(), QSize(640, 384));
        QCOMPARE(t.w().docWindow->size(), QSize(640, 480));
    }
};

// The class with Q_OBJECT is declared in a .cpp, so the moc output is included after it: it holds
// the meta-object through which the test slots are found and run.
ORVANE_GUI_TEST_MAIN(CommandReportTest)
#include "CommandReportTest.moc"
