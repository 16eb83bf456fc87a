#pragma once

#include <QTextBrowser>
#include <QWidget>

// The user guide: the HTML text of Ressources/Documentation.html in its own window, over
// the main window. It is read, never edited; its table of contents leads to the sections.
class FenetreDocumentation : public QWidget {
    Q_OBJECT
public:
    FenetreDocumentation(const QString &folder, const QString &html, QWidget *over = nullptr);

    QTextBrowser *text;
};

// Places a help window of the main window `over` in the middle of it.
void centreOver(QWidget &window, const QWidget *over);
