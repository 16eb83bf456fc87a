#pragma once

#include "ConfigFile/Config.h"
#include "Core/Commands/CommandOutcome.h"
#include "Gui/Prompts.h"

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FenetreDocumentation;
class QMimeData;
class FenetreInfo;
class CommandStatusBar;
class DiagnosticCollector;
class RunContext;
class FileTab;
class MessagesPanel;
class WindowMemory;
class QAction;
class QMenu;
class QLabel;
class QMessageBox;
class QShortcut;
class QTabWidget;

// The main window: the toolbar menu, one tab per open file, and every command.
class Orvane : public QMainWindow {
    Q_OBJECT
public:
    // Reads the settings file named by `settingsFile` (--config), or else the one the
    // program uses (see settingsFileToUse). Throws ConfigError when the settings file is
    // missing, unreadable or not valid JSON.
    explicit Orvane(QWidget *parent = nullptr, const std::optional<std::string> &settingsFile = std::nullopt);
    ~Orvane() override;

    QString folder;      // resource prefix
    QString filterTypes; // filter of the open-file dialog
    std::unique_ptr<Config> config;
    QTabWidget *menu;   // the toolbar menu: one tool bar per page
    QTabWidget *editor; // the file tabs
    QMessageBox *info_window;
    QMessageBox *error_window;
    QMessageBox *warning_windows;
    QShortcut *ctrlD;
    std::unique_ptr<FenetreDocumentation> docWindow;
    std::unique_ptr<FenetreInfo> infoWindow;

    // What the commands said and wrote: the messages panel at the bottom, the status bar,
    // and the hint shown while no file is open.
    MessagesPanel *messages;
    CommandStatusBar *status;
    QLabel *emptyHint;

    // What the window asks of the user; shared with every tab it opens.
    std::shared_ptr<Prompts> prompts;
    // Its place, last folder and recent files, from one run to the next.
    std::unique_ptr<WindowMemory> memory;
    // "Fichiers récents" on the "Fichier" page: one entry per recent file.
    QMenu *recentMenu;

    FileTab *currentTab() const;

    // Opens `path`, or the files chosen in the open-file dialog, each in a new tab.
    void file_open(const std::optional<QString> &path = std::nullopt);
    // Opens the files named on the command line, each in a new tab, as the open-file dialog
    // would; a name that is no file is said in the error box, and the next one follows.
    void open_paths(const QStringList &paths);
    void file_save();
    // "Enregistrer sous…": the current tab's text written to a file the user names, which
    // the tab then shows.
    void file_save_as();
    // Rebuilds "Fichiers récents" from the memory.
    void fillRecentMenu();
    void copy_action();
    void cut_action();
    void paste_action();
    void search_action();
    void search_replace_action();
    void concat_action();
    void multi_epoch();
    void launch_convertion_niv();
    void suppress_crap();
    void come_back();
    void check_reprise();
    void show_profile();
    void print_text();
    void export_pdf();
    void set_config_niv();
    void open_doc_help();
    void open_info();

    // Shows the parse report of a command in the information box, with a button that leads
    // to the line it names; gives false after a failed parse, true when there was none.
    bool try_parse_niv(const CommandOutcome &outcome);
    // Shows a file a command wrote: every tab of that file loads it again in place, as one
    // edit that Ctrl+Z undoes, and the last of them becomes current; with no such tab, the
    // file opens in a new tab, which becomes current. Gives that tab (none when the file
    // could not be opened).
    FileTab *showWritten(const QString &path);
    // Before a command writes `path`: for each tab of that file with unsaved edits, asks
    // whether the command may replace them. False when the user answers "Annuler".
    bool mayReplace(const std::string &path);
    // The tabs that show the file at `path`, in tab order.
    QList<FileTab *> tabsOf(const std::string &path) const;
    // Runs the conversion `plan` on the text of `tab` (its editor's, saved or not): each file
    // written is shown as soon as it is written, the next step reads it as its tab loaded
    // it, and a tab of a file about to be replaced that holds unsaved edits is asked about
    // first. Then the boxes of the outcome.
    void runConversion(FileTab *tab, const std::vector<std::string> &plan, bool forceRemoval);
    // The command's text of the tab: its editor's, saved or not, character for character.
    CommandSource sourceOf(FileTab *tab);
    // Warns about height differences that start and end on the same point.
    void show_alert_den(const std::vector<std::string> &names);

    // Closes the file tab at `index`, asking first when its text is modified.
    // False when the tab stays open (cancelled, or the save failed).
    bool closeTab(int index);

    // How a drop on the window is read: Windows gives one "file:///C:/…" text, Linux file URIs
    // one per line.
    enum class DropRule { Linux, Windows };
#ifdef Q_OS_WIN
    static constexpr DropRule kDropRule = DropRule::Windows;
#else
    static constexpr DropRule kDropRule = DropRule::Linux;
#endif
    // The files named by the text of a drop on the window.
    static QStringList droppedPaths(const QString &text, DropRule rule = kDropRule);
    // Whether a drag carrying `data` may be dropped on the window.
    static bool dropAccepted(const QMimeData *data, DropRule rule = kDropRule);

    // Runs a command so that no failure crosses the event loop: it is shown in the error box.
    // What the command said on the diagnostic output and the files it wrote go to the
    // messages panel, under `title`, and to the status bar.
    void runCommand(const std::function<void()> &command, const QString &title = QString());
    // The run of the command under way (see runCommand): where the core commands say what
    // they say, report their progress and see a cancellation. None between commands.
    RunContext *run() const { return run_; }

    // Brings forward the tab of `file` (opening it when no tab shows it) and puts its
    // cursor on `line`, when a line is given (1 for the first).
    void showFileLine(const QString &file, int line);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // The Alt key reaches the window when the focus is elsewhere than in an editor (a search
    // field, the toolbar menu): it goes on to the current tab's editor.
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    QTabWidget *make_menu();
    QWidget *create_toolbar(const QString &name, const QList<QAction *> &actions);
    QAction *create_action(const QString &icon, const QString &label, const QKeySequence &shortcut,
                           void (Orvane::*handler)());
    QAction *recentFilesAction();
    void openRecent(const QString &path);
    QMessageBox *createBox(const QString &title, int icon);
    void showError(const QString &text);
    // Shows what a step's reading had to tell the user.
    void show_notices(const std::vector<std::string> &notices);
    // The boxes of a command's refusal: the wrong format and failures in the error box, a
    // source with nothing to convert in the information box.
    void showRefusal(const Refusal &refusal);
    // A command the user stopped: said in the messages panel.
    // The user closed the command's dialog without going on: said in the messages panel.
    void noteDropped(const std::string &file);
    void noteCancelled(const std::string &file);
    // The files a command wrote, for its messages.
    void noteWritten(const std::vector<std::string> &paths);
    // After a command: its messages in the panel and the status bar.
    void reportCommand(const QString &title, const DiagnosticCollector &collected);
    // Opens the messages panel at a quarter of the window's height.
    void showMessages();
    // The status bar follows the cursor of the current tab, and how far its text is in.
    void followCurrentTab();
    void showFilling(FileTab *tab);
    QMetaObject::Connection cursorFollower_;
    RunContext *run_ = nullptr;
};
