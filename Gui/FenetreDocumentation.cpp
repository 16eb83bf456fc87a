#include "Gui/FenetreDocumentation.h"

#include <QIcon>
#include <QTextBrowser>
#include <QVBoxLayout>

FenetreDocumentation::FenetreDocumentation(const QString &folder, const QString &html, QWidget *over)
    : QWidget(nullptr) {
    setWindowTitle("Orvane - Documentation");
    setWindowIcon(QIcon(folder + "Ressources/Icons/Orvane.png"));
    // The default size of a new top-level window, not the size the text would ask for.
    resize(size());
    // A window of its own that stays over the main window.
    if (over)
        setParent(over, Qt::Window);
    auto *layout = new QVBoxLayout(this);
    text = new QTextBrowser(this);
    // Links inside the guide scroll to their section; links to the web open in the browser.
    text->setOpenLinks(true);
    text->setOpenExternalLinks(true);
    // The guide's pictures are named from its own folder ("Images/….png").
    text->setSearchPaths({folder + "Ressources"});
    text->setHtml(html);
    layout->addWidget(text);
    centreOver(*this, over);
}

void centreOver(QWidget &window, const QWidget *over) {
    if (!over)
        return;
    const QRect frame = over->frameGeometry();
    QRect placed(QPoint(), window.size());
    placed.moveCenter(frame.center());
    window.move(placed.topLeft());
}
