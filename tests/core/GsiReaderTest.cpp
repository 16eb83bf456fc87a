// The GSI leveling reader: traverses and spans built from the blocks of a record.
#include "Core/Common/Errors.h"
#include "Core/Formats/GSI/GSI.h"
#include "ReaderTestHelpers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace readertest;

namespace {

// Blocks of a GSI8 record; values in units of 0.01 mm.
std::string pointWord(const std::string &name) {
    // Zeros fill the name on the left to the eight characters of GSI8 data, so "A" is written
    // 110001+0000000A. The expected traverses below name plain "A", because the reader strips
    // those zeros again.
    return fmt::format("110001+{:0>8} ", name);
}
// Builds a complete reading line, in which `index` alone decides the role of the reading. With the
// unit digit 8, a value of 150000 is 1.5 m on the staff and the default distance of 1000000 is 10
// m.
std::string readingLine(const char *index, const std::string &name, long long value,
                        long long dist = 1000000) {
    // The distance comes first in the format arguments because word 32 precedes the staff reading.
    // Both numbers are padded to eight digits, since a shorter number word would be refused as cut
    // short.
    return pointWord(name) +
           fmt::format("32...8+{:08d} {}.08+{:08d} 390...+00000002 391.08+00000001 \n", dist, index, value);
}
std::string B(const std::string &n, long long v, long long d = 1000000) {
    return readingLine("331", n, v, d);
}
std::string F(const std::string &n, long long v, long long d = 1000000) {
    return readingLine("332", n, v, d);
}
std::string I(const std::string &n, long long v, long long d = 1000000) {
    return readingLine("333", n, v, d);
}
// Index 335, like 336 in F2, marks the second run of a station. Whether such a reading completes a
// double-run span or stays an intermediate one depends on the points it names, as the tests below
// show.
std::string B2(const std::string &n, long long v, long long d = 1000000) {
    return readingLine("335", n, v, d);
}
std::string F2(const std::string &n, long long v, long long d = 1000000) {
    return readingLine("336", n, v, d);
}
// A height line without any staff reading. The same line serves as the start height or as the
// summary of a reading, depending on where it stands in the record. An `alti` of 1000000 is 10 m;
// tests that pass 1 do not look at the height.
std::string S(const std::string &n, long long alti) {
    return pointWord(n) + fmt::format("83..08+{:08d} \n", alti);
}
const std::string ID = "410001+?......2 \n";

// Holds the results by value, so that a test can inspect them after the reader and its temporary
// directory are gone.
struct Parsed {
    ContentFileNiv content;
    std::vector<std::string> diags;
    std::vector<std::string> notices;
    std::optional<std::string> format;
};

// Runs a record through the reader by way of a real file. A ValueError from the parse passes
// straight through to the test.
Parsed parse(const std::string &record) {
    TempDir dir;
    Config config(writeConfig(dir));
    GSI gsi(dir.write("ligne.GSI", record), config);
    CapturedDiagnostics diags;
    gsi.parse_niv(diags);
    // The content is dereferenced after parse_niv has filled it, and that holds for an empty
    // record too: the parse then leaves a content without traverses.
    return {*gsi.contenu_niv, diags.lines(), gsi.notices, gsi.format};
}


// Checks how single-run readings are chained. Each backsight opens a span that the next foresight
// closes, and spans join while the backsight stands on the previous foresight point: A->1 and 1->B
// form one traverse.
TEST(GsiReader, SingleRunTraverses) {
    struct Case {
        const char *what;
        std::string record;
        Strings expected;
    };
    // The expected text gives the traverse type, then its spans separated by commas. In the
    // repeated foresight case, F("2") replaces F("1") before any new backsight arrives, so the
    // span ends on 2 and the backsight on 2 continues the chain.
    const std::vector<Case> cases = {
        {"no 41 block: one traverse",
         S("A", 1000000) + B("A", 150000) + F("1", 50000) + B("1", 140000) + F("B", 40000),
         {"RA: A->1, 1->B"}},
        {"41 blocks cut the traverses",
         ID + S("A", 1000000) + B("A", 150000) + F("1", 50000) + ID + S("1", 1010000) + B("1", 140000) +
             F("B", 40000),
         {"RA: A->1", "RA: 1->B"}},
        {"a record ending with a 41 block", ID + B("A", 150000) + F("1", 50000) + ID, {"RA: A->1"}},
        {"only 41 blocks and summaries", ID + S("A", 1000000) + ID + S("B", 1000000), {}},
        {"a foresight given twice keeps the later one",
         B("A", 150000) + F("1", 50000) + F("2", 60000) + B("2", 140000) + F("B", 40000),
         {"RA: A->2, 2->B"}},
        {"a start summary then a backsight on another point opens no traverse",
         ID + S("X", 1000000) + B("G", 150000) + F("1", 50000),
         {"RA: G->1"}},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.record);
        EXPECT_EQ(traverses(p.content), c.expected) << c.what;
        // A cut made by a 41 block is intended by the record, so it must not be announced like a
        // broken chain.
        EXPECT_FALSE(hasLineContaining(p.diags, "nouveau cheminement")) << c.what;
    }
}

// The foresight on 1 is followed by a backsight on 2, which splits the readings into two
// traverses. The later backsight on 3 matches its foresight and so stays in the second one.
TEST(GsiReader, BackSightOnAnotherPointBreaksTheTraverse) {
    const Parsed p = parse(B("A", 150000) + F("1", 50000) + B("2", 140000) + F("3", 40000) + B("3", 130000) +
                           F("B", 30000));
    EXPECT_EQ(traverses(p.content), (Strings{"RA: A->1", "RA: 2->3, 3->B"}));
    EXPECT_EQ(p.diags, Strings{"WARNING ! avant 1 et arrière 2 : pas le même point ! nouveau cheminement"});
}

// Follows a summary to the reading it belongs to: after the 41 block it is the start height, after
// an intermediate reading it goes to recapInt, and after the foresight it becomes the recap of the
// span.
TEST(GsiReader, SummariesAfterReadings) {
    const Parsed p =
        parse(ID + S("A", 1000000) + B("A", 150000) + I("P9", 160000) + S("P9", 990000) + I("P8", 170000) +
              S("P8", 980000) + F("1", 50000) + S("1", 1100000) + S("Z", 1) + ID + S("Q", 5));
    ASSERT_EQ(p.content.listeCheminements.size(), 1u);
    const PorteeNiv &s = p.content.listeCheminements[0].portees.at(0);
    ASSERT_TRUE(s.altiDep);
    EXPECT_EQ(s.altiDep->idPt, "A");
    EXPECT_DOUBLE_EQ(*s.altiDep->alti, 10.0);
    ASSERT_EQ(s.lectInt.size(), 2u);
    ASSERT_EQ(s.recapInt.size(), 2u);
    EXPECT_EQ(s.recapInt[0].idPt, "P9");
    EXPECT_EQ(s.recapInt[1].idPt, "P8");
    EXPECT_EQ(s.recap.idPt, "1");
    EXPECT_DOUBLE_EQ(*s.recap.alti, 11.0);
    // Z differs from the last reading, 1, so its height is dropped with a message and the recap
    // keeps point 1. The summary Q after the closing 41 block starts nothing and is not reported.
    EXPECT_EQ(p.diags, Strings{"WARNING ! Dernière lecture 1 et récapitulatif Z : pas le même point ! Recap "
                               "abandonné"});
}

// The 41 block ends the link to the intermediate reading on P9. The summary that follows is
// therefore the start height of the next span, and is not compared with P9 as a summary of that
// reading.
TEST(GsiReader, FirstSummaryAfterA41BlockIsTheStartAltitudeEvenAfterAnIntermediate) {
    const Parsed p = parse(B("A", 150000) + F("1", 50000) + I("P9", 160000) + ID + S("1", 1100000) +
                           B("1", 150000) + F("2", 50000));
    ASSERT_EQ(p.content.listeCheminements.size(), 2u);
    const PorteeNiv &s = p.content.listeCheminements[1].portees.at(0);
    ASSERT_TRUE(s.altiDep);
    EXPECT_EQ(s.altiDep->idPt, "1");
    EXPECT_TRUE(s.recapInt.empty());
}

// Here the second readings name B2 and A2 while the first ones name B1 and A1. As the points
// differ they form no second run: the span stays RA and both readings are kept among the
// intermediates, in record order and with their own kinds.
TEST(GsiReader, SecondReadingsOfACollimationStayIntermediate) {
    const Parsed p = parse(ID + B("A1", 150000) + F("B1", 50000) + F2("B2", 60000) + B2("A2", 140000));
    ASSERT_EQ(p.content.listeCheminements.size(), 1u);
    const CheminementNiv &c = p.content.listeCheminements[0];
    EXPECT_EQ(c.type, "RA");
    const PorteeNiv &s = c.portees.at(0);
    EXPECT_EQ(s.type, "RA");
    ASSERT_EQ(s.lectInt.size(), 2u);
    EXPECT_EQ(s.lectInt[0].typeObs, "F2");
    EXPECT_EQ(s.lectInt[0].idPt, "B2");
    EXPECT_EQ(s.lectInt[1].typeObs, "B2");
    EXPECT_EQ(s.lectInt[1].idPt, "A2");
}

// The double-run station of a DNA level, values invented (start height 10 m).
const std::string kDoubleRunStation = "410001+?......2 \n"
                                      "110002+000000A1 83..28+01000000 \n"
                                      "110003+000000A1 32...8+01471340 331.08+00123456 390...+00000002 "
                                      "391.08+00000001 \n"
                                      "110004+00000001 32...8+01457115 332.08+00098765 390...+00000002 "
                                      "391.08+00000002 \n"
                                      "110005+00000001 32...8+01456595 336.08+00098771 390...+00000002 "
                                      "391.08+00000001 \n"
                                      "110006+000000A1 32...8+01470969 335.08+00123460 390...+00000002 "
                                      "391.08+00000001 \n"
                                      "110007+00000001 571.08+00000002 572.08+00000002 573..8+00014300 "
                                      "574..8+02928010 83..08+01024690 \n";

// The four readings on A1 and 1 come in the order B, F, F2, B2 and must fill one span. The summary
// that follows them names the foresight point and gives its height.
TEST(GsiReader, DoubleRunStationIsOneRaarSpan) {
    const Parsed p = parse(kDoubleRunStation);
    ASSERT_EQ(p.content.listeCheminements.size(), 1u);
    const CheminementNiv &c = p.content.listeCheminements[0];
    EXPECT_EQ(c.type, "RAAR");
    ASSERT_EQ(c.portees.size(), 1u);
    const PorteeNiv &s = c.portees[0];
    EXPECT_EQ(s.type, "RAAR");
    EXPECT_TRUE(s.checkifvalid());
    EXPECT_EQ(s.lectArr.idPt, "A1");
    EXPECT_EQ(s.lectAvt.idPt, "1");
    EXPECT_EQ(s.lectAvt2->idPt, "1");
    EXPECT_EQ(s.lectArr2->idPt, "A1");
    EXPECT_DOUBLE_EQ(s.lectArr.lectureMire, 1.23456);
    EXPECT_DOUBLE_EQ(s.lectAvt.lectureMire, 0.98765);
    EXPECT_DOUBLE_EQ(s.lectAvt2->lectureMire, 0.98771);
    EXPECT_DOUBLE_EQ(s.lectArr2->lectureMire, 1.23460);
    // Had the 336 and 335 readings not been recognised as the second run, they would appear here
    // as intermediates.
    EXPECT_TRUE(s.lectInt.empty());
    ASSERT_TRUE(s.altiDep);
    EXPECT_DOUBLE_EQ(*s.altiDep->alti, 10.0);
    EXPECT_EQ(s.recap.idPt, "1");
    EXPECT_DOUBLE_EQ(*s.recap.alti, 10.2469);
    // The mean of the two runs gives the level's own height of point 1.
    const double mean =
        (s.lectArr.lectureMire - s.lectAvt.lectureMire + s.lectArr2->lectureMire - s.lectAvt2->lectureMire) /
        2;
    // The first run gives 1.23456 - 0.98765 = 0.24691 m and the second 1.23460 - 0.98771 = 0.24689
    // m. Their mean, 0.24690 m, added to 10 m is the recorded 10.2469 m.
    EXPECT_NEAR(*s.altiDep->alti + mean, *s.recap.alti, 1e-9);
    // The summary's word 571 produces messages of its own, so the test looks for two phrases
    // instead of expecting an empty list.
    EXPECT_FALSE(hasLineContaining(p.diags, "nouveau cheminement"));
    EXPECT_FALSE(hasLineContaining(p.diags, "Recap abandonné"));
}

// Whatever the order of its four readings, a station must give the same span, and three stations
// in a row must give one unbroken traverse.
TEST(GsiReader, DoubleRunStationsInEveryOrderOfTheLevel) {
    // Each station: the word orders of BFFB, BFBF and the alternating methods.
    auto bffb = [](const std::string &b, const std::string &f) {
        return B(b, 150000) + F(f, 50000) + F2(f, 50010) + B2(b, 150012) + S(f, 1);
    };
    auto bfbf = [](const std::string &b, const std::string &f) {
        return B(b, 150000) + F(f, 50000) + B2(b, 150012) + F2(f, 50010) + S(f, 1);
    };
    // The foresight on the new point comes first here, so the join with the previous station
    // cannot be judged from the first reading: it needs the point of the backsight that follows.
    auto fbbf = [](const std::string &b, const std::string &f) {
        return F(f, 50000) + B(b, 150000) + B2(b, 150012) + F2(f, 50010) + S(f, 1);
    };
    auto fbfb = [](const std::string &b, const std::string &f) {
        return F(f, 50000) + B(b, 150000) + F2(f, 50010) + B2(b, 150012) + S(f, 1);
    };
    struct Case {
        const char *what;
        std::string record;
    };
    const std::vector<Case> cases = {
        {"BFFB", ID + S("A", 1000000) + bffb("A", "1") + bffb("1", "2") + bffb("2", "B")},
        {"BFBF", ID + S("A", 1000000) + bfbf("A", "1") + bfbf("1", "2") + bfbf("2", "B")},
        {"aBFFB", ID + S("A", 1000000) + bffb("A", "1") + fbbf("1", "2") + bffb("2", "B")},
        {"aBFBF", ID + S("A", 1000000) + bfbf("A", "1") + fbfb("1", "2") + bfbf("2", "B")},
        {"the first station of a line foresight first",
         ID + S("A", 1000000) + fbbf("A", "1") + bffb("1", "2") + fbfb("2", "B")},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(c.record);
        ASSERT_EQ(traverses(p.content), (Strings{"RAAR: A->1, 1->2, 2->B"})) << c.what;
        for (const PorteeNiv &s : p.content.listeCheminements[0].portees) {
            EXPECT_TRUE(s.checkifvalid()) << c.what;
            EXPECT_EQ(s.recap.idPt, s.lectAvt.idPt) << c.what;
            // In units of 0.01 mm the two runs give 150000 - 50000 = 100000 and 150012 - 50010 =
            // 100002, with a mean of 100001, or 1.00001 m. A second run stored under the wrong
            // reading would change this value.
            EXPECT_NEAR((s.lectArr.lectureMire - s.lectAvt.lectureMire + s.lectArr2->lectureMire -
                         s.lectAvt2->lectureMire) /
                            2,
                        1.00001, 1e-12)
                << c.what;
        }
        EXPECT_EQ(p.diags, Strings{}) << c.what;
    }
}

// The second station begins with its foresight on 3, yet the message must compare the earlier
// foresight 1 with the backsight 2. Comparing with the first reading would name point 3.
TEST(GsiReader, ReversedDoubleRunStationOnAnotherPointBreaksTheChain) {
    const Parsed p = parse(B("A", 150000) + F("1", 50000) + F2("1", 50010) + B2("A", 150012) + F("3", 50000) +
                           B("2", 150000) + B2("2", 150012) + F2("3", 50010) + S("3", 1));
    EXPECT_EQ(traverses(p.content), (Strings{"RAAR: A->1", "RAAR: 2->3"}));
    EXPECT_EQ(p.diags, Strings{"WARNING ! avant 1 et arrière 2 : pas le même point ! nouveau cheminement"});
}

// The points follow one another without a gap, so the change of method alone cuts the line. It
// does so twice, from RA to RAAR and back, and each message names the backsight point of the
// station that opens the new traverse.
TEST(GsiReader, SingleAndDoubleRunStationsAreNotMixed) {
    const Parsed p = parse(ID + S("A", 1000000) + B("A", 150000) + F("1", 50000) + S("1", 1) +
                           B("1", 150000) + F("2", 50000) + F2("2", 50010) + B2("1", 150012) + S("2", 1) +
                           B("2", 150000) + F("B", 50000) + S("B", 1));
    EXPECT_EQ(traverses(p.content), (Strings{"RA: A->1", "RAAR: 1->2", "RA: 2->B"}));
    EXPECT_EQ(p.diags,
              (Strings{"WARNING ! arrière 1 : nivellement simple et double dans la même ligne ! nouveau "
                       "cheminement",
                       "WARNING ! arrière 2 : nivellement simple et double dans la même ligne ! nouveau "
                       "cheminement"}));
}

// The first station lacks its second backsight and the last one has no first run at all. Both are
// dropped with a message, while the complete station 1->2 between them is kept and starts the
// traverse.
TEST(GsiReader, IncompleteDoubleRunStationIsLeftOut) {
    const Parsed p = parse(ID + S("A", 1000000) + B("A", 150000) + F("1", 50000) + F2("1", 50010) +
                           S("1", 1) + B("1", 150000) + F("2", 50000) + F2("2", 50010) + B2("1", 150012) +
                           S("2", 1) + ID + F2("5", 1) + B2("4", 1));
    EXPECT_EQ(traverses(p.content), (Strings{"RAAR: 1->2"}));
    EXPECT_EQ(p.diags,
              (Strings{"WARNING ! Portée double arrière A et avant 1 incomplète : portée abandonnée",
                       "WARNING ! Portée double arrière 4 et avant 5 incomplète : portée abandonnée"}));
}

TEST(GsiReader, Format) {
    EXPECT_EQ(parse(B("A", 1) + F("1", 1)).format, "GSI8");
    // Sixteen characters before the line end, without a blank: still GSI8.
    EXPECT_EQ(parse("410001+?......12\n" + B("A", 1)).format, "GSI8");
    // An empty record gives no evidence of either format, so the format stays unset.
    EXPECT_EQ(parse("").format, std::nullopt);
    EXPECT_EQ(parse("*110001+00000000000000A1 32...8+0000000000010000 331.08+0000000000150000 \n"
                    "*110002+0000000000000001 32...8+0000000000010000 332.08+0000000000050000 \n")
                  .format,
              "GSI16");
}

// The same kind of record with sixteen-character data must give the same point names and chaining,
// and without messages.
TEST(GsiReader, Gsi16RecordReadsLikeGsi8) {
    const Parsed p = parse("*410001+?..............2 \n"
                           "*110002+00000000000000A1 83..08+0000000001000000 \n"
                           "*110003+00000000000000A1 32...8+0000000001000000 331.08+0000000000150000 \n"
                           "*110004+0000000000000001 32...8+0000000001000000 332.08+0000000000050000 \n");
    EXPECT_EQ(traverses(p.content), Strings{"RA: A1->1"});
    EXPECT_EQ(p.diags, Strings{});
}

// Three records hold nothing to measure: an empty file, a lone start height and blank lines. Each
// must leave an empty content and one notice. The test builds its own reader because the notice
// contains the file path.
TEST(GsiReader, RecordWithoutReadingsSaysSo) {
    for (const std::string &record : {std::string(), ID + S("A", 1000000), std::string("\n  \n")}) {
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write("vide.GSI", record);
        GSI gsi(path, config);
        CapturedDiagnostics diags;
        gsi.parse_niv(diags);
        ASSERT_TRUE(gsi.contenu_niv);
        EXPECT_TRUE(gsi.contenu_niv->listeCheminements.empty());
        const std::string expected = "WARNING : aucune lecture reconnue dans le fichier " + path;
        // The notice is expected as the last message, since other messages may come before it.
        EXPECT_EQ(diags.lines().back(), expected);
        EXPECT_EQ(gsi.notices, Strings{expected});
        // A second parse does not pile the notice up.
        gsi.parse_niv(diags);
        EXPECT_EQ(gsi.notices, Strings{expected});
    }
}

TEST(GsiReader, BlankLinesOfTheEditorCarryNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    GSI gsi(dir.write("ligne.GSI", ""), config);
    // The file on disk is empty, so the traverse found below proves that parse_niv reads the lines
    // set here.
    gsi.setCurrentContent(TextLines({B("A", 150000), "   \n", F("1", 50000)}));
    CapturedDiagnostics diags;
    gsi.parse_niv(diags);
    EXPECT_EQ(traverses(*gsi.contenu_niv), Strings{"RA: A->1"});
    EXPECT_EQ(diags.text(), "");
}

TEST(GsiReader, BadNumberFailsTheParseAndKeepsTheLastContent) {
    TempDir dir;
    Config config(writeConfig(dir));
    GSI gsi(dir.write("ligne.GSI", "\n" + B("A", 150000) + "\n" + F("1", 50000)), config);
    CapturedDiagnostics diags;
    gsi.parse_niv(diags);
    ASSERT_EQ(traverses(*gsi.contenu_niv), Strings{"RA: A->1"});
    gsi.setCurrentContent(
        TextLines({"\n", B("A", 150000), "\n", "110001+00000001 32...8+00010000 332.08+000x0000 \n"}));
    try {
        gsi.parse_niv(diags);
        FAIL() << "no error";
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "Ligne 4 : « 332.08+000x0000 » n'est pas un nombre.");
    }
    // The failed parse must leave the earlier result whole, so new content may take its place only
    // once the whole record has been read.
    EXPECT_EQ(traverses(*gsi.contenu_niv), Strings{"RA: A->1"});
}

} // namespace
