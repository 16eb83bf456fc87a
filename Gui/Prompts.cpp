/*
 * Builds the functions through which the program questions the user with real Qt boxes and
 * dialogs. Each one blocks in a modal loop until the user has answered, and those that report an
 * answer turn the button or the chosen path into a plain return value. No answer is remembered
 * between calls. Many of them hold an OrdinaryCursor guard while their dialog is up.
 */
#include "Gui/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>

namespace {
// A question is answered with the ordinary pointer, also in the middle of a command that
// shows the busy cursor.
class OrdinaryCursor {
public:
    // Qt keeps override cursors on a stack. busy_ records whether one was set on entry, so that
    // the destructor takes off exactly the arrow pushed here and the busy cursor comes back.
    OrdinaryCursor() : busy_(QApplication::overrideCursor() != nullptr) {
        if (busy_)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~OrdinaryCursor() {
        if (busy_)
            QApplication::restoreOverrideCursor();
    }
    // A copy would pop the stack a second time for a single push and take away the command's own
    // cursor.
    OrdinaryCursor(const OrdinaryCursor &) = delete;
    OrdinaryCursor &operator=(const OrdinaryCursor &) = delete;

private:
    bool busy_;
};
// The questions about a file whose tab holds unsaved edits: one look, one title.
void askAboutModified(QMessageBox &box, const QString &fileName, const QString &question) {
    box.setWindowTitle("Orvane");
    box.setIcon(QMessageBox::Warning);
    box.setText(QString("Le fichier « %1 » a été modifié.").arg(fileName));
    box.setInformativeText(question);
}
} // namespace

std::shared_ptr<Prompts> Prompts::interactive() {
    auto p = std::make_shared<Prompts>();
    p->showBox = [](QMessageBox &box, const QString &text) {
        const OrdinaryCursor cursor;
        box.setText(text);
        box.exec();
    };
    p->showNotice = [](const QString &title, const QString &text) {
        QMessageBox box;
        const OrdinaryCursor cursor;
        box.setWindowTitle(title);
        box.setText(text);
        box.exec();
    };
    // Captures the bare pointer: a shared_ptr held by a member of its own object would keep that
    // object alive for ever. The function must therefore not outlive the object. openFolder is
    // read at each call, so a later change is followed.
    p->askFilesToOpen = [prompts = p.get()](QWidget *parent, const QString &filter) {
        return QFileDialog::getOpenFileNames(parent, "Open File", prompts->openFolder, filter);
    };
    p->askSaveChanges = [](QWidget *parent, const QString &fileName) {
        const OrdinaryCursor cursor;
        QMessageBox box(parent);
        askAboutModified(box, fileName, "Voulez-vous enregistrer les modifications ?");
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
        // Escape and the close button end here through setEscapeButton, so dismissing the box
        // neither saves nor discards.
        return SaveAnswer::Cancel;
    };
    p->askReplaceEdited = [](QWidget *parent, const QString &fileName) {
        const OrdinaryCursor cursor;
        QMessageBox box(parent);
        askAboutModified(box, fileName,
                         "La commande va écrire ce fichier à nouveau. Remplacer le texte de son onglet ?\n"
                         "Ctrl+Z dans l'onglet redonne vos modifications.");
        QPushButton *replace = box.addButton("Remplacer", QMessageBox::AcceptRole);
        QPushButton *cancel = box.addButton("Annuler", QMessageBox::RejectRole);
        // Enter cancels here, unlike in askSaveChanges, so a key pressed by reflex does not
        // replace the text.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == replace;
    };
    p->askLineNumber = [](QWidget *parent, int currentLine, int lastLine) -> std::optional<int> {
        // On cancel getInt returns the starting value, so only ok tells a refusal from an accepted
        // current line.
        bool ok = false;
        const int line = QInputDialog::getInt(parent, "Aller à la ligne",
                                              QString("Numéro de ligne (1 à %1) :").arg(lastLine), currentLine, 1,
                                              lastLine, 1, &ok);
        if (!ok)
            return std::nullopt;
        return line;
    };
    p->runDialog = [](QDialog &dialog) {
        const OrdinaryCursor cursor;
        dialog.exec();
    };
    p->askCoordinateFiles = [](QWidget *parent, const QString &folder, const QString &filter) {
        const OrdinaryCursor cursor;
        return QFileDialog::getOpenFileNames(parent, "Open File", folder, filter);
    };
    p->runSuffixDialog = [](QDialog &dialog) {
        const OrdinaryCursor cursor;
        dialog.exec();
    };
    p->askPointsFile = [](QWidget *parent) {
        const OrdinaryCursor cursor;
        return QFileDialog::getOpenFileName(parent, "Sélectionner un fichier", QString(), "txt (*.txt)");
    };
    p->askSaveFile = [](QWidget *parent, const QString &title, const QString &suggested, const QString &filter) {
        const OrdinaryCursor cursor;
        // The kind of the suggested file shown first.
        const QString pattern = "*." + QFileInfo(suggested).suffix();
        // For "profil.pdf" the pattern is "*.pdf", and "PDF (*.pdf)" is preselected. The space or
        // parenthesis required after it keeps "*.txt" from matching "*.txt2". If no kind matches,
        // selected stays empty and the dialog chooses.
        QString selected;
        for (const QString &kind : filter.split(";;"))
            if (kind.contains(pattern + " ") || kind.contains(pattern + ")"))
                selected = kind.trimmed();
        return QFileDialog::getSaveFileName(parent, title, suggested, filter, &selected);
    };
    p->runPrintDialog = [](QPrintDialog &dialog) { return dialog.exec() == QDialog::Accepted; };
    return p;
}
