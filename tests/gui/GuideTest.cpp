// The user guide says only what the program does: every button it names is one of the menu's
// with that shortcut, every key it names is one the window or its editor answers, every
// message it quotes is one the program can print, and every picture it shows is there and
// reaches the help window.
//
// The guide marks what is checked: <span class="commande"> a button's label, <kbd> a key,
// <code class="message"> a quoted message ("…" for what varies), <img src> a picture.

#include "EditorTestHelpers.h"

#include "Gui/FenetreDocumentation.h"

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextDocument>
#include <QToolBar>

#include <filesystem>
#include <functional>
#include <set>

namespace fs = std::filesystem;

namespace {

const QString kSource = QString(ORVANE_SOURCE_DIR) + "/";

QString readText(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The guide without its HTML comments, which show the marks without being shown.
QString guide() {
    static const QRegularExpression comment("<!--.*?-->", QRegularExpression::DotMatchesEverythingOption);
    return readText(kSource + "Ressources/Documentation.html").remove(comment);
}

// The text of an HTML fragment as the help window shows it: tags dropped, entities decoded,
// the blanks of the source's line breaks made one.
QString shownText(QString html) {
    html.remove(QRegularExpression("<[^>]*>"));
    html.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&#39;", "'").replace("&amp;", "&");
    return html.simplified();
}

// The texts of the guide inside the elements that `open` begins and `close` ends.
QStringList marked(const QString &html, const QString &open, const QString &close) {
    QStringList found;
    const QRegularExpression element(QRegularExpression::escape(open) + "(.*?)" + QRegularExpression::escape(close),
                                     QRegularExpression::DotMatchesEverythingOption);
    for (auto it = element.globalMatch(html); it.hasNext();)
        found << shownText(it.next().captured(1));
    return found;
}

// A key as Qt spells it, from the way the guide names it.
QString qtKeyName(QString key) {
    static const QList<std::pair<QString, QString>> french{
        {"Échap", "Esc"},   {"Entrée", "Return"}, {"Retour arrière", "Backspace"}, {"Suppr", "Del"},
        {"Haut", "Up"},     {"Bas", "Down"},      {"Gauche", "Left"},              {"Droite", "Right"},
    };
    for (const auto &[name, qt] : french)
        key.replace(name, qt);
    return QKeySequence::fromString(key, QKeySequence::PortableText).toString(QKeySequence::PortableText);
}

// Qt names Shift+Tab "Backtab"; the window binds Ctrl+Shift+Tab so.
QString sameKeyName(const QKeySequence &keys) {
    return keys.toString(QKeySequence::PortableText).replace("Shift+Backtab", "Shift+Tab");
}

// Every key the window answers through its own objects: the shortcuts of its actions and its
// QShortcut objects (the window's, and those of a file tab and its search bars).
std::set<QString> windowKeys(Orvane &w) {
    std::set<QString> keys;
    for (const QAction *action : w.findChildren<QAction *>())
        for (const QKeySequence &k : action->shortcuts())
            keys.insert(sameKeyName(k));
    for (const QShortcut *shortcut : w.findChildren<QShortcut *>())
        keys.insert(sameKeyName(shortcut->key()));
    keys.erase(QString());
    return keys;
}

// The buttons of the toolbar menu, by their label.
QStringList menuLabels(Orvane &w) {
    QStringList labels;
    for (const QToolBar *bar : w.menu->findChildren<QToolBar *>())
        for (const QAction *action : bar->actions())
            labels << action->text();
    return labels;
}

// The string literals of a C++ source, adjacent literals joined as the compiler joins them;
// comments and character literals are passed over.
QStringList stringLiterals(const QString &code) {
    QStringList literals;
    QString current;
    bool open = false; // a literal was read and may go on after blanks
    const qsizetype n = code.size();
    qsizetype i = 0;
    const auto close = [&] {
        if (open)
            literals << current;
        current.clear();
        open = false;
    };
    while (i < n) {
        const QChar c = code[i];
        if (c == '/' && i + 1 < n && code[i + 1] == '/') {
            i = code.indexOf('\n', i);
            i = i < 0 ? n : i;
        } else if (c == '/' && i + 1 < n && code[i + 1] == '*') {
            i = code.indexOf("*/", i + 2);
            i = i < 0 ? n : i + 2;
        } else if (c == '\'') {
            close();
            i += (i + 1 < n && code[i + 1] == '\\') ? 4 : 3;
        } else if (c == '"') {
            for (++i; i < n && code[i] != '"'; ++i) {
                if (code[i] == '\\' && i + 1 < n) {
                    ++i;
                    current += code[i] == 'n' ? QChar('\n') : code[i] == 't' ? QChar('\t') : code[i];
                } else {
                    current += code[i];
                }
            }
            ++i;
            open = true;
        } else {
            if (!c.isSpace())
                close();
            ++i;
        }
    }
    close();
    return literals;
}

// Every literal of the program's sources, its placeholders ({}, {:.5f}, %1) made "…", its
// blanks made one (a blank before a value joined with `+` is kept); one literal per line of
// the result, lines parted by \x01.
QString programTexts() {
    QStringList texts;
    const QRegularExpression placeholder("\\{[^{}]*\\}|%\\d"), blanks("\\s+");
    for (const char *root : {"Core", "Gui", "ConfigFile", "Cli"}) {
        QDirIterator it(kSource + QString(root), {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            for (QString literal : stringLiterals(readText(it.next())))
                texts << literal.replace(placeholder, "…").replace(blanks, " ");
    }
    for (QString literal : stringLiterals(readText(kSource + "Orvane.cpp")))
        texts << literal.replace(placeholder, "…").replace(blanks, " ");
    return texts.join(QChar(1));
}

// Whether a message quoted by the guide is in one literal of the program: each "…" of the
// quote stands for any text of the line, a value or a placeholder. Refusals are shown with a
// capital first letter, whatever the literal starts with.
bool programCanPrint(const QString &quote, const QString &texts) {
    QStringList pieces = quote.split("…");
    for (QString &piece : pieces)
        piece = QRegularExpression::escape(piece);
    QString pattern = pieces.join("[^\\x01]*");
    if (!quote.isEmpty() && quote[0].isLetter())
        pattern = QString("[%1%2]").arg(quote[0].toLower(), quote[0].toUpper()) + pattern.mid(1);
    return QRegularExpression(pattern).match(texts).hasMatch();
}

// The editor's own keys, which are no shortcut objects: each is tried on the text
// "abcdef" ×3 and answers whether it did what the guide says.
struct EditorKey {
    QString name;
    std::function<bool(OpenTab &)> works;
};

void altPress(Editor *e) { QTest::keyPress(e, Qt::Key_Alt, Qt::AltModifier); }
void altRelease(Editor *e) { QTest::keyRelease(e, Qt::Key_Alt, Qt::NoModifier); }

void clickAt(OpenTab &o, int n, int column, Qt::KeyboardModifiers mods) {
    QTextCursor c(o.editor->document());
    c.setPosition(o.line(n).position() + column);
    QTest::mouseClick(o.editor->viewport(), Qt::LeftButton, mods, o.editor->cursorRect(c).center() + QPoint(1, 0));
}

// A column cursor at column 2 of the first two lines, by Alt+Down.
void columnOnTwoLines(OpenTab &o) {
    o.putCursor(0, 2);
    altPress(o.editor);
    QTest::keyClick(o.editor, Qt::Key_Down, Qt::AltModifier);
    altRelease(o.editor);
}

const std::vector<EditorKey> &editorKeys() {
    static const std::vector<EditorKey> keys{
        {"Alt+clic",
         [](OpenTab &o) {
             altPress(o.editor);
             clickAt(o, 0, 2, Qt::AltModifier);
             clickAt(o, 2, 5, Qt::AltModifier);
             altRelease(o.editor);
             return o.editor->altPos == 2 && o.editor->altBlocks.size() == 2;
         }},
        {"Alt+Bas",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             return o.editor->altPos == 2 && o.editor->altBlocks.size() == 2;
         }},
        {"Alt+Haut",
         [](OpenTab &o) {
             o.putCursor(2, 3);
             altPress(o.editor);
             QTest::keyClick(o.editor, Qt::Key_Up, Qt::AltModifier);
             altRelease(o.editor);
             return o.editor->altPos == 3 && o.editor->altBlocks.size() == 2;
         }},
        {"Retour arrière",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClick(o.editor, Qt::Key_Backspace);
             return o.text() == "acdef\nacdef\nabcdef";
         }},
        {"Suppr",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClick(o.editor, Qt::Key_Delete);
             return o.text() == "abdef\nabdef\nabcdef";
         }},
        {"Gauche",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClick(o.editor, Qt::Key_Left);
             return o.editor->altPos == 1 && o.editor->altBlocks.size() == 2;
         }},
        {"Droite",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClick(o.editor, Qt::Key_Right);
             return o.editor->altPos == 3 && o.editor->altBlocks.size() == 2;
         }},
        {"Échap",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClick(o.editor, Qt::Key_Escape);
             return o.editor->altPos == -1 && o.text() == "abcdef\nabcdef\nabcdef";
         }},
        {"Entrée",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClick(o.editor, Qt::Key_Return);
             return o.editor->altPos == -1 && o.text() == "abcdef\nabcdef\nabcdef";
         }},
        {"Tab",
         [](OpenTab &o) {
             o.putCursor(0, 0);
             QTest::keyClick(o.editor, Qt::Key_Tab);
             return o.text() == "    abcdef\nabcdef\nabcdef";
         }},
        {"Ctrl+Z",
         [](OpenTab &o) {
             columnOnTwoLines(o);
             QTest::keyClicks(o.editor, "X");
             const bool typed = o.text() == "abXcdef\nabXcdef\nabcdef";
             QTest::keyClick(o.editor, Qt::Key_Z, Qt::ControlModifier);
             return typed && o.text() == "abcdef\nabcdef\nabcdef";
         }},
    };
    return keys;
}

} // namespace

class GuideTest : public QObject {
    Q_OBJECT
private slots:
    void everyButtonNamedIsInTheMenuWithAShortcutTheWindowAnswers() {
        WindowUnderTest t;
        t.w().file_open(t.write("ligne.carnet", "A 1\n")); // a tab, with its own keys
        const QStringList labels = menuLabels(t.w());
        const std::set<QString> keys = windowKeys(t.w());
        const QStringList named = marked(guide(), "<span class=\"commande\">", "</span>");
        QVERIFY2(named.size() >= 15, qPrintable(named.join(" | ")));
        for (const QString &label : named) {
            QVERIFY2(labels.contains(label), qPrintable("not a button of the menu: " + label));
            // "Convertir : Ctrl+T": the key after the colon works, through the button or the window.
            if (const qsizetype colon = label.lastIndexOf(" : "); colon >= 0) {
                const QString key = qtKeyName(label.mid(colon + 3));
                QVERIFY2(keys.count(key), qPrintable("no such key in the window: " + label));
            }
        }
        // Every button of the menu is in the guide.
        for (const QString &label : labels)
            QVERIFY2(named.contains(label), qPrintable("button left out of the guide: " + label));
    }

    void everyKeyNamedIsAnsweredByTheWindowOrItsEditor() {
        WindowUnderTest t;
        t.w().file_open(t.write("ligne.carnet", "A 1\n"));
        const std::set<QString> keys = windowKeys(t.w());
        const QStringList named = marked(guide(), "<kbd>", "</kbd>");
        QVERIFY2(named.size() >= 15, qPrintable(named.join(" | ")));
        for (const QString &key : named) {
            const auto own = std::find_if(editorKeys().begin(), editorKeys().end(),
                                          [&](const EditorKey &k) { return k.name == key; });
            if (own != editorKeys().end()) {
                OpenTab o("abcdef\nabcdef\nabcdef");
                QVERIFY2(own->works(o), qPrintable("the editor does not do what the guide says of " + key));
                continue;
            }
            QVERIFY2(keys.count(qtKeyName(key)), qPrintable("no such key in the window: " + key));
        }
    }

    void everyMessageQuotedIsOneTheProgramCanPrint() {
        const QString texts = programTexts();
        const QStringList quoted = marked(guide(), "<code class=\"message\">", "</code>");
        QVERIFY2(quoted.size() >= 40, qPrintable(QString::number(quoted.size())));
        for (const QString &quote : quoted)
            QVERIFY2(programCanPrint(quote, texts), qPrintable("the program never prints: " + quote));
    }

    void aMessageOutOfTheProgramIsFoundOut_data() {
        QTest::addColumn<QString>("quote");
        QTest::addColumn<bool>("printed");
        QTest::newRow("literal") << "Il n'y a pas de fichier ouvert." << true;
        QTest::newRow("joined literals") << "WARNING ! Dernière lecture … et récapitulatif … : pas le même point ! Recap "
                                            "abandonné"
                                         << true;
        QTest::newRow("formatted placeholder")
            << "WARNING ! Contrôle niveau, cheminement n° …, ligne … : dénivelée de … à … observée … m" << true;
        QTest::newRow("capital of a refusal") << "Pas de conversion de nivellement depuis un fichier …." << true;
        QTest::newRow("word changed") << "Il n'y a pas de fichier ouvert !" << false;
        QTest::newRow("two literals apart") << "Il n'y a pas de fichier ouvert. Pas de modifications à enregistrer."
                                            << false;
        QTest::newRow("a comment's words") << "An action's shortcut works only while its tool bar is visible" << false;
    }
    void aMessageOutOfTheProgramIsFoundOut() {
        QFETCH(QString, quote);
        QFETCH(bool, printed);
        QCOMPARE(programCanPrint(quote, programTexts()), printed);
    }

    void everyPictureShownIsThereAndReachesTheHelpWindow() {
        const QStringList pictures = [] {
            QStringList found;
            const QRegularExpression img("<img\\s+src=\"([^\"]+)\"");
            for (auto it = img.globalMatch(guide()); it.hasNext();)
                found << it.next().captured(1);
            return found;
        }();
        QVERIFY2(pictures.size() >= 4, qPrintable(pictures.join(" | ")));
        WindowUnderTest t;
        // The window's resources are those of its working folder, away from the sources.
        fs::create_directory_symlink(fs::path(ORVANE_SOURCE_DIR) / "Ressources", fs::path(t.dir.path()) / "Ressources");
        t.w().open_doc_help();
        QTextBrowser *text = t.w().docWindow->text;
        for (const QString &src : pictures) {
            const QString path = kSource + "Ressources/" + src;
            QVERIFY2(QFile::exists(path), qPrintable("missing picture: " + src));
            QVERIFY2(QFileInfo(path).size() < 150 * 1024, qPrintable("picture too heavy: " + src));
            const QVariant loaded = text->loadResource(QTextDocument::ImageResource, QUrl(src));
            const QImage image = loaded.typeId() == QMetaType::QImage ? loaded.value<QImage>()
                                                                       : QImage::fromData(loaded.toByteArray());
            QVERIFY2(!image.isNull(), qPrintable("the help window does not find " + src));
            QVERIFY(image.width() > 50 && image.height() > 20);
        }
    }

    void theProfileIsDescribedAmongTheCommands() {
        const QString html = readText(kSource + "Ressources/Documentation.html");
        const qsizetype commands = html.indexOf("id=\"commandes\""), formats = html.indexOf("id=\"formats\"");
        const qsizetype place = html.indexOf("id=\"profil\"");
        QVERIFY(commands >= 0 && place > commands && place < formats);
    }
};

ORVANE_GUI_TEST_MAIN(GuideTest)
#include "GuideTest.moc"
