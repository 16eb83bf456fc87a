// orvane-bench: times each step of the leveling pipeline on generated records and reports
// input throughput and peak memory. Each record size runs in its own process, so the peak
// memory is that of one pipeline run: first as the command-line tool runs it (its files
// read through a map), then as the window runs it (the texts held in memory as its tabs hold
// them, the field book's step reading the field book as its tab loaded it).
//   orvane-bench [SPANS…] [--kinds gsi8,gsi16,dat,dat-raar] [--keep DIR] [--repeat N]
// With --repeat, the pipeline runs N times in the same process: the later runs show the
// steps on memory the process already holds (what a batch of records sees after the first).
#include "ConfigFile/Config.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/MemoryPolicy.h"
#include "Core/Common/RunContext.h"
#include "Core/Formats/Carnet/Carnet.h"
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

// A figure of /proc/self/status in KiB: "VmRSS:" (resident now), "VmHWM:" (its peak).
long statusKiB(const std::string &wanted) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == wanted) {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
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
// command-line tool runs it, then as the window runs it. Both run the same command, each file
// written while its source is read; the tool reads its files through a map, the window from
// the texts its tabs hold in memory. The peak memory is shown after each: the tool's first,
// then the larger of the two, with what the window's texts weigh in it.
void runSteps(RecordKind kind, std::size_t spans, const std::string &record, const std::string &configPath,
              long baseKiB, int run);

int runPipeline(RecordKind kind, std::size_t spans, const std::string &dir, const std::string &configPath,
                int repeat) {
    const std::string record = fmt::format("{}/bench_{}.{}", dir, spans, recordExtension(kind));
    if (!generate(kind, spans, record))
        return 1;
    useBatchMemoryPolicy(std::size_t(2) << 30); // as the command-line tool does
    const long baseKiB = peakKiB();
    for (int run = 1; run <= repeat; ++run)
        runSteps(kind, spans, record, configPath, baseKiB, repeat > 1 ? run : 0);
    return 0;
}

void printSteps(const char *title, const std::vector<Step> &steps, double mb, double pass) {
    fmt::print("  {}\n", title);
    double chain = 0;
    for (const Step &s : steps) {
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
    Config config(configPath);
    const std::string format = recordExtension(kind);
    fmt::print("{} — {} portées — {:.1f} Mo{}\n",
               format == "GSI" ? (kind == RecordKind::GSI8 ? "GSI8" : "GSI16")
                               : (kind == RecordKind::DAT_RA ? "DAT RA" : "DAT RAAR"),
               spans, mb, run ? fmt::format(" — passage {}", run) : std::string());
    fmt::print("  {:<32} {:8.3f} s  {:8.1f} Mo/s\n", "passe simple sur le relevé", pass, mb / pass);

    // The command-line tool's chain: each file read through a map, written while its
    // source is read. What the steps say is kept by the run, not printed.
    std::vector<Step> walked;
    std::string carnetPath;
    {
        RunContext tool;
        tool.setReading(FileReading::Mapped);
        walked.push_back({"relevé lu, carnet écrit", timed([&] {
                              carnetPath = convert(loadSource(record, format, config, tool), {"carnet"}, false,
                                                   config, tool)
                                               .written.at(0);
                          })});
        walked.push_back({"carnet relu, obs écrit", timed([&] {
                              convert(loadSource(carnetPath, "carnet", config, tool), {"obs"}, false, config, tool);
                          })});
    }
    printSteps("outil en ligne de commande (chaque fichier lu par une projection en mémoire)", walked, mb, pass);
    printPeak(mb, baseKiB);

    // The window's chain: the record's text held in memory as its tab holds it, converted;
    // the field book loaded in memory as its new tab loads it, and converted from that text.
    std::vector<Step> steps;
    {
        RunContext window;
        // The peak of the window's chain alone, from the memory the process holds now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKiB("VmRSS:");
        CommandSource shown;
        steps.push_back({"onglet du relevé chargé", timed([&] { shown = loadSource(record, format, config, window); })});
        TextLines fieldBook;
        CommandHost host;
        host.reopen = [&](const std::string &path) -> std::optional<TextLines> {
            fieldBook = loadSource(path, "carnet", config, window).lines;
            return fieldBook;
        };
        steps.push_back({"conversion en deux étapes", timed([&] {
                             convert(shown, {"carnet", "obs"}, false, config, window, host);
                         })});
        // What the two tabs hold: each text and its index of line starts.
        const auto held = [](const TextLines &t) { return t.text().size() + (t.size() + 1) * sizeof(std::size_t); };
        const double texts = static_cast<double>(held(shown.lines) + held(fieldBook)) / (1 << 20);
        printSteps("fenêtre (textes des onglets en mémoire, chaque fichier écrit pendant la lecture de sa source)",
                   steps, mb, pass);
        printPeak(mb, baseKiB);
        const double peak = static_cast<double>(statusKiB("VmHWM:") - before) / 1024.0;
        fmt::print("    mémoire de la chaîne           {:8.1f} Mio, dont {:.1f} Mio de textes des onglets (relevé et "
                   "carnet, avec leurs index de lignes) : {:.1f} Mio de travail\n",
                   peak, texts, peak - texts);
    }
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
