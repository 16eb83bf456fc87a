#pragma once

#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Gui/Prompts.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class Editor;
class QDialog;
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
    FileTab(const QString &path, Config &config, std::shared_ptr<Prompts> prompts = nullptr,
            QWidget *parent = nullptr);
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

    std::shared_ptr<Prompts> prompts;
    // Shows a failure of this tab (a save that cannot write) in the window's error box.
    std::function<void(const QString &text)> reportError;

    // The editor's text becomes the file object's current lines.
    void update_contents();
    // Whether the editor's text differs from the lines as loaded or last saved.
    bool is_modified();
    void textHasChanged();
    // Saves when modified, and says so in a "Tout va bien" box.
    void fileSave();
    // Writes the editor's text to the file in UTF-8; false (after reporting why) when it cannot.
    bool writeToDisk();

    // The "Convertir vers" dialog. True when a destination button was pressed; closing the
    // dialog otherwise leaves the plan untouched and gives false.
    bool select_dest_window(bool niv);
    // A destination button was pressed: the plan for this tab's format.
    void set_dst_format(const QString &buttonText);

    // Ctrl+F: the search bar, searching the selected text. Ctrl+H: the replace bar as well.
    void CTRLFactivated();
    void CTRLHactivated();

private:
    bool destinationChosen_ = false;
};
