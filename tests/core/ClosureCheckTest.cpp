// Forward/back closure check: sections gathered from an observation file, pair and block
// rows, grades at their boundaries, and the .AR report written beside the file.

#include "Core/Formats/OBS/ClosureCheck.h"
#include "ObsToolsTestHelpers.h"

#include <gtest/gtest.h>

namespace {

// The report of an observation file given as text, as its lines.
std::vector<std::string> reportOf(const std::string &obsText, const std::string &checkAr = "KeepAllDeniv") {
    CapturedDiagnostics said;
    // The observation text goes into a folder of its own with only `check_ar` varied, so each
    // report depends on nothing but its arguments. Checking the returned path here means that
    // every test using this helper also verifies that the report lands beside the observation
    // file, under the same stem with the extension AR.
    ObsInFolder f(obsText, {{"check_ar", checkAr}});
    const std::string path = f.obs->check_AR(said);
    EXPECT_EQ(path, f.dir.file("ligne.AR"));
    return reportLines(path);
}

} // namespace

// The comparison covers the whole report text, so a change in column width, padding, row order or
// rounding shows here even where the tests below look at single columns. A deliberate change of
// layout needs the expected fixture changed with it.
TEST(ClosureCheck, ReportOfSectionsPairsBlocksAndSinglesMatchesItsFixture) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path =
        dir.write("closure_sections.obs", readAll(fixturePath("obs_tools/closure_sections.obs")));
    OBS obs(path, config);
    obs.parse_niv(said);
    EXPECT_EQ(readAll(obs.check_AR(said)), readAll(fixturePath("obs_tools/closure_sections.expected.AR")));
}

// Heights are in metres, closures and sigmas in millimetres. Opposite senses are added: 0.12345 -
// 0.12301 = 0.00044 m, shown as 0.44. S combines the two sigmas as sqrt(0.4² + 0.3²) = 0.50, and
// the tolerance T shown for it is 1.28. Since 0.44 lies between 0.10 and S, the grade is Bon.
TEST(ClosureCheck, PairRowOfTheWorkedExample) {
    const auto lines =
        reportOf(obsLine("A", "B", "0.12345", "0.0004") + obsLine("B", "A", "-0.12301", "0.0003"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(columns(lines[1]),
              (std::vector<std::string>{"Aller-Retour", "   Bon", "A", "B", "0.44", "0.50", "1.28", "0.12345",
                                        "-0.12301", "0.40", "0.30", "-", "-"}));
    // The deactivation note is padded to 25 characters even when empty.
    EXPECT_EQ(lines[1].size(), 13 * 15 + 25u);
}

// The grades are tried in order on the values rounded to two decimals: under 0.10 is Parfait,
// under S is Bon, under T is Moyen, the rest is Mauvais. An equal value falls into the worse
// grade, so 0.50 against S = 0.50 is Moyen. With both sigmas zero, 0.05 is still Parfait because
// that limit does not depend on S, while 0.10 is already Mauvais.
TEST(ClosureCheck, GradesAreStrictOnTheRoundedValues) {
    // Two determinations from A to B: the closure is the first minus the second.
    const struct {
        const char *name;
        const char *value1, *sigma1, *sigma2;
        const char *closure, *sigma, *tolerance, *grade;
    } cases[] = {
        {"closure under 0.1 mm", "0.00009", "0.0003", "0.0004", "0.09", "0.50", "1.28", "   Parfait"},
        {"closure of exactly 0.10 mm", "0.0001", "0.0003", "0.0004", "0.10", "0.50", "1.28", "   Bon"},
        {"closure just under S", "0.00049", "0.0003", "0.0004", "0.49", "0.50", "1.28", "   Bon"},
        {"closure equal to S", "0.0005", "0.0003", "0.0004", "0.50", "0.50", "1.28", "*  Moyen"},
        {"closure just under T", "0.00127", "0.0003", "0.0004", "1.27", "0.50", "1.28", "*  Moyen"},
        {"closure equal to T", "0.00128", "0.0003", "0.0004", "1.28", "0.50", "1.28", "** Mauvais"},
        {"negative closure graded by its size", "-0.0005", "0.0003", "0.0004", "-0.50", "0.50", "1.28",
         "*  Moyen"},
        {"both sigmas zero, 0.05 mm", "0.00005", "0", "0", "0.05", "0.00", "0.00", "   Parfait"},
        {"both sigmas zero, 0.10 mm", "0.0001", "0", "0", "0.10", "0.00", "0.00", "** Mauvais"},
        // S = 0.0035355 rounds to 0.00 and T is computed from the rounded S.
        {"T from the rounded S", "0.0001", "0.0000025", "0.0000025", "0.10", "0.00", "0.00", "** Mauvais"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The second height difference is 0, so the closure equals `value1` in millimetres with
        // its sign kept. In the last case the unrounded S would give T = 0.0035355 × 2.56, about
        // 0.009, shown as 0.01; the expected 0.00 proves that T starts from the rounded S.
        const auto lines = reportOf(obsLine("A", "B", c.value1, c.sigma1) + obsLine("A", "B", "0", c.sigma2));
        ASSERT_EQ(lines.size(), 2u);
        const auto row = columns(lines[1]);
        EXPECT_EQ(row[0], "Aller-Aller");
        EXPECT_EQ(row[4], c.closure);
        EXPECT_EQ(row[5], c.sigma);
        EXPECT_EQ(row[6], c.tolerance);
        EXPECT_EQ(row[1], c.grade);
    }
}

// A section is the unordered pair of its end points, whatever the traverse. The cases cover both
// senses, loops, commented lines and names that would collide if the two points were simply joined
// by a dash. A row count that differs from `types` means that sections were wrongly merged or
// split.
TEST(ClosureCheck, SectionsGatherDeterminationsOfTheSameTwoPoints) {
    const struct {
        const char *name;
        std::string obs;
        std::vector<std::string> types; // first column of every row after the titles
    } cases[] = {
        {"forward and back",
         obsLine("A", "B", "1", "0.001") + obsLine("B", "A", "-1", "0.001"),
         {"Aller-Retour"}},
        {"twice forward", obsLine("A", "B", "1", "0.001") + obsLine("A", "B", "1", "0.001"), {"Aller-Aller"}},
        {"back then forward: the first member names the section",
         obsLine("B", "A", "-1", "0.001") + obsLine("A", "B", "1", "0.001"),
         {"Aller-Retour"}},
        {"in two traverses",
         "* Cheminement n°1\n" + obsLine("A", "B", "1", "0.001") + "* Cheminement n°2\n" +
             obsLine("B", "A", "-1", "0.001"),
         {"Aller-Retour"}},
        {"a loop pairs with a second loop",
         obsLine("A", "A", "0.001", "0.001") + obsLine("A", "A", "0", "0.001"),
         {"Aller-Aller"}},
        {"commented determinations take no part",
         obsLine("A", "B", "1", "0.001") + "*4 B A -1 0.001 0 0 0\n",
         {"Pas de retour"}},
        // "A-B" to "C" and "A" to "B-C" both read A-B-C, yet they are two different sections.
        {"point names holding a dash",
         obsLine("A-B", "C", "1", "0.001") + obsLine("A", "B-C", "1", "0.001"),
         {"Pas de retour", "Pas de retour"}},
        {"sections in the order of their first member",
         obsLine("C", "D", "1", "0.001") + obsLine("A", "B", "1", "0.001") + obsLine("D", "C", "-1", "0.001"),
         {"Aller-Retour", "Pas de retour"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = reportOf(c.obs);
        std::vector<std::string> types;
        // Row 0 holds the column titles, so the rows compared start at 1.
        for (std::size_t i = 1; i < lines.size(); ++i)
            types.push_back(columns(lines[i])[0]);
        EXPECT_EQ(types, c.types);
    }
}

// A section measured once has no closure, S, T or grade, so those columns hold a dash while its
// value, sigma and distance are still shown. Its row also stops after the 13 columns of 15
// characters, without the note field that pair rows carry. Under JustDenivMult the row disappears
// and the C-D pair alone remains.
TEST(ClosureCheck, SinglesOnlyUnderKeepAllDeniv) {
    const std::string obs = obsLine("A", "B", "0.5", "0.001", "RA - Portées 2 ; Total Dist : 45.2m") +
                            obsLine("C", "D", "1", "0.001") + obsLine("D", "C", "-1", "0.001");
    const auto all = reportOf(obs, "KeepAllDeniv");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(columns(all[1]), (std::vector<std::string>{"Pas de retour", "-", "A", "B", "-", "-", "-",
                                                         "0.50000", "-", "1.00", "-", "45.2", "-"}));
    EXPECT_EQ(all[1].size(), 13 * 15u);
    const auto pairsOnly = reportOf(obs, "JustDenivMult");
    ASSERT_EQ(pairsOnly.size(), 2u);
    EXPECT_EQ(columns(pairsOnly[1])[0], "Aller-Retour");
}

TEST(ClosureCheck, BlockOfThreeListsItsMembersThenEveryPair) {
    const auto lines = reportOf(obsLine("A", "B", "1.0", "0.001") + obsLine("B", "A", "-1.002", "0.001") +
                                obsLine("A", "B", "1.001", "0.001"));
    // Title, block heading, 3 members, 3 pairs and the closing line make 9. Members take rows 2 to
    // 4 and pairs rows 5 to 7, which the indices below rely on.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "***3 déterminations : 2 allers / 1 retours");
    EXPECT_EQ(columns(lines[2]), (std::vector<std::string>{"A1", "1.00000"}));
    EXPECT_EQ(columns(lines[3]), (std::vector<std::string>{"R1", "-1.00200"}));
    EXPECT_EQ(columns(lines[4]), (std::vector<std::string>{"A2", "1.00100"}));
    EXPECT_EQ(lines[4].size(), 3 * 15u) << "an active member's third field is blank";
    // Pairs i < j in member order, with their own closures: sum across senses, difference otherwise.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"A1-R1", "-2.00"}, {"A1-A2", "-1.00"}, {"R1-A2", "-1.00"}};
    // A1-R1 is 1.0 - 1.002 = -2.00 mm and A1-A2 is 1.0 - 1.001 = -1.00 mm. R1-A2 joins opposite
    // senses, so it is a sum: -1.002 + 1.001 = -1.00 mm.
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        const auto row = columns(lines[5 + k]);
        EXPECT_EQ(row[0], pairs[k].first);
        EXPECT_EQ(row[4], pairs[k].second) << pairs[k].first;
    }
    EXPECT_EQ(columns(lines[7])[2], "B") << "a pair starting with a back member shows its own origin";
    EXPECT_EQ(lines[8], "***Fin de la travée");
}

// A negative sigma or a negative code deactivates a determination without removing it: the pair is
// still formed, and the note names each deactivated member by its sense, in member order.
TEST(ClosureCheck, DeactivatedMembersAreCountedAndNamedInTheNote) {
    const struct {
        const char *name;
        std::string obs;
        std::string note; // last field of the pair row
    } cases[] = {
        {"first deactivated", obsLine("A", "B", "1", "-0.001") + obsLine("B", "A", "-1", "0.001"),
         "Aller désactivé"},
        {"second deactivated", obsLine("A", "B", "1", "0.001") + obsLine("B", "A", "-1", "-0.001"),
         "Retour désactivé"},
        {"both deactivated", obsLine("A", "B", "1", "-0.001") + obsLine("A", "B", "1", "-0.001"),
         "Aller désactivé Aller désactivé"},
        {"deactivated by its code, as the adjustment reads it", obsLine("A", "B", "1", "0.001") + "-4 B A -1 0.001\n",
         "Retour désactivé"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = reportOf(c.obs);
        ASSERT_EQ(lines.size(), 2u);
        // The note begins right after the 13 fixed columns, at character 195, and is padded with
        // blanks that are trimmed before the comparison.
        std::string note = lines[1].substr(13 * 15);
        while (!note.empty() && note.back() == ' ')
            note.pop_back();
        EXPECT_EQ(note, c.note);
        // The deactivated sigma still counts in S: sqrt(2) mm.
        EXPECT_EQ(columns(lines[1])[5], "1.41");
    }
}

// A section measured many times has a row for every pair: its report, megabytes long, is
// written as it is made, whole and in order.
TEST(ClosureCheck, LongBlockIsWrittenWhole) {
    const int n = 150;
    std::string obs;
    for (int i = 0; i < n; ++i)
        obs += obsLine("A", "B", i % 2 ? "1.001" : "1.000", "0.001");
    const auto lines = reportOf(obs);
    const std::size_t pairs = n * (n - 1) / 2;
    // With n = 150 there are 11175 pairs, so the report has 11328 lines. The first pair is at 2 +
    // n, after the title, the heading and the members; the last is at 1 + n + pairs, just before
    // the closing line.
    ASSERT_EQ(lines.size(), 1 + 1 + n + pairs + 1);
    EXPECT_EQ(lines[1], "***150 déterminations : 150 allers / 0 retours");
    EXPECT_EQ(columns(lines[2 + n])[0], "A1-A2");
    EXPECT_EQ(columns(lines[2 + n])[4], "-1.00");
    EXPECT_EQ(columns(lines[1 + n + pairs])[0], "A149-A150");
    EXPECT_EQ(lines.back(), "***Fin de la travée");
}

// Column 11 takes the figure after "Total Dist" in the first determination's comment, not the one
// after "dDist", and shows one decimal. A distance of zero is treated like a missing one.
TEST(ClosureCheck, DistancesShowDashWhenAbsentOrZero) {
    const struct {
        const char *comment;
        const char *shown;
    } cases[] = {
        {"RA - Portées 2 ; Total Dist : 45.2m ; dDist : 0.1m", "45.2"},
        {"RA - Portées 2 ; Total Dist : 12m", "12.0"},
        {"RA - Portées 2 ; Total Dist : 0.0m", "-"},
        {"no distance here", "-"},
        {"", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.comment);
        const auto lines =
            reportOf(obsLine("A", "B", "1", "0.001", c.comment) + obsLine("B", "A", "-1", "0.001"));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(columns(lines[1])[11], c.shown);
    }
}

// With no section to report, the file is still written and holds its title row.
TEST(ClosureCheck, FileWithoutHeightDifferencesGivesTheTitleRowOnly) {
    const auto lines = reportOf("*** nothing measured\n* Cheminement n°1\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(startsWith(lines[0], "***Type        Validation     Origine"));
}
