#include "Gui/FileTab.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Conversion/Conversion.h"
#include "Gui/Editor.h"
#include "Gui/SearchBar.h"
#include "Gui/Surligneur.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

UnrecognisedExtension::UnrecognisedExtension(const std::string &ext)
    : std::runtime_error(unrecognisedExtensionMessage(ext)), extension(ext) {}

static std::string lastComponent(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileTab::FileTab(const QString &path, Config &store, std::shared_ptr<Prompts> sharedPrompts, QWidget *parent)
    : QWidget(parent), config(&store), prompts(sharedPrompts ? std::move(sharedPrompts) : Prompts::interactive()) {
    const std::string pathText = path.toStdString();
    const std::string fileName = lastComponent(pathText);
    const std::string extension = extensionOf(fileName);
    const std::optional<std::string> key = formatOfExtension(extension);
    if (!key)
        throw UnrecognisedExtension(extension);
    file_name = QString::fromStdString(fileName);
    format = *key;
    file = makeFileObject(format, pathText, store);

    reportError = [this](const QString &text) {
        QMessageBox box(this);
        box.setWindowTitle("Erreur");
        box.setIcon(QMessageBox::Critical);
        prompts->showBox(box, text);
    };

    const std::string_view shown = file->opened_content.text();

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 5, 0, 0);
    editor = new Editor(this);
    replaceBar = new ReplaceBar(this);
    replaceBar->hide();
    searchBar = new SearchBar(editor, replaceBar, this);
    searchBar->hide();
    layout->addWidget(searchBar);
    layout->addWidget(replaceBar);
    layout->addWidget(editor);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    font.setFamily("Monospace");
    editor->setFont(font);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setCenterOnScroll(true);
    editor->setPlainText(QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size())));

    ctrlF = new QShortcut(QKeySequence("Ctrl+F"), this);
    ctrlH = new QShortcut(QKeySequence("Ctrl+H"), this);
    ctrlS = new QShortcut(QKeySequence("Ctrl+S"), this);
    connect(ctrlF, &QShortcut::activated, this, &FileTab::CTRLFactivated);
    connect(ctrlH, &QShortcut::activated, this, &FileTab::CTRLHactivated);
    connect(ctrlS, &QShortcut::activated, this, [this] {
        // Nothing may escape into the event loop: a failure is shown, the text stays.
        try {
            fileSave();
        } catch (const std::exception &e) {
            reportError(QString::fromUtf8(e.what()));
        }
    });

    // Connected last, so that putting the loaded text in does not count as a change.
    connect(editor, &QPlainTextEdit::textChanged, this, &FileTab::textHasChanged);
}

FileTab::~FileTab() = default;

void FileTab::update_contents() {
    const std::string text = editor->toPlainText().toStdString();
    file->setCurrentContent(TextLines(splitLinesKeepEnds(text)));
}

bool FileTab::is_modified() {
    update_contents();
    return !(file->current_content == file->opened_content);
}

void FileTab::textHasChanged() {
    // Drawing a line again is reported by the toolkit as a change of its text; it is none.
    if (editor->surligneur->drawing())
        return;
    // The edit is copied to the column lines first, so that the count sees them too.
    editor->AltWrite();
    searchBar->listPosWords();
}

bool FileTab::writeToDisk() {
    update_contents();
    std::string bytes = editor->toPlainText().toStdString();
#ifdef Q_OS_WIN
    std::string crlf;
    crlf.reserve(bytes.size() + bytes.size() / 20);
    for (char c : bytes) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    bytes = std::move(crlf);
#endif
    try {
        writeFileAtomically(file->path, bytes);
    } catch (const std::exception &e) {
        reportError(QString("Le fichier %1 n'a pas été enregistré.\n%2").arg(file_name, QString::fromUtf8(e.what())));
        return false;
    }
    file->opened_content = file->current_content;
    return true;
}

void FileTab::fileSave() {
    if (is_modified()) {
        if (writeToDisk())
            prompts->showNotice("Tout va bien", "Le fichier a bien été enregistré.");
    } else {
        prompts->showNotice("Tout va bien", "Pas de modifications à enregistrer.");
    }
}

bool FileTab::select_dest_window(bool niv) {
    // Only leveling destinations exist; the flag names the family of formats offered.
    (void)niv;
    const DestinationChoice choice = destinationChoice(format);
    QDialog dialog(this);
    dialog.setWindowTitle("Convertir vers");
    auto *layout = new QVBoxLayout(&dialog);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto *label = new QLabel(QString::fromStdString(choice.label), &dialog);
    label->adjustSize();
    layout->addWidget(label);
    auto *row = new QHBoxLayout();
    layout->addLayout(row);
    for (const std::string &text : choice.buttons) {
        auto *button = new QPushButton(QString::fromStdString(text), &dialog);
        const bool isDefault = text == choice.defaultButton;
        // Enter presses the default button whichever button has the focus.
        button->setAutoDefault(isDefault);
        button->setDefault(isDefault);
        connect(button, &QPushButton::clicked, this, [this, button] { set_dst_format(button->text()); });
        row->addWidget(button);
        if (isDefault)
            button->setFocus();
    }
    dialog.adjustSize();

    destinationChosen_ = false;
    select_window = &dialog;
    prompts->runDialog(dialog);
    select_window = nullptr;
    return destinationChosen_;
}

void FileTab::set_dst_format(const QString &buttonText) {
    dst_format = conversionPlan(format, buttonText.toStdString());
    destinationChosen_ = true;
    if (select_window)
        select_window->accept();
}

void FileTab::CTRLFactivated() { searchBar->CTRLFactivated(); }

void FileTab::CTRLHactivated() {
    CTRLFactivated();
    replaceBar->show();
}
