// The leveling conversion commands of the "Nivellement" page: the destination dialog and its
// plans, one- and two-step conversions on new tabs, parse failures, turning-point removal
// and the same-point warning.

#include "GuiTestSupport.h"

#include "Core/Common/FileSystem.h"
#include "Gui/Editor.h"
#include "Gui/MessagesPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace fs = std::filesystem;

namespace {

// The buttons of the destination dialog, left to right.
QList<QPushButton *> buttonsOf(QDialog &dialog) {
    // findChildren gives the buttons in the order of the object tree, which need not be the order
    // on screen, so they are sorted by position below.
    QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    // Lays the dialog out first: before that, the geometry of a dialog not yet shown does not tell
    // the buttons apart, and the sort by x would mean nothing.
    dialog.adjustSize();
    std::stable_sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->geometry().x() < b->geometry().x(); });
    return buttons;
}

// The titles come in tab order, so comparing the whole list checks the number of tabs, their names
// and their places at once.
QStringList tabTitles(Orvane &w) {
    QStringList titles;
    for (int i = 0; i < w.editor->count(); ++i)
        titles << w.editor->tabText(i);
    return titles;
}

} // namespace

// Qt Test runs each private slot as a test of its own. The slots build their own WindowUnderTest,
// so no tab, message or file passes from one to the next. A test sets onDialog before it launches
// a command, because the dialog is answered while the command is still running; t.shown then holds
// the message boxes raised so far.
class ConversionCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // The files are empty and differ by extension, so the offer depends on the name and not on the
    // content. The default is the field book, except from a field book, where it is obs; an obs
    // file gets a dialog without buttons.
    void destinationDialogOffersTheFormatsOfTheTab() {
        const struct {
            const char *name;
            QStringList buttons;
            QString defaultButton;
        } cases[] = {
            {"r.GSI", {"carnet", "obs"}, "carnet"}, {"r.DAT", {"carnet", "obs"}, "carnet"},
            {"r.carnet", {"GSI", "DAT", "obs"}, "obs"}, {"r.AR", {"carnet", "obs"}, "carnet"},
            {"r.dn", {"carnet", "obs"}, "carnet"},
            {"r.obs", {}, ""},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            t.w().file_open(t.write(c.name, ""));
            QString title, label;
            QStringList buttons;
            QString defaultButton;
            // The hook fills locals captured by reference, and they are compared just after the
            // command returns. This relies on launch_convertion_niv running the dialog to its end
            // before it gives control back.
            t.onDialog = [&](QDialog &dialog) {
                title = dialog.windowTitle();
                const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
                QCOMPARE(labels.size(), 1);
                label = labels[0]->text();
                // Going through buttonsOf makes the later comparison check the order from left to
                // right as well as the set of names.
                for (QPushButton *b : buttonsOf(dialog)) {
                    buttons << b->text();
                    if (b->isDefault())
                        defaultButton = b->text();
                }
                dialog.reject(); // closed without choosing
            };
            t.w().launch_convertion_niv();
            QCOMPARE(t.dialogsRun, 1);
            QCOMPARE(title, QString("Convertir vers"));
            // An obs source still opens the dialog, to say why nothing can be chosen; the sentence
            // changes exactly when the list of buttons is empty.
            QCOMPARE(label, c.buttons.isEmpty()
                                ? QString("Pas de conversion possible depuis un fichier obs de nivellement.")
                                : QString("Sélectionnez le format de sortie désiré parmi ceux-ci :"));
            QCOMPARE(buttons, c.buttons);
            QCOMPARE(defaultButton, c.defaultButton);
            // Closed without a button: nothing planned, read or written.
            QVERIFY(t.current()->dst_format.empty());
            QCOMPARE(t.w().editor->count(), 1);
            QVERIFY(t.shown.empty());
            // The panel says the command was dropped, not that it ran without a word.
            QTreeWidgetItem *command = t.w().messages->tree->topLevelItem(0);
            // The count of one is checked before child(0) is read below, and it also proves that
            // the cancellation is the sole row of the command.
            QVERIFY(command && command->childCount() == 1);
            QVERIFY2(command->text(0).endsWith("Convertir — Aucun avertissement"), qPrintable(command->text(0)));
            QCOMPARE(command->child(0)->text(0), QString("Commande annulée : rien n'a été écrit."));
        }
    }

    // Checks the plan apart from its result: the sources are empty, so what is compared is
    // dst_format as the button left it on the source tab.
    void eachButtonMakesItsPlan() {
        using Plan = std::vector<std::string>;
        // A plan lists the formats to produce in order and ends with the one on the button. From
        // r.GSI, "obs" gives carnet then obs, because the field book is the step between; from
        // r.carnet the same button gives obs alone.
        const struct {
            const char *name;
            const char *button;
            Plan plan;
        } cases[] = {
            {"r.GSI", "carnet", {"carnet"}}, {"r.GSI", "obs", {"carnet", "obs"}},
            {"r.DAT", "carnet", {"carnet"}}, {"r.DAT", "obs", {"carnet", "obs"}},
            {"r.carnet", "GSI", {"GSI"}},    {"r.carnet", "DAT", {"DAT"}},   {"r.carnet", "obs", {"obs"}},
            {"r.AR", "carnet", {"carnet"}},  {"r.dn", "obs", {"carnet", "obs"}},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            t.w().file_open(t.write(c.name, ""));
            // Taken before the command, since a conversion that succeeds makes the new tab current
            // and t.current() would then be another tab.
            FileTab *source = t.current();
            t.onDialog = press(c.button);
            t.w().launch_convertion_niv();
            QCOMPARE(source->dst_format, c.plan);
        }
    }

    void enterPressesTheDefaultButton() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        // The dialog is shown and waited for here so that the Return key reaches a window really
        // on screen. No button is named: the choice is left to the dialog's default, which for a
        // GSI file is carnet.
        t.onDialog = [](QDialog &dialog) {
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            QTest::keyClick(&dialog, Qt::Key_Return);
        };
        t.w().launch_convertion_niv();
        // Tab 0 is the source; the plan is kept there and not on the field book's tab that the
        // conversion opened.
        QCOMPARE(t.tab(0)->dst_format, std::vector<std::string>{"carnet"});
        QCOMPARE(tabTitles(t.w()), (QStringList{"L.GSI", "L.carnet"}));
    }

    void recordToFieldBookOpensOnlyTheFieldBook() {
        WindowUnderTest t;
        t.w().file_open(t.write("Ligne3.aller.GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        // The output name is cut at the first dot of the source name, not the last:
        // Ligne3.aller.GSI gives Ligne3.carnet, not Ligne3.aller.carnet.
        QCOMPARE(tabTitles(t.w()), (QStringList{"Ligne3.aller.GSI", "Ligne3.carnet"}));
        QCOMPARE(t.w().editor->currentIndex(), 1);
        QVERIFY(fileExists(t.dir.file("Ligne3.carnet")));
        QVERIFY(!fileExists(t.dir.file("Ligne3.obs")));
        // The new tab must show exactly what was written, so the editor's text is compared with
        // the file on disk and not with an expected text.
        QCOMPARE(t.current()->editor->toPlainText().toStdString(), readAll(t.dir.file("Ligne3.carnet")));
        QVERIFY(t.shown.empty());
    }

    void recordToObservationFileInTwoSteps() {
        WindowUnderTest t;
        const std::string record = fixture("conversion/line_through_turning_point.GSI");
        t.w().file_open(t.write("L.GSI", record));
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        // Both steps leave a tab, in the order of the plan, and the last one becomes current. The
        // field book in the middle is a result too, not a temporary file.
        QCOMPARE(tabTitles(t.w()), (QStringList{"L.GSI", "L.carnet", "L.obs"}));
        QCOMPARE(t.w().editor->currentIndex(), 2);
        QCOMPARE(t.current()->format, std::string("obs"));
        const std::string obs = readAll(t.dir.file("L.obs"));
        QCOMPARE(t.current()->editor->toPlainText().toStdString(), obs);
        // Turning points kept by the shipped settings: A1 -> 1001 -> B2.
        QVERIFY(obs.find("1001") != std::string::npos);
        QVERIFY(obs.find("A1") != std::string::npos);
        QVERIFY(obs.find("B2") != std::string::npos);
        QVERIFY(t.shown.empty()); // no same-point warning, no notice
        // The conversion may neither rewrite its source nor mark it as modified, or closing the
        // tab would ask to save a change nobody made.
        QCOMPARE(readAll(t.dir.file("L.GSI")), record);
        QVERIFY(!t.tab(0)->is_modified());
    }

    // The surveyor's correction survives a second conversion of the record: the field book it
    // replaces is kept as ligne1.carnet.bak and the messages say so.
    void aCorrectedFieldBookConvertedAgainIsKeptBeside() {
        WindowUnderTest t;
        t.w().file_open(t.write("ligne1.GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        QCOMPARE(t.current()->file_name, QString("ligne1.carnet"));
        // The cursor goes to the end first, so the typed word follows the book's content instead
        // of landing at the top.
        t.current()->editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(t.current()->editor, "CORRIGE");
        t.current()->fileSave();
        // The bytes are kept before the second conversion overwrites the book; they are what the
        // backup must equal.
        const std::string corrected = readAll(t.dir.file("ligne1.carnet"));
        QVERIFY(corrected.find("CORRIGE") != std::string::npos);
        QVERIFY(t.w().closeTab(1));

        // The command works on the current tab, so the record is selected again. The hook set
        // above still answers carnet to the new dialog.
        t.w().editor->setCurrentIndex(0);
        t.w().launch_convertion_niv();
        QCOMPARE(readAll(t.dir.file("ligne1.carnet.bak")), corrected);
        // The new book comes from the record, which never held the correction: the word must be
        // gone here and survive in the .bak alone.
        QVERIFY(readAll(t.dir.file("ligne1.carnet")).find("CORRIGE") == std::string::npos);
        QTreeWidgetItem *command = t.w().messages->tree->topLevelItem(0);
        QStringList rows;
        for (int i = 0; i < command->childCount(); ++i)
            rows << command->child(i)->text(0);
        const QString bak = QString::fromStdString(t.dir.file("ligne1.carnet.bak"));
        QVERIFY2(rows.contains("Ancien carnet conservé : " + bak), qPrintable(rows.join('\n')));

        // Converted once more with nothing changed: no backup made.
        fs::remove(t.dir.file("ligne1.carnet.bak"));
        // The second conversion left another tab current, hence the return to the record. The
        // earlier backup was deleted just above, so a .bak found afterwards could come from this
        // run alone.
        t.w().editor->setCurrentIndex(0);
        t.w().launch_convertion_niv();
        QVERIFY(!fs::exists(t.dir.file("ligne1.carnet.bak")));
        command = t.w().messages->tree->topLevelItem(0);
        for (int i = 0; i < command->childCount(); ++i)
            QVERIFY(!command->child(i)->text(0).startsWith("Ancien carnet"));
    }

    void theEditorsTextIsConvertedNotTheFileOnDisk() {
        WindowUnderTest t;
        const std::string record = fixture("conversion/line_through_turning_point.GSI");
        t.w().file_open(t.write("L.GSI", record));
        QString text = t.current()->editor->toPlainText();
        // Replaces every occurrence of the eight-digit field, turning point 1001 into 2001. The
        // tab is not saved, so the file on disk still says 1001 and the field book reveals which
        // of the two texts was read.
        text.replace("00001001", "00002001");
        t.current()->editor->setPlainText(text);
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        const std::string carnet = readAll(t.dir.file("L.carnet"));
        QVERIFY(carnet.find("2001") != std::string::npos);
        QVERIFY(carnet.find("1001") == std::string::npos);
        QCOMPARE(readAll(t.dir.file("L.GSI")), record);
    }

    // Each case fails on its first step, so notWritten names the first file of the plan: L.carnet
    // for a record going to obs in two steps, K.obs for a field book going there in one.
    void aParseFailureShowsTheReportAndWritesNothing() {
        const struct {
            const char *fixture;
            const char *name;
            const char *button;
            const char *badText;
            const char *notWritten;
        } cases[] = {{"bad_reading_value.GSI", "L.GSI", "obs", "0015X000", "L.carnet"},
                     {"non_number_in_reading.carnet", "K.carnet", "obs", "1,20000", "K.obs"}};
        for (const auto &c : cases) {
            WindowUnderTest t;
            t.w().file_open(t.write(c.name, fixture("conversion/" + std::string(c.fixture))));
            t.onDialog = press(c.button);
            t.w().launch_convertion_niv();
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Information"));
            const QString heading = "Erreurs rencontrées au parsing du fichier\n\n\n";
            QVERIFY2(t.shown[0].text.startsWith(heading), qPrintable(t.shown[0].text));
            QVERIFY2(t.shown[0].text.contains(c.badText), qPrintable(t.shown[0].text));
            // The longest bad value, 0015X000, has 8 characters. Asking for more than 8 after the
            // heading means the report has to say more than the value itself.
            QVERIFY(t.shown[0].text.size() > heading.size() + 8);
            QVERIFY(!fileExists(t.dir.file(c.notWritten)));
            QCOMPARE(t.w().editor->count(), 1);
        }
    }

    // Covers the command's refusal of a record, then its effect on a field book, then the plain
    // conversion of the same book to show the difference.
    void turningPointsRemovedOnlyFromAFieldBook() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        t.w().suppress_crap();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QCOMPARE(t.shown[0].text, QString("Réduction possible uniquement depuis un fichier carnet."));
        QCOMPARE(t.w().editor->count(), 1);
        QVERIFY(!fileExists(t.dir.file("L.carnet")));

        // Messages add up in t.shown, so the refusal is cleared here; otherwise the check for no
        // message further down would fail on it.
        t.shown.clear();
        t.onDialog = press("carnet");
        t.w().launch_convertion_niv();
        QCOMPARE(t.current()->file_name, QString("L.carnet"));
        // The setting says keep them; the command removes them all the same.
        t.w().suppress_crap();
        QCOMPARE(tabTitles(t.w()), (QStringList{"L.GSI", "L.carnet", "L.obs"}));
        QCOMPARE(t.w().editor->currentIndex(), 2);
        const std::string obs = readAll(t.dir.file("L.obs"));
        // With 1001 removed, the two height differences A1 to 1001 and 1001 to B2 become one from
        // A1 to B2. Their sum, 0.3 + 0.3, is looked for next, so losing one of them would show.
        QVERIFY2(obs.find("1001") == std::string::npos, obs.c_str());
        QVERIFY2(obs.find("0.60000") != std::string::npos, obs.c_str()); // (1.5 - 1.2) + (1.4 - 1.1)
        QVERIFY(t.shown.empty());

        // "Convertir" to obs from the same field book follows the setting: turning point kept.
        t.w().editor->setCurrentIndex(1);
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        QVERIFY(readAll(t.dir.file("L.obs")).find("1001") != std::string::npos);
        // The observation file's tab shows the file written again; no second tab of it.
        QCOMPARE(tabTitles(t.w()), (QStringList{"L.GSI", "L.carnet", "L.obs"}));
        QCOMPARE(t.current()->editor->toPlainText().toStdString(), readAll(t.dir.file("L.obs")));
    }

    // Follows one warning through its three forms: the message box, the rows of the panel, and the
    // jump from a row to its line.
    void heightDifferencesOnOnePointRaiseTheWarning() {
        WindowUnderTest t;
        t.w().file_open(t.write("loop.carnet", fixture("conversion/loop_on_same_point.carnet")));
        t.onDialog = press("obs");
        t.w().launch_convertion_niv();
        QCOMPARE(t.current()->file_name, QString("loop.obs"));
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Avertissement"));
        // The count comes first, then one point per line, with a line break after the last as
        // well.
        QCOMPARE(t.shown[0].text,
                 QString("Il y a 2 dénivelées avec le même point de départ et d'arrivée : \nA\nB\n"));
        // The panel lists them too, each row leading to the line of its foresight.
        QTreeWidgetItem *command = t.w().messages->tree->topLevelItem(0);
        QVERIFY(command);
        QVERIFY2(command->text(0).endsWith("Convertir — 2 avertissements"), qPrintable(command->text(0)));
        const QString book = QString::fromStdString(t.dir.file("loop.carnet"));
        const struct {
            QString text;
            int line;
        } expected[] = {
            {"WARNING ! Dénivelée de A à A : même point au départ et à l'arrivée, ligne écrite en commentaire (*4)", 4},
            {"WARNING ! Dénivelée de B à B : même point au départ et à l'arrivée, ligne écrite en commentaire (*4)", 8},
        };
        // The two warnings are the first rows of the command, in the order of the book. Their line
        // role holds line numbers counted from 1, as in the text of the file.
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem *row = command->child(i);
            QCOMPARE(row->text(0), expected[i].text);
            QCOMPARE(row->data(0, MessagesPanel::kFileRole).toString(), book);
            QCOMPARE(row->data(0, MessagesPanel::kLineRole).toInt(), expected[i].line);
        }
        // Activating a row shows its line in the field book's tab.
        emit t.w().messages->tree->itemActivated(command->child(1), 0);
        QCOMPARE(t.current()->file_name, QString("loop.carnet"));
        QCOMPARE(t.current()->editor->textCursor().blockNumber(), 7);

        t.shown.clear();
        // Called directly for the edges: an empty list raises no box. In the next call, P1 given
        // twice is counted and listed twice, so three entries give 3 and not 2 distinct points.
        t.w().show_alert_den({});
        QVERIFY(t.shown.empty());
        t.w().show_alert_den({"P1", "P1", "P7"});
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].text,
                 QString("Il y a 3 dénivelées avec le même point de départ et d'arrivée : \nP1\nP1\nP7\n"));
    }

    void aSourceWithNothingToConvertWritesNothing() {
        const struct {
            const char *name;
            // A std::string and not a C string, because one case holds zero bytes: its length of 9
            // is given explicitly, as the text would otherwise end at its very first byte.
            std::string bytes;
            const char *button;
            QString said; // followed by the source's path
        } cases[] = {
            {"mots.GSI", "410001+?......1 \n", "carnet", "Aucune lecture de nivellement reconnue dans le fichier "},
            {"vide.DAT", "", "obs", "Aucune lecture de nivellement reconnue dans le fichier "},
            {"binaire.GSI", std::string("\0\x01PK\x03\x04\xff\xfe\0", 9), "obs",
             "Aucune lecture de nivellement reconnue dans le fichier "},
            {"sans.carnet",
             "Id Point       Lect. arr.     Lect. avt      Lect. ray.     Nb mesures     E.M.Q.         "
             "Distance       Altitude       Commentaire\n",
             "obs", "Aucun cheminement de nivellement dans le carnet "},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            const QString path = t.write(c.name, c.bytes);
            t.w().file_open(path);
            t.onDialog = press(c.button);
            // Goes through the window's action, found by its text, and not through a direct call,
            // so the link between action and command is tested too.
            t.action("Convertir : Ctrl+T")->trigger();
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Erreur"));
            QVERIFY2(t.shown[0].text.startsWith(c.said + path), qPrintable(t.shown[0].text));
            QCOMPARE(t.w().editor->count(), 1);
            // Takes the name up to its first dot, as the conversion does for its outputs: mots.GSI
            // gives mots, hence mots.carnet and mots.obs.
            const std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
            if (std::string(c.name) != "sans.carnet")
                QVERIFY(!fileExists(t.dir.file(base + ".carnet")));
            QVERIFY(!fileExists(t.dir.file(base + ".obs")));
            // The refusal is listed with the file's other messages.
            QTreeWidgetItem *command = t.w().messages->tree->topLevelItem(0);
            QVERIFY(command);
            QStringList rows;
            for (int i = 0; i < command->childCount(); ++i)
                rows << command->child(i)->text(0);
            // The row must carry the same text as the box, word for word, so the reason can still
            // be read once the box is closed.
            QVERIFY2(rows.contains(t.shown[0].text), qPrintable(rows.join('\n')));
        }
    }

    // A reading cell emptied by hand: the emptied line and the span it leaves without its
    // foresight are listed in the messages panel, the line with its number.
    void aSpanLackingAReadingIsListedInTheMessages() {
        WindowUnderTest t;
        t.w().file_open(t.write("vide.carnet", readAll(fixturePath("carnet/emptied_foresight_cell.carnet"))));
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        // Unlike a value that cannot be parsed, an empty reading does not stop the conversion: the
        // obs file is written and no box appears.
        QCOMPARE(tabTitles(t.w()), (QStringList{"vide.carnet", "vide.obs"}));
        QVERIFY(t.shown.empty());
        QTreeWidgetItem *command = t.w().messages->tree->topLevelItem(0);
        QVERIFY(command);
        // Keeps the warning rows alone and joins their three columns: text, file, line. The second
        // expected row ends with an empty column, since a whole span has no single line to lead
        // to.
        QStringList rows;
        for (int i = 0; i < command->childCount(); ++i)
            if (command->child(i)->text(0).startsWith("WARNING"))
                rows << command->child(i)->text(0) + " | " + command->child(i)->text(1) + " | " +
                            command->child(i)->text(2);
        QCOMPARE(rows, (QStringList{
                           "WARNING ! Ligne 13 : lecture du point 1001 sans valeur (colonnes arrière, avant "
                           "et rayonnée vides) : ignorée | vide.carnet | 13",
                           "WARNING ! 1er cheminement (départ A) : portée arrière A et avant ? ignorée (pas "
                           "de visée avant) : sa dénivelée manque | vide.carnet | "}));
    }

    // A step that fails leaves no file behind: a staff reading that is not a number stops the
    // record's conversion before its field book is written.
    void aFailedStepLeavesNoFieldBook() {
        WindowUnderTest t;
        t.w().file_open(t.write("lecture.dat", readAll(fixturePath("dat/reading_nan.dat"))));
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QVERIFY2(t.shown[0].text.contains("Ligne 3 : « nan » refusé"), qPrintable(t.shown[0].text));
        // The plan had two steps, carnet then obs. The first one fails, so the second is not tried
        // and the source stays the only tab.
        QCOMPARE(tabTitles(t.w()), QStringList{"lecture.dat"});
        QVERIFY(!fileExists(t.dir.file("lecture.carnet")));
        QVERIFY(!fileExists(t.dir.file("lecture.obs")));
    }

    void sourcesWithoutFieldBookWriterWriteNothing() {
        // The dialog offers obs for r.AR and r.dn, and choosing it must still leave the folder
        // without outputs. For r.cor no dialog opens at all, so the hook set below goes unused.
        for (const char *name : {"r.AR", "r.dn", "r.cor"}) {
            WindowUnderTest t;
            t.w().file_open(t.write(name, ""));
            t.onDialog = press("obs");
            t.w().launch_convertion_niv();
            QCOMPARE(t.w().editor->count(), 1);
            QVERIFY(!fileExists(t.dir.file("r.carnet")));
            QVERIFY(!fileExists(t.dir.file("r.obs")));
        }
    }

    void aCoordinateFileIsToldItHasNoConversion() {
        // No destination is offered: the information box says why and its one button closes it.
        WindowUnderTest t;
        t.w().file_open(t.write("points.cor", "R1 100.00000 200.00000 20.00000\n"));
        // The hook is set although no dialog is expected: dialogsRun at 0 then shows that none was
        // opened, not that one went unanswered.
        t.onDialog = press("obs");
        t.action("Convertir : Ctrl+T")->trigger();
        QCOMPARE(t.dialogsRun, 0);
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Information"));
        // The words orvane-cli says for it.
        QCOMPARE(t.shown[0].text, QString("Pas de conversion de nivellement depuis un fichier cor."));
        // The buttons are read from info_window after the command has returned, so the box has to
        // keep them until the next message.
        const QList<QAbstractButton *> buttons = t.w().info_window->buttons();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(t.w().info_window->buttonRole(buttons[0]), QMessageBox::AcceptRole);
        QVERIFY(t.current()->dst_format.empty());
        QCOMPARE(t.w().editor->count(), 1);
        QVERIFY(!fileExists(t.dir.file("points.carnet")));
        QVERIFY(!fileExists(t.dir.file("points.obs")));
    }

    // Both commands start from the current tab. With none open they must return quietly, with
    // neither a dialog nor an error box.
    void withoutATabNothingHappens() {
        WindowUnderTest t;
        t.w().launch_convertion_niv();
        t.w().suppress_crap();
        QCOMPARE(t.dialogsRun, 0);
        QVERIFY(t.shown.empty());
    }

    void aWriterFailureIsShownAndTheTabsStay() {
        WindowUnderTest t;
        t.w().file_open(t.write("L.GSI", fixture("conversion/line_through_turning_point.GSI")));
        fs::create_directory(t.dir.file("L.carnet")); // the field book cannot be written there
        t.onDialog = press("obs");
        // The plan is carnet then obs, and a folder now holds the name of the first output. The
        // write fails, the error names L.carnet, and the command stops before obs, with no new tab
        // opened.
        t.action("Convertir : Ctrl+T")->trigger();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QVERIFY2(t.shown[0].text.contains("L.carnet"), qPrintable(t.shown[0].text));
        QCOMPARE(tabTitles(t.w()), QStringList{"L.GSI"});
        QVERIFY(!fileExists(t.dir.file("L.obs")));
    }
};

// The class has Q_OBJECT inside a .cpp file, so the code that moc generates for it is included on
// the next line, where the full class is already known. Without it the test would not link.
ORVANE_GUI_TEST_MAIN(ConversionCommandsTest)
#include "ConversionCommandsTest.moc"
