// orvane-editor-bench: how a file tab's editor keeps up with a long field book, headless.
//   orvane-editor-bench [LIGNES…]   (by default 1000 and 100000 lines)
// For each size it opens a generated field book in a real file tab and prints one line per
// measure, "MESURE LIGNES MILLISECONDES", each the median of several runs:
//   ouverture        the tab made on the file and shown
//   frappe-recherche one key typed in the search field, completing a frequent word
//   frappe-editeur   one character typed in the editor, the search bar open on that word
//   tout-remplacer   "Tout remplacer" of that word
// Each figure includes the redraw of the window that follows. The keys are typed once the
// whole text is in the editor: while a long file still goes in, part after part, its editor
// takes no key and each turn of the event loop also puts in a part.
#include "ConfigFile/Config.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/RunContext.h"
#include "Gui/Editor.h"
#include "Gui/FileTab.h"
#include "Gui/SearchBar.h"
#include "bench/RecordGenerator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// The word searched: the empty values of a field book, on every line.
const QString frequentWord = "nan";

template <class F> double milliseconds(F &&f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void settle() { QApplication::processEvents(); }

// A field book of exactly `lines` lines: a generated record written as a field book by the
// program's own writer, repeated as often as needed.
std::string fieldBook(std::size_t lines, const std::string &dir, Config &config) {
    RecordOptions o;
    o.spans = lines / 2 + 10;
    const std::string record = dir + "/bench.GSI";
    writeFileAtomically(record, generateRecord(o).text);
    RunContext quiet;
    const CommandOutcome converted = convert(loadSource(record, "GSI", config, quiet), {"carnet"}, false, config, quiet);
    std::ifstream in(converted.written.at(0), std::ios::binary);
    const std::string book((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    std::size_t count = 0;
    for (std::size_t at = 0; count < lines;) {
        std::size_t end = book.find('\n', at);
        if (end == std::string::npos) {
            at = 0;
            continue;
        }
        out.append(book, at, end + 1 - at);
        ++count;
        at = end + 1 >= book.size() ? 0 : end + 1;
    }
    const std::string path = dir + "/bench_" + std::to_string(lines) + ".carnet";
    writeFileAtomically(path, out);
    return path;
}

std::unique_ptr<FileTab> openTab(const std::string &path, Config &config) {
    auto tab = std::make_unique<FileTab>(QString::fromStdString(path), config);
    tab->resize(1200, 800);
    tab->show();
    settle();
    return tab;
}

void report(const char *measure, std::size_t lines, double ms) {
    std::printf("%s %zu %.3f\n", measure, lines, ms);
    std::fflush(stdout);
}

void measure(std::size_t lines, const std::string &dir, Config &config) {
    const std::string path = fieldBook(lines, dir, config);

    std::vector<double> open;
    for (int run = 0; run < 5; ++run) {
        std::unique_ptr<FileTab> tab;
        settle();
        open.push_back(milliseconds([&] { tab = openTab(path, config); }));
    }
    report("ouverture", lines, median(open));

    std::unique_ptr<FileTab> tab = openTab(path, config);
    tab->finishFilling();
    settle();
    Editor *editor = tab->editor;
    QLineEdit *field = tab->searchBar->searchedText;
    tab->CTRLFactivated();
    field->setFocus();
    std::vector<double> searchKeys;
    for (int run = 0; run < 9; ++run) {
        field->setText(frequentWord.left(frequentWord.size() - 1));
        tab->searchBar->search();
        settle();
        searchKeys.push_back(milliseconds([&] {
            QTest::keyClick(field, frequentWord.back().toLatin1());
            settle();
        }));
    }
    report("frappe-recherche", lines, median(searchKeys));
    if (field->text() != frequentWord || tab->searchBar->wcount == 0)
        std::printf("le mot %s n'a pas été trouvé\n", qPrintable(frequentWord));

    // Typing in the middle of the text, one key after the other.
    QTextCursor middle(editor->document()->findBlockByNumber(int(lines / 2)));
    editor->setTextCursor(middle);
    editor->setFocus();
    settle();
    std::vector<double> editorKeys;
    for (int run = 0; run < 21; ++run)
        editorKeys.push_back(milliseconds([&] {
            QTest::keyClick(editor, run % 2 ? 'n' : 'a');
            settle();
        }));
    report("frappe-editeur", lines, median(editorKeys));

    tab->replaceBar->toReplaceText->setText("NaN");
    std::vector<double> replaceAll;
    for (int run = 0; run < 3; ++run) {
        replaceAll.push_back(milliseconds([&] {
            tab->replaceBar->replaceAllButton->click();
            settle();
        }));
        editor->undo();
        settle();
    }
    report("tout-remplacer", lines, median(replaceAll));
}

} // namespace

// The offscreen platform says, for every window shown, that it cannot pass size hints on.
QtMessageHandler defaultHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!message.contains("propagateSizeHints") && defaultHandler)
        defaultHandler(type, context, message);
}

int main(int argc, char **argv) {
    defaultHandler = qInstallMessageHandler(quietOffscreen);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::optional<std::size_t> lines = countArgument(argv[i], 1);
        if (!lines) {
            std::printf("orvane-editor-bench : nombre de lignes illisible : « %s »\n"
                        "usage : orvane-editor-bench [LIGNES…]\n",
                        argv[i]);
            return 2;
        }
        sizes.push_back(*lines);
    }
    if (sizes.empty())
        sizes = {1000, 100000};
    QApplication app(argc, argv);

    std::string dir = (fs::temp_directory_path() / "orvane-editor-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // The shipped settings, so the figures are those of a default installation.
    const std::string configPath = fs::exists("ConfigFile/config.json")
                                       ? std::string("ConfigFile/config.json")
                                       : std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json";
    Config config(configPath);
    for (std::size_t lines : sizes)
        if (lines > 0)
            measure(lines, dir, config);
    fs::remove_all(dir);
    return 0;
}
