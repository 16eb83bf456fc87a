/*
 * Asks for a suffix and, if wanted, a file of points to leave alone, then has a suffixed copy of
 * the observation folder made. The constructor builds the fields and two message boxes that are
 * reused for every message. Choosing a file only records its path; both inputs are checked when OK
 * is pressed. OK then works in a fixed order: check the inputs, write the hand-over file, create
 * the folder, and only then close. dir_path must be set before the dialog is shown, and
 * created_folder tells the caller afterwards what was made.
 */
#include "ConfigFile/ConfigSuffixWindow.h"

#include "Core/Common/RunContext.h"

#include <iostream>

#include "Core/Formats/OBS/EpochSuffix.h"
#include "Core/Formats/ToolFiles.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *wrappedLabel(const QString &text, const QString &style, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// Built once as a child of the dialog and without a text: showBox receives the text of each
// message along with the box.
QMessageBox *messageBox(const QString &title, QMessageBox::Icon icon, const QIcon &windowIcon,
                        QWidget *parent) {
    auto *box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setIcon(icon);
    box->setWindowIcon(windowIcon);
    box->setStandardButtons(QMessageBox::Ok);
    return box;
}

} // namespace

// A null `prompts` falls back to the interactive ones, so prompts_ is set either way.
// `resourcePrefix` is joined directly to the relative icon path, so it needs its final "/" unless
// it is empty.
ConfigSuffixWindow::ConfigSuffixWindow(const QString &resourcePrefix, std::shared_ptr<Prompts> prompts,
                                       QWidget *parent)
    : QDialog(parent), prompts_(prompts ? std::move(prompts) : Prompts::interactive()) {
    setWindowTitle("Choix du suffixe et des points à ne pas toucher");
    const QIcon icon(resourcePrefix + "Ressources/Icons/Orvane.png");
    setWindowIcon(icon);
    setModal(true);

    auto *suffixGroup = new QGroupBox("Suffixe à ajouter", this);
    auto *suffixForm = new QFormLayout(suffixGroup);
    suffixField = new QLineEdit(suffixGroup);
    suffixForm->addRow("Suffixe :", suffixField);
    suffixForm->addRow(wrappedLabel("Un '_' est rajouté automatiquement avant le suffixe donné",
                                    "font-weight: bold;", suffixGroup));
    suffixForm->addRow(
        wrappedLabel("Attention, les points ne seront suffixés que dans les fichiers .OBS et .XYZ, "
                     "faire attention à garder la cohérence avec le(s) fichier(s) .COR associé(s) "
                     "au calcul",
                     "color: red;", suffixGroup));

    auto *pointsGroup = new QGroupBox("Points à ne pas renommer", this);
    auto *pointsForm = new QFormLayout(pointsGroup);
    auto *row = new QHBoxLayout();
    row->addWidget(new QLabel("Fichier de point :", pointsGroup));
    // getInfo reads except_path, not this field, so the placeholder is not taken for a file name.
    pointsFileField = new QLineEdit("Pas de fichier sélectionné", pointsGroup);
    pointsFileField->setReadOnly(true);
    row->addWidget(pointsFileField);
    chooseButton = new QPushButton("Choisir un fichier", pointsGroup);
    row->addWidget(chooseButton);
    pointsForm->addRow(row);
    pointsForm->addRow(
        wrappedLabel("Le fichier doit être au format .txt et contenir un point par ligne pour qu'il "
                     "soit lu correctement",
                     "font-weight: bold;", pointsGroup));

    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(suffixGroup);
    layout->addWidget(pointsGroup);
    layout->addWidget(buttons);

    // Placed at (100, 100), 300 × 250 at least, and as large as its texts need: the long
    // notices wrap over a width that keeps them to a few lines, and none is cut.
    pointsFileField->setMinimumWidth(
        pointsFileField->fontMetrics().horizontalAdvance(pointsFileField->text()) + 16);
    // Since 460 exceeds 300, the width is 460 unless the layout needs more: a minimum of 520 gives
    // 520. The field's minimum width is set first because the layout's minimum depends on it.
    const int width = std::max({300, layout->minimumSize().width(), 460});
    // Wrapped labels get taller as they get narrower, so the height is asked for the width just
    // chosen.
    const int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    setGeometry(100, 100, width, std::max(250, height));

    error_box = messageBox("Erreur lors de l'imputation", QMessageBox::Critical, icon, this);
    warning_box = messageBox("Warning", QMessageBox::Warning, icon, this);

    connect(chooseButton, &QPushButton::clicked, this, &ConfigSuffixWindow::open_dialog_file);
    connect(buttons, &QDialogButtonBox::accepted, this, &ConfigSuffixWindow::getInfo);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ConfigSuffixWindow::open_dialog_file() {
    // The answer replaces the earlier choice even when it is empty; the field then becomes empty
    // too, without the placeholder coming back.
    except_path = prompts_->askPointsFile(this);
    pointsFileField->setText(except_path);
}

void ConfigSuffixWindow::getInfo() {
    SuffixChoice choice;
    try {
        // The suffix is checked first, so when both inputs are wrong only the suffix error is
        // shown.
        choice.suffix = record_suffix(suffixField->text().toStdString());
        choice.exceptions = record_exception(except_path.toStdString());
    } catch (const ToolError &e) {
        prompts_->showBox(*error_box, QString::fromStdString(e.what()));
        return;
    }
    // Written before the folder is created: if the creation is refused, the file already holds
    // this suffix, and the next OK writes it again.
    if (run) {
        writeConfigSuffix(handover_path, choice, *run);
    } else {
        RunContext said(&std::cout);
        writeConfigSuffix(handover_path, choice, said);
    }
    // Both names come from the same function and dir_path; the empty suffix gives the folder to
    // copy from.
    const std::string source = suffixFolderOf(dir_path.toStdString(), "");
    const std::string folder = suffixFolderOf(dir_path.toStdString(), choice.suffix);
    try {
        create_suffix_folder(source, folder, choice.suffix);
    } catch (const ToolError &e) {
        // Another suffix may be typed, or the dialog cancelled.
        prompts_->showBox(*error_box, QString::fromStdString(e.what()));
        return;
    }
    // Set once the folder has been made and before accept(), so that the caller finds it filled
    // when the dialog closes.
    created_folder = folder;
    accept();
}

void ConfigSuffixWindow::warning_files_not_suffixed(
    const std::vector<std::pair<std::string, std::string>> &lines) {
    const std::string text = warningFilesNotSuffixedText(lines);
    if (!text.empty())
        prompts_->showBox(*warning_box, QString::fromStdString(text));
}
