// DiNi records written in English ("Rb", "Rf", "Rz", "TO Start-Line <method>"), alternating
// methods, intermediate sights, and records from which nothing can be read.
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/DAT/DATline.h"
#include "DatGsiPipeline.h"
#include "ReaderTestHelpers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace readertest;

// One M5 line in the layout of the level.
std::string m5(const std::string &typeField, const std::string &f4 = "", const std::string &f5 = "",
               const std::string &f6 = "") {
    // Padding fills a field but does not cut it, so a value longer than its width pushes the later
    // bars to the right. The line break at the end lets several calls be joined with + into one
    // record.
    return fmt::format("For M5|Adr     1|{:<31}|{:<22}|{:<22}|{:<22}| \n", typeField, f4, f5, f6);
}
std::string kd1(const std::string &pt) {
    // The name is padded to 8 characters and the time follows at once. A is followed by seven
    // spaces, but a name of 8 characters or more would run into 09:00:001 and stop being a
    // separate word.
    return fmt::format("KD1       {:<8}09:00:001   7", pt);
}
std::string rd(const std::string &pt, const std::string &code, const std::string &v,
               const std::string &f6 = "") {
    // The distance is the same 10.000 m for each sight, so back and fore distances cancel at a
    // complete station. Passing f6 puts an altitude on the line of the reading itself.
    return m5(kd1(pt), code + " " + v + " m", "HD 10.000 m", f6);
}
std::string z(const std::string &pt, const std::string &v) {
    // The reading and distance fields stay blank, which leaves a line that gives only the altitude
    // of a point. It can then follow the sight it belongs to.
    return m5(kd1(pt), "", "", "Z " + v + " m");
}
std::string startLine(const std::string &method) {
    return m5("TO  Start-Line         " + method + "     7");
}

TEST(DatEnglish, StationsOfEveryMethod) {
    struct Case {
        const char *fixture;
        Strings traverses;
        Strings diags;
    };
    // Messages are compared whole and in order, so one comment line more or less fails the case. A
    // second start line opens a second traverse even when it carries on from the last point, as
    // R2->R3 does. Lines whose point is marked ##### come out as comments and add no span.
    const std::vector<Case> cases = {
        {"english_bf_intermediate.dat",
         {"RA: R1->1001, 1001->R2"},
         {"chantier.dat", "Type de cheminement : BF", "Intermediate sight.", "End of interm. sight.",
          "Intermediate sight.", "End of interm. sight.", "End-Line"}},
        {"english_abf_alternating.dat",
         {"RA: R1->1001, 1001->1002, 1002->1003, 1003->R2"},
         {"Type de cheminement : aBF", "End-Line"}},
        {"english_abffb_alternating.dat",
         {"RAAR: R1->1001, 1001->1002, 1002->R2"},
         {"Type de cheminement : aBFFB", "End-Line"}},
        {"english_bffb_bfbf.dat",
         {"RAAR: R1->1001, 1001->R2", "RAAR: R2->R3"},
         {"Type de cheminement : BFFB", "End-Line", "Type de cheminement : BFBF", "End-Line"}},
        {"mixed_vocabulary.dat",
         {"RA: A->1, 1->B", "RA: B->C"},
         {"Type de cheminement : RA", "Fin du Chem.", "Type de cheminement : BF", "End-Line"}},
        {"rejected_readings.dat",
         {"RA: R1->1001, 1001->R2"},
         {"Type de cheminement : BF", "R1##### 14:00:011 Rb 1.59000 m HD 10.000 m", "Measurement repeated",
          "1001##### 14:01:011 Rf 0.60000 m HD 10.000 m", "1001##### 14:01:01 Z 10.90000 m",
          "Measurement repeated", "End-Line"}},
    };
    for (const Case &c : cases) {
        const ParsedDat p = parseDat(fixture("dat/" + std::string(c.fixture)));
        EXPECT_EQ(traverses(p.content), c.traverses) << c.fixture;
        EXPECT_EQ(p.diags, c.diags) << c.fixture;
        EXPECT_TRUE(p.notices.empty()) << c.fixture;
        for (const CheminementNiv &t : p.content.listeCheminements)
            for (const PorteeNiv &s : t.portees) {
                // These three checks hold for each span whatever the order of its sights: it is
                // complete, its closing altitude line belongs to the foresight point, and it has
                // the type of its traverse. Alternating stations, where the foresight may come
                // first, must meet them too.
                EXPECT_TRUE(s.checkifvalid()) << c.fixture << " " << spans(t);
                EXPECT_EQ(s.recap.idPt, s.lectAvt.idPt) << c.fixture << " " << spans(t);
                EXPECT_EQ(s.type, t.type) << c.fixture;
            }
    }
}

TEST(DatEnglish, IntermediateSightsOfAnRaTraverse) {
    const ParsedDat p = parseDat(fixture("dat/english_bf_intermediate.dat"));
    const PorteeNiv &first = p.content.listeCheminements.at(0).portees.at(0);
    // The size is asserted, not just expected, because the next line takes element 0 and would
    // read outside an empty list.
    ASSERT_EQ(first.lectInt.size(), 1u);
    const ObservationNiv &i = first.lectInt[0];
    EXPECT_EQ(i.idPt, "P9");
    EXPECT_EQ(i.typeObs, "Intermediate");
    EXPECT_DOUBLE_EQ(i.lectureMire, 1.51877);
    EXPECT_DOUBLE_EQ(i.distance, 4.402);
    // The deviation comes from the settings and not from the record. It is stored as a thousandth
    // of the setting, so 0.001 stands for a setting of 1.
    EXPECT_DOUBLE_EQ(i.stdDev, 0.001);
    ASSERT_EQ(first.recapInt.size(), 1u);
    EXPECT_EQ(first.recapInt[0].idPt, "P9");
    EXPECT_DOUBLE_EQ(*first.recapInt[0].alti, 52.19334);
    // Intermediate distances do not count in the balance: only the backsight's 6.120.
    EXPECT_DOUBLE_EQ(first.recapInt[0].ddist->toDouble(), 6.12);
    // The foresight closes the station and its 6.307 m is taken off, which leaves -0.187. Had the
    // 4.402 m of P9 been counted as well, both this value and the one above would be different.
    EXPECT_DOUBLE_EQ(first.recap.ddist->toDouble(), 6.12 - 6.307);
}

TEST(DatEnglish, IntermediateSights) {
    struct Case {
        const char *what;
        std::string record;
        std::vector<std::pair<std::string, std::optional<double>>> intermediates; // point and its altitude
        Strings diags;
    };
    // The three records give the altitude of a sight on the same line, on the next line, or not at
    // all. In the last one I1 has none while I2 has 9.4, which would show an altitude slipping
    // back to the wrong sight.
    const std::vector<Case> cases = {
        {"French/German code word, altitude on the line",
         rd("A", "Lr", "1.5") + rd("I1", "Lz", "1.2", "Z 9.3 m") + rd("1", "Lv", "0.5"),
         {{"I1", 9.3}},
         {}},
        {"altitude on its own line after the sight",
         rd("A", "Rb", "1.5") + rd("I1", "Rz", "1.2") + z("I1", "9.3") + rd("I2", "Rz", "1.1") +
             z("I2", "9.4") + rd("1", "Rf", "0.5"),
         {{"I1", 9.3}, {"I2", 9.4}},
         {}},
        {"a sight without altitude keeps its place",
         rd("A", "Rb", "1.5") + rd("I1", "Rz", "1.2") + rd("I2", "Rz", "1.1", "Z 9.4 m") +
             rd("1", "Rf", "0.5"),
         {{"I1", std::nullopt}, {"I2", 9.4}},
         {}},
    };
    for (const Case &c : cases) {
        const ParsedDat p = parseDat(c.record);
        ASSERT_EQ(traverses(p.content), Strings{"RA: A->1"}) << c.what;
        const PorteeNiv &s = p.content.listeCheminements[0].portees[0];
        ASSERT_EQ(s.lectInt.size(), c.intermediates.size()) << c.what;
        // lectInt and recapInt are read with the same index, so they must have the same length. A
        // sight without an altitude still needs its entry in recapInt, holding the point name and
        // an empty altitude.
        ASSERT_EQ(s.recapInt.size(), c.intermediates.size()) << c.what;
        for (std::size_t k = 0; k < c.intermediates.size(); ++k) {
            EXPECT_EQ(s.lectInt[k].idPt, c.intermediates[k].first) << c.what;
            EXPECT_EQ(s.recapInt[k].idPt, c.intermediates[k].first) << c.what;
            EXPECT_EQ(s.recapInt[k].alti, c.intermediates[k].second) << c.what;
        }
        EXPECT_EQ(p.diags, c.diags) << c.what;
    }
}

TEST(DatEnglish, IntermediateSightsOfADoubleRunTraverseArePassedOver) {
    // I1 stands between the first backsight and the first foresight. Skipping it must leave the
    // order back, fore, fore, back intact, so that A->1 is still a complete station. Its reading
    // and its altitude 9.3 are dropped together, with a single warning.
    const ParsedDat p =
        parseDat(startLine("BFFB") + rd("A", "Rb", "1.5") + rd("I1", "Rz", "1.2", "Z 9.3 m") +
                  rd("1", "Rf", "0.5") + rd("1", "Rf", "0.5") + rd("A", "Rb", "1.5") + z("1", "11.0"));
    EXPECT_EQ(traverses(p.content), Strings{"RAAR: A->1"});
    EXPECT_TRUE(p.content.listeCheminements[0].portees[0].lectInt.empty());
    EXPECT_EQ(p.diags, (Strings{"Type de cheminement : BFFB",
                                "WARNING : visée intermédiaire I1 ignorée dans un cheminement RAAR"}));
}

TEST(DatEnglish, AlternatingStationOnAnotherPointBreaksTheChain) {
    // The second station of aBF starts with its foresight, so nothing is wrong yet when 2 is read.
    // The mismatch with foresight 1 appears only at backsight 3, and the foresight already read
    // has to move with it into the new traverse, giving 3->2. The chain then goes on from 2 to B.
    const ParsedDat p =
        parseDat(startLine("aBF") + rd("A", "Rb", "1.5") + rd("1", "Rf", "0.5") + rd("2", "Rf", "0.5") +
                  rd("3", "Rb", "1.5") + rd("2", "Rb", "1.5") + rd("B", "Rf", "0.5"));
    EXPECT_EQ(traverses(p.content), (Strings{"RA: A->1", "RA: 3->2, 2->B"}));
    EXPECT_EQ(p.diags, (Strings{"Type de cheminement : aBF",
                                "WARNING ! avant 1 et arrière 3 : pas le même point ! nouveau cheminement"}));
}

TEST(DatEnglish, MethodWordsGiveTheTraverseType) {
    struct Case {
        const char *method;
        const char *type;
    };
    // A method with one B and one F per station gives RA, and one with two of each gives RAAR,
    // whatever their order. The leading a changes only the alternee flag: BFFB and aBFFB are both
    // RAAR.
    for (const Case c : {Case{"BF", "RA"}, Case{"aBF", "RA"}, Case{"BFFB", "RAAR"}, Case{"aBFFB", "RAAR"},
                         Case{"BFBF", "RAAR"}, Case{"aBFBF", "RAAR"}}) {
        // A new line object and a new message list for each method keep the type, the flag and the
        // messages of the previous one from making this one pass.
        DATline line;
        CapturedDiagnostics diags;
        line.readDATline(startLine(c.method), diags);
        EXPECT_EQ(line.type, "nouvChem");
        EXPECT_EQ(line.type_cheminement, c.type) << c.method;
        EXPECT_EQ(line.alternee, c.method[0] == 'a') << c.method;
        EXPECT_EQ(diags.lines(), Strings{std::string("Type de cheminement : ") + c.method});
    }
    for (const std::string other : {"End-Line", "Cont-Line", "Measurement repeated", "Intermediate sight.",
                                    "End of interm. sight.", "Inverted rod", "Normal rod", "chantier.dat"}) {
        DATline line;
        CapturedDiagnostics diags;
        // Only Start-Line opens a traverse. The other TO lines become comments, and the message
        // holds just the words after TO, without the padding that m5 added.
        line.readDATline(m5("TO  " + other), diags);
        EXPECT_EQ(line.type, "commentaire") << other;
        EXPECT_EQ(diags.lines(), Strings{other});
    }
}

TEST(DatEnglish, RecordsWithoutReadingsSaySo) {
    struct Case {
        const char *what;
        std::string record;
    };
    // The second case has a valid start line and an altitude, but its codes Xr and Xv are not
    // known. Neither a recognised start nor an altitude counts as a reading, so the file is
    // reported like plain text would be.
    const std::vector<Case> cases = {
        {"a REC 500 text", fixture("dat/rec500_misnamed.dat")},
        {"an unknown label set",
         startLine("BF") + z("A", "10.0") + rd("A", "Xr", "1.5") + rd("1", "Xv", "0.5")},
        {"altitudes only", z("A", "10.0") + z("B", "11.0")},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write("releve.dat", c.record);
        const pipeline::Converted out = pipeline::convert(dir, config, path, "DAT");
        const std::string expected = "WARNING : aucune lecture reconnue dans le fichier " + path;
        // The same warning must reach both the notices meant for the user and the messages, while
        // the refusal has its own wording. After a refusal the pipeline returns before any output
        // file is opened, which is why the table is still empty.
        EXPECT_EQ(out.notices, Strings{expected}) << c.what;
        EXPECT_TRUE(hasLineContaining(out.diags, expected)) << c.what;
        EXPECT_EQ(out.refusal, "Aucune lecture de nivellement reconnue dans le fichier " + path) << c.what;
        EXPECT_TRUE(out.table.empty()) << c.what;
    }
}

// The observation file's height differences, chained from the start altitude, reproduce
// the altitude the level recorded after each station.
TEST(DatEnglish, ChainOfHeightsReproducesTheLevel) {
    struct Case {
        const char *fixture;
        std::string start;
        double startAltitude;
        std::vector<std::pair<std::string, double>> recorded;
    };
    const std::vector<Case> cases = {
        {"english_bf_intermediate.dat",
         "R1",
         52.31,
         {{"P9", 52.19334}, {"1001", 52.72446}, {"P10", 53.05137}, {"R2", 52.27359}}},
        {"english_abf_alternating.dat",
         "R1",
         100.0,
         {{"1001", 101.0}, {"1002", 100.1}, {"1003", 100.98889}, {"R2", 99.68024}}},
        {"english_abffb_alternating.dat",
         "R1",
         200.0,
         {{"1001", 201.00002}, {"1002", 200.10004}, {"R2", 200.68026}}},
        {"english_bffb_bfbf.dat", "R1", 50.0, {{"1001", 50.11112}, {"R2", 49.61114}, {"R3", 48.61116}}},
        {"mixed_vocabulary.dat", "A", 10.0, {{"1", 11.0}, {"B", 12.0}, {"C", 13.0}}},
        {"rejected_readings.dat", "R1", 10.0, {{"1001", 11.0}, {"R2", 11.5}}},
    };
    // Each record is converted four times. The rayonne setting may change the point from which a
    // radiated sight is reduced, but the recorded heights it is checked against stay the same.
    for (const Case &c : cases)
        for (const char *rayonne : {"FromLastBacksight", "FromLastSight"})
            for (const bool removal : {false, true}) {
                TempDir dir;
                Config config(writeConfig(dir, {{"rayonne", rayonne}}));
                const std::string path = dir.write("ligne.dat", fixture("dat/" + std::string(c.fixture)));
                const pipeline::Converted out = pipeline::convert(dir, config, path, "DAT", removal);
                const std::string what = fmt::format("{} {} {}", c.fixture, rayonne, removal);
                // Only the start point has a height at first. Each line must leave from a point
                // already reached, so the order of the table matters: a line placed before the one
                // that reaches its origin fails the check on the origin.
                std::map<std::string, double> height = {{c.start, c.startAltitude}};
                std::size_t lines = 0;
                for (const auto &[number, dns] : out.table)
                    for (const Denivelee &dn : dns) {
                        ++lines;
                        ASSERT_TRUE(dn.value && dn.origin && dn.target) << what;
                        ASSERT_TRUE(height.count(*dn.origin)) << what << " " << *dn.origin;
                        const double h = height[*dn.origin] + *dn.value;
                        // A target reached before is compared and not overwritten, so two ways to
                        // the same point must agree. The tolerance is one unit of the fifth
                        // decimal, the last one in the recorded altitudes, plus a little for
                        // floating-point error.
                        if (height.count(*dn.target))
                            EXPECT_NEAR(height[*dn.target], h, 1e-5 + 1e-9) << what << " " << *dn.target;
                        else
                            height[*dn.target] = h;
                    }
                for (const auto &[point, z] : c.recorded) {
                    // Four digits mark a turning point in these records: 1001 is one, but R1, P10
                    // and the 1 of mixed_vocabulary.dat are not and must survive the removal.
                    const bool turning =
                        point.size() == 4 && std::all_of(point.begin(), point.end(), ::isdigit);
                    if (removal && turning) {
                        // A removed point may be neither target nor origin, yet the heights beyond
                        // it must still hold. In rejected_readings.dat, R2 then has to be reached
                        // from R1 in one step of 1.5, from 10.0 to 11.5.
                        EXPECT_FALSE(height.count(point)) << what << " " << point;
                        continue;
                    }
                    ASSERT_TRUE(height.count(point)) << what << " " << point;
                    EXPECT_NEAR(height[point], z, 1e-5 + 1e-9) << what << " " << point;
                }
                // Without removal every station and every radiated sight gives one line.
                if (!removal) {
                    // A double-run station counts once although it has four readings. The line
                    // with P9 and P10 has two stations and two radiated sights, hence four lines.
                    EXPECT_EQ(lines, c.recorded.size()) << what;
                }
            }
}

// The field book and the observation files of an English line with radiated points,
// under both methods of reducing them.
TEST(DatEnglish, FieldBookAndObservationFileOfIntermediateSights) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("chantier.dat", fixture("dat/english_bf_intermediate.dat"));
    const pipeline::Converted fromBacksight = pipeline::convert(dir, config, path, "DAT");
    EXPECT_EQ(fromBacksight.carnetText, fixture("dat/english_bf_intermediate.expected.carnet"));
    EXPECT_EQ(fromBacksight.obsText, fixture("dat/english_bf_intermediate.FromLastBacksight.expected.obs"));

    TempDir dir2;
    Config config2(writeConfig(dir2, {{"rayonne", "FromLastSight"}}));
    // The record keeps the same file name in the second folder. Masking hides only the folder, so
    // another name could show up as a difference between the two field books.
    const std::string path2 = dir2.write("chantier.dat", fixture("dat/english_bf_intermediate.dat"));
    const pipeline::Converted fromSight = pipeline::convert(dir2, config2, path2, "DAT");
    // The reduction method must not touch the field book, which is the same under both settings.
    // Only the observation file has a separate expected text for each.
    EXPECT_EQ(fromSight.carnetText, fromBacksight.carnetText);
    EXPECT_EQ(fromSight.obsText, fixture("dat/english_bf_intermediate.FromLastSight.expected.obs"));
}

} // namespace
