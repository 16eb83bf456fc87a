#pragma once

#include "Core/Common/Diagnostics.h"
#include "Gui/Prompts.h"

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPushButton;

// The modal dialog of the epoch-suffix tool: the suffix to add and the file of points not to
// rename. OK checks both, hands them over in config_suffix.json, creates the suffix folder
// beside the observation file's folder and copies that folder into it; any failure is shown
// in the dialog's error box and leaves the dialog open.
class ConfigSuffixWindow : public QDialog {
    Q_OBJECT
public:
    ConfigSuffixWindow(const QString &resourcePrefix, std::shared_ptr<Prompts> prompts,
                       QWidget *parent = nullptr);

    QString dir_path;    // folder of the observation file, with its final "/"; set before showing
    QString except_path; // the points file chosen, empty when none
    // The hand-over file OK writes (config_suffix.json beside the settings file); set before
    // showing.
    std::string handover_path = "ConfigFile/config_suffix.json";
    // Where a failure to write the hand-over file is said (the command's run); set before
    // showing. None: said on standard output.
    DiagnosticSink *run = nullptr;

    QLineEdit *suffixField;
    QLineEdit *pointsFileField; // read-only: the chosen points file
    QPushButton *chooseButton;  // "Choisir un fichier"
    QDialogButtonBox *buttons;
    QMessageBox *error_box;   // "Erreur lors de l'imputation"
    QMessageBox *warning_box; // "Warning"

    // The suffix folder made by OK; nothing until then (cancelled, or every try refused).
    std::optional<std::string> created_folder;

    // "Choisir un fichier": the points file, shown in the read-only field.
    void open_dialog_file();
    // OK.
    void getInfo();
    // The warning about disabled include lines, when there are any.
    void warning_files_not_suffixed(const std::vector<std::pair<std::string, std::string>> &lines);

private:
    std::shared_ptr<Prompts> prompts_;
};
