#include "Gui/FenetreInfo.h"

#include "Gui/FenetreDocumentation.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QTextEdit>

FenetreInfo::FenetreInfo(const QString &folder, const QString &markdown, QWidget *over) : QWidget(nullptr) {
    setWindowTitle("Orvane - Information");
    setWindowIcon(QIcon(folder + "Ressources/Icons/Orvane.png"));
    // As wide as a new top-level window and four fifths as high.
    const QSize standard = size();
    resize(standard.width(), standard.height() * 4 / 5);
    // A window of its own that stays over the main window.
    if (over)
        setParent(over, Qt::Window);
    auto *layout = new QHBoxLayout(this);
    logo = new QLabel(this);
    logo->setPixmap(QPixmap(folder + "Ressources/Icons/orvanev2.png"));
    text = new QTextEdit(this);
    text->setMarkdown(markdown);
    layout->addWidget(logo);
    layout->addWidget(text);
    centreOver(*this, over);
}
