#include "Gui/FileTab.h"

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Gui/CommandFeedback.h"
#include "Gui/Editor.h"
#include "Gui/MessagesPanel.h"
#include "Gui/SearchBar.h"
#include "Gui/Surligneur.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

UnrecognisedExtension::UnrecognisedExtension(const std::string &ext)
    : std::runtime_error(unrecognisedExtensionMessage(ext)), extension(ext) {}

// The text the editor is given for the file's lines.
static QString editorText(const TextLines &lines) {
    const std::string_view text = lines.text();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The text the editor gives back for `given` untouched: its plain text has ordinary spaces for
// non-breaking ones and line feeds for line and paragraph separators.
static QString asEditorGivesBack(QString given) {
    given.replace(QChar::Nbsp, QChar(' '));
    given.replace(QChar::LineSeparator, QChar('\n'));
    given.replace(QChar::ParagraphSeparator, QChar('\n'));
    return given;
}

// Whether the editor's plain text of `text` is `text` itself, cut into the same lines: no
// non-breaking space, line or paragraph separator, and no character that ends a line for
// the editor's lines besides the line feed (vertical tab, form feed, U+001C to U+001E,
// next line, carriage return).
static bool editorGivesLinesBack(std::string_view text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = p[i];
        if (c >= 0x20 && c != 0xC2 && c != 0xE2)
            continue;
        if (c == '\v' || c == '\f' || c == '\r' || (c >= 0x1c && c <= 0x1e))
            return false;
        if (c == 0xC2 && i + 1 < n && (p[i + 1] == 0x85 || p[i + 1] == 0xA0))
            return false;
        if (c == 0xE2 && i + 2 < n && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9))
            return false;
    }
    return true;
}

// The end of the part of `text` that starts at `from` and holds about `bytes` bytes: just
// after a line feed, so that no line and no character is cut.
static std::size_t partEnd(std::string_view text, std::size_t from, std::size_t bytes) {
    if (text.size() - from <= bytes)
        return text.size();
    const std::size_t nl = text.find('\n', from + bytes);
    return nl == std::string_view::npos ? text.size() : nl + 1;
}

// The big tabs' texts go into their editors from the event loop, one part of one tab at each
// turn of the loop: the tab shown first, the others after it. Each turn is short, whatever
// the number of tabs filling, so the window answers between parts.
class FillQueue : public QObject {
public:
    static FillQueue &instance() {
        static FillQueue *queue = new FillQueue(); // lives as long as the application
        return *queue;
    }
    void add(FileTab *tab) {
        if (!tabs_.contains(tab))
            tabs_.append(tab);
        timer_.start();
    }
    void remove(FileTab *tab) { tabs_.removeAll(tab); }

private:
    FillQueue() {
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { turn(); });
    }
    void turn() {
        tabs_.removeIf([](const QPointer<FileTab> &t) { return !t || !t->filling(); });
        if (tabs_.isEmpty()) {
            timer_.stop();
            return;
        }
        FileTab *next = tabs_.front();
        for (const QPointer<FileTab> &t : tabs_)
            if (t->isVisible()) {
                next = t;
                break;
            }
        next->fillNextParts(30);
    }
    QTimer timer_;
    QList<QPointer<FileTab>> tabs_;
};

static std::string lastComponent(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileTab::FileTab(const QString &path, Config &store, std::shared_ptr<Prompts> sharedPrompts, QWidget *parent,
                 const RunContext *run)
    : QWidget(parent), config(&store), prompts(sharedPrompts ? std::move(sharedPrompts) : Prompts::interactive()) {
    const std::string pathText = path.toStdString();
    const std::string fileName = lastComponent(pathText);
    const std::string extension = extensionOf(fileName);
    const std::optional<std::string> key = formatOfExtension(extension);
    if (!key)
        throw UnrecognisedExtension(extension);
    file_name = QString::fromStdString(fileName);
    format = *key;
    file = makeFileObject(format, pathText, store, run);

    reportError = [this](const QString &text) {
        QMessageBox box(this);
        box.setWindowTitle("Erreur");
        box.setIcon(QMessageBox::Critical);
        prompts->showBox(box, text);
    };

    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 5, 0, 0);
    editor = new Editor(this);
    replaceBar = new ReplaceBar(this);
    replaceBar->hide();
    searchBar = new SearchBar(editor, replaceBar, this);
    searchBar->hide();
    readOnlyNote = new QLabel(this);
    readOnlyNote->setWordWrap(true);
    readOnlyNote->setContentsMargins(6, 0, 6, 0);
    readOnlyNote->hide();
    layout->addWidget(searchBar);
    layout->addWidget(replaceBar);
    layout->addWidget(editor);
    layout->addWidget(readOnlyNote);

    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    font.setFamily("Monospace");
    editor->setFont(font);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setCenterOnScroll(true);
    startFilling(file->opened_content);
    // Ctrl+Z past the first edit after a big file was loaded again gives back what was shown.
    editor->undoPastStart = [this] { return restoreShownBeforeReload(); };

    ctrlF = new QShortcut(QKeySequence("Ctrl+F"), this);
    ctrlH = new QShortcut(QKeySequence("Ctrl+H"), this);
    ctrlS = new QShortcut(QKeySequence("Ctrl+S"), this);
    ctrlG = new QShortcut(QKeySequence("Ctrl+G"), this);
    connect(ctrlG, &QShortcut::activated, this, &FileTab::askGoToLine);
    connect(ctrlF, &QShortcut::activated, this, &FileTab::CTRLFactivated);
    connect(ctrlH, &QShortcut::activated, this, &FileTab::CTRLHactivated);
    connect(ctrlS, &QShortcut::activated, this, [this] {
        // Nothing may escape into the event loop: a failure is shown, the text stays.
        try {
            fileSave();
        } catch (const std::exception &e) {
            reportError(QString::fromStdString(failureText(e)));
        }
    });

    // Connected last, so that putting the loaded text in does not count as a change.
    connect(editor, &QPlainTextEdit::textChanged, this, &FileTab::textHasChanged);
    // The document's own mark: set by an edit, cleared by a save, and by undoing back to it.
    connect(editor->document(), &QTextDocument::modificationChanged, this, &FileTab::unsavedChanged);
}

QString FileTab::title() const {
    return editor->document()->isModified() ? file_name + "*" : file_name;
}

FileTab::~FileTab() {
    FillQueue::instance().remove(this);
}

void FileTab::startFilling(TextLines source) {
    fillSource_ = std::move(source);
    const std::string_view text = fillSource_.text();
    fillEnd_ = text.size();
    filledUpTo_ = text.size() <= fillAtOnceBytes ? text.size() : partEnd(text, 0, 256 * 1024);
    FillQueue::instance().remove(this);
    editor->document()->setUndoRedoEnabled(true);
    puttingTextIn_ = true;
    editor->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(filledUpTo_)));
    editor->document()->setModified(false);
    puttingTextIn_ = false;
    followTextExactness();
    if (filling()) {
        // Nothing to undo before the whole text is in.
        editor->document()->setUndoRedoEnabled(false);
        FillQueue::instance().add(this);
        emit fillProgress(filledPercent());
    } else {
        fillSource_ = TextLines();
    }
}

void FileTab::fillNextParts(qint64 forMs) {
    // A command works first; the parts wait for its end.
    if (CommandFeedback::running() && forMs >= 0)
        return;
    const std::string_view text = fillSource_.text();
    QElapsedTimer spent;
    spent.start();
    const int oldEnd = editor->document()->characterCount() - 1;
    QString added;
    {
        // The parts go in unseen by the document's listeners (the highlighter, which would
        // give every line a layout of its own, the search count, the edit tracking): they
        // are the text as loaded, not edits. The view follows through its layout.
        const QSignalBlocker quiet(editor->document());
        QTextCursor end(editor->document());
        end.movePosition(QTextCursor::End);
        while (filling() && (forMs < 0 || spent.elapsed() < forMs)) {
            const std::size_t next = partEnd(text, filledUpTo_, 128 * 1024);
            const QString part =
                QString::fromUtf8(text.data() + filledUpTo_, static_cast<qsizetype>(next - filledUpTo_));
            end.insertText(part);
            added += part;
            filledUpTo_ = next;
        }
    }
    editor->textPutInUnseen();
    // The parts are the document's own characters when the editor gives the lines back as
    // they are; otherwise the search reads them back from the document.
    searchBar->textAppendedUnseen(oldEnd, givesLinesBack() ? QStringView(added) : QStringView());
    if (!filling())
        endFilling();
    emit fillProgress(filledPercent());
}

void FileTab::finishFilling() {
    if (!filling())
        return;
    const CommandFeedback busy(nullptr);
    fillNextParts(-1);
}

void FileTab::endFilling() {
    FillQueue::instance().remove(this);
    fillSource_ = TextLines();
    editor->document()->setUndoRedoEnabled(true);
    editor->document()->setModified(edited_);
    followTextExactness();
    // A search typed meanwhile counts the whole text now.
    if (!searchBar->searchedText->text().isEmpty())
        searchBar->search();
}

void FileTab::update_contents() {
    // Left alone since it was loaded or saved, the editor holds the lines as loaded: taken
    // as they are, without a copy of the whole text (a record may have millions of lines).
    if (!edited_ && givesLinesBack()) {
        file->setCurrentContent(file->opened_content);
        return;
    }
    finishFilling();
    std::string text = editor->toPlainText().toStdString();
    // Cut at line feeds only, in one text, when no other character ends a line.
    if (editorGivesLinesBack(text))
        file->setCurrentContent(TextLines::fromText(std::move(text)));
    else
        file->setCurrentContent(TextLines(splitLinesKeepEnds(text)));
}

bool FileTab::givesLinesBack() {
    if (!givesLinesBack_)
        givesLinesBack_ = editorGivesLinesBack(file->opened_content.text());
    return *givesLinesBack_;
}

TextLines FileTab::commandLines() {
    if (!edited_)
        return file->opened_content;
    finishFilling();
    // The document's own characters: its plain text would turn no-break spaces into blanks
    // and line separators into line breaks. Its paragraphs end with a paragraph separator.
    QString raw = editor->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QChar('\n'));
    return TextLines::fromText(raw.toStdString());
}

bool FileTab::is_modified() {
    update_contents();
    return !(file->current_content == file->opened_content);
}

bool FileTab::hasUnsavedEdits() {
    // Only after an edit is the text itself compared.
    if (!edited_)
        return false;
    finishFilling();
    return editor->toPlainText() != asEditorGivesBack(editorText(file->opened_content));
}

void FileTab::followTextExactness() {
    const bool exact = file->inexactText.empty();
    editor->setReadOnly(!exact || filling());
    if (exact) {
        readOnlyNote->hide();
        return;
    }
    readOnlyNote->setText(QString("Ouvert en lecture seule : %1, que l'éditeur ne peut pas montrer tels quels. "
                                  "Cet onglet n'enregistre pas le fichier.")
                              .arg(QString::fromStdString(file->inexactText)));
    readOnlyNote->show();
}

void FileTab::reloadFromDisk() {
    std::unique_ptr<File> fresh = makeFileObject(format, file->path, *config);
    const int line = editor->textCursor().blockNumber();
    editor->reinitialiseAlt();
    const bool big = std::max<std::size_t>(fresh->opened_content.text().size(),
                                           static_cast<std::size_t>(editor->document()->characterCount())) >
                     fillAtOnceBytes;
    if (big) {
        // Replacing a big text as one edit of the document takes seconds and keeps both texts
        // in its undo history, line by line: the text shown is kept whole instead (the lines
        // as loaded when untouched), the new one goes in part after part, and Ctrl+Z past
        // the edits made since gives the kept text back.
        if (!edited_ && givesLinesBack())
            shownBeforeReload_ = file->opened_content;
        else
            shownBeforeReload_ = TextLines::fromText(editor->toPlainText().toStdString());
        file = std::move(fresh);
        edited_ = false;
        givesLinesBack_.reset();
        startFilling(file->opened_content);
        goToLine(*editor, line + 1);
        return;
    }
    // The whole text replaced as one edit, so that one undo gives back what was shown.
    finishFilling();
    shownBeforeReload_.reset();
    const QString text = editorText(fresh->opened_content);
    editor->setReadOnly(false);
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    editor->document()->setModified(false); // the text is the file's again
    file = std::move(fresh);
    edited_ = false;
    givesLinesBack_.reset();
    followTextExactness();
    goToLine(*editor, line + 1);
}

bool FileTab::restoreShownBeforeReload() {
    if (!shownBeforeReload_ || filling())
        return false;
    TextLines shown = std::move(*shownBeforeReload_);
    shownBeforeReload_.reset();
    const int line = editor->textCursor().blockNumber();
    startFilling(std::move(shown));
    // The text given back is an edit of the file as it is now on disk.
    edited_ = true;
    editor->document()->setModified(true);
    goToLine(*editor, line + 1);
    return true;
}

void FileTab::askGoToLine() {
    finishFilling();
    const int lastLine = editor->document()->blockCount();
    if (const std::optional<int> line = prompts->askLineNumber(this, editor->textCursor().blockNumber() + 1, lastLine))
        goToLine(*editor, std::clamp(*line, 1, lastLine));
}

void FileTab::textHasChanged() {
    // Drawing a line again is reported by the toolkit as a change of its text; it is none.
    // The filler's parts go in unseen; any other change while a big text goes in is an
    // edit (a replace), and the whole text is then read from the editor.
    if (editor->surligneur->drawing() || puttingTextIn_)
        return;
    edited_ = true;
    // The edit is copied to the column lines first, so that the count sees them too.
    editor->AltWrite();
    searchBar->listPosWords();
}

bool FileTab::writeToDisk() {
    if (!writeTextTo(file->path))
        return false;
    file->opened_content = file->current_content;
    edited_ = false;
    editor->document()->setModified(false);
    emit written(QString::fromStdString(file->path));
    return true;
}

bool FileTab::writeTextTo(const std::string &path) {
    if (!file->inexactText.empty()) {
        reportError(QString("Le fichier %1 n'a pas été enregistré : %2, que l'éditeur ne peut pas montrer tels quels.")
                        .arg(file_name, QString::fromStdString(file->inexactText)));
        return false;
    }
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
        writeFileAtomically(path, bytes);
    } catch (const std::exception &e) {
        reportError(QString("Le fichier %1 n'a pas été enregistré.\n%2")
                        .arg(QString::fromStdString(fileNameOf(path)), QString::fromStdString(failureText(e))));
        return false;
    }
    return true;
}

void FileTab::fileSave() {
    // The whole text of a big file is read from the editor and written: the busy cursor.
    const CommandFeedback busy(nullptr);
    // A read-only tab says why it writes nothing, modified or not.
    if (!file->inexactText.empty() || is_modified()) {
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
