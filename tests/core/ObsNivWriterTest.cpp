// The observation file written while the traverses are reduced: the route of a traverse
// kept without its height differences, and the same file, diagnostic lines, refusals and
// progress as the whole table reduced first and written after.

#include "Core/Formats/OBS/ObsNivWriter.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Progress.h"
#include "Core/Common/Text.h"
#include "Core/Conversion/Conversion.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/OBS/OBS.h"
#include "bench/RecordGenerator.h"
#include "core/NivellementTestHelpers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <typeinfo>

using namespace nivtest;

namespace {

using Lines = std::vector<std::string>;
using Name = std::optional<std::string>;

Denivelee leg(Name from, Name to, const char *type = "RA") {
    Denivelee d;
    d.origin = std::move(from);
    d.target = std::move(to);
    d.type = type;
    return d;
}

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
        {"A->C", {leg("A", "B"), leg("B", "C")}, "A-C"},
        {"there and back", {leg("A", "B"), leg("B", "C"), leg("C", "B"), leg("B", "A")}, "A-C-A"},
        {"odd loop: its middle target", {leg("A", "B"), leg("B", "C"), leg("C", "A")}, "A-C-A"},
        {"even loop: its middle target",
         {leg("A", "B"), leg("B", "C"), leg("C", "D"), leg("D", "A")},
         "A-D-A"},
        {"turnaround after the middle",
         {leg("A", "B"), leg("B", "C"), leg("C", "D"), leg("D", "E"), leg("E", "D"), leg("D", "A")},
         "A-E-A"},
        {"every turnaround", {leg("A", "B"), leg("B", "A"), leg("A", "B"), leg("B", "A")}, "A-B-A-B-A"},
        {"back halves left out",
         {leg("A", "B"), leg("B", "A", "AR"), leg("B", "C"), leg("C", "B", "AR"), leg("C", "B", ""),
          leg("B", "C", "AR"), leg("B", "A", "RAAR"), leg("A", "B", "AR")},
         "A-C-A"},
        {"last forward, then a back half", {leg("A", "B"), leg("B", "A", "AR")}, "A-B"},
        {"only back halves", {leg("B", "A", "AR"), leg("C", "B", "AR")}, "B-B"},
        {"one height difference on one point", {leg("A", "A")}, "A-A-A"},
        {"a loop with one leg missing its target", {leg("A", Name()), leg(Name(), "A")}, "A--A"},
        {"an absent name is not an empty one", {leg(Name(), "X"), leg("X", "")}, "--"},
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
            dns.push_back(leg(from, to, types[pick(5)]));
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

template <class Write> Written written(const std::string &path, Write write) {
    Written w;
    CapturedDiagnostics diags;
    try {
        auto [error, loops] = write();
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
    return written(path, [&] {
        OBS obs(path, config, File::forWriting);
        obs.content = content.provideDNdict(config.niv(), suppr);
        return obs.writeObsNiv(path);
    });
}

Written writtenWhileReducing(Config &config, const ContentFileNiv &content, bool suppr,
                             const std::string &path) {
    return written(path, [&] {
        OBS obs(path, config, File::forWriting);
        return obs.writeObsNiv(path, content, suppr);
    });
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
                carnet.parse_niv();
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
        auto record = makeFileObject(recordExtension(kind),
                                     dir.write(std::string("g.") + recordExtension(kind), rec.text), config);
        record->parse_niv();
        Carnet carnet(*writeDestination(*record, recordExtension(kind), "carnet").writtenPath, config);
        carnet.parse_niv();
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
    setProgressListener([&](ProgressStage stage, std::size_t done, std::size_t total) {
        reports.push_back({stage, done, total});
    });
    TempDir dir;
    Config config(writeConfig(dir));
    OBS obs(dir.file("long.obs"), config, File::forWriting);
    obs.writeObsNiv(dir.file("long.obs"), content, false);
    setProgressListener({});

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
