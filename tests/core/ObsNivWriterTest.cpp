// The observation file written while the traverses are reduced: the route of a traverse
// kept without its height differences, and the same file, diagnostic lines, refusals and
// progress as the whole table reduced first and written after.

#include "Core/Formats/OBS/ObsNivWriter.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Text.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/OBS/OBS.h"
#include "bench/RecordGenerator.h"
#include "core/NivellementTestHelpers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <typeinfo>

using namespace nivtest;

namespace {

using Lines = std::vector<std::string>;
using Name = std::optional<std::string>;

std::string streamedRoute(const std::vector<Denivelee> &dns) {
    TraverseRoute route;
    for (const Denivelee &dn : dns)
        route.add(dn);
    return route.text();
}

} // namespace

TEST(TraverseRoute, CasesGiveTheRouteOfTheWholeList) {
    struct Case {
        const char *name;
        std::vector<Denivelee> dns;
        const char *want;
    };
    const Case cases[] = {
        {"A->C", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"})}, "A-C"},
        {"there and back", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "RA"})}, "A-C-A"},
        {"odd loop: its middle target", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "A", .type = "RA"})}, "A-C-A"},
        {"even loop: its middle target",
         {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "D", .type = "RA"}), denivelee({.from = "D", .to = "A", .type = "RA"})},
         "A-D-A"},
        {"turnaround after the middle",
         {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "D", .type = "RA"}), denivelee({.from = "D", .to = "E", .type = "RA"}), denivelee({.from = "E", .to = "D", .type = "RA"}), denivelee({.from = "D", .to = "A", .type = "RA"})},
         "A-E-A"},
        {"every turnaround", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "RA"}), denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "RA"})}, "A-B-A-B-A"},
        {"back halves left out",
         {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "AR"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "B", .type = "AR"}), denivelee({.from = "C", .to = "B", .type = ""}),
          denivelee({.from = "B", .to = "C", .type = "AR"}), denivelee({.from = "B", .to = "A", .type = "RAAR"}), denivelee({.from = "A", .to = "B", .type = "AR"})},
         "A-C-A"},
        {"last forward, then a back half", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "AR"})}, "A-B"},
        {"only back halves", {denivelee({.from = "B", .to = "A", .type = "AR"}), denivelee({.from = "C", .to = "B", .type = "AR"})}, "B-B"},
        {"one height difference on one point", {denivelee({.from = "A", .to = "A", .type = "RA"})}, "A-A-A"},
        {"a loop with one leg missing its target", {denivelee({.from = "A", .to = std::nullopt, .type = "RA"}), denivelee({.from = std::nullopt, .to = "A", .type = "RA"})}, "A--A"},
        {"an absent name is not an empty one", {denivelee({.from = std::nullopt, .to = "X", .type = "RA"}), denivelee({.from = "X", .to = "", .type = "RA"})}, "--"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(routeText(c.dns), c.want) << c.name;
        EXPECT_EQ(streamedRoute(c.dns), c.want) << c.name;
    }
}

// Random lists over few points, all kinds of height differences and absent names: after
// every height difference, the route so far is the route of the list so far. One route is
// cleared and reused from list to list.
TEST(TraverseRoute, RandomListsGiveTheRouteOfTheWholeList) {
    std::mt19937 random(20261215);
    const Name names[] = {"A", "B", "C", "", Name()};
    const char *types[] = {"RA", "RA", "", "RAAR", "AR"};
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    TraverseRoute route;
    std::size_t loops = 0;
    for (int list = 0; list < 3000; ++list) {
        route.clear();
        EXPECT_TRUE(route.empty());
        std::vector<Denivelee> dns;
        const std::size_t length = 1 + pick(14);
        for (std::size_t k = 0; k < length; ++k) {
            // Names of the last height difference come back often, to make turnarounds.
            Name from = names[pick(5)], to = names[pick(5)];
            if (!dns.empty() && pick(3) == 0) {
                from = dns.back().target;
                to = dns.back().origin;
            }
            dns.push_back(denivelee({.from = from, .to = to, .type = types[pick(5)]}));
            route.add(dns.back());
            ASSERT_EQ(route.text(), routeText(dns)) << "list " << list << " after " << k + 1;
        }
        const auto forward =
            std::find_if(dns.rbegin(), dns.rend(), [](const Denivelee &d) { return d.type != "AR"; });
        if (forward != dns.rend() && forward->target.value_or("") == dns.front().origin.value_or(""))
            ++loops;
    }
    EXPECT_GT(loops, 300u); // the lists hold many loops, where the middle or turnaround points are named
}

namespace {

// What one way of writing the observation file gave.
struct Written {
    std::string text; // the file at the path afterwards, its time stamp masked
    Lines diags;
    bool error = false;
    Lines loops;
    std::string refusal; // type and message of the exception, when one was thrown

    bool operator==(const Written &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Written &w) {
    out << w.text << "---\n";
    for (const std::string &l : w.diags)
        out << l << "\n";
    return out << "--- error " << w.error << " loops " << w.loops.size() << " refusal " << w.refusal;
}

std::string maskedStamp(const std::string &text) {
    std::vector<std::string> lines = splitLinesKeepEnds(text);
    std::string out;
    for (std::string &l : lines)
        out += l.rfind("*** fichier créé le ", 0) == 0 ? "*** fichier créé le STAMP\n" : l;
    return out;
}

// What `write(run)` gave: its returns or refusal, what it said to `run`, the file.
template <class Write> Written written(const std::string &path, Write write, CapturedDiagnostics &&diags = {}) {
    Written w;
    try {
        auto [error, loops] = write(diags);
        w.error = error;
        w.loops = std::move(loops);
    } catch (const std::exception &e) {
        w.refusal = std::string(typeid(e).name()) + ": " + e.what();
    }
    w.diags = diags.lines();
    w.text = fileExists(path) ? maskedStamp(readAll(path)) : "<none>";
    return w;
}

// As the field book was written into an observation file before: the whole table reduced,
// then written.
Written writtenFromTable(Config &config, const ContentFileNiv &content, bool suppr, const std::string &path) {
    return written(path, [&](RunContext &run) {
        OBS obs(path, config, File::forWriting);
        obs.content = content.provideDNdict(config.niv(), suppr, run);
        return obs.writeObsNiv(path, run);
    });
}

// With `helpers` helper threads (none: the plain walk), the progress reported to `progress`.
Written writtenWhileReducing(Config &config, const ContentFileNiv &content, bool suppr, const std::string &path,
                             unsigned helpers = RunContext::defaultHelpers(),
                             RunContext::ProgressListener progress = {}) {
    CapturedDiagnostics run(helpers);
    run.setProgressListener(std::move(progress));
    return written(
        path,
        [&](RunContext &run) {
            OBS obs(path, config, File::forWriting);
            return obs.writeObsNiv(path, content, suppr, run);
        },
        std::move(run));
}

std::size_t filesIn(const std::string &dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

struct Settings {
    bool suppr;
    const char *rayonne;
    const char *raar;
};

const Settings kSettings[] = {
    {false, "FromLastBacksight", "2deniv"}, {true, "FromLastBacksight", "2deniv"},
    {false, "FromLastSight", "1deniv"},     {true, "FromLastSight", "1deniv"},
    {true, "FromLastSight", "2deniv"},      {false, "FromLastBacksight", "1denivSigma1"},
};

ordered_json overrides(const Settings &s) {
    return {{"rayonne", s.rayonne},
            {"deniveleeRaar", s.raar},
            {"min_crap", 1000},
            {"max_crap", 9999},
            {"second_interval", false}};
}

// Both ways into the same path of a fresh folder; the same file, lines and returns.
void expectSameBothWays(const ContentFileNiv &content, const Settings &s, const std::string &what) {
    TempDir dir;
    Config config(writeConfig(dir, overrides(s)));
    const std::string path = dir.file("ligne.obs");
    const Written table = writtenFromTable(config, content, s.suppr, path);
    const Written streamed = writtenWhileReducing(config, content, s.suppr, path);
    EXPECT_EQ(streamed, table) << what << " suppr " << s.suppr << " " << s.rayonne << " " << s.raar;
    EXPECT_EQ(table.refusal, "") << what;
}

} // namespace

// The field books of the fixtures, every way of reducing them.
TEST(ObsWhileReducing, FieldBooksGiveTheFileOfTheWholeTable) {
    const char *fieldBooks[] = {
        "carnet/turning_point.carnet",
        "carnet/sections_numbered.carnet",
        "carnet/hand_edited.carnet",
        "carnet/emptied_foresight_cell.carnet",
        "gsi/single_run_intermediate.expected.carnet",
        "gsi/single_run_alternating.expected.carnet",
        "dat/english_abf_reversed_station_intermediates.expected.carnet",
        "dat/english_bf_intermediate.expected.carnet",
        "dat/french_raar.expected.carnet",
    };
    for (const Settings &s : kSettings) {
        TempDir dir;
        Config config(writeConfig(dir, overrides(s)));
        for (const char *fieldBook : fieldBooks) {
            Carnet carnet(dir.write("carnet.carnet", readAll(fixturePath(fieldBook))), config);
            {
                CapturedDiagnostics quiet;
                carnet.parse_niv(quiet);
            }
            ASSERT_FALSE(carnet.contenu_niv->listeCheminements.empty()) << fieldBook;
            expectSameBothWays(*carnet.contenu_niv, s, fieldBook);
        }
    }
}

// Generated records of every kind, with radiated sights and turning points, read into field
// books as the conversion does.
TEST(ObsWhileReducing, GeneratedRecordsGiveTheFileOfTheWholeTable) {
    for (RecordKind kind : {RecordKind::GSI8, RecordKind::GSI16, RecordKind::DAT_RA, RecordKind::DAT_RAAR,
                            RecordKind::DAT_aBFFB}) {
        RecordOptions o;
        o.kind = kind;
        o.spans = 600;
        o.seed = 3;
        o.spansPerTraverse = 40;
        o.intermediatePercent = 25;
        const GeneratedRecord rec = generateRecord(o);
        TempDir dir;
        Config config(writeConfig(dir));
        CapturedDiagnostics quiet;
        Carnet carnet(writtenFieldBook(dir.write(std::string("g.") + recordExtension(kind), rec.text), config, quiet),
                      config);
        carnet.parse_niv(quiet);
        for (const Settings &s : kSettings)
            expectSameBothWays(*carnet.contenu_niv, s, recordExtension(kind));
    }
}

// Traverses that yield nothing are not numbered; a height difference on one point is
// returned; the lines of the reduction are said as they were.
TEST(ObsWhileReducing, ModelsWithGapsLoopsAndWarnings) {
    PorteeNiv noForesight;
    noForesight.lectArr = reading("E");
    struct Case {
        const char *name;
        std::vector<CheminementNiv> traverses;
    };
    const Case cases[] = {
        {"nothing at all", {}},
        {"only an empty traverse", {CheminementNiv()}},
        {"collimation, empty and unusable traverses between two",
         {traverse({spanRA("A1", "B2"), spanRA("B1", "A2")}),
          traverse({spanRA("A", "1001"), spanRA("1001", "B")}), CheminementNiv(), traverse({noForesight}),
          traverse({spanRA("B", "1002")}), traverse({spanRA("C", "D"), spanRA("D", "C")})}},
        {"height differences on one point",
         {traverse({spanRA("P", "P"), spanRA("P", "Q"), spanRA("Q", "Q")})}},
        {"double run",
         {traverse({spanRAAR("A", "1001"), spanRAAR("1001", "B"), spanRAAR("B", "A")}, "RAAR")}},
        {"radiated sights on turning points",
         {traverse({spanWithInt("A", {"1005", "I1"}, "1001"), spanWithInt("1001", {"I2"}, "B")})}},
    };
    for (const Case &c : cases) {
        ContentFileNiv content;
        for (const CheminementNiv &t : c.traverses)
            content.addCheminement(t);
        for (const Settings &s : kSettings)
            expectSameBothWays(content, s, c.name);
    }
}

// A height difference that cannot be written: the table was wholly reduced, every line
// said, before the writing refused it. Writing while reducing says the same lines, throws
// the same error, and leaves the earlier file alone with no temporary file beside it.
// Likewise for a folder that does not exist.
TEST(ObsWhileReducing, RefusalsComeAfterEveryLineOfTheReduction) {
    PorteeNiv noForesight;
    noForesight.lectArr = reading("E");
    ContentFileNiv content;
    content.addCheminement(traverse({spanRA("A", "B"), spanRA("B", "C", 1.5e6, 0.5), spanRA("C", "D")}));
    content.addCheminement(CheminementNiv());
    content.addCheminement(traverse({spanRA("D", "E"), noForesight}));
    content.addCheminement(traverse({spanRA("E", "F", 2.5e6, 0.5)}));

    for (const Settings &s : kSettings) {
        TempDir dir;
        Config config(writeConfig(dir, overrides(s)));
        const std::string path = dir.write("ligne.obs", "ancien\n");
        const Written table = writtenFromTable(config, content, s.suppr, path);
        const Written streamed = writtenWhileReducing(config, content, s.suppr, path);
        EXPECT_EQ(streamed, table);
        EXPECT_EQ(streamed.text, "ancien\n");
        EXPECT_EQ(filesIn(dir.path()), 2u); // the earlier file and the settings folder
        EXPECT_NE(streamed.refusal.find("ValueError: La dénivelée de B à C ne peut pas être écrite"),
                  std::string::npos)
            << streamed.refusal;
        EXPECT_EQ(streamed.diags.size(), 2u);

        const std::string absent = dir.file("absent/ligne.obs");
        const Written tableAbsent = writtenFromTable(config, content, s.suppr, absent);
        const Written streamedAbsent = writtenWhileReducing(config, content, s.suppr, absent);
        EXPECT_EQ(streamedAbsent, tableAbsent);
        EXPECT_NE(streamedAbsent.refusal.find("FileError"), std::string::npos) << streamedAbsent.refusal;
        EXPECT_EQ(streamedAbsent.diags, streamed.diags);
    }
}

// The writing reports the spans reduced, a few times along a long traverse, up to all of them.
TEST(ObsWhileReducing, ProgressFollowsTheSpans) {
    CapturedDiagnostics said;
    std::vector<PorteeNiv> spans;
    for (int i = 0; i < 10000; ++i)
        spans.push_back(spanRA("P" + std::to_string(i), "P" + std::to_string(i + 1)));
    ContentFileNiv content;
    content.addCheminement(traverse({spanRA("A", "B")}));
    content.addCheminement(traverse(std::move(spans)));

    struct Report {
        ProgressStage stage;
        std::size_t done, total;
    };
    std::vector<Report> reports;
    said.setProgressListener([&](ProgressStage stage, std::size_t done, std::size_t total) {
        reports.push_back({stage, done, total});
    });
    TempDir dir;
    Config config(writeConfig(dir));
    OBS obs(dir.file("long.obs"), config, File::forWriting);
    obs.writeObsNiv(dir.file("long.obs"), content, false, said);

    ASSERT_GE(reports.size(), 3u);
    std::size_t previous = 0;
    for (const Report &r : reports) {
        EXPECT_EQ(r.stage, ProgressStage::Writing);
        EXPECT_EQ(r.total, 10001u);
        EXPECT_GE(r.done, previous);
        EXPECT_LE(r.done, r.total);
        previous = r.done;
    }
    EXPECT_EQ(reports.back().done, 10001u);
}

// --- The reduction and the writing spread over several threads.

namespace {

struct ProgressReport {
    ProgressStage stage;
    std::size_t done, total;
    bool operator==(const ProgressReport &) const = default;
};

// What writing while reducing gave with a number of helper threads (none: the plain walk;
// nothing: as many as the machine gives).
struct ThreadedRun {
    Written written;
    std::vector<ProgressReport> progress;
};

ThreadedRun writtenWithHelpers(Config &config, const ContentFileNiv &content, bool suppr,
                               const std::string &path, std::optional<unsigned> helpers) {
    ThreadedRun run;
    run.written = writtenWhileReducing(config, content, suppr, path, helpers.value_or(RunContext::defaultHelpers()),
                                       [&](ProgressStage stage, std::size_t done, std::size_t total) {
                                           run.progress.push_back({stage, done, total});
                                       });
    return run;
}

// The file, the lines said, the returns, the refusal and the progress with the default
// helper threads and with three are those of the plain walk, whose file, lines, returns and
// refusal are those of the whole table written. `before` is written at the path before each
// run (none when empty). Returns the plain walk's.
ThreadedRun expectThreadsChangeNothing(const ContentFileNiv &content, bool suppr, const ordered_json &niv,
                                       const std::string &what, const std::string &before = "") {
    TempDir dir;
    Config config(writeConfig(dir, niv));
    const std::string path = dir.file("ligne.obs");
    const auto run = [&](std::optional<unsigned> helpers) {
        if (!before.empty())
            dir.write("ligne.obs", before);
        return writtenWithHelpers(config, content, suppr, path, helpers);
    };
    const ThreadedRun plain = run(0u);
    // Both are also what the whole table reduced first, then written, gives.
    if (!before.empty())
        dir.write("ligne.obs", before);
    EXPECT_EQ(plain.written, writtenFromTable(config, content, suppr, path)) << what << ", suppr " << suppr;
    for (std::optional<unsigned> helpers : {std::optional<unsigned>(), std::optional<unsigned>(3u)}) {
        const ThreadedRun threaded = run(helpers);
        const std::string with = helpers ? "3 helpers" : "default helpers";
        EXPECT_EQ(threaded.written, plain.written) << what << ", " << with << ", suppr " << suppr;
        EXPECT_TRUE(threaded.progress == plain.progress) << what << ", " << with << ": the progress differs";
    }
    EXPECT_EQ(filesIn(dir.path()), before.empty() && !plain.written.refusal.empty() ? 1u : 2u)
        << what << ": a temporary file was left";
    return plain;
}

// The traverses of `content` again and again until the content holds `spans` spans.
ContentFileNiv repeated(const ContentFileNiv &content, std::size_t spans) {
    ContentFileNiv out;
    std::size_t n = 0;
    while (n < spans) {
        for (const CheminementNiv &c : content.listeCheminements) {
            out.addCheminement(c);
            n += c.portees.size();
        }
    }
    return out;
}

ContentFileNiv fieldBookContent(const TempDir &dir, Config &config, const char *fixture) {
    Carnet carnet(dir.write("carnet.carnet", readAll(fixturePath(fixture))), config);
    CapturedDiagnostics quiet;
    carnet.parse_niv(quiet);
    return std::move(*carnet.contenu_niv);
}

// Whether some part of `content` is one traverse long enough to be reduced straight into the
// file, and how many parts there are.
bool holdsLongTraverse(const ContentFileNiv &content) {
    const DNParts parts(content);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts.spans(i) >= 4 * DNParts::kSpansPerPart)
            return true;
    return false;
}

} // namespace

// Generated records of several kinds, short traverses and traverses long enough to be written
// as they are reduced, with radiated sights and turning points, every way of reducing them.
TEST(ObsOnThreads, GeneratedRecordsGiveThePlainWalksFile) {
    struct Case {
        RecordKind kind;
        std::size_t spans, perTraverse;
        bool longTraverse;
    };
    const Case cases[] = {
        {RecordKind::GSI8, 30000, 60, false},      {RecordKind::DAT_RAAR, 20000, 45, false},
        {RecordKind::DAT_aBFFB, 20000, 35, false}, {RecordKind::GSI16, 45000, 20000, true},
        {RecordKind::DAT_RA, 40000, 9000, false},
    };
    for (const Case &c : cases) {
        RecordOptions o;
        o.kind = c.kind;
        o.spans = c.spans;
        o.seed = 11;
        o.spansPerTraverse = c.perTraverse;
        o.intermediatePercent = c.kind == RecordKind::DAT_RAAR ? 0 : 20;
        TempDir dir;
        Config config(writeConfig(dir));
        ContentFileNiv content;
        {
            CapturedDiagnostics quiet;
            Carnet carnet(writtenFieldBook(dir.write(std::string("g.") + recordExtension(c.kind), generateRecord(o).text),
                                           config, quiet),
                          config);
            carnet.parse_niv(quiet);
            content = std::move(*carnet.contenu_niv);
        }
        const std::string what = recordKindName(c.kind);
        ASSERT_GE(DNParts(content).size(), 3u) << what;
        EXPECT_EQ(holdsLongTraverse(content), c.longTraverse) << what;
        for (const Settings &s : kSettings) {
            ordered_json niv = overrides(s);
            expectThreadsChangeNothing(content, s.suppr, niv, what);
        }
        // Comments on every line and a sigma by distance.
        expectThreadsChangeNothing(content, true, {{"verbose", true}, {"methodeSigma", "dist"}},
                                   what + " verbose");
    }
}

// Field books whose reduction warns about spans, repeated over many parts: the WARNING lines
// (with each traverse's rank in the field book) come out as the plain walk says them, and
// around a long traverse written as it is reduced.
TEST(ObsOnThreads, WarningsComeInThePlainWalksOrder) {
    TempDir dir;
    Config config(writeConfig(dir));
    PorteeNiv noForesight;
    noForesight.lectArr = reading("E");
    std::vector<PorteeNiv> longSpans;
    for (int i = 0; i < 17000; ++i)
        longSpans.push_back(i % 5000 == 7 ? noForesight
                                          : spanRA("L" + std::to_string(i), "L" + std::to_string(i + 1)));
    ContentFileNiv mixed;
    mixed.addCheminement(traverse({spanRA("A1", "B2"), spanRA("B1", "A2")}));
    mixed.addCheminement(CheminementNiv());
    mixed.addCheminement(traverse({spanRA("A", "1001"), noForesight, spanRA("1001", "B")}));
    mixed.addCheminement(traverse(longSpans));
    mixed.addCheminement(traverse({spanWithInt("B", {"1005", "I1"}, "1002"), spanRA("1002", "C")}));

    struct Case {
        const char *name;
        ContentFileNiv content;
    };
    const Case cases[] = {
        {"emptied foresight cell",
         repeated(fieldBookContent(dir, config, "carnet/emptied_foresight_cell.carnet"), 20000)},
        {"hand edited", repeated(fieldBookContent(dir, config, "carnet/hand_edited.carnet"), 20000)},
        {"collimation, empty, incomplete and long traverses", repeated(mixed, 60000)},
    };
    for (const Case &c : cases) {
        ASSERT_GT(DNParts(c.content).size(), 3u) << c.name;
        for (const Settings &s : kSettings) {
            const ThreadedRun plain = expectThreadsChangeNothing(c.content, s.suppr, overrides(s), c.name);
            EXPECT_GE(plain.written.diags.size(), 20u) << c.name;
        }
    }
}

// A height difference that cannot be written in the first part, in the middle, in a part of
// short traverses or in a long traverse written as it is reduced: every line of the
// reduction said, then the same refusal; the earlier file kept, no temporary file left.
TEST(ObsOnThreads, RefusalInTheMiddleAsThePlainWalk) {
    PorteeNiv noForesight;
    noForesight.lectArr = reading("E");
    const auto shortTraverses = [&](std::size_t count, std::size_t refusedAt) {
        ContentFileNiv content;
        for (std::size_t t = 0; t < count; ++t) {
            const std::string p = "T" + std::to_string(t) + "_";
            content.addCheminement(
                traverse({spanRA(p + "A", p + "B"),
                          t == refusedAt ? spanRA(p + "B", p + "C", 1.5e6, 0.5) : spanRA(p + "B", p + "C"),
                          t % 97 == 3 ? noForesight : spanRA(p + "C", p + "D")}));
            if (t % 301 == 5)
                content.addCheminement(CheminementNiv());
        }
        return content;
    };
    ContentFileNiv longOne = shortTraverses(3000, 1u << 30);
    std::vector<PorteeNiv> spans;
    for (int i = 0; i < 20000; ++i)
        spans.push_back(i == 12000 ? spanRA("X", "Y", 2.5e6, 0.5)
                                   : spanRA("L" + std::to_string(i), "L" + std::to_string(i + 1)));
    longOne.listeCheminements.insert(longOne.listeCheminements.begin() + 1500, traverse(std::move(spans)));

    struct Case {
        const char *name;
        ContentFileNiv content;
        ordered_json niv;
        const char *refusal;
    };
    const Case cases[] = {
        {"in a part of short traverses", shortTraverses(6000, 3500), overrides(kSettings[0]),
         "ValueError: La dénivelée de T3500_B à T3500_C ne peut pas être écrite"},
        {"in a long traverse", longOne, overrides(kSettings[2]),
         "ValueError: La dénivelée de X à Y ne peut pas être écrite"},
        {"in the first part", shortTraverses(6000, 2), overrides(kSettings[1]),
         "ValueError: La dénivelée de T2_B à T2_C ne peut pas être écrite"},
    };
    for (const Case &c : cases) {
        const ThreadedRun plain = expectThreadsChangeNothing(c.content, true, c.niv, c.name, "ancien\n");
        EXPECT_EQ(plain.written.text, "ancien\n") << c.name;
        EXPECT_NE(plain.written.refusal.find(c.refusal), std::string::npos)
            << c.name << ": " << plain.written.refusal;
        // The lines of the reduction after the refused height difference are said too.
        EXPECT_GE(plain.written.diags.size(), 40u) << c.name;
    }
}
