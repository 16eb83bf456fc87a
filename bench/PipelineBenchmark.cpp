// orvane-bench: times each step of the leveling pipeline on generated records and reports
// input throughput and peak memory. Each record size runs in its own process, so the peak
// memory is that of one pipeline run.
//   orvane-bench [SPANS…] [--kinds gsi8,gsi16,dat,dat-raar] [--keep DIR] [--repeat N]
// With --repeat, the pipeline runs N times in the same process: the later runs show the
// steps on memory the process already holds (what a batch of records sees after the first).
#include "ConfigFile/Config.h"
#include "Core/Common/Diagnostics.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/MemoryPolicy.h"
#include "Core/Conversion/Conversion.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/OBS/OBS.h"
#include "bench/RecordGenerator.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Step {
    const char *name;
    double seconds;
};

template <class F> double timed(F &&f) {
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// One plain pass over the record: read in blocks and its bytes summed, the least any step
// that reads the whole record must pay. Each step is shown as a multiple of it.
double plainPass(const std::string &record) {
    std::vector<char> block(std::size_t(1) << 20);
    unsigned long long sum = 0;
    const double seconds = timed([&] {
        std::FILE *f = std::fopen(record.c_str(), "rb");
        if (!f)
            return;
        std::size_t n;
        while ((n = std::fread(block.data(), 1, block.size(), f)) > 0)
            for (std::size_t i = 0; i < n; ++i)
                sum += static_cast<unsigned char>(block[i]);
        std::fclose(f);
    });
    // The sum is used, so the pass cannot be left out.
    volatile unsigned long long keep = sum;
    (void)keep;
    return seconds;
}

long peakKiB() {
    rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

// Writes the record in a process of its own, so that the pipeline's process holds nothing of
// the generation.
bool generate(RecordKind kind, std::size_t spans, const std::string &record) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        RecordOptions o;
        o.kind = kind;
        o.spans = spans;
        writeFileAtomically(record, generateRecord(o).text);
        _exit(0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// One pipeline run in this process: record -> field book -> observation file, as the
// command-line tool runs it (each file written while its source is read), then as the window
// runs it (the record's object parsed whole until its field book is written, then the field
// book's object parsed whole while its height differences are written). The peak memory is
// shown after each: the tool's first, then the larger of the two.
void runSteps(RecordKind kind, std::size_t spans, const std::string &record, const std::string &configPath,
              long baseKiB, int run);

int runPipeline(RecordKind kind, std::size_t spans, const std::string &dir, const std::string &configPath,
                int repeat) {
    const std::string record = fmt::format("{}/bench_{}.{}", dir, spans, recordExtension(kind));
    if (!generate(kind, spans, record))
        return 1;
    useBatchMemoryPolicy(std::size_t(2) << 30); // as the command-line tool does
    File::setMappedReading(true);
    const long baseKiB = peakKiB();
    for (int run = 1; run <= repeat; ++run)
        runSteps(kind, spans, record, configPath, baseKiB, repeat > 1 ? run : 0);
    return 0;
}

void printSteps(const char *title, const std::vector<Step> &steps, double mb, double pass) {
    fmt::print("  {}\n", title);
    double chain = 0;
    for (const Step &s : steps) {
        if (std::string(s.name) != "réduction sans crapauds")
            chain += s.seconds;
        fmt::print("    {:<30} {:8.3f} s  {:8.1f} Mo/s  {:6.1f} × la passe\n", s.name, s.seconds, mb / s.seconds,
                   s.seconds / pass);
    }
    fmt::print("    {:<30} {:8.3f} s  {:8.1f} Mo/s  {:6.1f} × la passe\n", "chaîne complète", chain, mb / chain,
               chain / pass);
}

void printPeak(double mb, long baseKiB) {
    const double peakMiB = static_cast<double>(peakKiB()) / 1024.0;
    fmt::print("    mémoire maximale             {:8.1f} Mio ({:.1f} × le relevé ; {:.1f} Mio avant la chaîne)\n",
               peakMiB, peakMiB * 1.048576 / mb, static_cast<double>(baseKiB) / 1024.0);
}

void runSteps(RecordKind kind, std::size_t spans, const std::string &record, const std::string &configPath,
              long baseKiB, int run) {
    const double mb = static_cast<double>(fs::file_size(record)) / 1e6;
    const double pass = plainPass(record);
    std::ofstream devnull("/dev/null");
    DiagnosticRedirect quiet(devnull);
    Config config(configPath);
    const std::string format = recordExtension(kind);
    fmt::print("{} — {} portées — {:.1f} Mo{}\n",
               format == "GSI" ? (kind == RecordKind::GSI8 ? "GSI8" : "GSI16")
                               : (kind == RecordKind::DAT_RA ? "DAT RA" : "DAT RAAR"),
               spans, mb, run ? fmt::format(" — passage {}", run) : std::string());
    fmt::print("  {:<32} {:8.3f} s  {:8.1f} Mo/s\n", "passe simple sur le relevé", pass, mb / pass);

    // The command-line tool's chain: each file written while its source is read.
    std::vector<Step> walked;
    std::string carnetPath;
    walked.push_back({"relevé lu, carnet écrit", timed([&] {
                          std::unique_ptr<File> source = makeFileObject(format, record, config);
                          carnetPath = *parseAndWriteDestination(*source, format, "carnet").result.writtenPath;
                      })});
    walked.push_back({"carnet relu, obs écrit", timed([&] {
                          std::unique_ptr<File> fieldBook = makeFileObject("carnet", carnetPath, config);
                          parseAndWriteDestination(*fieldBook, "carnet", "obs");
                      })});
    printSteps("outil en ligne de commande (chaque fichier écrit pendant la lecture de sa source)", walked, mb, pass);
    printPeak(mb, baseKiB);

    // The window's steps: each source parsed whole, then its destination written.
    std::vector<Step> steps;
    {
        std::unique_ptr<File> source;
        steps.push_back({"lecture du relevé", timed([&] {
                             source = makeFileObject(format, record, config);
                             source->parse_niv();
                         })});
        steps.push_back({"écriture du carnet", timed([&] {
                             carnetPath = *writeDestination(*source, format, "carnet").writtenPath;
                         })});
    }
    std::unique_ptr<Carnet> carnet;
    steps.push_back({"relecture du carnet", timed([&] {
                         carnet = std::make_unique<Carnet>(carnetPath, config);
                         carnet->parse_niv();
                     })});
    // The reduction that removes turning points is timed on its own, its height differences
    // counted and dropped; the one that keeps them (the shipped setting) is the one written.
    steps.push_back({"réduction sans crapauds", timed([&] {
                         std::size_t count = 0;
                         carnet->contenu_niv->reduceDN(config.niv(), true,
                                                       [&](int, Denivelee &&) { ++count; });
                         volatile std::size_t keep = count;
                         (void)keep;
                     })});
    steps.push_back({"réduction et écriture de l'obs", timed([&] { carnet->to_obs_niv(false); })});
    printSteps("fenêtre (chaque source lue en entier, puis sa destination écrite)", steps, mb, pass);
    printPeak(mb, baseKiB);
    std::fflush(stdout);
}

int usageError(const std::string &why) {
    std::cout << "orvane-bench : " << why << "\n"
              << "usage : orvane-bench [PORTÉES…] [--kinds gsi8,gsi16,dat,dat-raar] [--keep DOSSIER] "
                 "[--repeat N]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::size_t> sizes;
    std::vector<RecordKind> kinds = {RecordKind::GSI8, RecordKind::DAT_RA};
    std::string keep;
    int repeat = 1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--kinds" && hasValue) {
            kinds.clear();
            std::string list = argv[++i];
            for (std::size_t p = 0; p <= list.size();) {
                std::size_t q = list.find(',', p);
                std::string k = list.substr(p, q == std::string::npos ? std::string::npos : q - p);
                if (k == "gsi8")
                    kinds.push_back(RecordKind::GSI8);
                else if (k == "gsi16")
                    kinds.push_back(RecordKind::GSI16);
                else if (k == "dat")
                    kinds.push_back(RecordKind::DAT_RA);
                else if (k == "dat-raar")
                    kinds.push_back(RecordKind::DAT_RAAR);
                else
                    return usageError("genre de relevé inconnu : « " + k + " »");
                if (q == std::string::npos)
                    break;
                p = q + 1;
            }
        } else if (a == "--repeat" && hasValue) {
            const std::optional<std::size_t> n = countArgument(argv[++i], 1);
            if (!n || *n > 1000)
                return usageError(std::string("nombre de passages illisible : « ") + argv[i] + " »");
            repeat = static_cast<int>(*n);
        } else if (a == "--keep" && hasValue) {
            keep = argv[++i];
        } else if (const std::optional<std::size_t> n = countArgument(a, 1)) {
            sizes.push_back(*n);
        } else {
            return usageError("argument inattendu : « " + a + " »");
        }
    }
    if (sizes.empty())
        sizes = {10000, 100000, 1000000};

    std::string dir = keep;
    if (dir.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "orvane-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        dir = tmpl;
    } else {
        fs::create_directories(dir);
    }
    // The shipped settings, so the figures are those of a default installation.
    const std::string configPath = fs::exists("ConfigFile/config.json")
                                       ? std::string("ConfigFile/config.json")
                                       : std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json";

    int status = 0;
    for (RecordKind kind : kinds)
        for (std::size_t n : sizes) {
            std::fflush(stdout);
            pid_t pid = fork();
            if (pid == 0)
                _exit(runPipeline(kind, n, dir, configPath, repeat));
            int st = 0;
            waitpid(pid, &st, 0);
            if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
                status = 1;
        }
    if (keep.empty())
        fs::remove_all(dir);
    return status;
}
