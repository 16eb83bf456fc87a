#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;

// "A propos": the logo and the Markdown text of Ressources/Information.md.
class FenetreInfo : public QWidget {
    Q_OBJECT
public:
    FenetreInfo(const QString &folder, const QString &markdown);

    QLabel *logo;
    QTextEdit *text;
};
