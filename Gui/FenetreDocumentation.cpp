#include "Gui/FenetreDocumentation.h"

#include <QIcon>
#include <QTextEdit>
#include <QVBoxLayout>

FenetreDocumentation::FenetreDocumentation(const QString &folder, const QString &html) : QWidget(nullptr) {
    setWindowTitle("Orvane - Documentation");
    setWindowIcon(QIcon(folder + "Ressources/Icons/Orvane.png"));
    // The default size of a new top-level window, not the size the text would ask for.
    resize(size());
    auto *layout = new QVBoxLayout(this);
    text = new QTextEdit(this);
    text->setHtml(html);
    layout->addWidget(text);
}
