#pragma once

#include <QWidget>

class QTextEdit;

// The user guide: the HTML text of Ressources/Documentation.html in its own window.
class FenetreDocumentation : public QWidget {
    Q_OBJECT
public:
    FenetreDocumentation(const QString &folder, const QString &html);

    QTextEdit *text;
};
