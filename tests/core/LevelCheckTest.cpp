// The reduction of a field book held against the heights the level computed itself: the
// altitudes written in the field book, taken within their traverse, the tolerance from their
// decimals, the lines said and the outcome of the command.

#include "Core/Commands/LevelingCommands.h"
#include "Core/Formats/Carnet/LigneCarnetNiv.h"
#include "Core/Nivellement/LevelCheck.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

const std::string kSummaryWithGap =
    "Contrôle niveau : 5 dénivelées sur 6 conformes à 0,15 mm près, 1 sans altitude du niveau";

std::vector<std::string> checkLines(const CapturedDiagnostics &said) {
    std::vector<std::string> lines;
    for (const std::string &line : said.lines())
        if (line.find("Contrôle niveau") != std::string::npos)
            lines.push_back(line);
    return lines;
}

} // namespace

// Three traverses: a radiated sight and a foresight 0.3 mm off the level's height; the same
// start name at another altitude with an altitude to 4 decimals and a point without one; a
// double-run station whose altitude follows its second backsight.
TEST(LevelCheck, EachHeightDifferenceAgainstTheLevelsAltitudesOfItsTraverse) {
    struct Case {
        bool removeTurningPoints;
        std::string summary;
        std::string gap;
    };
    const Case cases[] = {
        {false, kSummaryWithGap,
         "WARNING ! Contrôle niveau, cheminement n° 1, ligne 13 : dénivelée de 1001 à R2 observée 0.30000 m, "
         "niveau 0.30030 m, écart -0.300 mm"},
        // Merged over the turning point 1001: R1's altitude from the start of the traverse.
        {true, "Contrôle niveau : 4 dénivelées sur 5 conformes à 0,15 mm près, 1 sans altitude du niveau",
         "WARNING ! Contrôle niveau, cheminement n° 1, ligne 13 : dénivelée de R1 à R2 observée 0.80000 m, "
         "niveau 0.80030 m, écart -0.300 mm"},
    };
    for (const Case &c : cases) {
        CapturedDiagnostics said;
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write("h.carnet", readAll(fixturePath("level_check/level_heights.carnet")));
        const CommandOutcome r =
            convert(loadSource(path, "carnet", config, said), {"obs"}, c.removeTurningPoints, config, said);
        ASSERT_TRUE(r.succeeded());
        ASSERT_TRUE(r.steps[0].levelCheck);
        const LevelCheckOutcome &check = *r.steps[0].levelCheck;
        EXPECT_TRUE(check.disagrees());
        EXPECT_EQ(check.compared - check.agreeing, 1u);
        EXPECT_EQ(check.withoutHeights, 1u);
        EXPECT_EQ(checkLines(said), (std::vector<std::string>{c.summary, c.gap}));
        // The disagreement is about the line of R2's foresight in the field book.
        bool found = false;
        for (const Diagnostic &d : said.collected().diagnostics())
            if (d.text == c.gap) {
                found = true;
                EXPECT_EQ(d.severity, Diagnostic::Severity::Warning);
                EXPECT_EQ(d.line, 13);
                EXPECT_EQ(d.file, path);
            }
        EXPECT_TRUE(found);
    }
}

// The records carry the altitudes their readings give: converted straight to an observation
// file, every height difference with two altitudes agrees, and each one is counted once.
TEST(LevelCheck, RecordsConvertedStraightToObservationsAgreeWithTheirLevel) {
    for (RecordKind kind : {RecordKind::GSI8, RecordKind::GSI16, RecordKind::DAT_RA, RecordKind::DAT_RAAR,
                            RecordKind::GSI8_aBF, RecordKind::DAT_aBF, RecordKind::DAT_aBFFB}) {
        for (bool removeTurningPoints : {false, true}) {
            RecordOptions o;
            o.kind = kind;
            o.spans = 400;
            o.spansPerTraverse = 60;
            CapturedDiagnostics said;
            TempDir dir;
            Config config(writeConfig(dir));
            const std::string path =
                dir.write(std::string("r.") + recordExtension(kind), generateRecord(o).text);
            const std::string format = recordExtension(kind);
            const CommandOutcome r = convert(loadSource(path, format, config, said), {"carnet", "obs"},
                                             removeTurningPoints, config, said);
            const std::string name = std::string(recordKindName(kind)) + (removeTurningPoints ? " merged" : "");
            ASSERT_TRUE(r.succeeded()) << name;
            ASSERT_EQ(r.steps.size(), 2u);
            EXPECT_FALSE(r.steps[0].levelCheck) << name; // the field book step checks nothing
            ASSERT_TRUE(r.steps[1].levelCheck) << name;
            const LevelCheckOutcome &check = *r.steps[1].levelCheck;
            std::size_t heightDifferences = 0;
            for (const std::string &line : linesOf(readAll(dir.file("r.obs"))))
                heightDifferences += line.rfind("4 ", 0) == 0;
            EXPECT_EQ(check.compared + check.withoutHeights, heightDifferences) << name;
            EXPECT_GT(check.compared, heightDifferences / 2) << name;
            EXPECT_EQ(check.agreeing, check.compared) << name;
            const std::vector<std::string> lines = checkLines(said);
            ASSERT_EQ(lines.size(), 1u) << name;
            EXPECT_EQ(lines[0].rfind(fmt::format("Contrôle niveau : {0} dénivelées sur {0} conformes à 0,015 mm près",
                                                 check.compared),
                                     0),
                      0u)
                << lines[0];
        }
    }
}

TEST(LevelCheck, ToleranceIsOneAndAHalfUnitsOfTheLastDecimalWritten) {
    struct Case {
        std::string altitude;
        int decimals;
    };
    const Case cases[] = {{"100.50000", 5}, {"100.5", 1}, {"100", 0}, {"1.0025e2", 2}, {"1.25e-3", 5}};
    for (const Case &c : cases) {
        LigneCarnetNiv line;
        line.parseLine("R1 nan nan nan nan nan nan " + c.altitude);
        EXPECT_EQ(line.altiDecimals, c.decimals) << c.altitude;
    }
    EXPECT_DOUBLE_EQ(LevelCheck::toleranceFor(5), 0.000015);
    EXPECT_DOUBLE_EQ(LevelCheck::toleranceFor(2), 0.015);
}
