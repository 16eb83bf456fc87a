/*
 * Runs the main window: pages of tool bars above the tabs of open files, with a messages panel and
 * a status bar below. Menu actions go through runCommand, which sets run_ to a RunContext while
 * the command runs, turns an exception into an error box and reports what was noted at the end.
 * Commands on a file take the current tab, hand its text or path to the core functions, and most
 * bring the written files back as tabs through showWritten. The helpers that note messages on run_
 * without testing it may be called only while a command is under way.
 */
#include "Orvane.h"

#include "ConfigFile/ConfigSuffixWindow.h"
#include "ConfigFile/ConfigWindow.h"
#include "ConfigFile/SettingsLocation.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Commands/ObsCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/RunContext.h"
#include "Core/Formats/OBS/EpochSuffix.h"
#include "Core/Formats/ToolFiles.h"
#include "Gui/CommandFeedback.h"
#include "Gui/CommandStatusBar.h"
#include "Gui/Editor.h"
#include "Gui/EmptyAreaHint.h"
#include "Gui/FenetreDocumentation.h"
#include "Gui/FenetreInfo.h"
#include "Gui/FileTab.h"
#include "Gui/MessagesPanel.h"
#include "Gui/WindowMemory.h"
#include "Gui/ProfileView.h"
#include "Gui/TextPrinting.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QPointer>
#include <QShortcut>
#include <QTextBlock>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <iostream>
#include <stdexcept>

// The order of the steps matters: `folder` is set before the icons that use it, `memory` before
// the geometry and the recent files are read, and make_menu() runs before fillRecentMenu() because
// it creates recentMenu.
Orvane::Orvane(QWidget *parent, const std::optional<std::string> &settingsFile)
    : QMainWindow(parent), prompts(Prompts::interactive()) {
    folder = QString::fromStdString(resourcePrefix());
    std::cout << folder.toStdString() << std::endl;
    setWindowTitle("Orvane");
    // The default size of a new top-level window, not the size the contents would ask for.
    resize(size());
    setWindowIcon(QIcon(folder + "Ressources/Icons/Orvane.png"));
    filterTypes = "GSI (*.GSI *.gsi);; DAT (*.DAT *.dat);; Carnet (*.carnet);; OBS (*.obs);;COR(*.cor);; "
                  "AR (*.AR);;DN (*.dn)";
    config = std::make_unique<Config>(settingsFileToUse(settingsFile));

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    // Set on the window rather than on the tool bar action, whose shortcut would work only while
    // its page of the menu is shown.
    ctrlD = new QShortcut(QKeySequence("Ctrl+D"), this);
    connect(ctrlD, &QShortcut::activated, this,
            [this] { runCommand([this] { open_doc_help(); }, "Documentation"); });
    // Ctrl+Tab and Ctrl+Shift+Tab go through the tabs; Ctrl+W closes the one shown, asking
    // first about unsaved changes.
    const auto windowKey = [this](const QKeySequence &keys, auto &&run) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, run);
    };
    // `editor` does not exist yet at this point; the lambdas reach it through `this` when a key is
    // pressed. They hold stepTab by value because they outlive the constructor.
    const auto stepTab = [this](int by) {
        // Adding `count` keeps the sum from going negative: with 3 tabs, a step of -1 from index 0
        // gives (0 - 1 + 3) % 3 = 2, the last tab. With one tab or none there is nowhere to go,
        // and no division by zero.
        if (const int count = editor->count(); count > 1)
            editor->setCurrentIndex((editor->currentIndex() + by + count) % count);
    };
    windowKey(QKeySequence(Qt::CTRL | Qt::Key_Tab), [stepTab] { stepTab(1); });
    // Qt reports Tab pressed with Shift as Key_Backtab, so the backward shortcut is written with
    // that key.
    windowKey(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [stepTab] { stepTab(-1); });
    windowKey(QKeySequence(Qt::CTRL | Qt::Key_W), [this] {
        if (editor->count() > 0)
            closeTab(editor->currentIndex());
    });
    memory = std::make_unique<WindowMemory>();
    prompts->openFolder = memory->lastFolder();
    // The size and place of the last run, on a screen that still shows it.
    if (const QByteArray geometry = memory->geometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    menu = make_menu();
    layout->addWidget(menu);
    fillRecentMenu();
    editor = new QTabWidget(central);
    editor->setTabsClosable(true);
    connect(editor, &QTabWidget::tabCloseRequested, this, [this](int index) {
        runCommand([this, index] { closeTab(index); }, "Fermer l'onglet");
    });
    layout->addWidget(editor, 0);
    setCentralWidget(central);
    emptyHint = new EmptyAreaHint("Ouvrir un relevé : Ctrl+O, ou glisser un fichier ici", editor);

    // What the commands say, at the bottom; shown by itself when a command warns.
    messages = new MessagesPanel(this);
    addDockWidget(Qt::BottomDockWidgetArea, messages);
    messages->hide();
    connect(messages, &MessagesPanel::showLine, this, [this](const QString &file, int line) {
        runCommand([&] { showFileLine(file, line); }, "Aller à la ligne");
    });
    status = new CommandStatusBar(this);
    setStatusBar(status);
    connect(status, &CommandStatusBar::warningsClicked, this, [this] { showMessages(); });
    // The signal also comes when the last tab goes; followCurrentTab() then finds no tab and
    // clears the status bar.
    connect(editor, &QTabWidget::currentChanged, this, [this] { followCurrentTab(); });

    setAcceptDrops(true);

    // These boxes are made once and used again for one message after another, so anything added to
    // one for a single message must be taken out afterwards, as try_parse_niv() does.
    info_window = createBox("Information", QMessageBox::Information);
    error_window = createBox("Erreur", QMessageBox::Critical);
    warning_windows = createBox("Avertissement", QMessageBox::Warning);
}

// Defaulted here, where the headers of the classes held by unique_ptr are included and their
// destructors can be called.
Orvane::~Orvane() = default;

// `icon` is a QMessageBox::Icon value passed as an int, which the cast turns back. The window is
// the parent and so deletes the box.
QMessageBox *Orvane::createBox(const QString &title, int icon) {
    auto *box = new QMessageBox(this);
    box->setWindowTitle(title);
    box->setIcon(static_cast<QMessageBox::Icon>(icon));
    box->setWindowIcon(QIcon(folder + "Ressources/Icons/Orvane.png"));
    box->setStandardButtons(QMessageBox::Ok);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

QTabWidget *Orvane::make_menu() {
    auto *tabs = new QTabWidget(this);
    tabs->setMaximumHeight(80);
    tabs->setTabPosition(QTabWidget::North);
    // For actions whose label names a key that is not bound on the action itself. Ctrl+D, for one,
    // is bound on the window in the constructor; binding it here too would make the key ambiguous.
    const QKeySequence none;

    tabs->addTab(create_toolbar("Fichier",
                                {
                                    create_action("Ressources/Icons/Open.png", "Ouvrir : Ctrl+O",
                                                  QKeySequence::Open, nullptr),
                                    create_action("Ressources/Icons/Save.png", "Sauvegarder : Ctrl+S", none,
                                                  &Orvane::file_save),
                                    create_action("Ressources/Icons/SaveAs.png", "Enregistrer sous… : Ctrl+Shift+S",
                                                  QKeySequence("Ctrl+Shift+S"), &Orvane::file_save_as),
                                    recentFilesAction(),
                                    create_action("Ressources/Icons/Print.png", "Imprimer… : Ctrl+P",
                                                  QKeySequence("Ctrl+P"), &Orvane::print_text),
                                    create_action("Ressources/Icons/PDF.png", "Exporter en PDF… : Ctrl+Shift+E",
                                                  QKeySequence("Ctrl+Shift+E"), &Orvane::export_pdf),
                                }),
                 "Fichier");
    tabs->addTab(
        create_toolbar(
            "Edition",
            {
                create_action("Ressources/Icons/Copy.png", "Copier : Ctrl+C", QKeySequence::Copy,
                              &Orvane::copy_action),
                create_action("Ressources/Icons/Cut.png", "Couper : Ctrl+X", QKeySequence::Cut,
                              &Orvane::cut_action),
                create_action("Ressources/Icons/Paste.png", "Coller : Ctrl+V", QKeySequence::Paste,
                              &Orvane::paste_action),
                create_action("Ressources/Icons/Search.png", "Rechercher : Ctrl+F", none, &Orvane::search_action),
                create_action("Ressources/Icons/SearchReplace.png", "Rechercher et remplacer : Ctrl+H", none,
                              &Orvane::search_replace_action),
                create_action("Ressources/Icons/Concat.png", "Concaténer : Ctrl+K", QKeySequence("Ctrl+K"),
                              &Orvane::concat_action),
                create_action("Ressources/Icons/multi.png",
                              "Ajout des suffixes de date dans l'obs pour du calcul multi-époque : Ctrl+Shift+D",
                              QKeySequence("Ctrl+Shift+D"), &Orvane::multi_epoch),
            }),
        "Edition");
    tabs->addTab(
        create_toolbar(
            "Nivellement",
            {
                create_action("Ressources/Icons/Convert.png", "Convertir : Ctrl+T", QKeySequence("Ctrl+T"),
                              &Orvane::launch_convertion_niv),
                create_action("Ressources/Icons/Suppression_crapaud.png", "Supprimer les crapauds : Ctrl+Shift+R",
                              QKeySequence("Ctrl+Shift+R"), &Orvane::suppress_crap),
                create_action("Ressources/Icons/ARCheck.png", "Vérifier fermeture aller-retour : Ctrl+Shift+B",
                              QKeySequence("Ctrl+Shift+B"), &Orvane::come_back),
                create_action("Ressources/Icons/compare.png",
                              "Comparaison des dénivelées du fichier obs avec les altitudes d'un fichier cor : "
                              "Ctrl+Shift+D",
                              QKeySequence("Ctrl+Shift+D"), &Orvane::check_reprise),
                create_action("Ressources/Icons/Profile.png", "Profil du cheminement : Ctrl+Shift+P",
                              QKeySequence("Ctrl+Shift+P"), &Orvane::show_profile),
                create_action("Ressources/Icons/Config.png", "Configuration : Ctrl+Shift+C",
                              QKeySequence("Ctrl+Shift+C"), &Orvane::set_config_niv),
            }),
        "Nivellement");
    tabs->addTab(create_toolbar("Orvane",
                                {
                                    create_action("Ressources/Icons/Doc.png", "Documentation : Ctrl+D", none,
                                                  &Orvane::open_doc_help),
                                    create_action("Ressources/Icons/a_propos.png", "A propos : Ctrl+I",
                                                  QKeySequence("Ctrl+I"), &Orvane::open_info),
                                }),
                 "Orvane");
    return tabs;
}

// Creates the button and its menu, still empty: the entries come from fillRecentMenu(), which must
// not run before this.
QAction *Orvane::recentFilesAction() {
    auto *action = new QAction(QIcon(folder + "Ressources/Icons/Recent.png"), "Fichiers récents", this);
    recentMenu = new QMenu(this);
    action->setMenu(recentMenu);
    // A click on the button opens the list at once.
    connect(action, &QAction::triggered, this, [this] {
        // setMenu() has made this action the menu's menuAction(), so the tool bar of the page
        // shown can give the button that stands for it. The list then opens at the lower left
        // corner of that button.
        if (auto *bar = qobject_cast<QToolBar *>(menu->currentWidget()->findChild<QToolBar *>()))
            if (QWidget *button = bar->widgetForAction(recentMenu->menuAction()))
                recentMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
    return action;
}

// Rebuilds the whole list from `memory`; to be called after each change to the recent files, since
// the menu does not follow the store by itself.
void Orvane::fillRecentMenu() {
    recentMenu->clear();
    const QStringList recent = memory->recentFiles();
    if (recent.isEmpty()) {
        // A disabled entry, so that the button still opens a list that says why it is empty.
        recentMenu->addAction("Aucun fichier récent")->setEnabled(false);
        return;
    }
    for (const QString &path : recent) {
        QAction *entry = recentMenu->addAction(QFileInfo(path).fileName());
        entry->setToolTip(path);
        entry->setStatusTip(path);
        connect(entry, &QAction::triggered, this, [this, path] { openRecent(path); });
    }
}

// A file that is gone is first taken out of the store and the menu, then the exception lets
// runCommand() show and record the message. The order matters, as nothing after the throw is run.
void Orvane::openRecent(const QString &path) {
    runCommand(
        [this, &path] {
            if (!QFileInfo::exists(path)) {
                memory->forget(path);
                fillRecentMenu();
                throw std::runtime_error(missingFileMessage(QFile::encodeName(path).toStdString()));
            }
            file_open(path);
        },
        "Fichiers récents");
}

QWidget *Orvane::create_toolbar(const QString &name, const QList<QAction *> &actions) {
    // An action's shortcut works only while its tool bar is visible, that is while its page
    // is the current page of the menu: Ctrl+Shift+D thus runs one command per page.
    auto *page = new QWidget();
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QToolBar(name, page);
    bar->setIconSize(QSize(60, 60));
    bar->addActions(actions);
    layout->addWidget(bar);
    return page;
}

// Builds an action that runs its handler as a command. "Copier : Ctrl+C" gives the title "Copier"
// under which its messages are listed. A null handler stands for file_open(), whose optional path
// does not fit the handler type.
QAction *Orvane::create_action(const QString &icon, const QString &label, const QKeySequence &shortcut,
                               void (Orvane::*handler)()) {
    auto *action = new QAction(QIcon(folder + icon), label, this);
    action->setShortcut(shortcut);
    // The command's name, for its messages: the label without its shortcut.
    const QString title = label.section(" : ", 0, 0);
    if (handler)
        connect(action, &QAction::triggered, this,
                [this, handler, title] { runCommand([this, handler] { (this->*handler)(); }, title); });
    else // "Ouvrir" opens the file dialog
        connect(action, &QAction::triggered, this,
                [this, title] { runCommand([this] { file_open(); }, title); });
    return action;
}

// Calls `command` at once, on the caller's stack, with run_ pointing to a new context. The earlier
// pointer is kept and put back, so a command started within another leaves the outer one its own
// messages. Exceptions are stopped here because Qt does not support their passing through its
// event loop.
void Orvane::runCommand(const std::function<void()> &command, const QString &title) {
    // What the command says goes to standard output, as the tool's, and to its messages.
    RunContext run(&std::cout);
    RunContext *outer = std::exchange(run_, &run);
    QString failure;
    try {
        command();
    } catch (const std::exception &e) {
        failure = QString::fromStdString(failureText(e));
    } catch (...) {
        failure = "Erreur inattendue : la commande a été interrompue.";
    }
    std::cout.flush();
    // Both catch blocks lead here, so run_ is put back after a failure too; otherwise it would
    // point to a local context that is gone once this function returns.
    run_ = outer;
    if (!failure.isEmpty()) {
        // Noted on `run` directly, since run_ already points to the outer context or to nothing.
        run.note({Diagnostic::Severity::Error, failure.toStdString(), {}, std::nullopt});
        prompts->showBox(*error_window, failure);
    }
    reportCommand(title, run.collected());
}

void Orvane::reportCommand(const QString &title, const DiagnosticCollector &collected) {
    // A command that read nothing, wrote nothing and said nothing (copy, paste, a tab
    // brought forward) leaves the report of the one before.
    if (!collected.hasNews())
        return;
    // The panel and the status bar are filled even when all went well, but the panel is brought up
    // only for a warning or an error. A message of Information severity, such as the one of
    // noteDropped(), leaves it hidden.
    messages->addCommand(title, collected);
    status->showCommand(collected);
    if (collected.warningCount() + collected.errorCount() > 0)
        showMessages();
}

void Orvane::showMessages() {
    // The height is set only when the panel was hidden, so a size the user gave it while open is
    // kept. It gets a quarter of the window but at least 100 pixels: 200 for a window 800 high,
    // 100 and not 75 for one 300 high.
    if (messages->isHidden()) {
        messages->show();
        // A quarter of the window, so that the file's text keeps most of it.
        resizeDocks({messages}, {std::max(100, height() / 4)}, Qt::Vertical);
    }
    messages->raise();
}

// A null tab, or one whose text is complete, clears the progress, so switching away from a tab
// still being filled leaves no stale percentage.
void Orvane::showFilling(FileTab *tab) {
    if (tab && tab->filling())
        status->showProgress("Chargement de " + tab->file_name, tab->filledPercent());
    else
        status->clearProgress();
}

void Orvane::followCurrentTab() {
    // Only the tab shown reports its cursor. Without this, each tab visited would stay connected,
    // and a tab visited twice would be connected twice.
    disconnect(cursorFollower_);
    FileTab *tab = currentTab();
    showFilling(tab);
    if (!tab) {
        status->clearCursor();
        return;
    }
    QPlainTextEdit *text = tab->editor;
    const auto show = [this, text] {
        const QTextCursor cursor = text->textCursor();
        status->showCursor(cursor.blockNumber() + 1, cursor.positionInBlock() + 1);
    };
    cursorFollower_ = connect(text, &QPlainTextEdit::cursorPositionChanged, this, show);
    // The signal comes only when the cursor next moves, so the position is shown once by hand for
    // the tab just reached.
    show();
}

// Brings `file` forward, opening it if no tab has it, and puts the cursor on `line`. A line of 0
// or less means that none is known: the tab then only gets the focus.
void Orvane::showFileLine(const QString &file, int line) {
    // The newest tab of that file: the one a command opened last.
    const QList<FileTab *> tabs = tabsOf(file.toStdString());
    FileTab *found = tabs.isEmpty() ? nullptr : tabs.back();
    if (!found) {
        if (!QFileInfo::exists(file)) {
            showError(QString("Le fichier %1 n'existe plus.").arg(file));
            return;
        }
        file_open(file);
        found = currentTab();
        if (!found)
            return;
    }
    editor->setCurrentWidget(found);
    // A big file fills its editor bit by bit, so the wanted line may not be there yet; the rest is
    // loaded before the jump.
    found->finishFilling();
    if (line > 0)
        goToLine(*found->editor, line);
    else
        found->editor->setFocus();
}

void Orvane::showError(const QString &text) {
    // Within a command the failure is one of its messages; outside one (a save by Ctrl+S) it
    // is reported on its own, so the status bar no longer shows what the command before wrote.
    const Diagnostic failure{Diagnostic::Severity::Error, text.toStdString(), {}, std::nullopt};
    if (run_) {
        // Only noted here: runCommand() reports it with the command's other messages once the
        // command ends. The box below is shown in both cases.
        run_->note(failure);
    } else {
        DiagnosticCollector said;
        said.add(failure);
        reportCommand("Erreur", said);
    }
    prompts->showBox(*error_window, text);
}

// Null when no tab is open; callers must test for it.
FileTab *Orvane::currentTab() const {
    return qobject_cast<FileTab *>(editor->currentWidget());
}

// Opens `path`, or the files chosen in the dialog when none is given. Each one gets a new tab,
// even if the file is already open; showWritten() and showFileLine() are the ones that look for an
// existing tab first.
void Orvane::file_open(const std::optional<QString> &path) {
    const QStringList paths = path ? QStringList{*path} : prompts->askFilesToOpen(this, filterTypes);
    for (const QString &p : paths) {
        // Reading a big file takes a moment: the busy cursor while it is read.
        std::optional<CommandFeedback> reading(std::in_place, status);
        FileTab *tab = nullptr;
        try {
            tab = new FileTab(p, *config, prompts, nullptr, run_);
        } catch (const UnrecognisedExtension &e) {
            // The busy cursor is ended before the box appears, not at the end of the loop body;
            // that is why the feedback is held in an optional. An unknown extension skips this
            // file only, and the next ones are still opened.
            reading.reset();
            prompts->showBox(*error_window, QString::fromUtf8(e.what()));
            continue;
        }
        reading.reset();
        tab->reportError = [this](const QString &text) { showError(text); };
        // A save is a file written by the command under way, for its messages.
        connect(tab, &FileTab::written, this, [this](const QString &written) { noteWritten({written.toStdString()}); });
        // A big file fills its editor from the event loop: how far, in the status bar, for
        // the tab shown.
        connect(tab, &FileTab::fillProgress, this, [this, tab] {
            if (tab == currentTab())
                showFilling(tab);
        });
        // The index is looked up at each signal, since it changes as tabs are closed or moved, and
        // is -1 once the tab has left the widget.
        connect(tab, &FileTab::unsavedChanged, this, [this, tab] {
            if (const int at = editor->indexOf(tab); at >= 0)
                editor->setTabText(at, tab->title());
        });
        const int index = editor->addTab(tab, tab->file_name);
        editor->setTabToolTip(index, p);
        editor->setCurrentIndex(index);
        // Reached only when the tab could be made, so a file that failed to open does not enter
        // the recent list. The next open dialog starts in this file's folder.
        memory->opened(p);
        prompts->openFolder = memory->lastFolder();
    }
    if (!paths.isEmpty())
        fillRecentMenu();
}

void Orvane::open_paths(const QStringList &paths) {
    // Each path is a command of its own, so a missing file is reported and the ones after it are
    // still opened.
    for (const QString &p : paths) {
        // Commands write beside their source: the path as the working folder of the start
        // makes it, whatever happens later.
        const QString path = QFileInfo(p).absoluteFilePath();
        runCommand(
            [this, &path] {
                // A mistyped name must not leave an empty file behind.
                if (!QFileInfo::exists(path))
                    throw std::runtime_error(missingFileMessage(QFile::encodeName(path).toStdString()));
                file_open(path);
            },
            "Ouvrir");
    }
}

void Orvane::file_save() {
    FileTab *tab = currentTab();
    if (!tab) {
        prompts->showBox(*info_window, "Il n'y a pas de fichier ouvert.");
        return;
    }
    tab->fileSave();
}

void Orvane::file_save_as() {
    // The code below needs run_, for noteDropped() among others. Called outside a command, the
    // method starts itself again through runCommand(), and the second call finds run_ set. The
    // other commands that begin this way do it for the same reason.
    if (!run_) {
        runCommand([this] { file_save_as(); }, "Enregistrer sous…");
        return;
    }
    // A QPointer becomes null when its object is deleted. The tab could go while the file dialog
    // is open, hence the second test after it.
    QPointer<FileTab> tab = currentTab();
    if (!tab) {
        prompts->showBox(*info_window, "Il n'y a pas de fichier ouvert.");
        return;
    }
    const QString current = QString::fromStdString(tab->file->path);
    QString chosen = prompts->askSaveFile(this, "Enregistrer sous", current, filterTypes);
    if (!tab)
        return;
    if (chosen.isEmpty()) {
        noteDropped(tab->file->path);
        return;
    }
    // Made absolute before it is compared with other paths. If "/releves/b" is chosen while
    // "a.gsi" is shown, the name becomes "/releves/b.gsi".
    chosen = QFileInfo(chosen).absoluteFilePath();
    // The new name keeps the file's kind: its extension, when none is given.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += "." + QFileInfo(current).suffix();
    const std::string path = QFile::encodeName(chosen).toStdString();
    // Tested before anything is written, so a name whose extension has no known format leaves no
    // file behind.
    if (!formatOfPath(path)) {
        prompts->showBox(*error_window, QString::fromStdString(unrecognisedExtensionMessage(extensionOf(path))));
        return;
    }
    // The tab's own file was chosen: a plain save, since writing it as a new file would end in
    // replacing the tab by itself.
    if (chosen == QFileInfo(current).absoluteFilePath()) {
        file_save();
        return;
    }
    // A tab of the new name with unsaved edits is asked about before its file is replaced.
    if (!mayReplace(path))
        return;
    const CommandFeedback busy(status);
    // When the write fails, the old tab stays as it is, with its text.
    if (!tab->writeTextTo(path))
        return;
    // The text now lives in the new file: its tab takes the place of the old one, whose
    // file stays on disk as it was last saved.
    const int at = editor->indexOf(tab);
    // Gives the new tab, or the reloaded one if the chosen file was already open, or null if it
    // could not be opened; the old tab is closed only when another tab now holds the text.
    FileTab *shown = showWritten(chosen);
    if (shown && shown != tab) {
        editor->removeTab(editor->indexOf(tab));
        tab->deleteLater();
        // If the chosen file already had a tab, there is now one tab fewer and `at` may be past
        // the end. With two tabs and the old one at index 1, min(1, 0) gives 0, the only place
        // left.
        editor->tabBar()->moveTab(editor->indexOf(shown), std::min(at, editor->count() - 1));
        editor->setCurrentWidget(shown);
    }
}

void Orvane::copy_action() {
    if (FileTab *tab = currentTab())
        tab->editor->copy();
}

void Orvane::cut_action() {
    if (FileTab *tab = currentTab())
        tab->editor->cut();
}

void Orvane::paste_action() {
    if (FileTab *tab = currentTab())
        tab->editor->paste();
}

void Orvane::search_action() {
    if (FileTab *tab = currentTab())
        tab->CTRLFactivated();
}

void Orvane::search_replace_action() {
    if (FileTab *tab = currentTab())
        tab->CTRLHactivated();
}

// The Alt key goes on to the current tab's editor; false for any other key or with no tab.
static bool passAltOn(FileTab *tab, const QKeyEvent *event, bool pressed) {
    if (!tab || event->key() != Qt::Key_Alt)
        return false;
    tab->editor->altKeyFromWindow(pressed);
    return true;
}

// An Alt handed to the editor is kept from QMainWindow; other keys, or Alt with no tab open, get
// the window's usual handling.
void Orvane::keyPressEvent(QKeyEvent *event) {
    if (!passAltOn(currentTab(), event, true))
        QMainWindow::keyPressEvent(event);
}

// The release takes the same way as the press, so the editor hears of both ends of the key stroke.
void Orvane::keyReleaseEvent(QKeyEvent *event) {
    if (!passAltOn(currentTab(), event, false))
        QMainWindow::keyReleaseEvent(event);
}

// Commands of the tools on observation and coordinate files. Their steps are written once in
// the core (Core/Commands), where orvane-cli runs them too; here they meet the tabs and boxes.
void Orvane::concat_action() {
    if (!run_) {
        runCommand([this] { concat_action(); }, "Concaténer");
        return;
    }
    QPointer<FileTab> tab = currentTab();
    if (!tab)
        return;
    tab->update_contents();
    // toolRefusal() gives the message to show when the tool does not take this format, and nothing
    // when it does, so the check comes before any work is done.
    if (const std::optional<std::string> refusal = toolRefusal(ObsTool::Concatenation, tab->format)) {
        prompts->showBox(*error_window, QString::fromStdString(*refusal));
        return;
    }
    const CommandOutcome outcome = concatenate(sourceOf(tab), *config, *run_);
    // An outcome can hold both written files and a refusal, so the files are shown first and the
    // refusal is reported after them.
    for (const std::string &path : outcome.written)
        showWritten(QString::fromStdString(path));
    if (outcome.refusal)
        showRefusal(*outcome.refusal);
}

void Orvane::multi_epoch() {
    if (!run_) {
        runCommand([this] { multi_epoch(); }, "Ajout des suffixes de date dans l'obs pour du calcul multi-époque");
        return;
    }
    // The dialog hands its choice over through this file, which is read back after it closes. It
    // is emptied beforehand so that a choice from an earlier run cannot be taken for a new one.
    const std::string handover = configSuffixPath(config->config_path);
    emptyConfigSuffix(handover, *run_);
    QPointer<FileTab> tab = currentTab();
    if (!tab)
        return;
    if (const std::optional<std::string> refusal = toolRefusal(ObsTool::Suffix, tab->format)) {
        prompts->showBox(*error_window, QString::fromStdString(*refusal));
        return;
    }
    // The copy is made from the files on disk: the editor's unsaved text is not in it.
    ConfigSuffixWindow dialog(folder, prompts, this);
    // These fields are filled in before the dialog runs: the folder of the source, the hand-over
    // file and the context that receives its messages.
    dialog.dir_path = QString::fromStdString(tab->file->dir_path);
    dialog.handover_path = handover;
    dialog.run = run_;
    prompts->runSuffixDialog(dialog);
    // The tab may have been closed while the dialog ran; its path is needed below.
    if (!tab)
        return;
    // Cancelled, at once or after a refusal: nothing is rewritten, even in a folder of that
    // suffix left by an earlier run.
    if (!dialog.created_folder) {
        noteDropped(tab->file->path);
        return;
    }
    SuffixChoice choice;
    try {
        choice = readConfigSuffix(handover);
    } catch (const ToolError &e) {
        // The folder the dialog made would stay without a point renamed.
        removeSuffixFolder(*dialog.created_folder);
        prompts->showBox(*error_window, QString::fromStdString(std::string(e.what()) + "\n\nLe dossier " +
                                                               *dialog.created_folder + " a été retiré."));
        return;
    }
    const SuffixOutcome done = suffixCopy(tab->file->path, choice, *config, *run_);
    // The files of the copy are listed in the messages but not opened as tabs, unlike those of the
    // other commands.
    noteWritten(done.outcome.written);
    dialog.warning_files_not_suffixed(done.disabledLines);
    // Each problem is a warning of its own in the messages, tied to the source file, while the box
    // below gives them all in one text.
    for (const std::string &problem : done.problems)
        run_->note({Diagnostic::Severity::Warning, problem, tab->file->path, std::nullopt});
    if (const std::string problems = suffixProblemsText(done.problems, done.removedFolder); !problems.empty())
        prompts->showBox(*dialog.warning_box, QString::fromStdString(problems));
}

void Orvane::come_back() {
    if (!run_) {
        runCommand([this] { come_back(); }, "Vérifier fermeture aller-retour");
        return;
    }
    QPointer<FileTab> tab = currentTab();
    if (!tab)
        return;
    tab->update_contents();
    if (const std::optional<std::string> refusal = toolRefusal(ObsTool::Closure, tab->format)) {
        prompts->showBox(*error_window, QString::fromStdString(*refusal));
        return;
    }
    CommandFeedback feedback(status, run_);
    feedback.step("Vérification des allers-retours");
    const CommandOutcome outcome = closureCheck(sourceOf(tab), *config, *run_);
    // The progress ends before a box or a tab is shown, so the status bar does not announce work
    // that is over.
    feedback.done();
    // A file that could not be parsed has been reported by this call, and there is nothing more to
    // show.
    if (!try_parse_niv(outcome))
        return;
    for (const std::string &path : outcome.written)
        showWritten(QString::fromStdString(path));
    if (outcome.refusal)
        showRefusal(*outcome.refusal);
}

void Orvane::show_profile() { openProfile(*this); }

void Orvane::print_text() { printCurrentText(*this); }

void Orvane::export_pdf() { exportCurrentTextPdf(*this); }

void Orvane::check_reprise() {
    if (!run_) {
        runCommand([this] { check_reprise(); }, "Comparaison des dénivelées du fichier obs avec les altitudes d'un fichier cor");
        return;
    }
    QPointer<FileTab> tab = currentTab();
    if (!tab)
        return;
    tab->update_contents();
    if (const std::optional<std::string> refusal = toolRefusal(ObsTool::Comparison, tab->format)) {
        prompts->showBox(*error_window, QString::fromStdString(*refusal));
        return;
    }
    // The dialog starts in the folder of the observation file.
    const QStringList chosen =
        prompts->askCoordinateFiles(this, QString::fromStdString(tab->file->dir_path), "COR(*.cor)");
    if (!tab)
        return;
    // The observation file is read after the choice, so a faulty one is reported once the
    // coordinate file is chosen or the choice cancelled.
    std::optional<std::string> corPath;
    // Only the first file chosen is used. After a cancel, corPath stays empty and the comparison
    // is still called, so that the source is read and its faults reported.
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        corPath = chosen.first().toStdString();
    else
        noteDropped(tab->file->path);
    CommandFeedback feedback(status, run_);
    feedback.step("Comparaison des dénivelées");
    const CommandOutcome outcome = compareWithCoordinates(sourceOf(tab), corPath, *config, *run_);
    feedback.done();
    if (!try_parse_niv(outcome))
        return;
    for (const std::string &path : outcome.written)
        showWritten(QString::fromStdString(path));
    if (outcome.refusal)
        showRefusal(*outcome.refusal);
}

void Orvane::set_config_niv() {
    // A new dialog on the window's own store, from its values as they are now; OK saves
    // them to the store and the settings file, so the next command on any tab uses them.
    ConfigWindow dialog(*config, prompts, this);
    prompts->runDialog(dialog);
}

// Nothing when the file cannot be opened, which callers can tell from an empty file: that one
// gives an empty string.
static std::optional<QString> readUtf8(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(f.readAll());
}

void Orvane::open_doc_help() {
    const QString path = folder + "Ressources/Documentation.html";
    const std::optional<QString> html = readUtf8(path);
    if (!html) {
        showError(QString("La documentation %1 est introuvable.").arg(path));
        return;
    }
    // The new window replaces the one from an earlier call, which unique_ptr then deletes, so at
    // most one documentation window is kept.
    docWindow = std::make_unique<FenetreDocumentation>(folder, *html, this);
    docWindow->show();
}

void Orvane::open_info() {
    const QString path = folder + "Ressources/Information.md";
    const std::optional<QString> markdown = readUtf8(path);
    if (!markdown) {
        showError(QString("Le fichier d'information %1 est introuvable.").arg(path));
        return;
    }
    // The version is the program's own, not one written into the text.
    const QString text = QString(*markdown).replace("@ORVANE_VERSION@", ORVANE_VERSION);
    infoWindow = std::make_unique<FenetreInfo>(folder, text, this);
    infoWindow->show();
}

// Returns false when the tab stays open: the user cancelled, the save failed, or `index` is not
// that of a file tab.
bool Orvane::closeTab(int index) {
    auto *tab = qobject_cast<FileTab *>(editor->widget(index));
    if (!tab)
        return false;
    if (tab->hasUnsavedEdits()) {
        switch (prompts->askSaveChanges(this, tab->file_name)) {
        case Prompts::SaveAnswer::Cancel:
            return false;
        case Prompts::SaveAnswer::Save:
            if (!tab->writeToDisk())
                return false;
            break;
        case Prompts::SaveAnswer::Discard:
            break;
        }
    }
    // The index is asked for again because the tabs may have changed while the question was on the
    // screen.
    editor->removeTab(editor->indexOf(tab));
    // removeTab() does not delete the page. The deletion waits for the event loop, so code of the
    // tab that is still on the stack can finish first.
    tab->deleteLater();
    return true;
}

void Orvane::closeEvent(QCloseEvent *event) {
    bool close = true;
    // The questions are asked within a command so that files saved here, and any failure, are
    // reported like those of other commands.
    runCommand([&] {
        // No tab is removed in this loop: the window closes as a whole or stays with its tabs. The
        // first Cancel or failed save ends the questions, and files saved before it remain saved.
        for (int i = 0; i < editor->count() && close; ++i) {
            auto *tab = qobject_cast<FileTab *>(editor->widget(i));
            if (!tab || !tab->hasUnsavedEdits())
                continue;
            // The tab is brought forward so that the user sees the text the question is about.
            editor->setCurrentIndex(i);
            switch (prompts->askSaveChanges(this, tab->file_name)) {
            case Prompts::SaveAnswer::Cancel:
                close = false;
                break;
            case Prompts::SaveAnswer::Save:
                close = tab->writeToDisk();
                break;
            case Prompts::SaveAnswer::Discard:
                break;
            }
        }
    });
    if (!close) {
        event->ignore();
        return;
    }
    // Stored only once closing is certain; a cancelled close leaves the remembered geometry as it
    // was.
    memory->setGeometry(saveGeometry());
    if (docWindow)
        docWindow->close();
    if (infoWindow)
        infoWindow->close();
    event->accept();
}

QStringList Orvane::droppedPaths(const QString &text, DropRule rule) {
    QStringList paths;
    if (rule == DropRule::Windows) {
        // "file:///" comes before the drive letter.
        paths << QUrl::fromPercentEncoding(text.mid(8).toUtf8());
        return paths;
    }
    // One file URI per line, each line ended by a carriage return and a line feed.
    // Text that is not a file URI names no file.
    const QString prefix = "file://";
    for (QString line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(prefix) && line.size() > prefix.size())
            paths << QUrl::fromPercentEncoding(line.mid(prefix.size()).toUtf8());
    }
    return paths;
}

bool Orvane::dropAccepted(const QMimeData *data, DropRule rule) {
    if (!data)
        return false;
    if (rule == DropRule::Windows) {
        // What follows the last dot is compared with its case: "a.gsi" and "a.GSI" are accepted,
        // "a.Gsi" is not.
        static const QStringList known = {"txt", "TXT", "gsi", "GSI", "dat", "DAT", "carnet", "obs", "dn", "cor"};
        return known.contains(data->text().section('.', -1));
    }
    // Under the other rule any text is accepted at this point; droppedPaths() later keeps only the
    // lines that are file URIs.
    return data->hasText();
}

void Orvane::dragEnterEvent(QDragEnterEvent *event) {
    if (dropAccepted(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void Orvane::dropEvent(QDropEvent *event) {
    const QMimeData *data = event->mimeData();
    if (!data || !data->hasText()) {
        event->ignore();
        return;
    }
    const QString text = data->text();
    // A copy on one line for the standard output. `text` itself is left alone, because
    // droppedPaths() needs its line ends to tell the files apart.
    QString shown = text;
    while (shown.endsWith('\n') || shown.endsWith('\r'))
        shown.chop(1);
    shown.replace("\r\n", " ").replace('\n', ' ');
    std::cout << shown.toStdString() << std::endl;
    event->acceptProposedAction();
    // One command per file, so a file that fails does not hold back the ones after it.
    for (const QString &path : droppedPaths(text))
        runCommand([this, &path] { file_open(path); }, "Ouvrir");
}

// --- Leveling conversion commands.

CommandSource Orvane::sourceOf(FileTab *tab) {
    // The lines come from the tab, so the core works on the text as the tab holds it;
    // suffixCopy(), given only a path, works from the disk.
    return {tab->file->path, tab->format, tab->commandLines()};
}

// Returns true when the source could be read. Otherwise it notes the failure on run_, which must
// be set, shows the report and offers to go to the line at fault; callers stop there.
bool Orvane::try_parse_niv(const CommandOutcome &outcome) {
    if (!outcome.parseFailure)
        return true;
    const ParseFailure &failure = *outcome.parseFailure;
    run_->note({Diagnostic::Severity::Error, failure.message, failure.file, failure.line});
    // A button of the report leads to the line it names, in the file's tab.
    QPointer<QPushButton> go;
    bool jump = false;
    if (failure.line) {
        go = info_window->addButton(QString("Aller à la ligne %1").arg(*failure.line), QMessageBox::ActionRole);
        // The click only sets a flag. The jump is made after the box has closed and the button is
        // gone, so the tab does not change under an open box.
        connect(go, &QPushButton::clicked, this, [&jump] { jump = true; });
    }
    prompts->showBox(*info_window, QString::fromStdString(failure.report));
    if (go) {
        // info_window serves other messages too, which would still offer this button if it stayed.
        // removeButton() does not delete it, hence the delete; the QPointer is null if no line was
        // given.
        info_window->removeButton(go);
        delete go;
    }
    // The flag can be set only by the button, which exists only when failure.line has a value, so
    // the dereference holds.
    if (jump)
        showFileLine(QString::fromStdString(failure.file), *failure.line);
    return false;
}

// Both paths go through absoluteNormalPath() so that different spellings of one path can match.
// The tabs come in their order on the bar, and callers take the last as the newest.
QList<FileTab *> Orvane::tabsOf(const std::string &path) const {
    const std::string wanted = absoluteNormalPath(path);
    QList<FileTab *> tabs;
    for (int i = 0; i < editor->count(); ++i) {
        auto *tab = qobject_cast<FileTab *>(editor->widget(i));
        if (tab && absoluteNormalPath(tab->file->path) == wanted)
            tabs << tab;
    }
    return tabs;
}

// Asks about each tab of `path` that has unsaved edits, brought forward so the user sees what
// would be lost. The first refusal ends it with false; with no such tab the answer is true without
// a question.
bool Orvane::mayReplace(const std::string &path) {
    for (FileTab *tab : tabsOf(path)) {
        if (!tab->hasUnsavedEdits())
            continue;
        editor->setCurrentWidget(tab);
        if (!prompts->askReplaceEdited(this, tab->file_name))
            return false;
    }
    return true;
}

// Notes a file just written and brings it forward, with its text as it is on disk. Returns its
// tab, or null when it could not be opened.
FileTab *Orvane::showWritten(const QString &path) {
    noteWritten({path.toStdString()});
    const QList<FileTab *> tabs = tabsOf(path.toStdString());
    if (tabs.isEmpty()) {
        // file_open() returns nothing and shows some failures itself, so a higher tab count is the
        // sign that a tab was added and is now the current one.
        const int before = editor->count();
        file_open(path);
        return editor->count() > before ? currentTab() : nullptr;
    }
    // The same file may be open in several tabs; all are reloaded so that none keeps the text from
    // before the write.
    for (FileTab *tab : tabs)
        tab->reloadFromDisk();
    editor->setCurrentWidget(tabs.back());
    return tabs.back();
}

void Orvane::noteWritten(const std::vector<std::string> &paths) {
    // A file saved outside a command has no message list to go to, and is not recorded.
    if (run_)
        for (const std::string &path : paths)
            run_->collected().addWritten(path);
}

void Orvane::show_alert_den(const std::vector<std::string> &names) {
    const std::string text = samePointWarning(names);
    if (!text.empty())
        prompts->showBox(*warning_windows, QString::fromStdString(text));
}

void Orvane::show_notices(const std::vector<std::string> &notices) {
    if (notices.empty())
        return;
    // All notices go into one box, a line for each, so the user closes a single box however many
    // there are.
    QStringList lines;
    for (const std::string &notice : notices)
        lines << QString::fromStdString(notice);
    prompts->showBox(*info_window, lines.join('\n'));
}

void Orvane::showRefusal(const Refusal &refusal) {
    QString text = QString::fromStdString(refusal.text);
    // The text stands alone here, so it starts with a capital. An empty text has no first
    // character to change.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    run_->note({Diagnostic::Severity::Error, text.toStdString(), refusal.file, refusal.line});
    // A source that holds no readings at all is said in the information box; nothing to
    // convert and a file that cannot be written in the error box.
    prompts->showBox(refusal.kind == Refusal::Kind::WrongFormat ? *info_window : *error_window, text);
}

void Orvane::noteCancelled(const std::string &file) {
    run_->note({Diagnostic::Severity::Warning,
                "Commande annulée : le fichier en cours d'écriture n'a pas été écrit ; les fichiers déjà écrits "
                "restent.",
                file, std::nullopt});
    // Brings the panel up at once, while the boxes of the same command may still follow;
    // runCommand() would do so only at the end.
    showMessages();
}

// Of Information severity, unlike noteCancelled(): nothing was left half done, so the messages
// panel is not brought up for it.
void Orvane::noteDropped(const std::string &file) {
    run_->note({Diagnostic::Severity::Information, "Commande annulée : rien n'a été écrit.", file, std::nullopt});
}

// Carries out the steps of `plan` in one call of convert(), which comes back to the window through
// `host` to ask before replacing a file, to show each file written and to get the text for the
// next step. The callbacks hold local variables by reference, so `host` must not be used after
// this method returns.
void Orvane::runConversion(FileTab *source, const std::vector<std::string> &plan, bool forceRemoval) {
    CommandFeedback feedback(status, run_);
    std::size_t step = 0;
    // For a plan of "carnet" then "obs" this shows "Étape 1 sur 2 : carnet", then "Étape 2 sur 2 :
    // obs". After the last file `step` equals the plan's size and nothing is announced. A plan of
    // one step shows "Conversion : obs".
    const auto announce = [&] {
        if (step < plan.size())
            feedback.step(plan.size() > 1 ? QString("Étape %1 sur %2 : %3")
                                                .arg(step + 1)
                                                .arg(plan.size())
                                                .arg(QString::fromStdString(plan[step]))
                                          : QString("Conversion : %1").arg(QString::fromStdString(plan[step])));
    };
    CommandHost host;
    host.mayReplace = [&](const std::string &path) { return mayReplace(path); };
    // Each file written is shown at once; the next step reads it as its tab loaded it.
    FileTab *shown = nullptr;
    host.written = [&](const std::string &path) {
        shown = showWritten(QString::fromStdString(path));
        ++step;
        announce();
    };
    // The path is not used: the text is that of the last file shown by `written`. If that file
    // could not be opened there is no text to give.
    host.reopen = [&](const std::string &) -> std::optional<TextLines> {
        if (!shown)
            return std::nullopt;
        return shown->file->opened_content;
    };
    // Announces the first step; the later ones are announced from `written`, when the step before
    // has its file.
    announce();
    const CommandOutcome outcome = convert(sourceOf(source), plan, forceRemoval, *config, *run_, host);
    feedback.done();
    // The notices wait until the whole plan has run, so their boxes do not interrupt the steps. A
    // step that wrote no file has none to show.
    for (const StepOutcome &done : outcome.steps) {
        if (!done.written)
            continue;
        if (done.backup) {
            std::string text = backupNotice(*done.backup);
            text[0] = 'A';
            run_->note({Diagnostic::Severity::Information, text, *done.written, std::nullopt});
        }
        show_notices(done.notices);
        if (done.destination == "obs")
            show_alert_den(done.samePointNames);
    }
    // The note names the source of the last step begun, or no file if the command was cancelled
    // before any step.
    if (outcome.cancelled)
        noteCancelled(outcome.steps.empty() ? std::string() : outcome.steps.back().source);
    // The result is not needed: the files of the steps before a failure have been shown already,
    // and a refusal is tested separately.
    try_parse_niv(outcome);
    if (outcome.refusal)
        showRefusal(*outcome.refusal);
}

void Orvane::launch_convertion_niv() {
    if (!run_) {
        runCommand([this] { launch_convertion_niv(); }, "Convertir");
        return;
    }
    QPointer<FileTab> tab = currentTab();
    if (!tab)
        return;
    tab->update_contents();
    // A coordinate file holds altitudes, not readings: said before any destination is offered.
    if (tab->format == "cor") {
        // No destination has been chosen yet; "carnet" is passed only to obtain the text of the
        // refusal, which must exist for this format since it is dereferenced.
        showRefusal({Refusal::Kind::WrongFormat, *conversionRefusal(tab->format, "carnet"), tab->file->path,
                     std::nullopt});
        return;
    }
    // Closing the dialog without choosing a destination converts nothing.
    if (!tab->select_dest_window(true)) {
        noteDropped(tab->file->path);
        return;
    }
    // The steps are those the destination dialog left in dst_format. The last argument is true
    // only for suppress_crap().
    runConversion(tab, tab->dst_format, false);
}

void Orvane::suppress_crap() {
    if (!run_) {
        runCommand([this] { suppress_crap(); }, "Supprimer les crapauds");
        return;
    }
    QPointer<FileTab> tab = currentTab();
    if (!tab)
        return;
    tab->update_contents();
    // Checked before the conversion starts, so an unsuitable format is refused without a step
    // being announced or a file written.
    if (const std::optional<std::string> refusal = reductionRefusal(tab->format)) {
        prompts->showBox(*error_window, QString::fromStdString(*refusal));
        return;
    }
    // The removal is a conversion of one step to "obs" with forceRemoval set, so questions,
    // notices and failures are handled by the same code as for "Convertir".
    runConversion(tab, {"obs"}, true);
}
