#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

// "A propos": the logo and the Markdown text of Ressources/Information.md, over the main window.
class FenetreInfo : public QWidget {
    Q_OBJECT
public:
    FenetreInfo(const QString &folder, const QString &markdown, QWidget *over = nullptr);

    QLabel *logo;
    QTextEdit *text;
};
