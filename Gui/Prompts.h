#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QMessageBox;
class QPrintDialog;
class QWidget;

// Everything the window and its tabs ask of the user through a modal box or dialog.
// One object is shared by the window and all its tabs; tests replace its members to answer
// without a modal loop and to record what was shown.
struct Prompts {
    enum class SaveAnswer { Save, Discard, Cancel };

    // Sets the text of one of the window's shared boxes and shows it modally.
    std::function<void(QMessageBox &box, const QString &text)> showBox;
    // A new box without icon, with a title and a text ("Tout va bien").
    std::function<void(const QString &title, const QString &text)> showNotice;
    // The open-file dialog, opened on `openFolder`: the chosen existing files, or none when
    // cancelled.
    std::function<QStringList(QWidget *parent, const QString &filter)> askFilesToOpen;
    QString openFolder; // the folder of the last file opened; empty: the working folder
    // The question asked before closing a modified file.
    std::function<SaveAnswer(QWidget *parent, const QString &fileName)> askSaveChanges;
    // The question asked before a command writes a file that a tab shows with unsaved edits:
    // true for "Remplacer", false for "Annuler".
    std::function<bool(QWidget *parent, const QString &fileName)> askReplaceEdited;
    // Ctrl+G: the line to go to, between 1 and `lastLine`, or nothing when cancelled.
    std::function<std::optional<int>(QWidget *parent, int currentLine, int lastLine)> askLineNumber;
    // Runs a dialog built by a command (the destination dialog of "Convertir") modally.
    std::function<void(QDialog &dialog)> runDialog;
    // The coordinate file of the comparison: a dialog titled "Open File" opened on `folder`
    // with `filter`; the chosen files, or none when cancelled.
    std::function<QStringList(QWidget *parent, const QString &folder, const QString &filter)> askCoordinateFiles;
    // Runs the epoch-suffix dialog modally.
    std::function<void(QDialog &dialog)> runSuffixDialog;
    // The points file of the epoch-suffix dialog ("Sélectionner un fichier"); empty when cancelled.
    std::function<QString(QWidget *parent)> askPointsFile;
    // Where to write a file ("Enregistrer sous…", "Exporter en PNG…", "Exporter en PDF…"): a
    // save dialog titled `title`, proposing `suggested`; empty when cancelled.
    std::function<QString(QWidget *parent, const QString &title, const QString &suggested, const QString &filter)>
        askSaveFile;
    // Runs the print dialog modally: true when the user asked to print.
    std::function<bool(QPrintDialog &dialog)> runPrintDialog;

    // The real boxes and dialogs.
    static std::shared_ptr<Prompts> interactive();
};
