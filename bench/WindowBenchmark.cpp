// orvane-window-bench: the whole window on a big record, headless, against orvane-cli.
//   orvane-window-bench [PORTÉES [GENRE]]   (by default 100000 spans of a gsi8 record;
//                                            GENRE as orvane-gen names it: gsi16, dat-ra, ...)
// Opens a generated record in the real window, runs "Convertir" to an observation file with
// the destination dialog answered by the window's prompts, and prints one line per step,
// "ÉTAPE PORTÉES MILLISECONDES":
//   ouverture    the record's tab made and shown
//   destination  Ctrl+T until the destination dialog is shown
//   carnet       the destination button pressed until the field book's tab is shown
//   obs          from there until the observation file's tab is shown
//   cli          orvane-cli convertir on the same record, in the same run
//   remplissage  then, until the three tabs' editors hold their whole texts (big files go
//                into the editor part after part, from the event loop)
//   reconversion the same conversion again, its tabs open: they load the new files in place
//   fermeture    the window closed with its three tabs untouched
// then "memoire PORTÉES MEGAOCTETS", the peak memory of this process (the window's).
// Details (memory of each tab) go to standard error.
#include "Core/Common/FileSystem.h"
#include "Gui/FileTab.h"
#include "Orvane.h"
#include "bench/RecordGenerator.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

void settle() { QApplication::processEvents(); }

// Resident memory of this process now, in megabytes.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

QtMessageHandler defaultHandler = nullptr;
void quietOffscreen(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (!message.contains("propagateSizeHints") && defaultHandler)
        defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv) {
    defaultHandler = qInstallMessageHandler(quietOffscreen);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const char *usage = "usage : orvane-window-bench [PORTÉES [GENRE]]\n";
    RecordOptions options;
    options.spans = 100000;
    if (argc > 1) {
        const std::optional<std::size_t> spans = countArgument(argv[1], 1);
        if (!spans) {
            std::printf("orvane-window-bench : nombre de portées illisible : « %s »\n%s", argv[1], usage);
            return 2;
        }
        options.spans = *spans;
    }
    if (argc > 2 && !recordKindFromName(argv[2], options.kind)) {
        std::printf("orvane-window-bench : genre de relevé inconnu : « %s »\n%s", argv[2], usage);
        return 2;
    }
    if (argc > 3) {
        std::printf("orvane-window-bench : argument inattendu : « %s »\n%s", argv[3], usage);
        return 2;
    }
    QApplication app(argc, argv);

    const std::size_t spans = options.spans;

    std::string dir = (fs::temp_directory_path() / "orvane-window-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // The window finds its settings under the working folder: the shipped ones.
    const fs::path source = fs::exists("ConfigFile/config.json") ? fs::current_path() : fs::path(ORVANE_SOURCE_DIR);
    fs::create_directories(fs::path(dir) / "ConfigFile");
    fs::copy_file(source / "ConfigFile/config.json", fs::path(dir) / "ConfigFile/config.json");
    fs::create_directories(fs::path(dir) / "cli");
    const std::string name = std::string("releve.") + recordExtension(options.kind);
    const std::string record = dir + "/" + name;
    {
        const std::string text = generateRecord(options).text;
        writeFileAtomically(record, text);
        writeFileAtomically(dir + "/cli/" + name, text);
        std::fprintf(stderr, "relevé de %zu portées : %.1f Mo\n", spans, double(text.size()) / (1 << 20));
    }
    fs::current_path(dir);

    // What the readers say goes to standard output: kept out of the figures' lines.
    std::fflush(stdout);
    const int figures = ::dup(1);
    std::FILE *out = ::fdopen(figures, "w");
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    const auto print = [out](const char *step, std::size_t n, double value) {
        std::fprintf(out, "%s %zu %.0f\n", step, n, value);
        std::fflush(out);
    };

    double before = residentMegabytes();
    auto window = std::make_unique<Orvane>();
    window->resize(1200, 800);
    window->show();
    settle();
    Prompts &prompts = *window->prompts;
    prompts.showBox = [](QMessageBox &, const QString &text) { std::fprintf(stderr, "boîte : %s\n", qPrintable(text)); };
    prompts.askSaveChanges = [](QWidget *, const QString &) { return Prompts::SaveAnswer::Discard; };
    prompts.askReplaceEdited = [](QWidget *, const QString &) { return true; };

    double memoryBefore = residentMegabytes();
    Clock::time_point t0 = Clock::now();
    window->file_open(QString::fromStdString(record));
    settle();
    print("ouverture", spans, since(t0));
    std::fprintf(stderr, "mémoire de l'onglet du relevé : %.0f Mo\n", residentMegabytes() - memoryBefore);

    // The dialog shown, then its "obs" button pressed: the conversion runs from there.
    Clock::time_point pressed;
    Clock::time_point bookShown;
    double destination = 0;
    prompts.runDialog = [&](QDialog &dialog) {
        dialog.show();
        settle();
        destination = since(t0);
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->text() == "obs") {
                pressed = Clock::now();
                b->click();
            }
        dialog.hide();
    };
    QObject::connect(window->editor, &QTabWidget::currentChanged, [&] {
        FileTab *tab = window->currentTab();
        if (tab && tab->format == "carnet" && bookShown == Clock::time_point()) {
            settle();
            bookShown = Clock::now();
        }
    });
    memoryBefore = residentMegabytes();
    QAction *convert = nullptr;
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == "Convertir : Ctrl+T")
            convert = a;
    t0 = Clock::now();
    convert->trigger();
    settle();
    const Clock::time_point done = Clock::now();
    print("destination", spans, destination);
    print("carnet", spans, std::chrono::duration<double, std::milli>(bookShown - pressed).count());
    print("obs", spans, std::chrono::duration<double, std::milli>(done - bookShown).count());
    std::fprintf(stderr, "mémoire des onglets du carnet et de l'obs : %.0f Mo (%d onglets)\n",
                 residentMegabytes() - memoryBefore, window->editor->count());

    t0 = Clock::now();
    const std::string cli = std::string("cd cli && '") + ORVANE_CLI + "' convertir --config ../ConfigFile/config.json " + name + " >/dev/null 2>&1";
    const int status = std::system(cli.c_str());
    print("cli", spans, since(t0));
    if (status != 0)
        std::fprintf(stderr, "orvane-cli a échoué (%d)\n", status);

    // The big tabs fill their editors from the event loop, the window answering meanwhile:
    // until all of the three texts are in.
    memoryBefore = residentMegabytes();
    t0 = Clock::now();
    const auto filling = [&] {
        for (int i = 0; i < window->editor->count(); ++i)
            if (auto *tab = qobject_cast<FileTab *>(window->editor->widget(i)); tab && tab->filling())
                return true;
        return false;
    };
    while (filling())
        QApplication::processEvents();
    print("remplissage", spans, since(t0));
    std::fprintf(stderr, "mémoire des trois onglets remplis : %.0f Mo (de plus : %.0f Mo)\n", residentMegabytes(),
                 residentMegabytes() - memoryBefore);

    // The same conversion again: the field book's and the observation file's tabs load
    // their files anew in place.
    window->editor->setCurrentIndex(0);
    t0 = Clock::now();
    convert->trigger();
    settle();
    print("reconversion", spans, since(t0));
    std::fprintf(stderr, "%d onglets après la reconversion\n", window->editor->count());

    const double peak = peakMegabytes();
    t0 = Clock::now();
    window->close();
    window.reset();
    settle();
    print("fermeture", spans, since(t0));
    print("memoire", spans, peak);
    std::fprintf(stderr, "mémoire au départ : %.0f Mo\n", before);
    fs::current_path("/");
    fs::remove_all(dir);
    return 0;
}
