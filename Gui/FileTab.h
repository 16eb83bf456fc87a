#pragma once

#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Gui/Prompts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class Editor;
class QDialog;
class QLabel;
class QTimer;
class QShortcut;
class ReplaceBar;
class SearchBar;

// A file name whose extension names no known format; no tab is made and no file touched.
class UnrecognisedExtension : public std::runtime_error {
public:
    explicit UnrecognisedExtension(const std::string &extension);
    std::string extension;
};

// One page of the file tab widget: the file object of one file and the editor showing it.
class FileTab : public QWidget {
    Q_OBJECT
public:
    // Throws UnrecognisedExtension before anything is read or created, and FileError when
    // the file cannot be created or read.
    // The loading of the file is reported to `run` when given (the command that opens it).
    FileTab(const QString &path, Config &config, std::shared_ptr<Prompts> prompts = nullptr,
            QWidget *parent = nullptr, const RunContext *run = nullptr);
    ~FileTab() override;

    QString file_name;              // name and extension: the tab's title
    std::string format;             // format key of the extension
    Config *config;
    std::unique_ptr<File> file;
    Editor *editor;
    std::vector<std::string> dst_format; // conversion plan, one destination per step
    QDialog *select_window = nullptr;    // the destination dialog while it is shown

    // Search and replace bars, above the editor, hidden until asked for. The search bar
    // keeps the count and the positions of the hits.
    SearchBar *searchBar;
    ReplaceBar *replaceBar;

    QShortcut *ctrlF;
    QShortcut *ctrlH;
    QShortcut *ctrlS;
    QShortcut *ctrlG;
    // Says why the tab is read-only, above the editor; hidden for a file shown exactly.
    QLabel *readOnlyNote;

    std::shared_ptr<Prompts> prompts;
    // Shows a failure of this tab (a save that cannot write) in the window's error box.
    std::function<void(const QString &text)> reportError;

    // The editor's text becomes the file object's current lines.
    void update_contents();
    // The text a command reads: the lines as loaded while the text was left alone, whatever
    // the editor shows of them (a no-break space, a vertical tab), otherwise the editor's text
    // character for character, cut into lines at its line breaks only.
    TextLines commandLines();
    // Whether the editor's text differs from the lines as loaded or last saved.
    bool is_modified();
    // Whether the user changed the text since it was loaded or last saved: the editor's text
    // compared with the text it was given then. A file opened and left alone has none,
    // whatever the editor made of its bytes; no work on the whole text when nothing was typed.
    bool hasUnsavedEdits();
    // The tab's title: the file's name, marked with "*" while the text has unsaved changes.
    QString title() const;
    // The file was written again by a command: the file object reads it anew and its text
    // replaces the editor's as one edit, which Ctrl+Z undoes.
    void reloadFromDisk();
    // Ctrl+G: asks for a line number and puts the cursor on that line.
    void askGoToLine();

    // A big file goes into the editor part after part, from the event loop, so that its tab
    // is shown at once and the window stays responsive; meanwhile the editor is read-only
    // and its text is the file's text as loaded. True until the last part is in.
    bool filling() const { return filledUpTo_ < fillEnd_; }
    // How much of the text is in the editor, in percent.
    int filledPercent() const { return fillEnd_ ? static_cast<int>(filledUpTo_ * 100 / fillEnd_) : 100; }
    // Puts the rest of the file's text in the editor now.
    void finishFilling();
    // Files up to this size go into the editor at once.
    static constexpr std::size_t fillAtOnceBytes = std::size_t(1) << 20;

    void textHasChanged();
    // Saves when modified, and says so in a "Tout va bien" box.
    void fileSave();
    // Writes the editor's text to the file in UTF-8; false (after reporting why) when it cannot.
    bool writeToDisk();
    // Writes the editor's text to `path` (atomically), without making it the tab's file;
    // false, after saying why, when it could not.
    bool writeTextTo(const std::string &path);

    // The "Convertir vers" dialog. True when a destination button was pressed; closing the
    // dialog otherwise leaves the plan untouched and gives false.
    bool select_dest_window(bool niv);
    // A destination button was pressed: the plan for this tab's format.
    void set_dst_format(const QString &buttonText);

    // Ctrl+F: the search bar, searching the selected text. Ctrl+H: the replace bar as well.
    void CTRLFactivated();
    void CTRLHactivated();

signals:
    // How much of the file's text the editor holds, in percent; 100 once it is all in.
    void fillProgress(int percent);
    // The editor's text was written to the file at `path`.
    void written(const QString &path);
    // The text came to differ from the file saved (true), or back to it by a save or undo.
    void unsavedChanged(bool unsaved);

private:
    // Read-only, with its note, when the file's bytes cannot be shown exactly.
    void followTextExactness();
    // Gives the editor the file's text as loaded: the first part now, the rest later.
    void startFilling(TextLines source);
    void fillNextParts(qint64 forMs);
    friend class FillQueue;
    void endFilling();
    TextLines fillSource_; // the text going into the editor
    bool puttingTextIn_ = false;
    // The text a big tab showed before a command wrote its file again (see reloadFromDisk).
    std::optional<TextLines> shownBeforeReload_;
    bool restoreShownBeforeReload();
    std::size_t filledUpTo_ = 0; // bytes of the loaded text in the editor
    std::size_t fillEnd_ = 0;
    // The editor gives the loaded text back as the same lines: no character that its plain
    // text changes (a non-breaking space) or that ends a line other than the line feed.
    // Looked at once for each text loaded, when first asked: opening a file does not wait.
    bool givesLinesBack();
    std::optional<bool> givesLinesBack_;
    bool destinationChosen_ = false;
    // The text changed since it was loaded or last saved (perhaps back to what it was).
    bool edited_ = false;
};
