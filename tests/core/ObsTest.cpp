/*
 * Checks how observation files are written from and read back into tables of height differences,
 * working on real files in a temporary directory. On the writing side a table goes through
 * writeObsNiv, and the resulting text is split into lines and compared with a stored fixture or
 * with literal lines. On the reading side parse_niv fills contenu_niv, which stays unset until a
 * parse succeeds, so tests look at it only after parsing. Problems show up in two ways: as
 * captured diagnostics while the parse goes on, or as a ValueError that ends the operation.
 */
#include "Core/Formats/OBS/OBS.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// directory and file names such as sortie.obs cannot clash between tests.
struct ObsFixture : ::testing::Test {
    TempDir dir;

    // Writes the table with a new Config and OBS on each call and returns the whole file as text.
    // The path is the same each time, so a second call in one test replaces the first file. The
    // pair returned by writeObsNiv is copied out only when the caller passes a pointer.
    std::string write(const DNTable &table, const ordered_json &overrides = ordered_json::object(),
                      std::pair<bool, std::vector<std::string>> *result = nullptr) {
        Config config(writeConfig(dir, overrides));
        const std::string path = dir.file("sortie.obs");
        OBS obs(path, config);
        obs.content = table;
        CapturedDiagnostics said;
        auto r = obs.writeObsNiv(path, said);
        if (result)
            *result = r;
        return readAll(path);
    }
};

// Compares a written observation file with a fixture whose first two lines hold PATH and
// STAMP and whose last line holds OUTPUT for the path as given.
void expectSameAsFixture(const std::string &written, const std::string &fixture, const std::string &outPath) {
    // The text ends with a newline, so splitting leaves an empty last piece and the last real line
    // sits at size() - 2.
    std::vector<std::string> got = splitOn(written, '\n');
    std::vector<std::string> want = splitOn(readAll(fixturePath(fixture)), '\n');
    ASSERT_GE(got.size(), 3u);
    // The header holds the absolute normalised path, whereas the closing distance line holds the
    // path exactly as it was given. The two are therefore checked separately before being replaced
    // by the fixture's placeholders.
    EXPECT_EQ(got[0], "*** " + absoluteNormalPath(outPath));
    // The creation time changes with each run, so only the fixed start of the line is tested;
    // rfind with position 0 is a starts-with check.
    EXPECT_EQ(got[1].rfind("*** fichier créé le ", 0), 0u);
    got[0] = "*** PATH";
    got[1] = "*** fichier créé le STAMP";
    // A reference into got, so the assignment below changes the vector that the loop compares. It
    // stays valid because got is not resized in between.
    std::string &last = got[got.size() - 2];
    const std::string prefix = "* Distance fichier : " + outPath + " : ";
    ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
    // Only the path is masked. The distance after the prefix is kept, so the file total is still
    // compared with the fixture.
    last = "* Distance fichier : OUTPUT : " + last.substr(prefix.size());
    // Must stop here on a mismatch, because the loop indexes want with positions taken from got.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

} // namespace

TEST_F(ObsFixture, TraverseBlocksRoutesAndDistancesMatchTheFixture) {
    DNTable table;
    // A double-run loop: the back halves add nothing to the distance nor to the route.
    table[1] = {denivelee({.from = "A", .to = "B", .value = 1.5, .sigma = 0.0003, .dist = 40.0, .type = "RA", .comment = "RA - Total Dist : 40.00m ; dDist : 0.50m"}),
                denivelee({.from = "B", .to = "A", .value = -1.5, .sigma = 0.0003, .dist = 40.0, .type = "AR", .comment = "AR - Total Dist : 40.00m ; dDist : -0.50m"}),
                denivelee({.from = "B", .to = "C", .value = 0.25, .sigma = 0.0003, .dist = 30.0, .type = "RA"}),
                denivelee({.from = "C", .to = "B", .value = -0.25, .sigma = 0.0003, .dist = 30.0, .type = "AR"}),
                denivelee({.from = "C", .to = "A", .value = -1.75, .sigma = 0.0004, .dist = 50.05, .type = "RA"}),
                denivelee({.from = "A", .to = "C", .value = 1.75, .sigma = 0.0004, .dist = 50.05, .type = "AR"})};
    table[2] = {}; // an empty list writes nothing
    // The value -0.000001 rounds to zero at five decimals while being negative, so the fixture
    // settles how its sign is printed. The second row starts and ends at E with no length.
    table[3] = {denivelee({.from = "D", .to = "E", .value = -0.000001, .sigma = 0.0001, .dist = 12.34, .type = "RA"}), denivelee({.from = "E", .to = "E", .value = 0.0, .sigma = 0.0001, .dist = 0.0, .type = "RA"})};
    const std::string written = write(table);
    expectSameAsFixture(written, "obs/traverses_and_routes.obs", dir.file("sortie.obs"));
}

TEST_F(ObsFixture, HeaderLineOfTheSigmaMethod) {
    struct Case {
        ordered_json overrides;
        const char *line3;
    };
    // The reference deviation is printed as the JSON number was typed: 1.0 gives "1.0 mm" and the
    // integer 1 gives "1 mm". The pair of "dist" cases differs in nothing else.
    const Case cases[] = {
        {{{"methodeSigma", "obs"}}, "*** Gestion des écarts types : Sigma mesuré."},
        {{{"methodeSigma", "dist"}, {"ref_stdv", 1.0}},
         "*** Gestion des écarts types : Sigma pondéré sur la distance. Écart-type de référence en mm : 1.0 "
         "mm"},
        {{{"methodeSigma", "dist"}, {"ref_stdv", 1}},
         "*** Gestion des écarts types : Sigma pondéré sur la distance. Écart-type de référence en mm : 1 "
         "mm"},
        {{{"methodeSigma", "nbPortees"}, {"ref_stdv", 0.35}},
         "*** Gestion des écarts types : Sigma pondéré sur le nombre de portées. Écart-type de référence en "
         "mm : "
         "0.35 mm"},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> lines = splitOn(write({}, c.overrides), '\n');
        // An empty table: the six header lines only, no file distance.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[2], c.line3);
        EXPECT_EQ(lines[3], "*** Format :");
        EXPECT_EQ(lines[4], "***Code        Origine        Cible          Valeur         Sigma absolu   "
                            "Sigma relatif  h origine      h cible        Commentaire");
        EXPECT_EQ(lines[5], "");
        EXPECT_EQ(lines[6], "");
    }
}

TEST_F(ObsFixture, LoopsAreReportedInWritingOrder) {
    DNTable table;
    // The first row is a loop, since its origin equals its target; the second is an ordinary row
    // and must not be reported.
    table[1] = {denivelee({.from = "P3", .to = "P3", .value = 0.0, .sigma = 0.001, .dist = 1, .type = "RA"}), denivelee({.from = "P3", .to = "P4", .value = 0.1, .sigma = 0.001, .dist = 1, .type = "RA"})};
    table[4] = {denivelee({.from = "P3", .to = "P3", .value = 0.0, .sigma = 0.001, .dist = 1, .type = "RA"})};
    std::pair<bool, std::vector<std::string>> result;
    write(table, {}, &result);
    EXPECT_TRUE(result.first);
    // One entry per loop, named by its point: P3 occurs in traverses 1 and 4 and is listed twice,
    // not merged.
    EXPECT_EQ(result.second, (std::vector<std::string>{"P3", "P3"}));

    table = {{1, {denivelee({.from = "P3", .to = "P4", .value = 0.1, .sigma = 0.001, .dist = 1, .type = "RA"})}}};
    write(table, {}, &result);
    EXPECT_FALSE(result.first);
    EXPECT_TRUE(result.second.empty());
}

TEST_F(ObsFixture, RouteOfALoopAndOfAnOpenTraverse) {
    struct Case {
        std::vector<Denivelee> dns;
        const char *distanceLine;
    };
    // A route that returns to its start is written with a middle point, here C for both three and
    // four rows. The type decides what counts: B to A as RA adds its length, giving 40.0 in the
    // second case, while the AR row in the last case leaves A-B at 10.0. The length 10.25 is exact
    // in binary, so it is a true tie and goes to the even digit, 10.2.
    const Case cases[] = {
        {{denivelee({.from = "A", .to = "B", .value = 1, .sigma = 0, .dist = 10, .type = "RA"}), denivelee({.from = "B", .to = "C", .value = 1, .sigma = 0, .dist = 10, .type = "RA"}), denivelee({.from = "C", .to = "A", .value = -2, .sigma = 0, .dist = 10, .type = "RA"})},
         "* Distance cheminement : A-C-A : 30.0m."},
        {{denivelee({.from = "A", .to = "B", .value = 1, .sigma = 0, .dist = 10, .type = "RA"}), denivelee({.from = "B", .to = "C", .value = 1, .sigma = 0, .dist = 10, .type = "RA"}), denivelee({.from = "C", .to = "B", .value = -1, .sigma = 0, .dist = 10, .type = "RA"}), denivelee({.from = "B", .to = "A", .value = -1, .sigma = 0, .dist = 10, .type = "RA"})},
         "* Distance cheminement : A-C-A : 40.0m."},
        {{denivelee({.from = "A", .to = "B", .value = 1, .sigma = 0, .dist = 10.25, .type = "RA"})}, "* Distance cheminement : A-B : 10.2m."},
        {{denivelee({.from = "A", .to = "B", .value = 1, .sigma = 0, .dist = 10, .type = "RA"}), denivelee({.from = "B", .to = "A", .value = -1, .sigma = 0, .dist = 10, .type = "AR"})}, "* Distance cheminement : A-B : 10.0m."},
    };
    for (const Case &c : cases) {
        const std::vector<std::string> lines = splitOn(write({{1, c.dns}}), '\n');
        ASSERT_GE(lines.size(), 4u);
        // Counted from the end: the empty piece after the last newline, the file distance, one
        // more line, then the route. The size check above keeps this unsigned subtraction from
        // wrapping.
        EXPECT_EQ(lines[lines.size() - 4], c.distanceLine);
    }
}

TEST_F(ObsFixture, WrittenThenReadBackGivesTheSameHeightDifferences) {
    CapturedDiagnostics said;
    DNTable table;
    // 1.234564 has more decimals than the file keeps and comes back as 1.23456. The point 1001
    // checks that a name made of digits remains text.
    table[1] = {denivelee({.from = "A", .to = "1001", .value = 1.234564, .sigma = 0.00031, .dist = 41.0, .type = "RA", .comment = "RA - Total Dist : 41.00m ; dDist : -1.00m"}),
                denivelee({.from = "1001", .to = "B", .value = -0.2, .sigma = 0.00031, .dist = 45.0, .type = "RA", .comment = "RA - Total Dist : 45.00m ; dDist : -1.00m"})};
    table[3] = {
        denivelee({.from = "B", .to = "C", .value = 0.5, .sigma = 0.0002, .dist = 12.0, .type = ""}),
        denivelee({.from = "C", .to = "B", .value = -0.5, .sigma = 0.0002, .dist = 12.0, .type = "AR", .comment = "AR - Portées : 2 ; Total Dist : 12.00m ; dDist : 0.0m"})};
    write(table);
    Config config(writeConfig(dir));
    // A second OBS object does the reading, so everything compared below has passed through the
    // file.
    OBS obs(dir.file("sortie.obs"), config);
    obs.parse_niv(said);
    ASSERT_TRUE(obs.contenu_niv);
    const DNTable &got = *obs.contenu_niv;
    ASSERT_EQ(got.size(), 2u);
    ASSERT_EQ(got.begin()->first, 1);
    ASSERT_EQ(std::next(got.begin())->first, 2); // renumbered in file order
    // Expected numbers take the same path as the file, formatted to five decimals and parsed
    // again, which makes exact equality of doubles valid. Distance and type are left out; distance
    // is checked separately because it does not always survive the round trip.
    auto expectSame = [](const Denivelee &w, const Denivelee &r) {
        EXPECT_EQ(r.origin, w.origin);
        EXPECT_EQ(r.target, w.target);
        EXPECT_EQ(r.value, *parseDecimal(fixedText(*w.value, 5)));
        EXPECT_EQ(r.sigma, *parseDecimal(fixedText(w.sigma, 5)));
        EXPECT_EQ(r.comment, w.comment);
        EXPECT_TRUE(r.active);
        EXPECT_FALSE(r.toComment);
    };
    ASSERT_EQ(got.at(1).size(), 2u);
    expectSame(table[1][0], got.at(1)[0]);
    expectSame(table[1][1], got.at(1)[1]);
    // Written as 45.0 but read as -1.0, whereas the row whose comment also has a "Portées" part
    // gets its 12.0 back.
    EXPECT_EQ(got.at(1)[1].dist, -1.0);
    ASSERT_EQ(got.at(2).size(), 2u);
    expectSame(table[3][0], got.at(2)[0]);
    expectSame(table[3][1], got.at(2)[1]);
    EXPECT_EQ(got.at(2)[1].dist, 12.0);
}

TEST_F(ObsFixture, ReadingTraversesMarkersAndCommentedLines) {
    Config config(writeConfig(dir));
    OBS obs(fixturePath("obs/markers_and_comments.obs"), config);
    CapturedDiagnostics diags;
    obs.parse_niv(diags);
    const DNTable &got = *obs.contenu_niv;
    // Lines before the first marker form traverse 1, so the first marker opens traverse 2;
    // two markers in a row give an empty traverse.
    ASSERT_EQ(got.size(), 4u);
    ASSERT_EQ(got.at(1).size(), 1u);
    EXPECT_EQ(got.at(1)[0].origin, "AVANT");
    ASSERT_EQ(got.at(2).size(), 3u);
    EXPECT_EQ(got.at(2)[0].origin, "A");
    EXPECT_FALSE(got.at(2)[0].toComment);
    EXPECT_EQ(got.at(2)[1].origin, "B"); // "*4" line: a commented height difference
    EXPECT_TRUE(got.at(2)[1].toComment);
    EXPECT_EQ(got.at(2)[1].value, 0.2);
    // Being inactive and being commented out are separate flags: the row before this one tests
    // toComment, this one tests active.
    EXPECT_FALSE(got.at(2)[2].active);
    EXPECT_TRUE(got.at(3).empty());
    ASSERT_EQ(got.at(4).size(), 1u);
    EXPECT_EQ(got.at(4)[0].origin, "D");
    // A row with too few fields, such as "4 X Y 0.1", is reported and the parse still completes
    // instead of throwing.
    EXPECT_EQ(diags.lines(), (std::vector<std::string>{
                                 "ERROR ! La ligne n'est pas une dénivelée. Lecture impossible.",
                                 "Erreur à la lecture de la ligne :  4 X Y 0.1",
                                 "ERROR ! La ligne n'est pas une dénivelée. Lecture impossible.",
                             }));
}

TEST_F(ObsFixture, MarkersNumbered5And9GiveTraverses1And2) {
    CapturedDiagnostics said;
    Config config(writeConfig(dir));
    // No row precedes the first marker here, so that marker opens traverse 1. The numbers 5 and 9
    // in the text have no effect on the keys.
    OBS obs(dir.write("m.obs", "* Cheminement n°5\n4 A B 0.1 0.001 0 0 0\n* Cheminement n°9\n"
                               "4 C D 0.2 0.001 0 0 0\n4 D E 0.3 0.001 0 0 0\n"),
            config);
    obs.parse_niv(said);
    ASSERT_EQ(obs.contenu_niv->size(), 2u);
    EXPECT_EQ(obs.contenu_niv->at(1).size(), 1u);
    EXPECT_EQ(obs.contenu_niv->at(2).size(), 2u);
}

TEST_F(ObsFixture, NonNumericHeightDifferenceStopsTheParseAndKeepsTheEarlierTable) {
    CapturedDiagnostics said;
    Config config(writeConfig(dir));
    OBS obs(dir.write("b.obs", "* Cheminement n°1\n4 A B 0.1 0.001 0 0 0\n"), config);
    obs.parse_niv(said);
    ASSERT_EQ(obs.contenu_niv->at(1).size(), 1u);

    OBS bad(dir.write("c.obs", "* Cheminement n°1\n\n4 A B 0.1 0.001 0 0 0\n*4 B C 0,2 0.001 0 0 0\n"),
            config);
    try {
        bad.parse_niv(said);
        FAIL();
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "Ligne 4 : « 0,2 » n'est pas un nombre.");
    }
    // This object had no table before, so the valid A to B row read ahead of the error must not
    // appear as a partial result.
    EXPECT_FALSE(bad.contenu_niv);
}

// The tools read the observation file as its editor holds it, saved or not: the edited
// lines are parsed, not the ones on disk.
TEST_F(ObsFixture, ParseReadsTheEditedLinesNotTheFileOnDisk) {
    CapturedDiagnostics said;
    Config config(writeConfig(dir));
    OBS obs(dir.write("d.obs", "4 A B 0.1 0.001 0 0 0\n"), config);
    // Each element is one line and keeps its own newline. The value 0.19345 differs from the 0.1
    // on disk, which shows which text was parsed.
    obs.setCurrentContent(std::vector<std::string>{"4 A B 0.19345 0.001 0 0 0\n"});
    obs.parse_niv(said);
    EXPECT_EQ(obs.contenu_niv->at(1)[0].value, 0.19345);
    // A value that is not a number in the edited text stops the parse, naming its line.
    obs.setCurrentContent(std::vector<std::string>{"* titre\n", "4 A B x 0.001 0 0 0\n"});
    try {
        obs.parse_niv(said);
        FAIL() << "no error";
    } catch (const ValueError &e) {
        EXPECT_EQ(e.line(), 2);
    }
}

TEST_F(ObsFixture, UnwritableHeightDifferenceKeepsTheEarlierFile) {
    CapturedDiagnostics said;
    Config config(writeConfig(dir));
    const std::string path = dir.write("garde.obs", "ancien\n");
    OBS obs(path, config);
    Denivelee noValue = denivelee({.from = "A", .to = "B", .value = 0, .sigma = 0, .dist = 0, .type = "RA"});
    noValue.value.reset();
    // The row without a value comes second, so the failure arises after a valid row has been
    // accepted.
    obs.content[1] = {denivelee({.from = "A", .to = "B", .value = 0.1, .sigma = 0, .dist = 1, .type = "RA"}), noValue};
    EXPECT_THROW(obs.writeObsNiv(path, said), ValueError);
    EXPECT_EQ(readAll(path), "ancien\n");
    int files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    // The two files are garde.obs and the configuration; a third would be a leftover of the failed
    // write.
    EXPECT_EQ(files, 2);
}
