#pragma once

// Shared by the widget tests: a window started in its own folder with its own settings,
// whose boxes, file dialog, save question and dialogs are answered by the test.

#include "Gui/FileTab.h"
#include "Gui/Prompts.h"
#include "Orvane.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QSettings>
#include <QPrintDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#define ORVANE_GUI_TEST_MAIN(TestClass)                                                                    \
    int main(int argc, char **argv) {                                                                      \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                       \
        QApplication app(argc, argv);                                                                      \
        TestClass tc;                                                                                      \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }

// One box as the user would have seen it.
struct ShownBox {
    QString title;
    QString text;
};

// Answers a dialog by pressing its button of that text.
inline std::function<void(QDialog &)> press(const QString &text) {
    return [text](QDialog &dialog) {
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == text) {
                b->click();
                return;
            }
        QFAIL(qPrintable("no button " + text));
    };
}

// Lets a big file's tab put the rest of its text into its editor.
inline void waitFilled(FileTab *tab) {
    for (int i = 0; i < 100000 && tab->filling(); ++i)
        QApplication::processEvents();
}

class WindowUnderTest {
public:
    explicit WindowUnderTest(const ordered_json &nivOverrides = ordered_json::object()) {
        writeConfig(dir, nivOverrides);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        start(std::nullopt);
    }
    ~WindowUnderTest() {
        window.reset();
        std::filesystem::current_path(previous);
    }

    // Builds the window anew, reading the settings file `settingsFile` as if named by
    // --config (none: the usual one), with the same answers to its questions.
    void restart(const std::optional<std::string> &settingsFile) {
        window.reset();
        start(settingsFile);
    }

private:
    void start(const std::optional<std::string> &settingsFile) {
        // The window's memory of its place and recent files: the test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(dir.file("memoire")));
        window = std::make_unique<Orvane>(nullptr, settingsFile);
        Prompts &p = *window->prompts;
        p.showBox = [this](QMessageBox &box, const QString &text) { shown.push_back({box.windowTitle(), text}); };
        p.showNotice = [this](const QString &title, const QString &text) { shown.push_back({title, text}); };
        p.askFilesToOpen = [this](QWidget *, const QString &filter) {
            dialogFilter = filter;
            return filesToOpen;
        };
        p.askSaveChanges = [this](QWidget *, const QString &fileName) {
            saveQuestions << fileName;
            if (saveAnswers.empty())
                return Prompts::SaveAnswer::Cancel;
            const Prompts::SaveAnswer a = saveAnswers.front();
            saveAnswers.pop_front();
            return a;
        };
        p.askReplaceEdited = [this](QWidget *, const QString &fileName) {
            replaceQuestions << fileName;
            return replaceAnswer;
        };
        p.askLineNumber = [this](QWidget *, int currentLine, int lastLine) {
            lineAsked = {currentLine, lastLine};
            return lineAnswer;
        };
        p.runDialog = [this](QDialog &dialog) {
            ++dialogsRun;
            if (onDialog)
                onDialog(dialog);
        };
        p.askCoordinateFiles = [this](QWidget *, const QString &folder, const QString &filter) {
            coordinateDialogs << folder + " | " + filter;
            return coordinateFiles;
        };
        p.runSuffixDialog = [this](QDialog &dialog) {
            if (onSuffixDialog)
                onSuffixDialog(dialog);
        };
        p.askPointsFile = [this](QWidget *) { return pointsFile; };
        p.askSaveFile = [this](QWidget *, const QString &title, const QString &suggested, const QString &) {
            saveFileAsked << title + " | " + suggested;
            return saveFileAnswer;
        };
        p.runPrintDialog = [this](QPrintDialog &) {
            ++printDialogs;
            return false;
        };
    }

public:
    Orvane &w() { return *window; }
    // Writes a file in the test folder and returns its full path.
    QString write(const std::string &name, const std::string &bytes) {
        return QString::fromStdString(dir.write(name, bytes));
    }
    FileTab *tab(int i) { return qobject_cast<FileTab *>(window->editor->widget(i)); }
    FileTab *current() { return window->currentTab(); }
    // The titles of the file tabs, left to right.
    QStringList tabTitles() const {
        QStringList titles;
        for (int i = 0; i < window->editor->count(); ++i)
            titles << window->editor->tabText(i);
        return titles;
    }
    QAction *action(const QString &label) {
        for (QAction *a : window->findChildren<QAction *>())
            if (a->text() == label)
                return a;
        return nullptr;
    }
    QStringList texts() const {
        QStringList out;
        for (const ShownBox &b : shown)
            out << b.text;
        return out;
    }
    // The window shown and active, so that its shortcuts work.
    bool showActive() {
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }

    TempDir dir;
    std::filesystem::path previous;
    std::unique_ptr<Orvane> window;
    std::vector<ShownBox> shown;
    QStringList filesToOpen;
    QString dialogFilter;
    std::deque<Prompts::SaveAnswer> saveAnswers;
    QStringList saveQuestions;
    QStringList replaceQuestions; // files asked about before a command replaced them
    bool replaceAnswer = false;   // "Remplacer" when true, "Annuler" otherwise
    std::pair<int, int> lineAsked{0, 0}; // Ctrl+G: the current line and the last one offered
    std::optional<int> lineAnswer;
    int dialogsRun = 0;
    std::function<void(QDialog &)> onDialog;
    // The comparison's coordinate-file dialog: what it answers, and each folder and filter it was opened with.
    QStringList coordinateFiles;
    QStringList coordinateDialogs;
    // The epoch-suffix dialog (nothing pressed when unset) and its points-file answer.
    std::function<void(QDialog &)> onSuffixDialog;
    QString pointsFile;
    // The save dialogs of the exports: their titles and proposed paths, and the answer
    // (empty: cancelled). The print dialogs run, each cancelled.
    QStringList saveFileAsked;
    QString saveFileAnswer;
    int printDialogs = 0;
};
