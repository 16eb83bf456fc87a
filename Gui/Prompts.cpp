#include "Gui/Prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

std::shared_ptr<Prompts> Prompts::interactive() {
    auto p = std::make_shared<Prompts>();
    p->showBox = [](QMessageBox &box, const QString &text) {
        box.setText(text);
        box.exec();
    };
    p->showNotice = [](const QString &title, const QString &text) {
        QMessageBox box;
        box.setWindowTitle(title);
        box.setText(text);
        box.exec();
    };
    p->askFilesToOpen = [](QWidget *parent, const QString &filter) {
        return QFileDialog::getOpenFileNames(parent, "Open File", QString(), filter);
    };
    p->askSaveChanges = [](QWidget *parent, const QString &fileName) {
        QMessageBox box(parent);
        box.setWindowTitle("Orvane");
        box.setIcon(QMessageBox::Warning);
        box.setText(QString("Le fichier « %1 » a été modifié.").arg(fileName));
        box.setInformativeText("Voulez-vous enregistrer les modifications ?");
        QPushButton *save = box.addButton("Enregistrer", QMessageBox::AcceptRole);
        QPushButton *discard = box.addButton("Ne pas enregistrer", QMessageBox::DestructiveRole);
        QPushButton *cancel = box.addButton("Annuler", QMessageBox::RejectRole);
        box.setDefaultButton(save);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == save)
            return SaveAnswer::Save;
        if (box.clickedButton() == discard)
            return SaveAnswer::Discard;
        return SaveAnswer::Cancel;
    };
    p->runDialog = [](QDialog &dialog) { dialog.exec(); };
    p->askCoordinateFiles = [](QWidget *parent, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileNames(parent, "Open File", folder, filter);
    };
    p->runSuffixDialog = [](QDialog &dialog) { dialog.exec(); };
    p->askPointsFile = [](QWidget *parent) {
        return QFileDialog::getOpenFileName(parent, "Sélectionner un fichier", QString(), "txt (*.txt)");
    };
    return p;
}
