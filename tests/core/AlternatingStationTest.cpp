// Records of levels set to an alternating method, where every second station is measured
// foresight first, some of them with intermediate sights: each reading must be reduced on
// the station at which it was measured, giving the heights the level itself wrote.
#include "Core/Commands/LevelingCommands.h"
#include "Core/Formats/GSI/GSI.h"
#include "DatGsiPipeline.h"
#include "ReaderTestHelpers.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <random>

namespace {

using namespace readertest;

struct Record {
    const char *fixture; // under tests/fixtures
    const char *format;
    const char *expectedCarnet;
    Strings unstated; // height differences to a point whose height the record does not state
};

const Record kDatAbf = {"dat/english_abf_reversed_station_intermediates.dat",
                        "DAT",
                        "dat/english_abf_reversed_station_intermediates.expected.carnet",
                        {}};
// The level wrote no height for the intermediate sight I00001.
const Record kGsiAbf = {"gsi/single_run_alternating.gsi",
                        "GSI",
                        "gsi/single_run_alternating.expected.carnet",
                        {"2 1002 -> I00001 : 0.01836"}};

// Two lines of the level, R00001 -> R00002 and back; the second line's reversed station
// 1002 -> 1003 carries the intermediate sights I00001 and I00002.
const Strings kFromBacksight = {"1 R00001->1000", "1 1000->1001",   "1 1001->R00002", "2 R00002->1002",
                                "2 1002->I00001", "2 1002->I00002", "2 1002->1003",   "2 1003->R00001"};
const Strings kFromLastSight = {"1 R00001->1000", "1 1000->1001",     "1 1001->R00002", "2 R00002->1002",
                                "2 1002->I00001", "2 I00001->I00002", "2 I00002->1003", "2 1003->R00001"};

Strings legs(const DNTable &table) {
    Strings out;
    for (const auto &[number, dns] : table)
        for (const Denivelee &dn : dns)
            out.push_back(fmt::format("{} {}->{}", number, dn.origin.value_or("?"), dn.target.value_or("?")));
    return out;
}

TEST(AlternatingStation, HeightDifferencesAreTheLevelsOwn) {
    for (const Record &r : {kDatAbf, kGsiAbf})
        for (const char *rayonne : {"FromLastBacksight", "FromLastSight"}) {
            const std::string what = fmt::format("{} {}", r.fixture, rayonne);
            const std::string text = readAll(fixturePath(r.fixture));
            TempDir dir;
            Config config(writeConfig(dir, {{"rayonne", rayonne}}));
            const std::string path =
                dir.write(std::string("ligne.") + (r.format == std::string("GSI") ? "gsi" : "dat"), text);
            const pipeline::Converted out = pipeline::convert(dir, config, path, r.format);

            EXPECT_EQ(legs(out.table),
                      rayonne == std::string("FromLastSight") ? kFromLastSight : kFromBacksight)
                << what;
            const RecordStatements stated = recordStatements(text, r.format);
            Strings unstated = r.unstated;
            if (rayonne == std::string("FromLastSight") && !unstated.empty())
                unstated.push_back("2 I00001 -> I00002 : -0.86979");
            EXPECT_EQ(heightDifferencesOffTheRecord(out.table, stated), unstated) << what;
            EXPECT_EQ(readingsLost(stated, out.carnetText, out.diags), Strings{}) << what;
            // Nothing dropped, no chain broken, every altitude of a station kept.
            for (const char *part : {"WARNING", "Pas d'altitude avec", "Pas de ligne arrière"})
                EXPECT_FALSE(hasLineContaining(out.diags, part)) << what << " " << part;
        }
}

// The field book lists the intermediate sights after the backsight of their station, each
// followed by its altitude, and the altitude of the reversed station's foresight point
// stays with that foresight.
TEST(AlternatingStation, FieldBookOfTheRecords) {
    for (const Record &r : {kDatAbf, kGsiAbf}) {
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path =
            dir.write(std::string("ligne.") + (r.format == std::string("GSI") ? "gsi" : "dat"),
                      readAll(fixturePath(r.fixture)));
        const pipeline::Converted out = pipeline::convert(dir, config, path, r.format);
        EXPECT_EQ(out.carnetText, readAll(fixturePath(r.expectedCarnet))) << r.fixture;
    }
}

// GSI single-run stations assembled by count: a foresight after a complete station is the
// next station's first reading when the backsight after it stands on the station's
// foresight point, and the station's foresight measured again otherwise.
TEST(AlternatingStation, GsiSingleRunStationsInEitherOrder) {
    const auto line = [](const char *index, const std::string &pt, long long v) {
        return fmt::format("110001+{:0>8} 32...8+01000000 {}.08+{:08d} \n", pt, index, v);
    };
    const auto B = [&](const std::string &pt, long long v) { return line("331", pt, v); };
    const auto F = [&](const std::string &pt, long long v) { return line("332", pt, v); };
    const auto I = [&](const std::string &pt, long long v) { return line("333", pt, v); };
    const auto S = [](const std::string &pt, long long v) {
        return fmt::format("110001+{:0>8} 83..08+{:08d} \n", pt, v);
    };
    struct Case {
        const char *what;
        std::string record;
        Strings traverses;
        Strings diags;
        std::vector<std::size_t> intermediates; // per span
    };
    const std::vector<Case> cases = {
        {"backsight and foresight in turn",
         S("A", 1000000) + B("A", 150000) + F("1", 50000) + S("1", 1100000) + F("2", 60000) + B("1", 160000) +
             S("2", 1200000) + B("2", 150000) + F("B", 50000) + S("B", 1300000),
         {"RA: A->1, 1->2, 2->B"},
         {},
         {0, 0, 0}},
        {"intermediate sights after both readings of a reversed station, then its summaries",
         S("A", 1000000) + B("A", 150000) + F("1", 50000) + S("1", 1100000) + F("2", 60000) + B("1", 160000) +
             I("P1", 170000) + I("P2", 180000) + S("P2", 1080000) + S("2", 1200000) + B("2", 150000) +
             F("B", 50000) + S("B", 1300000),
         {"RA: A->1, 1->2, 2->B"},
         {},
         {0, 2, 0}},
        {"the last station of the line reversed, with an intermediate sight",
         S("A", 1000000) + B("A", 150000) + F("1", 50000) + S("1", 1100000) + F("B", 60000) + B("1", 160000) +
             I("P1", 170000) + S("P1", 1090000) + S("B", 1200000),
         {"RA: A->1, 1->B"},
         {},
         {0, 1}},
        {"the first station of a line measured foresight first keeps its summary",
         "410001+?......2 \n" + S("A", 1000000) + F("1", 50000) + B("A", 150000) + S("1", 1100000) +
             B("1", 160000) + F("B", 60000) + S("B", 1200000),
         {"RA: A->1, 1->B"},
         {},
         {0, 0}},
        {"a foresight measured again, then the next backsight on its point",
         B("A", 150000) + F("1", 50000) + F("2", 60000) + B("2", 140000) + F("B", 40000),
         {"RA: A->2, 2->B"},
         {"WARNING ! Lecture avant 1 remplacée par la lecture avant 2 : première lecture abandonnée"},
         {0, 0}},
        {"a foresight measured again at the end of the record",
         B("A", 150000) + F("1", 50000) + F("2", 60000),
         {"RA: A->2"},
         {"WARNING ! Lecture avant 1 remplacée par la lecture avant 2 : première lecture abandonnée"},
         {0}},
        {"a reversed station whose backsight is on another point: read in order, the chain breaks",
         B("A", 150000) + F("1", 50000) + F("2", 60000) + B("3", 140000) + F("B", 40000),
         {"RA: A->2", "RA: 3->B"},
         {"WARNING ! Lecture avant 1 remplacée par la lecture avant 2 : première lecture abandonnée",
          "WARNING ! avant 2 et arrière 3 : pas le même point ! nouveau cheminement"},
         {0, 0}},
        {"a foresight without backsight at the end of a line is named",
         B("A", 150000) + F("1", 50000) + "410001+?......2 \n" + F("2", 60000) + "410001+?......2 \n",
         {"RA: A->1"},
         {"WARNING ! Lecture avant 2 sans lecture arrière dans sa portée : lecture abandonnée"},
         {0}},
    };
    for (const Case &c : cases) {
        TempDir dir;
        Config config(writeConfig(dir));
        GSI gsi(dir.write("ligne.GSI", c.record), config);
        CapturedDiagnostics diags;
        gsi.parse_niv(diags);
        EXPECT_EQ(traverses(*gsi.contenu_niv), c.traverses) << c.what;
        EXPECT_EQ(diags.lines(), c.diags) << c.what;
        std::vector<std::size_t> intermediates;
        for (const CheminementNiv &t : gsi.contenu_niv->listeCheminements)
            for (const PorteeNiv &s : t.portees) {
                intermediates.push_back(s.lectInt.size());
                if (s.recap.idPt) {
                    EXPECT_EQ(s.recap.idPt, s.lectAvt.idPt) << c.what;
                }
                for (std::size_t k = 0; k < s.recapInt.size(); ++k)
                    EXPECT_EQ(s.recapInt[k].idPt, s.lectInt.at(k).idPt) << c.what;
            }
        EXPECT_EQ(intermediates, c.intermediates) << c.what;
    }
}

// A double-run station whose second readings stand on other points than its first ones is
// kept on its first run, in a traverse of its own, and the warning names the points.
TEST(AlternatingStation, MismatchedSecondRunKeepsTheFirstRun) {
    const std::string gsi = [] {
        const auto line = [](const char *index, const std::string &pt, long long v) {
            return fmt::format("110001+{:0>8} 32...8+01000000 {}.08+{:08d} \n", pt, index, v);
        };
        return line("331", "A", 150000) + line("332", "1", 50000) + line("336", "1", 50010) +
               line("335", "A", 150012) + line("331", "1", 150000) + line("332", "2", 50000) +
               line("336", "9", 50010) + line("335", "1", 150012) + line("331", "2", 150000) +
               line("332", "B", 50000) + line("336", "B", 50010) + line("335", "2", 150012);
    }();
    const auto dl = [](const std::string &pt, const char *code, const char *v) {
        return fmt::format(
            "For M5|Adr     1|KD1       {:<8}09:00:001   7|{} {} m|HD 10.000 m|                      | \n",
            pt, code, v);
    };
    const std::string dat = "For M5|Adr     1|TO  Start-Line         BFFB     7|   |   |   | \n" +
                            dl("A", "Rb", "1.5") + dl("1", "Rf", "0.5") + dl("1", "Rf", "0.5001") +
                            dl("A", "Rb", "1.50012") + dl("1", "Rb", "1.5") + dl("2", "Rf", "0.5") +
                            dl("2", "Rf", "0.5001") + dl("7", "Rb", "1.50012") + dl("2", "Rb", "1.5") +
                            dl("B", "Rf", "0.5") + dl("B", "Rf", "0.5001") + dl("2", "Rb", "1.50012");
    struct Case {
        const char *format;
        std::string record;
        std::string warning;
    };
    for (const Case &c : {Case{"GSI", gsi,
                               "WARNING ! Portée double arrière 1 et avant 2 : secondes lectures arrière 1 "
                               "et avant 9 sur d'autres "
                               "points ! Secondes lectures abandonnées"},
                          Case{"DAT", dat,
                               "WARNING ! Portée double arrière 1 et avant 2 : secondes lectures arrière 7 "
                               "et avant 2 sur d'autres "
                               "points ! Secondes lectures abandonnées"}}) {
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write(std::string("ligne.") + c.format, c.record);
        const pipeline::Converted out = pipeline::convert(dir, config, path, c.format);
        EXPECT_TRUE(hasLineContaining(out.diags, c.warning)) << c.format;
        EXPECT_FALSE(hasLineContaining(out.diags, "nivellement simple et double")) << c.format;
        // Under "1deniv": the two double-run stations, and the first run of the other one.
        EXPECT_EQ(legs(out.table), (Strings{"1 A->1", "2 1->2", "3 2->B"})) << c.format;
        ASSERT_EQ(out.table.size(), 3u) << c.format;
        EXPECT_NEAR(*out.table.at(2).front().value, 1.0, 1e-12) << c.format;
        EXPECT_NEAR(*out.table.at(1).front().value, 1.00001, 1e-12) << c.format; // mean of two runs
    }
}

// DiNi aBF: the last station of a line measured foresight first keeps its intermediate
// sights and its end altitude, and the next line starts clean.
TEST(AlternatingStation, DatLastStationOfALineReversedWithIntermediateSights) {
    const auto m5 = [](const std::string &typeField, const std::string &f4 = "", const std::string &f6 = "") {
        return fmt::format("For M5|Adr     1|{:<31}|{:<22}|{:<22}|{:<22}| \n", typeField, f4,
                           f4.empty() ? "" : "HD 10.000 m", f6);
    };
    const auto kd1 = [](const std::string &pt) { return fmt::format("KD1       {:<8}09:00:001   7", pt); };
    const std::string record =
        m5("TO  Start-Line         aBF     7") + m5(kd1("A"), "", "Z 10.00000 m") +
        m5(kd1("A"), "Rb 1.50000 m") + m5(kd1("1"), "Rf 0.50000 m") + m5(kd1("1"), "", "Z 11.00000 m") +
        m5(kd1("B"), "Rf 0.40000 m") + m5(kd1("1"), "Rb 1.40000 m") + m5("TO  Intermediate sight.") +
        m5(kd1("P1"), "Rz 1.30000 m", "Z 11.10000 m") + m5(kd1("P2"), "Rz 1.20000 m") +
        m5(kd1("P2"), "", "Z 11.20000 m") + m5("TO  End of interm. sight.") +
        m5(kd1("B"), "", "Z 12.00000 m") + m5("TO  End-Line") + m5("TO  Start-Line         aBF     7") +
        m5(kd1("B"), "", "Z 12.00000 m") + m5(kd1("B"), "Rb 1.00000 m") + m5(kd1("C"), "Rf 0.50000 m") +
        m5(kd1("C"), "", "Z 12.50000 m") + m5("TO  End-Line");
    const ParsedDat p = parseDat(record);
    EXPECT_EQ(traverses(p.content), (Strings{"RA: A->1, 1->B", "RA: B->C"}));
    EXPECT_FALSE(hasLineContaining(p.diags, "WARNING"));
    const PorteeNiv &last = p.content.listeCheminements.at(0).portees.at(1);
    ASSERT_EQ(last.lectInt.size(), 2u);
    ASSERT_EQ(last.recapInt.size(), 2u);
    EXPECT_EQ(last.recapInt[0].alti, 11.1);
    EXPECT_EQ(last.recapInt[1].alti, 11.2);
    EXPECT_EQ(last.recap.idPt, "B");
    EXPECT_EQ(last.recap.alti, 12.0);
    EXPECT_EQ(p.content.listeCheminements.at(1).portees.at(0).altiDep->alti, 12.0);
}

// The readings of a double-run station left out for want of one of its readings are all
// named, even those on a point the station's warning does not name.
TEST(AlternatingStation, ReadingsOfAnIncompleteDoubleRunStationAreNamed) {
    TempDir dir;
    Config config(writeConfig(dir));
    GSI gsi(dir.write("ligne.GSI", "110001+0000000A 32...8+01000000 331.08+00150000 \n"
                                   "110001+00000001 32...8+01000000 332.08+00050000 \n"
                                   "110001+00000009 32...8+01000000 336.08+00050010 \n"),
            config);
    CapturedDiagnostics diags;
    gsi.parse_niv(diags);
    EXPECT_TRUE(gsi.contenu_niv->listeCheminements.empty());
    EXPECT_EQ(diags.lines(),
              (Strings{"WARNING ! Portée double arrière A et avant 1 incomplète : portée abandonnée",
                       "WARNING ! Lecture avant 2 9 de la portée double arrière A et avant 1 abandonnée"}));
}

// Records in disorder, drawn at random from a few points: backsights, foresights,
// intermediate and second readings, summaries and line starts in any order. Whatever the
// readers make of them, every reading is in the field book or named in a WARNING line.
TEST(AlternatingStation, NoReadingOfARecordInDisorderIsLostInSilence) {
    std::mt19937 rng(5);
    const auto pick = [&](int n) {
        return static_cast<int>(std::uniform_int_distribution<int>(0, n - 1)(rng));
    };
    const std::vector<std::string> points = {"A", "1", "2", "3", "B", "P1"};
    const std::vector<std::string> datStarts = {"aBF", "BF", "aBFFB", "BFFB"};
    for (int round = 0; round < 60; ++round)
        for (const std::string format : {"GSI", "DAT"}) {
            std::string record;
            for (int k = 3 + pick(12); k > 0; --k) {
                const std::string pt = points[pick(points.size())];
                const long long v = 10000 + pick(290000);
                const int what =
                    pick(9); // 0-1 backsight, 2-4 foresight, 5 intermediate, 6 second, 7 summary, 8 start
                const char *gsiIndex[] = {"331", "331", "332", "332", "332", "333", pick(2) ? "335" : "336"};
                const char *datCode[] = {"Rb", "Rb", "Rf", "Rf", "Rf", "Rz", "Rf"};
                if (format == "GSI") {
                    if (what < 7)
                        record += fmt::format("110001+{:0>8} 32...8+01000000 {}.08+{:08d} \n", pt,
                                              gsiIndex[what], v);
                    else if (what == 7)
                        record += fmt::format("110001+{:0>8} 83..08+{:08d} \n", pt, v);
                    else
                        record += "410001+?......2 \n";
                } else if (what < 7) {
                    record += fmt::format(
                        "For M5|Adr     1|KD1       {:<8}09:00:001   7|{} {:.5f} m|HD 10.000 m|   | \n", pt,
                        datCode[what], v / 1e5);
                } else if (what == 7) {
                    record += fmt::format("For M5|Adr     1|KD1       {:<8}         7|   |   |Z {:.5f} m| \n",
                                          pt, v / 1e5);
                } else {
                    record += "For M5|Adr     1|TO  Start-Line         " + datStarts[pick(datStarts.size())] +
                              "     7|   |   |   | \n";
                }
            }
            TempDir dir;
            Config config(writeConfig(dir));
            CapturedDiagnostics diags;
            const std::string path = dir.write("ligne." + format, record);
            // A record from which nothing was read writes no field book: then every statement
            // must be accounted for by what the reader said.
            const CommandOutcome book = convert(loadSource(path, format, config, diags), {"carnet"}, false, config, diags);
            const std::string carnet = book.written.empty() ? std::string() : readAll(book.written.front());
            EXPECT_EQ(readingsLost(recordStatements(record, format), carnet, diags.lines()), Strings{})
                << format << "\n"
                << record;
        }
}

} // namespace
