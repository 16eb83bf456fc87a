// Comparison of an observation file with the altitudes of a coordinate file: the altitude
// table, the rows of the .dn report, and the files that stop the comparison.

#include "Core/Formats/OBS/Comparison.h"
#include "Core/Common/Text.h"
#include "Core/Formats/ToolFiles.h"
#include "ObsToolsTestHelpers.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

std::string altitudesFixture() {
    return readAll(fixturePath("obs_tools/altitudes.cor"));
}

// The rows of the report of `obsText` against the fixture's altitudes.
std::vector<std::string> compared(const std::string &obsText) {
    // The warnings collected in said are dropped here, so a test that must look at them calls
    // compare_deniv itself, as APointGivenTwiceWithTwoAltitudesIsSaid does.
    CapturedDiagnostics said;
    ObsInFolder f(obsText);
    const std::string path = f.obs->compare_deniv(f.dir.write("base.cor", altitudesFixture()), said);
    // EXPECT_EQ and not ASSERT_EQ, because GoogleTest's ASSERT macros return without a value and
    // so cannot stand in a function that returns one.
    EXPECT_EQ(path, f.dir.file("ligne.dn"));
    return reportLines(path);
}

} // namespace

TEST(Comparison, AltitudeTableTakesSecondAndFifthFieldsLastLineWinning) {
    TempDir dir;
    const AltitudeTable table = read_base_cor(dir.write("base.cor", altitudesFixture()));
    // The table holds text and not numbers, so these comparisons are exact to the character:
    // "100.3770" would fail although it is the same altitude.
    EXPECT_EQ(table.at("R1"), "100.377");
    EXPECT_EQ(table.at("R3"), "101.250") << "a point listed twice takes its last line";
    EXPECT_EQ(table.count("R4"), 0u) << "a line of four fields is skipped";
    EXPECT_EQ(table.count("R5"), 0u) << "a line commented out gives no altitude";
    // "cent" reaches the table because reading does not judge the altitude. It becomes an error
    // once a determination uses BAD, as the two last tests of this file show from both sides.
    EXPECT_EQ(table.at("BAD"), "cent") << "altitudes are kept as written";
}

// The lines of a coordinate file as a surveyor keeps them for the adjustment, and as the
// adjustment lists its adjusted coordinates (point first, no code).
TEST(Comparison, AltitudeOfEachKindOfLine) {
    using Point = std::optional<std::pair<std::string, std::string>>;
    // Two layouts are told apart. A coded line such as "1 R2 1010.000 2005.000 100.500" has its
    // point second and its altitude fifth; an adjusted line such as "R2 0.00000 0.00000 151.77077"
    // has them first and fourth. The number of fields does not decide alone: "1001 0.00000 0.00000
    // 151.77077" gives a point, while "1 R2 1010.000 2005.000", also of four fields, gives none. A
    // numeric point name must work in both layouts, and a leading asterisk or minus sign gives
    // nothing.
    const struct {
        const char *line;
        Point point;
    } cases[] = {
        {"1 R2 1010.000 2005.000 100.500", Point({"R2", "100.500"})},
        {"5 1001 1010.000 2005.000 100.500 0.001", Point({"1001", "100.500"})},
        {"*5 R2 1010.000 2005.000 999", std::nullopt},
        {"* R2 1010.000 2005.000 999", std::nullopt},
        {"-5 R2 1010.000 2005.000 999", std::nullopt},
        {"1 R2 1010.000 2005.000", std::nullopt},
        {"  R2  0.00000 0.00000 151.77077 0.0001 0.0001 0.0002", Point({"R2", "151.77077"})},
        {"1001\t0.00000\t0.00000\t151.77077", Point({"1001", "151.77077"})},
        {"R2 0.00000 0.00000", std::nullopt},
    };
    for (const auto &c : cases) {
        // Splitting on whitespace is what lets the indented case and the tabbed case give the same
        // field positions as the others.
        std::vector<std::string> fields = splitWhitespace(c.line);
        EXPECT_EQ(altitudeOfLine(fields), c.point) << c.line;
    }
}

TEST(Comparison, AdjustedCoordinatesCompareWithObservations) {
    CapturedDiagnostics said;
    ObsInFolder f(obsLine("R1", "R2", "0.12345", "0.0004") + obsLine("R2", "R9", "1", "0.0004"));
    // The title line must give no altitude and no error, since it stands in the same file as the
    // points.
    const std::string cor = f.dir.write("compensé.cor", "Coordonnées compensées\n"
                                                         "  R1  0.00000 0.00000 100.37700 0.0 0.0 0.1\n"
                                                         "  R2  0.00000 0.00000 100.50000 0.0 0.0 0.1\n");
    const auto lines = reportLines(f.obs->compare_deniv(cor, said));
    ASSERT_EQ(lines.size(), 3u);
    // The computed difference is target minus origin, 100.500 - 100.377 = 0.123 m. The gap is
    // observed minus computed, 0.12345 - 0.12300 = 0.00045 m, written as 0.45 mm. The sigma of
    // 0.0004 m becomes 0.40 mm.
    EXPECT_EQ(columns(lines[1]), (std::vector<std::string>{"0.45", "R1", "R2", "0.12345", "0.12300", "0.40", "-"}));
    // R9 has no altitude, so the gap and the computed value are dashes, but the determination
    // keeps its row with its observed value and sigma.
    EXPECT_EQ(columns(lines[2]), (std::vector<std::string>{"-", "R2", "R9", "1.00000", "-", "0.40", "-"}));
}

// Include lines are followed, each name taken beside the file that holds it: a same-named
// file at the top of the folder is not the one read.
TEST(Comparison, CoordinateFilesIncludedAreReadFromTheFolderOfTheirIncluder) {
    TempDir dir;
    dir.write("sub/more.cor", "@deeper.cor\n1 R2 0 0 101.0\n");
    dir.write("sub/deeper.cor", "1 R3 0 0 102.0\n");
    dir.write("deeper.cor", "1 R3 0 0 999.0\n");
    const AltitudeTable table = read_base_cor(dir.write("base.cor", "1 R1 0 0 100.0\n@sub/more.cor\n1 R4 0 0 103.0\n"));
    // The whole table is compared, so R4 also proves that reading goes on in base.cor after the
    // include, and R3 at 102.0 proves that the deeper.cor of sub was taken.
    EXPECT_EQ(table, (AltitudeTable{{"R1", "100.0"}, {"R2", "101.0"}, {"R3", "102.0"}, {"R4", "103.0"}}));

    // An include that leads nowhere stops the comparison at its line.
    dir.write("sub/more.cor", "1 R2 0 0 101.0\n@absent.cor\n");
    try {
        read_base_cor(dir.file("base.cor"));
        ADD_FAILURE() << "no error";
    } catch (const ToolError &e) {
        // The error names the file that holds the faulty include line, neither base.cor where
        // reading began nor the absent file, which appears in the message instead.
        EXPECT_EQ(e.file(), dir.file("sub/more.cor"));
        EXPECT_EQ(e.line(), 2);
        EXPECT_NE(std::string(e.what()).find("absent.cor"), std::string::npos) << e.what();
    }
}

// The last altitude of a point counts; two different ones are said, naming both lines (the
// second in an included file) and the one kept. The same altitude written twice is no news.
TEST(Comparison, APointGivenTwiceWithTwoAltitudesIsSaid) {
    CapturedDiagnostics said;
    ObsInFolder f(obsLine("R1", "R3", "0.5", "0.0004"));
    f.dir.write("jour2.cor", "1 R1 0 0 100.000\n1 R3 0 0 101.250\n");
    // The include comes after both points, so the altitudes of jour2.cor are the last ones read.
    // R1 goes from "100.0" to "100.000", the same value in another spelling, and must raise no
    // warning.
    const std::string cor = f.dir.write("base.cor", "1 R1 0 0 100.0\n1 R3 0 0 99.000\n@jour2.cor\n");
    const auto lines = reportLines(f.obs->compare_deniv(cor, said));
    ASSERT_EQ(lines.size(), 2u);
    // 101.250 - 100.000 = 1.250 m computed, and 0.5 - 1.250 = -0.750 m, or -750.00 mm. With the
    // first altitude, 99.000, the gap would be 1500.00.
    EXPECT_EQ(columns(lines[1])[0], "-750.00") << "the last altitude, 101.250, is the one compared";

    const auto &kept = said.collected().diagnostics();
    ASSERT_EQ(kept.size(), 1u) << said.text();
    EXPECT_EQ(kept[0].text, "WARNING ! Point R3 donné deux fois dans le fichier de coordonnées : altitude 99.000 (" +
                                cor + ", ligne 2) puis 101.250 (" + f.dir.file("jour2.cor") +
                                ", ligne 2) ; la dernière, 101.250, est retenue.");
    EXPECT_EQ(kept[0].severity, Diagnostic::Severity::Warning);
    // The warning is attached to the second line found, the one whose altitude is kept; the first
    // is named in the text alone.
    EXPECT_EQ(kept[0].file, f.dir.file("jour2.cor"));
    EXPECT_EQ(kept[0].line, 2);
}

TEST(Comparison, RowOfTheWorkedExample) {
    const auto lines =
        compared(obsLine("R1", "R2", "0.12345", "0.0004", "RA - Portées 2 ; Total Dist : 45.2m"));
    ASSERT_EQ(lines.size(), 2u);
    // Whole lines are compared here, padding included: each of the seven columns is filled with
    // blanks to 15 characters, the last one too. The other tests compare separate column values
    // and would not notice a change of width.
    EXPECT_EQ(lines[0],
              "Ecart_mm       Origine        Cible          valeur_OBS     Valeur_COR     Sigma_mm       "
              "Distance_m     ");
    EXPECT_EQ(lines[1],
              "0.45           R1             R2             0.12345        0.12300        0.40           "
              "45.2           ");
}

TEST(Comparison, RowsOfEveryDeterminationInFileOrder) {
    const auto lines = compared("* Cheminement n°1\n" +
                                obsLine("R1", "R3", "0.874", "0.001", "RA - Portées 2 ; Total Dist : 12m") +
                                obsLine("R1", "X9", "1.5", "0.001", "RA - Portées 2 ; Total Dist : 30m") +
                                "*4 R1 R2 0.2 0.001 0 0 0\n" + "* Cheminement n°2\n" +
                                obsLine("Y1", "R2", "-0.3", "-0.002", "RA - Portées 2 ; Total Dist : 0.0m") +
                                obsLine("R3", "R1", "-0.873", "0.001"));
    ASSERT_EQ(lines.size(), 5u) << "commented determinations have no row";
    // First row: 101.250 - 100.377 = 0.873 m, so 0.874 leaves 1.00 mm. The last row runs the other
    // way, so the computed value changes sign and the zero gap must be written without a minus
    // sign. A negative sigma keeps its sign in the report, and a distance of 0.0 is shown as a
    // dash, like one that is not given.
    const std::vector<std::vector<std::string>> rows = {
        {"1.00", "R1", "R3", "0.87400", "0.87300", "1.00", "12.0"},
        {"-", "R1", "X9", "1.50000", "-", "1.00", "30.0"}, // target missing from the coordinates
        {"-", "Y1", "R2", "-0.30000", "-", "-2.00", "-"},  // origin missing; deactivated; distance 0
        {"0.00", "R3", "R1", "-0.87300", "-0.87300", "1.00", "-"},
    };
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(columns(lines[i + 1]), rows[i]) << lines[i + 1];
}

TEST(Comparison, FileWithoutHeightDifferencesGivesTheTitleRowOnly) {
    // The report is written even when it has no row to hold, since compared() reads it back from
    // disk.
    EXPECT_EQ(compared("* Cheminement n°1\n").size(), 1u);
}

TEST(Comparison, FaultyCoordinateFileStopsWithoutReport) {
    CapturedDiagnostics said;
    // In the second case the byte E9 would have to open a three-byte sequence in UTF-8, but a
    // blank follows it. The last case is there because usual conversions such as strtod accept
    // "nan" as a number, so a successful conversion does not prove an altitude usable.
    const struct {
        const char *name;
        std::string cor; // empty: no coordinate file at all
        std::string obs;
        std::vector<std::string> inMessage;
    } cases[] = {
        {"missing file", "", obsLine("R1", "R2", "0.1", "0.001"), {"base.cor", "introuvable"}},
        {"not UTF-8",
         "1 R1 0 0 100.0\n1 R\xE9 0 0 101.0\n",
         obsLine("R1", "R2", "0.1", "0.001"),
         {"base.cor", "UTF-8"}},
        {"altitude of a used point not a number",
         altitudesFixture(),
         obsLine("R1", "BAD", "0.1", "0.001"),
         {"base.cor", "« cent »", "BAD"}},
        {"altitude nan",
         "1 R1 0 0 nan\n1 R2 0 0 100\n",
         obsLine("R1", "R2", "0.1", "0.001"),
         {"base.cor", "« nan »", "R1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ObsInFolder f(c.obs);
        // This stands at the path where the comparison would write its report, so an output opened
        // before the altitudes are checked would show as lost text.
        const std::string earlier = f.dir.write("ligne.dn", "earlier report\n");
        // file() gives the path without creating anything, which the missing file case relies on.
        const std::string corPath = c.cor.empty() ? f.dir.file("base.cor") : f.dir.write("base.cor", c.cor);
        try {
            f.obs->compare_deniv(corPath, said);
            ADD_FAILURE() << "no error";
        } catch (const ToolError &e) {
            for (const std::string &part : c.inMessage)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
        EXPECT_EQ(readAll(earlier), "earlier report\n") << "the earlier report stays";
    }
}

// The fixture is the one that stops the comparison when BAD is observed, so altitudes must be
// checked for the points in use and not while the table is read.
TEST(Comparison, UnusedFaultyAltitudesDoNotStopTheComparison) {
    // BAD's altitude is not a number, but no determination uses it.
    const auto lines = compared(obsLine("R1", "R2", "0.12345", "0.0004"));
    EXPECT_EQ(lines.size(), 2u);
}
