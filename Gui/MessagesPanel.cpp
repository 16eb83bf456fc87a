/*
 * Shows what each command reported as a two-level tree: a bold summary row per command, with child
 * rows for its diagnostics, the notice of dropped lines and the files it wrote. addCommand builds
 * a command's rows through row(), which stores the file path and line number in data roles of
 * column 0. A click or an activation reads those roles back and emits showLine. goToLine works on
 * an editor alone and touches no panel state.
 */
#include "Gui/MessagesPanel.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTime>
#include <QTreeWidget>

MessagesPanel::MessagesPanel(QWidget *parent) : QDockWidget("Messages", parent) {
    // QMainWindow identifies docks by object name when it saves and restores a layout, so changing
    // this string makes a saved layout lose the panel.
    setObjectName("messages");
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    tree = new QTreeWidget(this);
    tree->setColumnCount(3);
    tree->setHeaderLabels({"Message", "Fichier", "Ligne"});
    tree->setRootIsDecorated(true);
    tree->setUniformRowHeights(true);
    // Otherwise the line column, being last, would compete with the message column for the spare
    // width.
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    tree->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    setWidget(tree);
    // One click is enough: the rows are links to their lines.
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { activated(item); });
    connect(tree, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) { activated(item); });
}

static QIcon iconOf(Diagnostic::Severity severity) {
    switch (severity) {
    case Diagnostic::Severity::Error:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
    case Diagnostic::Severity::Warning:
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    case Diagnostic::Severity::Information:
        break;
    }
    return QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
}

// The roles sit on column 0, so activated() finds them whichever column was clicked. Without a
// line kLineRole stays unset and later reads as 0, the "unknown" of showLine. The parent item owns
// the new row.
static QTreeWidgetItem *row(QTreeWidgetItem *parent, const QString &text, const QString &file,
                            std::optional<int> line) {
    auto *item = new QTreeWidgetItem(parent);
    item->setText(0, text);
    item->setToolTip(0, text);
    item->setText(1, file.isEmpty() ? QString() : QFileInfo(file).fileName());
    item->setToolTip(1, file);
    item->setData(0, MessagesPanel::kFileRole, file);
    if (line) {
        item->setText(2, QString::number(*line));
        item->setData(0, MessagesPanel::kLineRole, *line);
        item->setToolTip(2, "Aller à la ligne " + QString::number(*line));
        // Drawn as a link: the row leads to its line.
        QFont link = item->font(2);
        link.setUnderline(true);
        item->setFont(2, link);
        item->setForeground(2, QApplication::palette().link());
    }
    return item;
}

void MessagesPanel::addCommand(const QString &title, const DiagnosticCollector &collected) {
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(false);
    // Room is made before the insertion: with 50 commands present the oldest goes, and the new one
    // brings the count back to 50. takeTopLevelItem hands the item over, so it must be deleted
    // here, which also deletes its child rows.
    while (tree->topLevelItemCount() >= kCommandsKept)
        delete tree->takeTopLevelItem(tree->topLevelItemCount() - 1);

    auto *command = new QTreeWidgetItem();
    const QString when = QTime::currentTime().toString("HH:mm:ss");
    // One arg() call with three strings fills the places in a single pass, so a "%1" inside a
    // title is left as it is.
    command->setText(0, QString("%1 %2 — %3")
                            .arg(when, title.isEmpty() ? QString("Commande") : title,
                                 warningSummary(collected.warningCount(), collected.errorCount())));
    QFont bold = command->font(0);
    bold.setBold(true);
    command->setFont(0, bold);
    command->setFirstColumnSpanned(false);
    tree->insertTopLevelItem(0, command);

    for (const Diagnostic &d : collected.diagnostics())
        row(command, QString::fromStdString(d.text), QString::fromStdString(d.file), d.line)
            ->setIcon(0, iconOf(d.severity));
    // The empty file makes this row inert when clicked.
    if (collected.droppedCount() > 0)
        row(command, QString("… et %1 autres lignes, sur la sortie standard.").arg(collected.droppedCount()),
            {}, std::nullopt);
    for (const std::string &path : collected.writtenFiles()) {
        const QString file = QString::fromStdString(path);
        row(command, "Écrit : " + file, file, std::nullopt)
            ->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
    }
    // Expansion is kept by the tree, so it can be set only once the item has been inserted.
    command->setExpanded(true);
    tree->scrollToTop();
}

void MessagesPanel::activated(QTreeWidgetItem *item) {
    const QString file = item->data(0, kFileRole).toString();
    if (file.isEmpty())
        return;
    emit showLine(file, item->data(0, kLineRole).toInt());
}

void goToLine(QPlainTextEdit &editor, int line) {
    QTextDocument *document = editor.document();
    QTextBlock block = document->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        block = document->lastBlock();
    QTextCursor cursor(block);
    editor.setTextCursor(cursor);
    editor.centerCursor();
    editor.setFocus();
}

// Warnings come first in the parameters but errors first in the text. A zero count is left out: 0
// warnings and 3 errors give "3 erreurs".
QString warningSummary(std::size_t warnings, std::size_t errors) {
    QStringList parts;
    if (errors > 0)
        parts << QString("%1 erreur%2").arg(errors).arg(errors > 1 ? "s" : "");
    if (warnings > 0)
        parts << QString("%1 avertissement%2").arg(warnings).arg(warnings > 1 ? "s" : "");
    return parts.isEmpty() ? QString("Aucun avertissement") : parts.join(", ");
}
