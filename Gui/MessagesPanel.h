#pragma once

#include "Core/Common/Diagnostics.h"

#include <QDockWidget>
#include <QString>

class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

// The messages of the commands, newest command first: the diagnostic lines of the readers
// and the reduction, each with its file and, when known, its line, and the files written.
// A line whose number is known takes the user to it.
class MessagesPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit MessagesPanel(QWidget *parent = nullptr);

    // Adds what one command said and wrote, on top, and folds the commands before it.
    void addCommand(const QString &title, const DiagnosticCollector &collected);

    QTreeWidget *tree;

    // Commands kept in the panel; older ones leave it.
    static constexpr int kCommandsKept = 50;
    // Data roles of a message row.
    static constexpr int kFileRole = Qt::UserRole;
    static constexpr int kLineRole = Qt::UserRole + 1;

signals:
    // A message row was activated: show `line` (0 when unknown) of `file`.
    void showLine(const QString &file, int line);

private:
    void activated(QTreeWidgetItem *item);
};

// Puts the cursor at the start of `line` (1 for the first) of the editor, scrolled into view,
// and gives the editor the keyboard focus. A line past the end goes to the last one.
void goToLine(QPlainTextEdit &editor, int line);

// "1 erreur, 2 avertissements", "Aucun avertissement".
QString warningSummary(std::size_t warnings, std::size_t errors);
