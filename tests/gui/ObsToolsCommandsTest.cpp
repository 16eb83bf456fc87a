// The tools on observation and coordinate files from the window: closure check, comparison,
// concatenation and epoch suffixes, their refusals, their reports opened in new tabs.

#include "GuiTestSupport.h"

#include "Gui/MessagesPanel.h"

#include <QTreeWidget>

#include "ConfigFile/ConfigSuffixWindow.h"
#include "Core/Commands/ObsCommands.h"
#include "Core/Formats/ToolFiles.h"
#include "Gui/Editor.h"
#include "support/IncludeTrees.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace fs = std::filesystem;

namespace {

// Drives an Orvane window through its tool commands and judges each outcome by what a user would
// find: the boxes recorded in t.shown, the open tabs and the files on disk. A typical test writes
// its input, opens it so that it becomes the current tab, then runs the command on that tab.
// Answers to dialogs are set beforehand, since the dialogs open and close inside the command's own
// call. One test builds the suffix dialog directly, to check its texts and layout. Where a command
// must leave no trace, a missing output file and an unchanged tab count are checked too.
const std::string kForwardBack = "4 A B 0.12345 0.0004 0 0 0\n4 B A -0.12301 0.0003 0 0 0\n";
// The observed value is not a number, so parsing fails on this line; the tests look for "abc" or
// for the box that reports it.
const std::string kBadValue = "4 A B abc 0.0004 0 0 0\n";

// Fills the suffix dialog and presses OK, as many times as there are answers; the dialog's
// fields stay as the last answer left them.
struct SuffixAnswer {
    QString typed;
    QString pointsFile; // chosen through "Choisir un fichier"; empty: none chosen
};
// The returned function keeps a reference to t, which must therefore outlive it, but owns its copy
// of the answers. It starts again from the first answer at every dialog, so one assignment to
// onSuffixDialog serves several runs of the command.
std::function<void(QDialog &)> answerSuffixDialog(WindowUnderTest &t, std::vector<SuffixAnswer> answers,
                                                  bool cancelAtEnd = true) {
    return [&t, answers, cancelAtEnd](QDialog &dialog) {
        // A cast to a reference throws std::bad_cast if another kind of dialog turns up, so a
        // wrong dialog cannot pass unnoticed.
        auto &d = dynamic_cast<ConfigSuffixWindow &>(dialog);
        for (const SuffixAnswer &a : answers) {
            d.suffixField->setText(a.typed);
            // Set before the click, because the click on chooseButton is what asks for the file.
            t.pointsFile = a.pointsFile;
            d.chooseButton->click();
            d.buttons->button(QDialogButtonBox::Ok)->click();
            // A created folder means the answer was accepted: the remaining answers are dropped
            // and Cancel must not be pressed. After a refusal the field stays empty and the next
            // answer is tried in the same dialog.
            if (d.created_folder)
                return;
        }
        // Reached only when no answer was accepted. Without this the dialog would stay open once
        // the answers run out.
        if (cancelAtEnd)
            d.buttons->button(QDialogButtonBox::Cancel)->click();
    };
}

} // namespace

// QtTest runs each private slot as a separate test. The slots share no fixture: each one builds
// its own window or dialog, so their order does not matter.
class ObsToolsCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // The input files are empty, so only the extension can cause the refusal. Each row gets a new
    // window, which lets the counts of one box and one tab be exact.
    void commandsOnWrongFormatsShowTheirRefusal() {
        const struct {
            void (Orvane::*command)();
            const char *file;
            const char *message;
        } cases[] = {
            {&Orvane::come_back, "ligne.carnet", kClosureWrongFormat},
            {&Orvane::come_back, "ligne.AR", kClosureWrongFormat},
            {&Orvane::come_back, "ligne.cor", kClosureWrongFormat},
            {&Orvane::check_reprise, "ligne.dn", kComparisonWrongFormat},
            {&Orvane::check_reprise, "ligne.GSI", kComparisonWrongFormat},
            {&Orvane::concat_action, "ligne.carnet", kConcatenationWrongFormat},
            {&Orvane::concat_action, "ligne.AR", kConcatenationWrongFormat},
            {&Orvane::multi_epoch, "ligne.carnet", kSuffixWrongFormat},
            {&Orvane::multi_epoch, "ligne.cor", kSuffixWrongFormat},
        };
        for (const auto &c : cases) {
            WindowUnderTest t;
            t.w().file_open(t.write(c.file, ""));
            (t.w().*c.command)();
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Erreur"));
            QCOMPARE(t.shown[0].text, QString::fromUtf8(c.message));
            QCOMPARE(t.w().editor->count(), 1);
            // The comparison must refuse the format before it asks for a coordinate file.
            QVERIFY(t.coordinateDialogs.isEmpty());
        }
    }

    void commandsWithoutTabDoNothing() {
        WindowUnderTest t;
        t.w().come_back();
        t.w().check_reprise();
        t.w().concat_action();
        t.w().multi_epoch();
        QVERIFY(t.shown.empty());
        QCOMPARE(t.w().editor->count(), 0);
    }

    // The expected figures follow from kForwardBack. The two directions should cancel out: 0.12345
    // - 0.12301 = 0.00044, shown as 0.44. The tolerance combines both deviations, sqrt(0.0004² +
    // 0.0003²) = 0.0005, shown as 0.50.
    void closureCheckOpensItsReportInANewTab() {
        WindowUnderTest t;
        const QString path = t.write("ligne.obs", kForwardBack);
        t.w().file_open(path);
        t.w().come_back();
        QVERIFY(t.shown.empty());
        QCOMPARE(t.tabTitles(), (QStringList{"ligne.obs", "ligne.AR"}));
        QCOMPARE(t.current()->file_name, QString("ligne.AR"));
        QCOMPARE(t.current()->format, std::string("AR"));
        const QString report = t.current()->editor->toPlainText();
        QVERIFY2(report.contains(
                     "Aller-Retour      Bon         A              B              0.44           0.50"),
                 qPrintable(report));
        // Again: the report is written again and its open tab shows it; no second tab.
        FileTab *reportTab = t.current();
        // The first run left the report as the current tab, and the closure check refuses the AR
        // format, so the observation tab must be selected again before the second run.
        t.w().editor->setCurrentIndex(0);
        t.w().come_back();
        QCOMPARE(t.tabTitles(), (QStringList{"ligne.obs", "ligne.AR"}));
        // Comparing the pointers shows that the same tab was reused, which equal titles alone
        // would not prove.
        QCOMPARE(t.current(), reportTab);
        QCOMPARE(reportTab->editor->toPlainText().toStdString(), readAll(t.dir.file("ligne.AR")));
    }

    void closureCheckStopsOnAParseError() {
        WindowUnderTest t;
        t.w().file_open(t.write("faux.obs", kBadValue));
        t.w().come_back();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Information"));
        QVERIFY(t.shown[0].text.startsWith("Erreurs rencontrées au parsing du fichier\n\n\n"));
        QVERIFY(t.shown[0].text.contains("« abc »"));
        QVERIFY(!fs::exists(t.dir.file("faux.AR")));
        QCOMPARE(t.w().editor->count(), 1);
    }

    // The file on disk holds a forward and back pair, the editor a single sight from X to Y. A
    // report that names X and Y and has no "Aller-Retour" line can only come from the editor's
    // text.
    void closureCheckReadsTheEditedText() {
        WindowUnderTest t;
        t.w().file_open(t.write("ligne.obs", kForwardBack));
        t.current()->editor->setPlainText("4 X Y 1 0.001 0 0 0\n");
        t.w().come_back();
        const std::string report = readAll(t.dir.file("ligne.AR"));
        QVERIFY(report.find("Aller-Retour") == std::string::npos);
        QVERIFY(report.find("X              Y") != std::string::npos);
        QCOMPARE(readAll(t.dir.file("ligne.obs")), std::string(kForwardBack)); // not saved
    }

    // The altitudes give B - A = 100.500 - 100.377 = 0.123. The observed 0.12345 differs from it
    // by 0.00045, which the report shows as 0.45.
    void comparisonAsksForTheCoordinateFileThenOpensItsReport() {
        WindowUnderTest t;
        t.write("sub/ligne.obs", kForwardBack);
        const QString cor = t.write("base.cor", "1 A 0 0 100.377\n1 B 0 0 100.500\n");
        t.w().file_open(QString::fromStdString(t.dir.file("sub/ligne.obs")));
        // Two files are on offer, but the list of dialogs checked below has a single entry: the
        // command asks once. That entry also shows that the dialog starts in the folder of the
        // observation file and filters on .cor.
        t.coordinateFiles = {cor, t.write("other.cor", "")};
        t.w().check_reprise();
        QVERIFY(t.shown.empty());
        QCOMPARE(t.coordinateDialogs,
                 (QStringList{QString::fromStdString(t.dir.file("sub/")) + " | COR(*.cor)"}));
        QCOMPARE(t.tabTitles(), (QStringList{"ligne.obs", "ligne.dn"}));
        QCOMPARE(t.current()->format, std::string("dn"));
        QVERIFY2(t.current()->editor->toPlainText().contains("0.45           A              B"),
                 qPrintable(t.current()->editor->toPlainText()));
    }

    // Three independent cases, each in its own block so that the window and its files are gone
    // before the next one starts.
    void comparisonCancelledOrFaultyWritesNothing() {
        {
            WindowUnderTest t; // cancelled: nothing written, nothing shown
            t.w().file_open(t.write("ligne.obs", kForwardBack));
            t.w().check_reprise();
            QCOMPARE(t.coordinateDialogs.size(), 1);
            QVERIFY(t.shown.empty());
            QVERIFY(!fs::exists(t.dir.file("ligne.dn")));
            // With no box shown, the messages panel is the only place that tells the user about
            // the cancellation: one entry for the command, with one line under it.
            QTreeWidgetItem *command = t.w().messages->tree->topLevelItem(0);
            QVERIFY(command && command->childCount() == 1);
            QCOMPARE(command->child(0)->text(0), QString("Commande annulée : rien n'a été écrit."));
        }
        {
            WindowUnderTest t; // parse error reported after the choice, even a cancelled one
            t.w().file_open(t.write("faux.obs", kBadValue));
            t.w().check_reprise();
            QCOMPARE(t.coordinateDialogs.size(), 1);
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Information"));
        }
        {
            WindowUnderTest t; // an altitude that is not a number: the error box names it
            t.w().file_open(t.write("ligne.obs", kForwardBack));
            t.coordinateFiles = {t.write("base.cor", "1 A 0 0 cent\n1 B 0 0 100.5\n")};
            t.w().runCommand([&] { t.w().check_reprise(); });
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Erreur"));
            QVERIFY2(t.shown[0].text.contains("« cent »"), qPrintable(t.shown[0].text));
            QVERIFY(!fs::exists(t.dir.file("ligne.dn")));
            QCOMPARE(t.w().editor->count(), 1);
        }
    }

    // The disk and the editor hold different masters, and "edited" at the start of the result
    // shows which one was used. The include line gives way to a banner ending in the path of the
    // part, a blank line, then the part's content. The path is taken from the master's folder, and
    // the result keeps the master's extension.
    void concatenationOfTheEditedMasterOpensInANewTab() {
        for (const char *ext : {"obs", "cor"}) {
            WindowUnderTest t;
            t.write(std::string("sub/part.") + ext, "part\n");
            t.w().file_open(t.write(std::string("master.") + ext, "on disk\n"));
            t.current()->editor->setPlainText(QString("edited\n@sub/part.%1\n").arg(ext));
            t.w().concat_action();
            QVERIFY(t.shown.empty());
            const QString name = QString("master_concat.%1").arg(ext);
            QCOMPARE(t.tabTitles(), (QStringList{QString("master.%1").arg(ext), name}));
            const QString text = t.current()->editor->toPlainText();
            QVERIFY2(text.startsWith("edited\n\n\n*********************** fichier numéro 1 "),
                     qPrintable(text));
            QVERIFY2(text.endsWith("/sub/part." + QString(ext) + "\n\npart\n"), qPrintable(text));
        }
    }

    void concatenationOfACycleIsReportedAndWritesNothing() {
        WindowUnderTest t;
        t.write("a.obs", "@b.obs\n");
        t.write("b.obs", "* b\n@a.obs\n");
        t.w().file_open(QString::fromStdString(t.dir.file("a.obs")));
        t.action(QString::fromUtf8("Concaténer : Ctrl+K"))->trigger();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QVERIFY2(t.shown[0].text.contains("b.obs, ligne 2") && t.shown[0].text.contains("lui-même"),
                 qPrintable(t.shown[0].text));
        QVERIFY(!fs::exists(t.dir.file("a_concat.obs")));
        QCOMPARE(t.w().editor->count(), 1);
    }

    void suffixDialogShowsItsTexts() {
        ConfigSuffixWindow d("", std::make_shared<Prompts>());
        QCOMPARE(d.windowTitle(), QString("Choix du suffixe et des points à ne pas toucher"));
        QStringList groups, labels;
        for (QGroupBox *g : d.findChildren<QGroupBox *>())
            groups << g->title();
        for (QLabel *l : d.findChildren<QLabel *>())
            labels << l->text();
        QCOMPARE(groups, (QStringList{"Suffixe à ajouter", "Points à ne pas renommer"}));
        for (const char *text : {"Suffixe :", "Un '_' est rajouté automatiquement avant le suffixe donné",
                                 "Attention, les points ne seront suffixés que dans les fichiers .OBS et "
                                 ".XYZ, faire attention à garder "
                                 "la cohérence avec le(s) fichier(s) .COR associé(s) au calcul",
                                 "Fichier de point :",
                                 "Le fichier doit être au format .txt et contenir un point par ligne pour "
                                 "qu'il soit lu correctement"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QCOMPARE(d.pointsFileField->text(), QString("Pas de fichier sélectionné"));
        QVERIFY(d.pointsFileField->isReadOnly());
        QCOMPARE(d.chooseButton->text(), QString("Choisir un fichier"));
        QCOMPARE(d.error_box->windowTitle(), QString("Erreur lors de l'imputation"));
        QCOMPARE(d.warning_box->windowTitle(), QString("Warning"));
        QCOMPARE(d.pos(), QPoint(100, 100));
        // Every text is shown whole: the wrapped notices get the height their lines need.
        d.show();
        // Widgets get their final geometry once shown and laid out, so the sizes below mean
        // nothing before the events are processed.
        QApplication::processEvents();
        QVERIFY(d.width() >= 300 && d.height() >= 250);
        // A wrapped label needs a height that depends on its actual width, hence heightForWidth;
        // for a label on one line the size hint is enough.
        for (QLabel *l : d.findChildren<QLabel *>())
            QVERIFY2(l->height() >= (l->wordWrap() ? l->heightForWidth(l->width()) : l->sizeHint().height()),
                     qPrintable(l->text()));
        QVERIFY(d.pointsFileField->width() >=
                d.pointsFileField->fontMetrics().horizontalAdvance("Pas de fichier sélectionné"));
    }

    // The typed "24" becomes "_24", and the folder site is copied to site_24 beside it. In the
    // copy B turns into B_24, while R1 keeps its name because keep.txt lists it. The commented
    // include is left as it is and reported in a warning that gives the path of the copy.
    void epochSuffixRenamesTheCopyAndWarnsAboutDisabledIncludes() {
        WindowUnderTest t;
        const QString master = t.write("site/ligne.obs", "4 R1 B 0.1 0.001 0 0 0\n* @off.obs\n");
        t.write("site/off.obs", "4 C D 0.1 0.001 0 0 0\n");
        const QString points = t.write("keep.txt", "R1\n");
        t.w().file_open(master);
        // The command copies the files from disk, unlike the closure check and the concatenation,
        // which read the editor.
        t.current()->editor->setPlainText("unsaved text is not copied\n");
        t.onSuffixDialog = answerSuffixDialog(t, {{"24", points}});
        t.action(QString::fromUtf8(
                     "Ajout des suffixes de date dans l'obs pour du calcul multi-époque : Ctrl+Shift+D"))
            ->trigger();
        const std::string copy = t.dir.file("site_24/ligne.obs");
        QCOMPARE(readAll(copy), std::string("4 R1 B_24 0.1 0.001 0 0 0\n* @off.obs\n"));
        // The original must stay untouched, since only the copy is renamed.
        QCOMPARE(readAll(t.dir.file("site/ligne.obs")), std::string("4 R1 B 0.1 0.001 0 0 0\n* @off.obs\n"));
        QCOMPARE(readAll(t.dir.file("ConfigFile/config_suffix.json")),
                 std::string("{\n  \"suffix\": \"_24\",\n  \"exception\": [\n    \"R1\"\n  ]\n}"));
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Warning"));
        QVERIFY(t.shown[0].text.endsWith(QString::fromStdString("\n" + copy + " -> * @off.obs\n")));
        QCOMPARE(t.w().editor->count(), 1); // nothing is opened
    }

    // Four answers, four refusals in order: no suffix, no points file, a points file that cannot
    // be read, and a suffix whose folder already exists. Getting all four boxes from one command
    // shows that the dialog survives each refusal.
    void epochSuffixDialogRefusalsLeaveItOpen() {
        WindowUnderTest t;
        t.w().file_open(t.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n"));
        const QString points = t.write("keep.txt", "");
        fs::create_directory(t.dir.file("site_old"));
        // The second answer chooses no file although the first had chosen one, and the reading
        // error shows that the earlier choice is not kept. In latin.txt the byte E9 followed by a
        // line break is not valid UTF-8.
        t.onSuffixDialog = answerSuffixDialog(
            t, {{"", points}, {"24", ""}, {"24", t.write("latin.txt", "R\xE9\n")}, {"old", points}});
        t.w().multi_epoch();
        QStringList texts;
        for (const ShownBox &b : t.shown) {
            QCOMPARE(b.title, QString("Erreur lors de l'imputation"));
            texts << b.text;
        }
        QCOMPARE(texts.size(), 4);
        QCOMPARE(texts[0], QString("Choisir un suffixe"));
        QCOMPARE(texts[1], QString("Problème de lecture du fichier texte"));
        QCOMPARE(texts[2], QString("Problème de lecture du fichier texte"));
        QVERIFY2(
            texts[3].endsWith("\n\nLe suffixe _old est déjà utilisé. Les fichiers ne seront pas réécrits."),
            qPrintable(texts[3]));
        QVERIFY(!fs::exists(t.dir.file("site_24")));
        QVERIFY2(fs::is_empty(t.dir.file("site_old")), "cancelled after the refusal: nothing rewritten");
    }

    // config_suffix.json passes the suffix and the exceptions on, so values left by an earlier run
    // must not survive a run that gives none. Both ways out are checked: a refused format, then a
    // dialog closed without an answer.
    void epochSuffixCancelledOrRefusedLeavesTheHandOverEmpty() {
        WindowUnderTest t;
        t.write("ConfigFile/config_suffix.json", "{\"suffix\": \"_old\", \"exception\": []}");
        t.w().file_open(t.write("site/ligne.carnet", ""));
        t.w().multi_epoch();
        QCOMPARE(readAll(t.dir.file("ConfigFile/config_suffix.json")), std::string());
        // Filled again, otherwise the file emptied by the first run would make the second check
        // pass by itself.
        t.write("ConfigFile/config_suffix.json", "{}");
        t.w().file_open(t.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n"));
        t.w().multi_epoch(); // the dialog closed at once
        QCOMPARE(readAll(t.dir.file("ConfigFile/config_suffix.json")), std::string());
        QCOMPARE(t.shown.size(), std::size_t(1)); // the carnet refusal only
    }

    // The second run gives "24" again, finds site_24 and is refused; the helper then cancels. If
    // the copy were processed twice, A_24 could become A_24_24, which the comparison with the
    // first result would reveal. An empty points file is accepted and means no exceptions.
    void epochSuffixSecondRunWithTheSameSuffixRewritesNothing() {
        WindowUnderTest t;
        t.w().file_open(t.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n"));
        const QString points = t.write("keep.txt", "");
        t.onSuffixDialog = answerSuffixDialog(t, {{"24", points}});
        t.w().multi_epoch();
        const std::string once = readAll(t.dir.file("site_24/ligne.obs"));
        QCOMPARE(once, std::string("4 A_24 B_24 0.1 0.001 0 0 0\n"));
        t.w().multi_epoch();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QVERIFY(t.shown[0].text.contains("est déjà utilisé"));
        QCOMPARE(readAll(t.dir.file("site_24/ligne.obs")), once);
    }

    // Point names are fields separated by spaces, "*" marks a commented line and "@" an include,
    // so a suffix with one of these would change how the renamed lines are read. The fourth answer
    // is valid, which leaves exactly three boxes.
    void epochSuffixRefusesSuffixesThatBreakTheFilesAndFollowsIncludesBesideTheirFile() {
        WindowUnderTest t;
        copyFixtureTree("obs_tools/nested_includes", t.dir.file("site"));
        t.w().file_open(QString::fromStdString(t.dir.file("site/master.obs")));
        const QString points = t.write("keep.txt", "R1\n");
        t.onSuffixDialog = answerSuffixDialog(t, {{"2 4", points}, {"24*", points}, {"@24", points}, {"24", points}});
        t.w().multi_epoch();
        QCOMPARE(t.shown.size(), std::size_t(3));
        for (const ShownBox &b : t.shown) {
            QCOMPARE(b.title, QString("Erreur lors de l'imputation"));
            QVERIFY2(b.text.startsWith("Le suffixe ne peut pas contenir "), qPrintable(b.text));
        }
        QVERIFY(t.shown[0].text.contains("d'espace, de tabulation ni de saut de ligne"));
        QVERIFY(t.shown[1].text.contains("« * » ni « @ »"));
        QVERIFY(!fs::exists(t.dir.file("site_2 4")));
        // sub/day2.obs includes day3.obs: the one in sub/ gets the suffix, not the one above.
        QCOMPARE(readAll(t.dir.file("site_24/sub/day3.obs")),
                 std::string("4 B_24 C_24 0.30000 0.00100 0 0 0\n4 C_24 R1 -0.60000 0.00100 0 0 0\n"));
        // This day3.obs is copied with the folder but no include leads to it, so it must stay
        // identical to its source.
        QCOMPARE(readAll(t.dir.file("site_24/day3.obs")), readAll(t.dir.file("site/day3.obs")));
    }

    // A missing include makes the run fail after the folder name is taken. If site_24 stayed
    // behind, the next attempt with "24" would be refused as already used, so the test repeats the
    // run once absent.obs exists.
    void epochSuffixRunThatFailsRemovesTheCopySoThatTheSuffixCanBeUsedAgain() {
        WindowUnderTest t;
        t.w().file_open(t.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n@absent.obs\n"));
        const QString points = t.write("keep.txt", "");
        t.onSuffixDialog = answerSuffixDialog(t, {{"24", points}});
        t.w().multi_epoch();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Warning"));
        QVERIFY2(t.shown[0].text.contains(QString::fromStdString("absent.obs appelé à la ligne 2 de ")),
                 qPrintable(t.shown[0].text));
        QVERIFY2(t.shown[0].text.contains(QString::fromStdString(t.dir.file("site_24") + " a été retiré")),
                 qPrintable(t.shown[0].text));
        QVERIFY(!fs::exists(t.dir.file("site_24")));
        t.write("site/absent.obs", "4 C D 0.1 0.001 0 0 0\n");
        t.w().multi_epoch();
        // The count is still the one from the failed run, so the second run showed no box.
        QCOMPARE(t.shown.size(), std::size_t(1)); // no refusal of the suffix, no problem
        QCOMPARE(readAll(t.dir.file("site_24/absent.obs")), std::string("4 C_24 D_24 0.1 0.001 0 0 0\n"));
    }
};

// The test class is declared in a .cpp file, so the moc output for its Q_OBJECT has to be included
// after the class; without it the program would not link.
ORVANE_GUI_TEST_MAIN(ObsToolsCommandsTest)
#include "ObsToolsCommandsTest.moc"
