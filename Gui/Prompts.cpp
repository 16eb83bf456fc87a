#include "Gui/Prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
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
    p->askReplaceEdited = [](QWidget *parent, const QString &fileName) {
        QMessageBox box(parent);
        box.setWindowTitle("Orvane");
        box.setIcon(QMessageBox::Warning);
        box.setText(QString("Le fichier « %1 » a été modifié.").arg(fileName));
        box.setInformativeText("La commande va écrire ce fichier à nouveau. Remplacer le texte de son onglet ?\n"
                               "Ctrl+Z dans l'onglet redonne vos modifications.");
        QPushButton *replace = box.addButton("Remplacer", QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton("Annuler", QMessageBox::RejectRole);
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == replace;
    };
    p->askLineNumber = [](QWidget *parent, int currentLine, int lastLine) -> std::optional<int> {
        bool ok = false;
        const int line = QInputDialog::getInt(parent, "Aller à la ligne",
                                              QString("Numéro de ligne (1 à %1) :").arg(lastLine), currentLine, 1,
                                              lastLine, 1, &ok);
        if (!ok)
            return std::nullopt;
        return line;
    };
    p->runDialog = [](QDialog &dialog) { dialog.exec(); };
    return p;
}
