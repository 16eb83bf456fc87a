// The profile of a leveling line: the points of each traverse with their distance from its
// start, their computed height and the level's altitude, the traverse table, and the
// forward/back pairs with the closure the closure check gives them.

#include "Core/Commands/ObsCommands.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/ProfileCommands.h"
#include "Core/Common/Text.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using Kind = ProfilePoint::Kind;

// One point as a test names it.
struct Expected {
    std::string point;
    Kind kind;
    double distance;
    double height;
    std::optional<double> level;
    int line;
};

ProfileOutcome profileOf(const std::string &fixture, const ordered_json &overrides, CapturedDiagnostics &said,
                         TempDir &dir) {
    Config config(writeConfig(dir, overrides));
    const std::string name = fileNameOf(fixture);
    const std::string path = dir.write(name, readAll(fixturePath(fixture)));
    const std::string format = extensionOf(name) == "carnet" ? "carnet" : "obs";
    return lineProfile(loadSource(path, format, config, said), config, said);
}

void expectPoints(const TraverseProfile &t, const std::vector<Expected> &expected, const std::string &where) {
    ASSERT_EQ(t.points.size(), expected.size()) << where;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const ProfilePoint &p = t.points[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(fmt::format("{}, point {} ({})", where, i, e.point));
        EXPECT_EQ(p.point, e.point);
        EXPECT_EQ(p.kind, e.kind);
        EXPECT_NEAR(p.distance, e.distance, 1e-9);
        EXPECT_NEAR(p.height, e.height, 1e-9);
        EXPECT_EQ(p.levelAltitude.has_value(), e.level.has_value());
        if (p.levelAltitude && e.level) {
            EXPECT_NEAR(*p.levelAltitude, *e.level, 1e-9);
        }
        EXPECT_EQ(p.line, e.line);
    }
}

} // namespace

// Field books: heights from the reduction's height differences, placed on the first altitude
// the level wrote; radiated sights off the line, at their station plus their own sight; the
// same heights whichever way the radiated sights are reduced.
TEST(TraverseProfile, FieldBookPointsDistancesHeightsAndLevelAltitudes) {
    struct Case {
        std::string name;
        std::string fixture;
        ordered_json settings;
        std::size_t traverse;
        std::vector<Expected> points;
    };
    const std::vector<Case> cases = {
        {"radiated sight from the backsight",
         "profile/forward_back.carnet",
         {{"rayonne", "FromLastBacksight"}},
         0,
         {{"A", Kind::Start, 0, 10.0, 10.0, 7},
          {"1001", Kind::Turning, 60, 10.3, 10.3, 8},
          {"P9", Kind::Intermediate, 97, 10.6, 10.6, 11},
          {"B", Kind::End, 110, 10.8, 10.8, 13}}},
        {"radiated sight from the last sight",
         "profile/forward_back.carnet",
         {{"rayonne", "FromLastSight"}},
         0,
         {{"A", Kind::Start, 0, 10.0, 10.0, 7},
          {"1001", Kind::Turning, 60, 10.3, 10.3, 8},
          {"P9", Kind::Intermediate, 97, 10.6, 10.6, 11},
          {"B", Kind::End, 110, 10.8, 10.8, 13}}},
        {"return leg 0.2 mm off the level",
         "profile/forward_back.carnet",
         {},
         1,
         {{"B", Kind::Start, 0, 10.8, 10.8, 18},
          {"1002", Kind::Turning, 50, 10.6, 10.6, 19},
          {"A", Kind::End, 110, 9.9998, 10.0, 22}}},
        {"no altitude at the end",
         "level_check/level_heights.carnet",
         {},
         1,
         {{"R1", Kind::Start, 0, 200, 200, 18},
          {"X", Kind::Benchmark, 40, 199, 199, 19},
          {"Y", Kind::Benchmark, 80, 199, 199.0001, 22},
          {"Z", Kind::End, 120, 199, std::nullopt, 25}}},
        {"double-run station: mean of both halves, mean lengths",
         "level_check/level_heights.carnet",
         {{"deniveleeRaar", "1deniv"}},
         2,
         {{"S", Kind::Start, 0, 50, 50, 29}, {"F", Kind::End, 40, 50.1, 50.1, 30}}},
        {"double-run station, two height differences: the forward half carries the line",
         "level_check/level_heights.carnet",
         {{"deniveleeRaar", "2deniv"}},
         2,
         {{"S", Kind::Start, 0, 50, 50, 29}, {"F", Kind::End, 40, 50.1, 50.1, 30}}},
    };
    for (const Case &c : cases) {
        CapturedDiagnostics said;
        TempDir dir;
        const ProfileOutcome r = profileOf(c.fixture, c.settings, said, dir);
        ASSERT_TRUE(r.profile) << c.name;
        ASSERT_LT(c.traverse, r.profile->traverses.size()) << c.name;
        expectPoints(r.profile->traverses[c.traverse], c.points, c.name);
    }
}

// The traverse table: number and type as the field book heads them, ends, spans, length,
// sum of the height differences, the level's difference where both ends carry an altitude,
// and the gap between them.
TEST(TraverseProfile, TraverseTableFigures) {
    struct Row {
        int number;
        std::string type, start, end;
        std::size_t spans;
        double length, heightDifference;
        std::optional<double> level, gapMm;
    };
    struct Case {
        std::string fixture;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"level_check/level_heights.carnet",
         {{1, "RA", "R1", "R2", 2, 80, 0.8, 0.8003, -0.3},
          {2, "RA", "R1", "Z", 3, 120, -1.0, std::nullopt, std::nullopt},
          {3, "RAAR", "S", "F", 1, 40, 0.1, 0.1, 0.0}}},
        {"profile/forward_back.carnet",
         {{1, "RA", "A", "B", 2, 110, 0.8, 0.8, 0.0}, {2, "RA", "B", "A", 2, 110, -0.8002, -0.8, -0.2}}},
    };
    for (const Case &c : cases) {
        CapturedDiagnostics said;
        TempDir dir;
        const ProfileOutcome r = profileOf(c.fixture, {}, said, dir);
        ASSERT_TRUE(r.profile) << c.fixture;
        ASSERT_EQ(r.profile->traverses.size(), c.rows.size()) << c.fixture;
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const TraverseProfile &t = r.profile->traverses[i];
            const Row &e = c.rows[i];
            SCOPED_TRACE(fmt::format("{}, traverse {}", c.fixture, e.number));
            EXPECT_EQ(t.number, e.number);
            EXPECT_EQ(t.type, e.type);
            EXPECT_EQ(t.start(), e.start);
            EXPECT_EQ(t.end(), e.end);
            EXPECT_EQ(t.spans, e.spans);
            EXPECT_NEAR(t.length, e.length, 1e-9);
            EXPECT_NEAR(t.heightDifference, e.heightDifference, 1e-9);
            ASSERT_EQ(t.levelDifference.has_value(), e.level.has_value());
            if (e.level) {
                EXPECT_NEAR(*t.levelDifference, *e.level, 1e-9);
                EXPECT_NEAR(*t.gapMm(), *e.gapMm, 1e-6);
            }
        }
    }
}

// A forward traverse and its return: paired, with the closure, its standard deviation, the
// tolerance and the grade that the closure check writes for the same two determinations
// (the traverses reduced with their turning points merged away).
TEST(TraverseProfile, ForwardBackPairClosureIsTheClosureChecks) {
    for (const char *method : {"dist", "obs", "nbPortees"}) {
        SCOPED_TRACE(method);
        CapturedDiagnostics said;
        TempDir dir;
        const ordered_json settings = {{"methodeSigma", method}};
        const ProfileOutcome r = profileOf("profile/forward_back.carnet", settings, said, dir);
        ASSERT_TRUE(r.profile);
        ASSERT_EQ(r.profile->pairs.size(), 1u);
        const TraversePair &pair = r.profile->pairs[0];
        EXPECT_EQ(pair.first, 0u);
        EXPECT_EQ(pair.second, 1u);
        EXPECT_FALSE(pair.sameDirection);
        EXPECT_NEAR(pair.closureMm, -0.2, 1e-9);

        // The same traverses through the reduction and the closure check.
        Config config(writeConfig(dir, settings));
        const std::string carnet = dir.path() + "/forward_back.carnet";
        const CommandOutcome reduced = convert(loadSource(carnet, "carnet", config, said), {"obs"}, true, config, said);
        ASSERT_TRUE(reduced.succeeded());
        const std::string obsPath = reduced.written.front();
        const CommandOutcome checked = closureCheck(loadSource(obsPath, "obs", config, said), config, said);
        ASSERT_TRUE(checked.succeeded());
        std::optional<std::vector<std::string>> row;
        for (const std::string &line : linesOf(readAll(checked.written.front())))
            if (startsWith(line, "Aller-Retour"))
                row = splitWhitespace(line);
        ASSERT_TRUE(row);
        // Type, grade (one or two words), origin, target, closure, sigma, tolerance.
        const std::size_t at = (*row)[1] == "Bon" || (*row)[1] == "Parfait" ? 2 : 3;
        const std::string grade(trimmed(pair.grade));
        EXPECT_EQ(grade.substr(grade.find_last_of(' ') + 1), (*row)[at - 1]);
        EXPECT_EQ(fmt::format("{:.2f}", pair.closureMm), (*row)[at + 2]);
        // The observation file holds the sigmas to 5 decimals: a hundredth of a millimetre apart at most.
        EXPECT_NEAR(pair.sigmaMm, std::stod((*row)[at + 3]), 0.0151);
        EXPECT_NEAR(pair.toleranceMm, std::stod((*row)[at + 4]), 0.0451);
    }
}

// Observation files: the height differences one after the other, their distances read from
// their comments (or their rank when none carries one), the back half of a double-run span
// and commented lines left off the line; each point with its line in the file.
TEST(TraverseProfile, ObservationFilePoints) {
    CapturedDiagnostics said;
    TempDir dir;
    const ProfileOutcome r = profileOf("obs/traverses_and_routes.obs", {}, said, dir);
    ASSERT_TRUE(r.profile);
    ASSERT_EQ(r.profile->traverses.size(), 2u);
    const TraverseProfile &loop = r.profile->traverses[0];
    EXPECT_TRUE(loop.metricDistances);
    expectPoints(loop,
                 {{"A", Kind::Start, 0, 0, std::nullopt, 8},
                  {"B", Kind::Benchmark, 40, 1.5, std::nullopt, 8},
                  {"C", Kind::Benchmark, 40, 1.75, std::nullopt, 10},
                  {"A", Kind::End, 40, 0, std::nullopt, 12}},
                 "loop");
    EXPECT_EQ(loop.spans, 3u);
    const TraverseProfile &second = r.profile->traverses[1];
    EXPECT_EQ(second.number, 2);
    EXPECT_FALSE(second.metricDistances);
    expectPoints(second, {{"D", Kind::Start, 0, 0, std::nullopt, 17}, {"E", Kind::End, 1, -0.0, std::nullopt, 17}},
                 "ranks");
    EXPECT_TRUE(r.profile->pairs.empty());
}

// Sources without a profile: another kind of file, a field book without any traverse that
// yields a height difference, a value that cannot be read (the parse report, with its line).
TEST(TraverseProfile, SourcesWithoutProfile) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics said;
    const ProfileOutcome wrong = lineProfile({"x.cor", "cor", TextLines::fromText("A 1 2 3\n")}, config, said);
    ASSERT_TRUE(wrong.refusal);
    EXPECT_EQ(wrong.refusal->text, kProfileWrongFormat);

    const ProfileOutcome empty =
        lineProfile({"vide.carnet", "carnet", TextLines::fromText("### rien\n")}, config, said);
    ASSERT_TRUE(empty.refusal);
    EXPECT_EQ(empty.refusal->kind, Refusal::Kind::NothingToConvert);

    const std::string bad = dir.write("bad.carnet", readAll(fixturePath("carnet/bad_column.carnet")));
    const ProfileOutcome failed = lineProfile(loadSource(bad, "carnet", config, said), config, said);
    ASSERT_TRUE(failed.parseFailure);
    EXPECT_FALSE(failed.profile);
}
