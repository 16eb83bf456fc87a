// The main window: start-up, toolbar menu, shortcuts per page, opening files by dialog, by
// drop and from the command line, the shared boxes, the help windows, the settings file it
// reads (named or not on the command line) and a settings file that cannot be read.

#include "GuiTestSupport.h"

#include "ConfigFile/ConfigWindow.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Errors.h"
#include "bench/RecordGenerator.h"
#include "Gui/FenetreDocumentation.h"
#include "Gui/Editor.h"
#include "Gui/FenetreInfo.h"
#include "Gui/StartOptions.h"
#include "Gui/WindowMemory.h"

#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolBar>
#include <QUrl>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// One expected toolbar action. The label does triple duty: it is the action's text, its tool tip
// and the key by which the tests fetch the action. Rows rebuilt from a live window leave the icon
// path empty, since only the page, label and shortcut are compared there.
struct ActionRow {
    QString page;
    QString label;
    QString icon;
    // Holds the shortcut set on the action itself, which can be empty even when the label shows a
    // key. "Sauvegarder : Ctrl+S" and "Documentation : Ctrl+D" are such rows, so the shortcut
    // tests must reach those keys in another way.
    QKeySequence shortcut;
};

// The rows stand in the order of the pages and, within a page, of the toolbar, because the menu
// test compares them index by index with the live window. An action added to or moved in the
// window needs the same change here. The list is built at the first call and then shared by
// reference.
const QList<ActionRow> &actionTable() {
    static const QList<ActionRow> rows = {
        {"Fichier", "Ouvrir : Ctrl+O", "Ressources/Icons/Open.png", QKeySequence("Ctrl+O")},
        {"Fichier", "Sauvegarder : Ctrl+S", "Ressources/Icons/Save.png", QKeySequence()},
        {"Fichier", "Enregistrer sous… : Ctrl+Shift+S", "Ressources/Icons/SaveAs.png", QKeySequence("Ctrl+Shift+S")},
        {"Fichier", "Fichiers récents", "Ressources/Icons/Recent.png", QKeySequence()},
        {"Fichier", "Imprimer… : Ctrl+P", "Ressources/Icons/Print.png", QKeySequence("Ctrl+P")},
        {"Fichier", "Exporter en PDF… : Ctrl+Shift+E", "Ressources/Icons/PDF.png", QKeySequence("Ctrl+Shift+E")},
        {"Edition", "Copier : Ctrl+C", "Ressources/Icons/Copy.png", QKeySequence("Ctrl+C")},
        {"Edition", "Couper : Ctrl+X", "Ressources/Icons/Cut.png", QKeySequence("Ctrl+X")},
        {"Edition", "Coller : Ctrl+V", "Ressources/Icons/Paste.png", QKeySequence("Ctrl+V")},
        {"Edition", "Rechercher : Ctrl+F", "Ressources/Icons/Search.png", QKeySequence()},
        {"Edition", "Rechercher et remplacer : Ctrl+H", "Ressources/Icons/SearchReplace.png", QKeySequence()},
        {"Edition", "Concaténer : Ctrl+K", "Ressources/Icons/Concat.png", QKeySequence("Ctrl+K")},
        {"Edition", "Ajout des suffixes de date dans l'obs pour du calcul multi-époque : Ctrl+Shift+D",
         "Ressources/Icons/multi.png", QKeySequence("Ctrl+Shift+D")},
        {"Nivellement", "Convertir : Ctrl+T", "Ressources/Icons/Convert.png", QKeySequence("Ctrl+T")},
        {"Nivellement", "Supprimer les crapauds : Ctrl+Shift+R", "Ressources/Icons/Suppression_crapaud.png",
         QKeySequence("Ctrl+Shift+R")},
        {"Nivellement", "Vérifier fermeture aller-retour : Ctrl+Shift+B", "Ressources/Icons/ARCheck.png",
         QKeySequence("Ctrl+Shift+B")},
        {"Nivellement",
         "Comparaison des dénivelées du fichier obs avec les altitudes d'un fichier cor : Ctrl+Shift+D",
         "Ressources/Icons/compare.png", QKeySequence("Ctrl+Shift+D")},
        {"Nivellement", "Profil du cheminement : Ctrl+Shift+P", "Ressources/Icons/Profile.png",
         QKeySequence("Ctrl+Shift+P")},
        {"Nivellement", "Configuration : Ctrl+Shift+C", "Ressources/Icons/Config.png",
         QKeySequence("Ctrl+Shift+C")},
        {"Orvane", "Documentation : Ctrl+D", "Ressources/Icons/Doc.png", QKeySequence()},
        {"Orvane", "A propos : Ctrl+I", "Ressources/Icons/a_propos.png", QKeySequence("Ctrl+I")},
    };
    return rows;
}

// The labels of the two actions that share Ctrl+Shift+D, one on "Edition" and one on
// "Nivellement". They must match the table's text to the letter, because the action is looked up
// by its label.
const QString kMulti = "Ajout des suffixes de date dans l'obs pour du calcul multi-époque : Ctrl+Shift+D";
const QString kCompare =
    "Comparaison des dénivelées du fichier obs avec les altitudes d'un fichier cor : Ctrl+Shift+D";

// The shipped resources, seen from the test folder as from the project root.
void linkResources(const TempDir &dir) {
    // The window reads its resources by relative paths, so the link must stand in the folder the
    // test runs from. It has to be made before the window that needs the icons is built, and once
    // per folder: a second call on the same folder throws because the link already exists.
    fs::create_directory_symlink(fs::path(ORVANE_SOURCE_DIR) / "Ressources", fs::path(dir.path()) / "Ressources");
}

// Lists folders as well as files, at every depth, so that two calls can be compared to prove that
// nothing was created or removed. A symbolic link to a folder counts as one entry and is not
// entered. File contents are not looked at.
std::vector<std::string> folderListing(const std::string &path) {
    std::vector<std::string> names;
    for (const auto &entry : fs::recursive_directory_iterator(path))
        names.push_back(entry.path().string());
    // The order of directory iteration is unspecified, so two listings of the same folder could
    // differ without this sort.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Qt Test runs each private slot as one test. A test that needs a window builds its own
// WindowUnderTest with its own folder, so tabs, settings and recorded boxes do not pass from one
// test to the next. Message boxes are gathered in t.shown, and dialogs get their answers from
// fields or hooks that must be set before the command is triggered.
class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void startsWithTitleSizeIconAndEmptyTabs() {
        WindowUnderTest t;
        linkResources(t.dir);
        Orvane w; // built again now that the icons are reachable
        QCOMPARE(w.windowTitle(), QString("Orvane"));
        w.show();
        QCOMPARE(w.size(), QSize(640, 480));
        // An icon made from a missing file is still not null in Qt, so the test asks for its
        // available sizes, which are empty when no image could be read.
        QVERIFY(!w.windowIcon().availableSizes().isEmpty());
        QCOMPARE(w.folder, QString(""));
        QCOMPARE(w.editor->count(), 0);
        QVERIFY(w.editor->tabsClosable());
        QVERIFY(w.acceptDrops());
        QCOMPARE(w.filterTypes, QString("GSI (*.GSI *.gsi);; DAT (*.DAT *.dat);; Carnet (*.carnet);; "
                                        "OBS (*.obs);;COR(*.cor);; AR (*.AR);;DN (*.dn)"));
        QCOMPARE(w.config->config_path, std::string("ConfigFile/config.json"));
    }

    // The window's place, the last folder and the recent files come back at the next run;
    // a recent file that is gone is said and leaves the list.
    void theWindowRemembersItsPlaceAndTheFilesOpened() {
        WindowUnderTest t;
        t.w().show();
        t.w().setGeometry(QRect(50, 60, 900, 700));
        // The two files lie in different folders, so that the remembered folder tells which file
        // was opened last.
        const QString first = t.write("jour1/ligne1.carnet", "a\n");
        const QString second = t.write("jour2/ligne2.obs", "b\n");
        t.w().file_open(first);
        t.w().file_open(second);
        // Traced: after the first two openings the list is second, first. Opening the first file
        // again moves it to the front instead of adding a third entry, and the remembered folder
        // goes back to jour1.
        t.w().file_open(first); // a file opened again comes first once
        QCOMPARE(t.w().memory->recentFiles(), (QStringList{first, second}));
        QCOMPARE(t.w().prompts->openFolder, QFileInfo(first).absolutePath());
        // Read from the window rather than taken as 900 by 700, so the test still holds if the
        // platform adjusts the size that was asked for.
        const QSize size = t.w().size();
        QVERIFY(t.w().close());

        t.restart(std::nullopt);
        t.w().show();
        QCOMPARE(t.w().size(), size);
        QCOMPARE(t.w().prompts->openFolder, QFileInfo(first).absolutePath());
        QStringList entries;
        // The entry shows only the file name, and the tool tip carries the full path. Joining the
        // two lets one comparison check both, along with their order.
        for (QAction *a : t.w().recentMenu->actions())
            entries << a->text() + " | " + a->toolTip();
        QCOMPARE(entries, (QStringList{"ligne1.carnet | " + first, "ligne2.obs | " + second}));

        // An entry opens its file; one whose file is gone says so and leaves the list.
        t.w().recentMenu->actions().at(1)->trigger();
        QCOMPARE(t.tabTitles(), QStringList{"ligne2.obs"});
        QVERIFY(fs::remove(first.toStdString()));
        t.w().recentMenu->actions().at(1)->trigger(); // ligne2 came first when opened
        // The missing file must not be created empty and opened, as a direct file_open would do
        // with a known extension. The tabs stay as they were and a single box names the file.
        QCOMPARE(t.tabTitles(), QStringList{"ligne2.obs"});
        QCOMPARE(t.shown.size(), std::size_t(1));
        QVERIFY2(t.shown[0].text.contains("ligne1.carnet"), qPrintable(t.shown[0].text));
        QCOMPARE(t.w().memory->recentFiles(), QStringList{second});
        QCOMPARE(t.w().recentMenu->actions().size(), 1);
    }

    // "Enregistrer sous…" writes the tab's text, edits included, to the new file, which the
    // tab then shows; the old file keeps what was last saved in it.
    void saveAsWritesTheTextToTheNewFileWhichTheTabShows() {
        WindowUnderTest t;
        const QString old = t.write("ligne1.carnet", "A 1\nB 2\n");
        // A second file is opened before the one under test, so that the tab titles can show that
        // only the current tab, at index 1, takes the new name.
        t.w().file_open(t.write("autre.obs", "x\n"));
        t.w().file_open(old);
        // Without this move the typed text would go in at the start of the file. The text ends
        // with a line end, so the word lands alone on a third line and the expected copy has no
        // line end after it.
        t.current()->editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(t.current()->editor, "CORRIGE");
        // The answer has no extension on purpose: the command must add the one of the tab's
        // present file, which gives ligne1-corrige.carnet.
        t.saveFileAnswer = QString::fromStdString(t.dir.file("ligne1-corrige"));
        t.w().file_save_as();
        QCOMPARE(t.saveFileAsked, QStringList{"Enregistrer sous | " + old});
        const std::string copy = t.dir.file("ligne1-corrige.carnet"); // the kind kept
        QCOMPARE(readAll(copy), std::string("A 1\nB 2\nCORRIGE"));
        QCOMPARE(readAll(old.toStdString()), std::string("A 1\nB 2\n"));
        QCOMPARE(t.tabTitles(), (QStringList{"autre.obs", "ligne1-corrige.carnet"}));
        QVERIFY(!t.current()->hasUnsavedEdits());
        QCOMPARE(t.w().memory->recentFiles().front(), QString::fromStdString(copy));

        // Cancelled, or a name of no known kind: nothing written.
        t.saveFileAnswer.clear();
        t.w().file_save_as();
        t.saveFileAnswer = QString::fromStdString(t.dir.file("notes.txt"));
        t.w().file_save_as();
        QVERIFY(!fs::exists(t.dir.file("notes.txt")));
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
    }

    // Walks the live menu page by page and flattens it into rows of the same form as the table,
    // then compares the two lists. A missing, extra, moved or renamed action fails here.
    void menuHasFourPagesWithEveryActionOfTheTable() {
        WindowUnderTest t;
        linkResources(t.dir);
        Orvane w;
        QCOMPARE(w.menu->maximumHeight(), 80);
        QCOMPARE(w.menu->tabPosition(), QTabWidget::North);
        QCOMPARE(w.menu->count(), 4);
        const QStringList pages = {"Fichier", "Edition", "Nivellement", "Orvane"};
        QList<ActionRow> seen;
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(w.menu->tabText(i), pages[i]);
            const QList<QToolBar *> bars = w.menu->widget(i)->findChildren<QToolBar *>();
            QCOMPARE(bars.size(), 1);
            QCOMPARE(bars[0]->windowTitle(), pages[i]);
            QCOMPARE(bars[0]->iconSize(), QSize(60, 60));
            // With icons only, the tool tip is where the user reads the label and its key, hence
            // the check below that it equals the action's text.
            QCOMPARE(bars[0]->toolButtonStyle(), Qt::ToolButtonIconOnly);
            for (QAction *a : bars[0]->actions()) {
                QCOMPARE(a->parent(), &w);
                QVERIFY2(!a->icon().availableSizes().isEmpty(), qPrintable(a->text()));
                QCOMPARE(a->toolTip(), a->text());
                seen.push_back({pages[i], a->text(), QString(), a->shortcut()});
            }
        }
        const QList<ActionRow> &rows = actionTable();
        // The sizes are compared first because the loop below indexes both lists with the same k.
        // A failed comparison leaves the test before any index can run past the end.
        QCOMPARE(seen.size(), rows.size());
        for (int k = 0; k < rows.size(); ++k) {
            QCOMPARE(seen[k].page, rows[k].page);
            QCOMPARE(seen[k].label, rows[k].label);
            QCOMPARE(seen[k].shortcut, rows[k].shortcut);
        }
        // Ctrl+D belongs to a shortcut of the window and not to the "Documentation" action, whose
        // row is empty. Were both to hold the same sequence at once, Qt would find it ambiguous
        // and trigger neither.
        QCOMPARE(w.ctrlD->key(), QKeySequence("Ctrl+D"));
    }

    // Needs no window: it reads the files straight from the source folder. The two icons listed
    // first belong to no action of the table and would otherwise go unchecked.
    void everyIconOfTheTableIsShippedAndReadable() {
        const QString root = QString(ORVANE_SOURCE_DIR) + "/";
        QStringList icons = {"Ressources/Icons/Orvane.png", "Ressources/Icons/orvanev2.png"};
        for (const ActionRow &row : actionTable())
            icons << row.icon;
        for (const QString &icon : icons) {
            // Loading the image checks more than the file's presence: a pixmap stays null when the
            // file exists but cannot be decoded.
            const QPixmap pixmap(root + icon);
            QVERIFY2(!pixmap.isNull(), qPrintable(icon));
            QVERIFY2(pixmap.width() >= 48 && pixmap.height() >= 48, qPrintable(icon));
        }
        QVERIFY(QFile::exists(root + "Ressources/Documentation.html"));
        QVERIFY(QFile::exists(root + "Ressources/Information.md"));
    }

    void sharedBoxesHaveTheirTitlesIconsAndOkButton() {
        WindowUnderTest t;
        linkResources(t.dir);
        Orvane w;
        // The three boxes are members of the window and are reused for each message, so what is
        // fixed on them here holds for every message shown through them.
        const struct {
            QMessageBox *box;
            QString title;
            QMessageBox::Icon icon;
        } boxes[] = {{w.info_window, "Information", QMessageBox::Information},
                     {w.error_window, "Erreur", QMessageBox::Critical},
                     {w.warning_windows, "Avertissement", QMessageBox::Warning}};
        for (const auto &b : boxes) {
            QCOMPARE(b.box->windowTitle(), b.title);
            QCOMPARE(b.box->icon(), b.icon);
            QCOMPARE(b.box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
            QCOMPARE(b.box->windowModality(), Qt::ApplicationModal);
            QVERIFY(!b.box->windowIcon().availableSizes().isEmpty());
        }
    }

    // The extension is the text after the last dot, and it is compared with its case. GSI and DAT
    // are each known in full capitals or full small letters and both spellings give the capital
    // format name, so "r.dat" becomes "DAT". "Gsi", "OBS" and "ar" are refused. A name without a
    // dot, such as README, counts whole as its extension.
    void extensionTableChoosesTheFormatOrRefusesTheFile() {
        WindowUnderTest t;
        const struct {
            const char *name;
            const char *format; // nullptr: not recognised
            const char *extension;
        } cases[] = {
            {"r.DAT", "DAT", "DAT"},     {"r.dat", "DAT", "dat"},         {"r.GSI", "GSI", "GSI"},
            {"r.gsi", "GSI", "gsi"},     {"a.b.carnet", "carnet", "carnet"}, {"r.obs", "obs", "obs"},
            {"r.AR", "AR", "AR"},        {"r.dn", "dn", "dn"},            {"r.cor", "cor", "cor"},
            {"survey.Carnet", nullptr, "Carnet"}, {"r.OBS", nullptr, "OBS"}, {"r.Gsi", nullptr, "Gsi"},
            {"r.ar", nullptr, "ar"},     {"notes.txt", nullptr, "txt"},   {"README", nullptr, "README"},
        };
        for (const auto &c : cases) {
            // One window serves every case, so the recorded boxes are cleared and the tab count is
            // taken afresh. Each case is then judged by what it alone adds.
            t.shown.clear();
            const int before = t.w().editor->count();
            // Only the path is built and no file is written, so the case also shows whether
            // opening creates the file.
            const std::string path = t.dir.file(c.name);
            t.w().file_open(QString::fromStdString(path));
            if (c.format) {
                QCOMPARE(t.w().editor->count(), before + 1);
                QCOMPARE(t.current()->format, std::string(c.format));
                QCOMPARE(t.current()->file_name, QString(c.name));
                QCOMPARE(t.w().editor->tabText(t.w().editor->currentIndex()), QString(c.name));
                QVERIFY(t.shown.empty());
                QVERIFY(fileExists(path)); // a missing file is created empty
            } else {
                QCOMPARE(t.w().editor->count(), before);
                QCOMPARE(t.shown.size(), std::size_t(1));
                QCOMPARE(t.shown[0].title, QString("Erreur"));
                QCOMPARE(t.shown[0].text, QString("Les fichiers avec une extension '%1' ne peuvent pas "
                                                  "s'ouvrir dans l'éditeur.")
                                              .arg(c.extension));
                QVERIFY2(!fileExists(path), c.name); // nothing was created
            }
        }
    }

    void threeFilesWithTheMiddleOneRefused() {
        WindowUnderTest t;
        t.filesToOpen = {t.write("L1.GSI", "a\n"), t.write("notes.txt", "b\n"), t.write("L1.carnet", "c\n")};
        t.action("Ouvrir : Ctrl+O")->trigger();
        QCOMPARE(t.dialogFilter, t.w().filterTypes);
        // A refused extension skips that file only, and the next one still opens. This differs
        // from a file that cannot be created, which ends the whole series.
        QCOMPARE(t.w().editor->count(), 2);
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].text,
                 QString("Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans l'éditeur."));
        QCOMPARE(t.current()->file_name, QString("L1.carnet"));
        QCOMPARE(t.w().editor->currentIndex(), 1);
    }

    void cancelledDialogOpensNothingAndSameFileTwiceGivesTwoTabs() {
        WindowUnderTest t;
        // No answer was set, so the dialog returns an empty list, which is how a cancelled dialog
        // looks to the command.
        t.action("Ouvrir : Ctrl+O")->trigger();
        QCOMPARE(t.w().editor->count(), 0);
        const QString p = t.write("X.obs", "* x\n");
        t.w().file_open(p);
        t.w().file_open(p);
        QCOMPARE(t.w().editor->count(), 2);
        QCOMPARE(t.w().editor->tabText(0), t.w().editor->tabText(1));
        // Opening the same path twice must not lead back to the first tab. The titles are equal
        // but the tabs are two separate objects.
        QVERIFY(t.tab(0) != t.tab(1));
    }

    void fileThatCannotBeCreatedStopsTheOpeningWithAMessage() {
        WindowUnderTest t;
        // The folder "absent" does not exist, so creating B.GSI fails whatever rights the user
        // has. It stands in the middle to show both that A.GSI stays open and that C.GSI is not
        // reached.
        t.filesToOpen = {t.write("A.GSI", "a\n"), QString::fromStdString(t.dir.file("absent/B.GSI")),
                         t.write("C.GSI", "c\n")};
        t.action("Ouvrir : Ctrl+O")->trigger();
        // The first opened; the failing one and those after it not; the window goes on.
        QCOMPARE(t.w().editor->count(), 1);
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QVERIFY(t.shown[0].text.contains("absent/B.GSI"));
        QVERIFY(!fileExists(t.dir.file("absent/B.GSI")));
    }

    // A named pipe or a device dropped on the window is refused in the error box; the window
    // neither waits on it nor reads without end.
    void aFileThatIsNotARegularFileIsRefused() {
        WindowUnderTest t;
        const std::string pipe = t.dir.file("tube.GSI");
        // Opening a pipe for reading normally waits until a writer appears, so a window that
        // opened it before checking its kind would hang the test instead of failing it.
        QCOMPARE(::mkfifo(pipe.c_str(), 0600), 0);
        // The link has a known extension while its target is an endless device. The kind of file
        // must therefore be judged on what the link leads to, not on the name.
        fs::create_symlink("/dev/zero", t.dir.file("zero.DAT"));
        for (const std::string &path : {pipe, t.dir.file("zero.DAT")}) {
            t.shown.clear();
            t.filesToOpen = {QString::fromStdString(path)};
            t.action("Ouvrir : Ctrl+O")->trigger();
            QCOMPARE(t.w().editor->count(), 0);
            QCOMPARE(t.shown.size(), std::size_t(1));
            QCOMPARE(t.shown[0].title, QString("Erreur"));
            QCOMPARE(t.shown[0].text, QString::fromStdString("Impossible de lire le fichier " + path +
                                                             " : ce n'est pas un fichier ordinaire"));
        }
    }

    // A record that another program truncates while the window reads it: the error box says
    // so, in the words of the command-line tool, and no tab opens on a part of it.
    void aRecordThatChangesWhileItIsReadIsRefusedInTheErrorBox() {
        WindowUnderTest t;
        RecordOptions o;
        // The file must need several pieces of reading. Were it read in a single piece, the cut
        // made at the first progress report would come too late to be noticed.
        o.spans = 30000; // more than one piece of reading
        const std::string path = t.write("grand.GSI", generateRecord(o).text).toStdString();
        // The hook does two things: it answers the dialog with the path, and it installs the
        // progress listener at the last moment before reading starts. It captures local variables
        // by reference, which holds because the action runs to its end while they are alive.
        t.w().prompts->askFilesToOpen = [&](QWidget *, const QString &) {
            // Cut at the first piece read, as another program would.
            t.w().run()->setProgressListener([&](ProgressStage, std::size_t, std::size_t) {
                // The listener is called again for later pieces. Once the file is down to 1000
                // bytes the condition is false, so the cut happens a single time.
                if (fs::file_size(path) > 1000)
                    fs::resize_file(path, 1000);
            });
            return QStringList{QString::fromStdString(path)};
        };
        t.action("Ouvrir : Ctrl+O")->trigger();
        QCOMPARE(t.w().editor->count(), 0);
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        QCOMPARE(t.shown[0].text, QString::fromStdString(changedWhileReading(path).what()));
        // The comparison above takes its text from the same function as the program and would
        // follow any change of wording. This literal part pins what the user reads.
        QVERIFY(t.shown[0].text.contains("a changé pendant sa lecture"));
    }

    void saveWithoutTabSaysSoButCtrlSDoesNothing() {
        WindowUnderTest t;
        // The window must be shown and active before keys are sent, because Qt delivers shortcuts
        // only to the active window. Without this, a test that expects no effect would pass for
        // the wrong reason.
        QVERIFY(t.showActive());
        // The "Sauvegarder" action holds no shortcut of its own, so this key press does not
        // trigger it. That is why the key stays silent while the button shows the information box.
        QTest::keyClick(t.window.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(t.shown.empty());
        t.action("Sauvegarder : Ctrl+S")->trigger();
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Information"));
        QCOMPARE(t.shown[0].text, QString("Il n'y a pas de fichier ouvert."));
    }

    void shortcutsWorkOnlyOnTheirPage() {
        WindowUnderTest t;
        linkResources(t.dir);
        t.w().file_open(t.write("L.GSI", "410001+?......1 \n"));
        QVERIFY(t.showActive());
        // The spies count the triggered signals, so the test sees which action a key reached even
        // when the command then has nothing to do.
        QSignalSpy convert(t.action("Convertir : Ctrl+T"), &QAction::triggered);
        QSignalSpy multi(t.action(kMulti), &QAction::triggered);
        QSignalSpy compare(t.action(kCompare), &QAction::triggered);
        QSignalSpy info(t.action("A propos : Ctrl+I"), &QAction::triggered);

        // Each row gives a page and the number of times each action must fire there. Ctrl+Shift+D
        // is pressed on every page: on page 1 it reaches the date suffixes, on page 2 the
        // comparison, on pages 0 and 3 nothing. If the shortcuts of hidden pages stayed live, the
        // two actions would clash and neither would fire.
        const struct {
            int page;
            int convert, multi, compare;
        } cases[] = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 1, 0, 1}, {3, 0, 0, 0}};
        for (const auto &c : cases) {
            convert.clear();
            multi.clear();
            compare.clear();
            t.dialogsRun = 0;
            t.w().menu->setCurrentIndex(c.page);
            QTest::keyClick(t.window.get(), Qt::Key_T, Qt::ControlModifier);
            QTest::keyClick(t.window.get(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(convert.size(), c.convert);
            // Ctrl+T on "Nivellement" really starts the conversion: the destination dialog.
            QCOMPARE(t.dialogsRun, c.convert);
            QCOMPARE(multi.size(), c.multi);
            QCOMPARE(compare.size(), c.compare);
        }

        // Ctrl+I only on its page; Ctrl+D, the window's own shortcut, everywhere.
        t.w().menu->setCurrentIndex(0);
        QTest::keyClick(t.window.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(info.size(), 0);
        QVERIFY(!t.w().infoWindow);
        t.w().menu->setCurrentIndex(3);
        QTest::keyClick(t.window.get(), Qt::Key_I, Qt::ControlModifier);
        QCOMPARE(info.size(), 1);
        QVERIFY(t.w().infoWindow);
        for (int page = 0; page < 4; ++page) {
            // The former documentation window is dropped first, so that a window found after the
            // key press can only come from this page's press.
            t.w().docWindow.reset();
            t.w().menu->setCurrentIndex(page);
            // Opening the documentation can take the activation away from the main window, and its
            // shortcuts would then no longer answer.
            QApplication::setActiveWindow(t.window.get());
            QTest::keyClick(t.window.get(), Qt::Key_D, Qt::ControlModifier);
            QVERIFY2(t.w().docWindow, qPrintable(QString::number(page)));
        }
    }

    void actionShortcutsWinOverTheEditorsKeys() {
        // With the keyboard focus in the editor, every shortcut of the shown page still runs
        // its command instead of an editing key of the same sequence.
        WindowUnderTest t;
        linkResources(t.dir);
        t.w().file_open(t.write("L.obs", "ligne\n"));
        QVERIFY(t.showActive());
        t.current()->editor->setFocus();
        QVERIFY(t.current()->editor->hasFocus());
        for (const ActionRow &row : actionTable()) {
            // Rows without a shortcut of their own are skipped too. Among them is the
            // documentation, whose Ctrl+D is pressed separately after the loop.
            if (row.shortcut.isEmpty() || row.shortcut == QKeySequence("Ctrl+C") ||
                row.shortcut == QKeySequence("Ctrl+X") || row.shortcut == QKeySequence("Ctrl+V"))
                continue; // the editor's own copy, cut and paste do the same
            t.w().menu->setCurrentIndex(QStringList{"Fichier", "Edition", "Nivellement", "Orvane"}.indexOf(row.page));
            QSignalSpy spy(t.action(row.label), &QAction::triggered);
            // Every dialog is refused and every file choice comes back empty, so a command can
            // start without waiting for a user. The hooks are set before the key press because the
            // command runs inside it.
            t.w().prompts->runDialog = [](QDialog &d) { d.reject(); };
            t.w().prompts->askFilesToOpen = [](QWidget *, const QString &) { return QStringList(); };
            const QKeyCombination key = row.shortcut[0];
            // The key goes to the editor and not to the window. Qt first offers a shortcut to the
            // focused widget, and a text editor that claims the sequence as an editing key keeps
            // the action from firing. That is the conflict tested here.
            QTest::keyClick(t.current()->editor, key.key(), key.keyboardModifiers());
            QVERIFY2(spy.size() == 1, qPrintable(row.label));
            // Commands that write a report or a concatenated file open it in a new tab; the
            // observation file's own text is untouched.
            QCOMPARE(t.tab(0)->editor->toPlainText(), QString("ligne\n"));
            // A command may have left its report as the current tab. Going back to tab 0 and
            // giving its editor the focus again makes each row start from the same observation
            // file.
            t.w().editor->setCurrentIndex(0);
            QApplication::setActiveWindow(t.window.get());
            t.current()->editor->setFocus();
        }
        t.w().docWindow.reset();
        QTest::keyClick(t.current()->editor, Qt::Key_D, Qt::ControlModifier);
        QVERIFY(t.w().docWindow);
        QCOMPARE(t.current()->editor->toPlainText(), QString("ligne\n"));
    }

    void ctrlOOpensTheDialogOnlyOnFichier() {
        WindowUnderTest t;
        QVERIFY(t.showActive());
        int asked = 0;
        // Replaces the usual answer with a counter, so the test tells whether the dialog was asked
        // for at all. The empty list then acts as a cancel and no tab opens.
        t.w().prompts->askFilesToOpen = [&](QWidget *, const QString &) {
            ++asked;
            return QStringList();
        };
        t.w().menu->setCurrentIndex(2);
        QTest::keyClick(t.window.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(asked, 0);
        t.w().menu->setCurrentIndex(0);
        QTest::keyClick(t.window.get(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(asked, 1);
    }

    void dropOfAFileUriOpensTheDecodedPath() {
        WindowUnderTest t;
        const QString path = t.write("Relevé 1.GSI", "410001+?......1 \n");
        // Builds the text as a Linux file manager gives it: slashes kept, other special characters
        // as percent codes of their UTF-8 bytes, and a carriage return and line feed at the end.
        // In the name, "é" becomes %C3%A9 and the space %20.
        const QString text =
            "file://" + QString::fromUtf8(QUrl::toPercentEncoding(path, "/")) + "\r\n";
        QVERIFY(text.contains("Relev%C3%A9%201.GSI"));

        QMimeData data;
        data.setText(text);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.window.get(), &enter);
        QVERIFY(enter.isAccepted());

        // The capture begins after the drag has entered, so the lines read back below come from
        // the drop alone.
        CapturedStdout diagnostics;
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.window.get(), &drop);
        QCOMPARE(t.w().editor->count(), 1);
        QCOMPARE(t.current()->file_name, QString("Relevé 1.GSI"));
        QCOMPARE(QString::fromStdString(t.current()->file->path), path);
        QCOMPARE(t.current()->format, std::string("GSI"));
        // The drop writes the text it received to standard output, still encoded. The two
        // characters taken off are the final carriage return and line feed.
        QCOMPARE(diagnostics.lines(), std::vector<std::string>{text.chopped(2).toStdString()});
        QVERIFY(t.shown.empty());
    }

    void dropPathsFollowTheLinuxRule() {
        QCOMPARE(Orvane::droppedPaths("file:///home/u/Relev%C3%A9%201.GSI\r\n"),
                 QStringList{"/home/u/Relevé 1.GSI"});
        // Several files, one URI per line.
        QCOMPARE(Orvane::droppedPaths("file:///a/x.GSI\r\nfile:///a/y%25.dat\r\n"),
                 (QStringList{"/a/x.GSI", "/a/y%.dat"}));
        // Without the final line end the path is not cut short.
        QCOMPARE(Orvane::droppedPaths("file:///a/x.GSI"), QStringList{"/a/x.GSI"});
        // Text that is not a file URI names no file.
        QCOMPARE(Orvane::droppedPaths("some words.GSI\r\n"), QStringList());
    }

    // Windows gives one "file:///" text before the drive letter, and the drag is taken only
    // for the extensions the window opens.
    void dropPathsFollowTheWindowsRule() {
        const Orvane::DropRule windows = Orvane::DropRule::Windows;
        QCOMPARE(Orvane::droppedPaths("file:///C:/Relev%C3%A9s/jour%201.GSI", windows),
                 QStringList{"C:/Relevés/jour 1.GSI"});
        // The extension is compared with its case, as it is on opening, so L1.Gsi is refused. In
        // "D:/a.b/base.cor" the dot in the folder name must not be taken for the start of the
        // extension.
        const struct {
            const char *text;
            bool accepted;
        } drags[] = {
            {"file:///C:/Chantier/L1.GSI", true}, {"file:///C:/Chantier/L1.carnet", true},
            {"file:///D:/a.b/base.cor", true},    {"file:///C:/Chantier/photo.jpg", false},
            {"file:///C:/Chantier/L1.Gsi", false}, {"quelques mots", false},
        };
        for (const auto &d : drags) {
            QMimeData data;
            data.setText(d.text);
            QVERIFY2(Orvane::dropAccepted(&data, windows) == d.accepted, d.text);
            // Under the Linux rule the same drags are all accepted, even the photo and the plain
            // words. The sorting out is then left to the drop and the opening.
            QVERIFY(Orvane::dropAccepted(&data, Orvane::DropRule::Linux));
        }
        QVERIFY(!Orvane::dropAccepted(nullptr, windows));
    }

    void dropOfPlainWordsOpensAndCreatesNothing() {
        WindowUnderTest t;
        QMimeData data;
        data.setText("quelques mots.GSI");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(t.window.get(), &enter);
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        CapturedStdout diagnostics;
        QApplication::sendEvent(t.window.get(), &drop);
        QCOMPARE(t.w().editor->count(), 0);
        QVERIFY(t.shown.empty());
        const std::vector<std::string> said = diagnostics.lines();
        // The text is still written to standard output although no file opens. It has no line end
        // here and must come out whole, with nothing cut from its end.
        QCOMPARE(said.size(), std::size_t(1));
        QCOMPARE(said[0], std::string("quelques mots.GSI"));
        QCOMPARE(folderListing(t.dir.path()).size(), std::size_t(2)); // ConfigFile and its file
    }

    void documentationWindowShowsTheGuideAndReplacesTheFormerOne() {
        WindowUnderTest t;
        linkResources(t.dir);
        t.w().open_doc_help();
        QVERIFY(t.w().docWindow);
        FenetreDocumentation *first = t.w().docWindow.get();
        QCOMPARE(first->windowTitle(), QString("Orvane - Documentation"));
        QCOMPARE(first->size(), QSize(640, 480));
        QVERIFY(!first->windowIcon().availableSizes().isEmpty());
        QVERIFY(first->isVisible());
        QVERIFY(first->text->isReadOnly()); // the guide is read, never edited
        const QString guide = readAll(std::string(ORVANE_SOURCE_DIR) + "/Ressources/Documentation.html").c_str();
        QVERIFY(first->text->toPlainText().contains("Supprimer les crapauds"));
        QVERIFY(guide.contains("Convertir"));

        // A QPointer becomes null when its object is destroyed. It proves that the former window
        // was deleted and not merely hidden, which a plain pointer could not tell.
        QPointer<FenetreDocumentation> former = first;
        t.w().open_doc_help();
        QVERIFY(former.isNull());
        QVERIFY(t.w().docWindow->isVisible());
        QVERIFY(t.shown.empty());
    }

    void missingDocumentationKeepsTheFormerWindow() {
        WindowUnderTest t;
        // The guide is written into the test folder instead of linked, because the test deletes it
        // further down. Through the link, that deletion would remove the shipped file.
        t.write("Ressources/Documentation.html", "<p>Guide é</p>");
        t.w().open_doc_help();
        QVERIFY(t.w().docWindow);
        QCOMPARE(t.w().docWindow->text->toPlainText(), QString("Guide é"));
        QPointer<FenetreDocumentation> former = t.w().docWindow.get();
        fs::remove(t.dir.file("Ressources/Documentation.html"));
        t.w().open_doc_help();
        // The new guide must be read before the old window is let go. If the old one were dropped
        // first, a failed reading would leave the user with no documentation at all.
        QVERIFY(!former.isNull());
        QCOMPARE(t.w().docWindow.get(), former.data());
        QCOMPARE(t.shown.size(), std::size_t(1));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
    }

    void informationWindowShowsLogoAndText() {
        WindowUnderTest t;
        linkResources(t.dir);
        t.w().open_info();
        QVERIFY(t.w().infoWindow);
        FenetreInfo *info = t.w().infoWindow.get();
        QCOMPARE(info->windowTitle(), QString("Orvane - Information"));
        QCOMPARE(info->size(), QSize(640, 384));
        // A missing or unreadable logo would leave the label with a null pixmap and raise no
        // error, so it has to be checked by itself.
        QVERIFY(!info->logo->pixmap().isNull());
        // The program's own version, the one orvane-cli --version and the package show.
        QVERIFY(info->text->toPlainText().contains("Version " ORVANE_VERSION));
        QVERIFY(!info->text->toPlainText().contains("@"));
        QVERIFY(!info->text->toPlainText().contains("##")); // read as Markdown, not shown raw
        QPointer<FenetreInfo> former = info;
        t.w().open_info();
        QVERIFY(former.isNull());
    }

    void settingsFileThatCannotBeReadStopsTheStart() {
        // The cases go from no file, through broken JSON and JSON of the wrong shape, to
        // well-formed settings whose values are refused: too many decimals, a negative deviation,
        // a choice that is not offered. All must end in the same kind of error, and it must name
        // the file.
        const struct {
            const char *what;
            const char *content; // nullptr: no file at all
        } cases[] = {{"absent", nullptr},
                     {"not JSON", "{\"niv\": {"},
                     {"not an object", "[1, 2]"},
                     {"decimals out of range", "{\"niv\": {\"nbDec_dist\": 100000000}}"},
                     {"negative sigma", "{\"niv\": {\"ref_stdv\": -1.0}}"},
                     {"unknown choice", "{\"niv\": {\"rayonne\": \"Autre\"}}"}};
        for (const auto &c : cases) {
            // Uses a bare folder rather than WindowUnderTest, so that the settings can be missing
            // or bad when the window is built and the exception is caught here.
            TempDir dir;
            if (c.content)
                dir.write("ConfigFile/config.json", c.content);
            const auto before = folderListing(dir.path());
            const fs::path previous = fs::current_path();
            // The settings path is relative, so the working folder decides which file is read. It
            // is put back right after the attempt, before the temporary folder goes away.
            fs::current_path(dir.path());
            bool thrown = false;
            try {
                Orvane w;
            } catch (const ConfigError &e) {
                thrown = true;
                QVERIFY2(QString::fromUtf8(e.what()).contains("ConfigFile/config.json"), c.what);
            }
            fs::current_path(previous);
            QVERIFY2(thrown, c.what);
            // A refused start must leave the folder as it was: no default settings written, and
            // the bad file kept byte for byte so that the user can correct it.
            QVERIFY2(folderListing(dir.path()) == before, c.what);
            if (c.content)
                QCOMPARE(readAll(dir.file("ConfigFile/config.json")), std::string(c.content));
        }
    }

    void theCommandLineNamesTheSettingsAndTheFilesToOpen() {
        const struct {
            const char *what;
            QStringList arguments;
            // Optional, so that no --config at all is told apart from any path that was given.
            std::optional<std::string> settings;
            QStringList files;
            bool help, version;
            QString error;
        } cases[] = {
            {"nothing", {}, {}, {}, false, false, ""},
            {"files from the file manager", {"/c/ligne 1.GSI", "b.carnet"}, {}, {"/c/ligne 1.GSI", "b.carnet"}, false,
             false, ""},
            {"settings then a file", {"--config", "r.json", "a.obs"}, "r.json", {"a.obs"}, false, false, ""},
            {"settings after the file", {"a.obs", "--config", "/r é.json"}, "/r é.json", {"a.obs"}, false, false, ""},
            {"after --, names that look like options", {"--", "--config", "-x.GSI"}, {}, {"--config", "-x.GSI"},
             false, false, ""},
            {"a lone dash is a name", {"-"}, {}, {"-"}, false, false, ""},
            {"help", {"-h"}, {}, {}, true, false, ""},
            {"version past an unknown option", {"--vite", "--version"}, {}, {}, false, true,
             "option inconnue « --vite »."},
            {"--config without its path", {"a.GSI", "--config"}, {}, {"a.GSI"}, false, false,
             "--config demande un chemin."},
        };
        for (const auto &c : cases) {
            // Parsing goes on after an error. "--vite --version" gives both the error text and the
            // version flag, and "a.GSI --config" keeps the file as well as the error. The caller
            // is left to decide which of them counts.
            const StartOptions o = parseStartOptions(c.arguments);
            QVERIFY2(o.settingsFile == c.settings, c.what);
            QCOMPARE(o.files, c.files);
            QVERIFY2(o.help == c.help && o.version == c.version, c.what);
            QCOMPARE(o.error, c.error);
        }
    }

    void filesOnTheCommandLineOpenInTabsAndAMissingOneIsSaid() {
        WindowUnderTest t;
        t.write("chantier/ligne.GSI", "");
        const QString carnet = t.write("chantier/b.carnet", "");
        t.write("notes.txt", "");
        // Mixes two relative paths, a missing file, an unknown extension and an absolute path.
        // Unlike file_open, open_paths does not create a missing file. A bad name does not stop
        // those after it, so the last file still opens and becomes the current tab.
        t.w().open_paths({"chantier/ligne.GSI", "chantier/absent.GSI", "notes.txt", carnet});
        QCOMPARE(t.tabTitles(), (QStringList{"ligne.GSI", "b.carnet"}));
        // The path of the start's working folder, whatever the working folder later.
        QCOMPARE(t.tab(0)->file->path, t.dir.file("chantier/ligne.GSI"));
        QCOMPARE(t.w().editor->tabToolTip(0), QString::fromStdString(t.dir.file("chantier/ligne.GSI")));
        QCOMPARE(t.w().editor->currentIndex(), 1);
        // The messages come in the order of the arguments: first the missing file, under its full
        // path, then the refused extension.
        QCOMPARE(t.texts(), (QStringList{QString::fromStdString("Le fichier " + t.dir.file("chantier/absent.GSI") +
                                                                 " est introuvable."),
                                         "Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans "
                                         "l'éditeur."}));
        QCOMPARE(t.shown[0].title, QString("Erreur"));
        // Nothing is made for a mistyped name.
        QVERIFY(!fs::exists(t.dir.file("chantier/absent.GSI")));
    }

    void settingsNamedAtTheStartAreTheOnesReadAndSaved() {
        WindowUnderTest t;
        // Kept as text, so that the comparison after the dialog shows the usual file unchanged to
        // the byte.
        const std::string usual = readAll(t.dir.file("ConfigFile/config.json"));
        ordered_json chantier;
        // The value 3 marks the named file: reading it back shows that the settings were loaded
        // from there, beyond the path being right.
        chantier["niv"] = nivTable({{"nbDec_dist", 3}});
        const std::string named = t.dir.write("chantier/reglages.json", chantier.dump(4, ' ', false));
        const std::string variable = t.dir.write("ailleurs/variable.json", chantier.dump(4, ' ', false));

        // The variable names a file, --config another that wins.
        qputenv("ORVANE_CONFIG", QByteArray::fromStdString(variable));
        // Started without a named file while the variable is set, so the variable must win over
        // the usual path. The next restart gives both, and the named file must win over the
        // variable.
        t.restart(std::nullopt);
        QCOMPARE(t.w().config->config_path, variable);
        t.restart(named);
        // The variable belongs to the whole process. Left set, it would send the windows of the
        // later tests to a file in a folder that no longer exists.
        qunsetenv("ORVANE_CONFIG");
        QCOMPARE(t.w().config->config_path, named);
        QCOMPARE(t.w().config->niv()["nbDec_dist"].get<int>(), 3);

        // The settings dialog writes the file named; the usual one stays as it was.
        t.onDialog = [](QDialog &dialog) {
            auto *w = qobject_cast<ConfigWindow *>(&dialog);
            QVERIFY(w);
            w->nbDec_dist->setValue(5);
            w->buttons->button(QDialogButtonBox::Ok)->click();
        };
        t.w().set_config_niv();
        QCOMPARE(t.dialogsRun, 1);
        // Read again from the disk and not from the window, to prove that the new value, 5 in
        // place of 3, was really written.
        QCOMPARE(ordered_json::parse(readAll(named))["niv"]["nbDec_dist"].get<int>(), 5);
        QCOMPARE(readAll(t.dir.file("ConfigFile/config.json")), usual);

        // The epoch-suffix hand-over file lives beside it.
        t.w().file_open(t.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n"));
        t.w().multi_epoch();
        // The command takes the folder from the settings file in use and not from the usual
        // ConfigFile folder. The line below checks that nothing went there.
        QVERIFY(fs::exists(t.dir.file("chantier/config_suffix.json")));
        QVERIFY(!fs::exists(t.dir.file("ConfigFile/config_suffix.json")));
    }

    void programAnswersItsOptionsWithoutADisplay() {
        // The program is looked for one folder above the test's own binary. When it was not built,
        // the test is skipped rather than failed.
        const QString program = QCoreApplication::applicationDirPath() + "/../orvane";
        if (!QFile::exists(program))
            QSKIP("the orvane program is not built in this build folder");
        const struct {
            QStringList arguments;
            int status;
            QString out;   // the whole standard output
            QString error; // a part of the standard error
        } cases[] = {
            {{"--version"}, 0, "orvane " ORVANE_VERSION "\n", ""},
            {{"--help"}, 0, QString::fromUtf8(kWindowUsage), ""},
            {{"-platform", "offscreen", "--vite"}, 2, "", "orvane : option inconnue « --vite ».\nUsage : orvane"},
        };
        for (const auto &c : cases) {
            TempDir dir;
            QProcess process;
            process.setWorkingDirectory(QString::fromStdString(dir.path()));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // With these variables gone the program has no display to connect to. It must
            // therefore answer --version and --help before it creates the graphical application.
            // The last case names the offscreen platform itself, and those two arguments must not
            // be reported as unknown options.
            for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
                env.remove(name);
            process.setProcessEnvironment(env);
            process.start(program, c.arguments);
            // Returns false when the program could not start as well as when it is still running
            // after 20 seconds, so a window left waiting fails the test instead of blocking it.
            QVERIFY(process.waitForFinished(20000));
            QCOMPARE(process.exitCode(), c.status);
            QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()), c.out);
            const QString err = QString::fromUtf8(process.readAllStandardError());
            QVERIFY2(err.contains(c.error), qPrintable(err));
            // Answering an option must leave no trace in the working folder, neither settings nor
            // any other file.
            QVERIFY(fs::is_empty(dir.path()));
        }
    }

    void programExitsWithAMessageOnStandardErrorWithoutSettings() {
        const QString program = QCoreApplication::applicationDirPath() + "/../orvane";
        if (!QFile::exists(program))
            QSKIP("the orvane program is not built in this build folder");
        TempDir dir;
        QProcess process;
        process.setWorkingDirectory(QString::fromStdString(dir.path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Gives the program a platform that needs no screen, so that the missing settings are what
        // stops it and not a missing display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        // Started without arguments in an empty folder, the program looks for the usual settings
        // path and finds nothing. It must end by itself, name that path on standard error and
        // write no file in its place.
        process.start(program, {});
        QVERIFY(process.waitForFinished(20000));
        QVERIFY(process.exitCode() != 0);
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(err.contains("ConfigFile/config.json"), qPrintable(err));
        QVERIFY(fs::is_empty(dir.path()));
    }
};

// The test class is declared in this source file and not in a header, so the code that Qt's moc
// generates for it has to be included below, after the class is complete.
ORVANE_GUI_TEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
