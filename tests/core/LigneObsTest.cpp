/*
 * Checks how LigneObs turns a height difference into one line of text and back. Writing goes
 * through readDN then printLine, or through the static appendDN in one call, and both must give
 * the same bytes. Reading goes through readLine, which splits the text into fields, then createDN,
 * which converts them into a Denivelee. The tests start with exact output and refused input, then
 * cover hand-edited lines and round trips. CapturedDiagnostics collects what is reported, apart
 * from any ValueError thrown.
 */
#include "Core/Formats/OBS/LigneObs.h"
#include "Core/Common/Errors.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Fills a field with blanks up to 15 bytes, so "P7" gains 13. Longer texts come back whole:
// without the test, 15 - s.size() would wrap around, the size being unsigned.
std::string pad(const std::string &s) {
    return s + std::string(s.size() < 15 ? 15 - s.size() : 0, ' ');
}

} // namespace

TEST(LigneObs, HeightDifferenceAppendedAsReadThenPrinted) {
    const Denivelee dns[] = {
        denivelee({.from = "A", .to = "B", .value = 0.12345, .sigma = 0.0004, .comment = "RA - Total Dist : 60.13m"}),
        denivelee({.from = "Repère é", .to = "1001", .value = -1234.567891, .sigma = 1e-7}),
        denivelee({.from = "A", .to = "A", .value = 0.0, .sigma = 0.0001, .comment = std::string()}),
        denivelee({.from = "Un_point_au_nom_très_long", .to = "B", .value = 99999.5, .sigma = -0.5, .comment = "AR - commentaire"}),
    };
    // The text already in the buffer must survive, since appendDN adds to it. Its return value
    // must match the loop flag of printLine, which is true here only for the third case, from A to
    // A.
    for (const Denivelee &d : dns) {
        LigneObs line;
        line.readDN(d);
        const PrintedObsLine printed = line.printLine();
        std::string appended = "avant\n";
        CapturedDiagnostics said;
        EXPECT_EQ(LigneObs::appendDN(appended, d, said), printed.loop);
        EXPECT_EQ(appended, "avant\n" + printed.text);
    }
    // The sigma of 0.0 would normally bring a warning. The refusal must come first, as the empty
    // diagnostics at the end of the test show.
    Denivelee noValue = denivelee({.from = "A", .to = "B", .value = 0.0, .sigma = 0.0});
    noValue.value.reset();
    std::string out;
    CapturedDiagnostics said;
    EXPECT_THROW(LigneObs::appendDN(out, noValue, said), ValueError);
    // Figures that would print as "nan", "inf" or a hundred digits are refused by both.
    for (const Denivelee &d : {denivelee({.from = "A", .to = "A", .value = std::nan(""), .sigma = 0.001}), denivelee({.from = "A", .to = "B", .value = 0.5, .sigma = INFINITY}), denivelee({.from = "A", .to = "B", .value = 1e17, .sigma = 0.5})}) {
        LigneObs line;
        EXPECT_THROW(line.readDN(d), ValueError);
        EXPECT_THROW(LigneObs::appendDN(out, d, said), ValueError);
    }
    // A refused height difference leaves nothing behind, neither half a line in the output nor a
    // warning, even for the A to A case that is also a loop.
    EXPECT_EQ(out, "");
    EXPECT_EQ(said.text(), "");
}

TEST(LigneObs, HeightDifferenceLineByteForByte) {
    const std::string comment = "RA - Total Dist : 60.13m ; dDist : 0.50m"; // 40 characters
    // The total checked below rests on this length: eight fields of 15 make 120, "* " adds 2 and
    // the comment 40, hence 162 before the line feed.
    ASSERT_EQ(comment.size(), 40u);
    LigneObs line;
    line.readDN(denivelee({.from = "R1", .to = "R2", .value = 0.123456, .sigma = 0.0012, .comment = comment}));
    const PrintedObsLine printed = line.printLine();
    EXPECT_EQ(printed.text, pad("4") + pad("R1") + pad("R2") + pad("0.12346") + pad("0.00120") + pad("0") +
                                pad("0") + pad("0") + "* " + comment + "\n");
    EXPECT_EQ(printed.text.size(), 163u); // 162 characters and the line feed
    EXPECT_FALSE(printed.loop);
    EXPECT_EQ(printed.loopPoint, "");
}

TEST(LigneObs, LineWithoutCommentEndsWithThePaddingOfField8) {
    LigneObs line;
    // At five decimals this value rounds to zero but keeps its sign, giving "-0.00000".
    line.readDN(denivelee({.from = "P7", .to = "P8", .value = -0.000001, .sigma = 0.0001}));
    const PrintedObsLine printed = line.printLine();
    // The last three fields are spelled out instead of built with pad, to pin the 14 blanks that
    // follow each 0: the end of the line is not trimmed.
    EXPECT_EQ(printed.text, pad("4") + pad("P7") + pad("P8") + pad("-0.00000") + pad("0.00010") +
                                "0              0              0              \n");
    EXPECT_FALSE(printed.loop);
    EXPECT_EQ(printed.loopPoint, "");
}

// A network adjustment refuses an observation between a point and itself, and a standard
// deviation of 0 (an infinite weight): the loop is written commented out, the deviation as
// the smallest one written, and each is named in a WARNING line.
TEST(LigneObs, LinesANetworkAdjustmentWouldRefuse) {
    // The field line holds the exact text both writers must give; said holds the warning expected
    // from appendDN, printLine having no diagnostics argument.
    struct Case {
        const char *from, *to;
        double sigma;
        std::string line;
        std::string said;
    };
    const std::string zeros = "0              0              0              ";
    const std::string loopSaid =
        "WARNING ! Dénivelée de P7 à P7 : même point au départ et à l'arrivée, ligne écrite en commentaire (*4)\n";
    // The deviation is judged as printed at five decimals: 0.0000049 would come out as 0.00000 and
    // is raised to 0.00001, while 0.000005 already rounds to 0.00001. The warning quotes the
    // figure received, 4.9e-06.
    const Case cases[] = {
        {"P7", "P7", 0.0001, pad("*4") + pad("P7") + pad("P7") + pad("0.30000") + pad("0.00010") + zeros + "\n",
         loopSaid},
        {"P7", "P8", 0.0, pad("4") + pad("P7") + pad("P8") + pad("0.30000") + pad("0.00001") + zeros + "\n",
         "WARNING ! Dénivelée de P7 à P8 : écart-type de 0.0 m, écrit 0.00001 m (un écart-type nul donnerait un "
         "poids infini à la compensation)\n"},
        {"P7", "P8", 0.0000049, pad("4") + pad("P7") + pad("P8") + pad("0.30000") + pad("0.00001") + zeros + "\n",
         "WARNING ! Dénivelée de P7 à P8 : écart-type de 4.9e-06 m, écrit 0.00001 m (un écart-type nul donnerait "
         "un poids infini à la compensation)\n"},
        // Written 0.00001 as it stands: nothing to say.
        {"P7", "P8", 0.000005, pad("4") + pad("P7") + pad("P8") + pad("0.30000") + pad("0.00001") + zeros + "\n",
         ""},
    };
    for (const Case &c : cases) {
        const Denivelee d = denivelee({.from = c.from, .to = c.to, .value = 0.3, .sigma = c.sigma});
        CapturedDiagnostics said;
        std::string appended;
        // Only a loop makes appendDN return true; a raised deviation does not. The conversion to
        // std::string makes the comparison look at the names, as two const char pointers would be
        // compared by address.
        EXPECT_EQ(LigneObs::appendDN(appended, d, said), std::string(c.from) == c.to);
        EXPECT_EQ(appended, c.line) << c.sigma;
        EXPECT_EQ(said.text(), c.said) << c.sigma;
        LigneObs line;
        line.readDN(d);
        const PrintedObsLine printed = line.printLine();
        EXPECT_EQ(printed.text, c.line);
        EXPECT_EQ(printed.loopPoint, std::string(c.from) == c.to ? c.from : "");
    }
}

// readDN itself throws, so an incomplete height difference never reaches printLine. The fields are
// emptied after construction, one per case, so that each refusal has a single cause.
TEST(LigneObs, HeightDifferenceWithoutValueOrPointCannotBeWritten) {
    Denivelee noValue = denivelee({.from = "A", .to = "B", .value = 0, .sigma = 0});
    noValue.value.reset();
    Denivelee noTarget = denivelee({.from = "A", .to = "B", .value = 0, .sigma = 0});
    noTarget.target.reset();
    for (const Denivelee &d : {noValue, noTarget}) {
        LigneObs line;
        EXPECT_THROW(line.readDN(d), ValueError);
    }
}

TEST(LigneObs, ReadLineFailuresAndTheirDiagnostics) {
    const std::string notDN = "ERROR ! La ligne n'est pas une dénivelée. Lecture impossible.\n";
    struct Case {
        std::string text;
        std::string diagnostic;
    };
    // The code is compared as text, so "4.0" and "-4.0" are refused, and it is checked before the
    // number of fields: the two-word #include line gets the "not a height difference" message.
    // After that, five fields are needed before any comment; in "4 A B 0.1 * 0.001" the star
    // leaves only four. A deviation that is not a number also fails here. The message ends with
    // one line feed whether or not the text had one.
    const Case cases[] = {
        {"   \t \n", "Erreur à la lecture de la ligne :     \t \n"},
        {"", "Erreur à la lecture de la ligne :  \n"},
        {"1 A B 0.1 0.001 0 0 0\n", notDN},
        {"4.0 A B 0.1 0.001 0 0 0\n", notDN},
        {"#include sous/fichier.obs\n", notDN},
        {"4 A B 0.1\n", "Erreur à la lecture de la ligne :  4 A B 0.1\n"},
        {"4 A B 0.1 * 0.001\n", "Erreur à la lecture de la ligne :  4 A B 0.1 * 0.001\n"},
        {"-4.0 A B 0.1 0.001 0 0 0\n", notDN},
        {"4 A B 0.1 x 0 0 0", "Erreur à la lecture de la ligne :  4 A B 0.1 x 0 0 0\n"},
    };
    for (const Case &c : cases) {
        CapturedDiagnostics diags;
        LigneObs line;
        EXPECT_FALSE(line.readLine(c.text, diags)) << c.text;
        EXPECT_EQ(diags.text(), c.diagnostic) << c.text;
    }
}

TEST(LigneObs, ReadLineOfEightFields) {
    CapturedDiagnostics diags;
    LigneObs line;
    // Stops the test on failure, because createDN works on the fields that readLine has stored.
    ASSERT_TRUE(line.readLine("4 A B 0.1 0.001 0 0 0", diags));
    const Denivelee d = line.createDN();
    EXPECT_EQ(d.origin, "A");
    EXPECT_EQ(d.target, "B");
    EXPECT_EQ(d.value, 0.1);
    EXPECT_EQ(d.sigma, 0.001);
    EXPECT_TRUE(d.active);
    EXPECT_FALSE(d.comment);
    EXPECT_FALSE(d.dist);
    EXPECT_EQ(diags.text(), "");
}

// Lines as a surveyor edits them for the adjustment: the fields after the standard
// deviation left out or cut short by a comment, code -4 for a deactivated observation.
TEST(LigneObs, ShortAndDeactivatedLinesEditedForTheAdjustment) {
    // The three const char fields are the texts expected after the standard deviation; those left
    // out of the line read as "0".
    struct Case {
        const char *text;
        bool active;
        const char *sigmaRel, *hstation, *htarget;
        std::optional<std::string> comment;
        std::optional<double> dist;
    };
    // Fields are filled from the left: "2 1.5" sets sigmaRel and hstation and leaves htarget at
    // "0". A star standing alone opens the comment and is dropped, whereas in "*note" it is part
    // of the word and stays. Blanks at the start and tabs between fields are accepted.
    const Case cases[] = {
        {"4 A B 0.1 0.001", true, "0", "0", "0", std::nullopt, std::nullopt},
        {"4 A B 0.1 0.001 2", true, "2", "0", "0", std::nullopt, std::nullopt},
        {"4 A B 0.1 0.001 2 1.5\n", true, "2", "1.5", "0", std::nullopt, std::nullopt},
        {"4 A B 0.1 0.001 * RA ; Total Dist : 8.5m", true, "0", "0", "0", "RA ; Total Dist : 8.5m", 8.5},
        {"4 A B 0.1 0.001 0 *note", true, "0", "0", "0", "*note", std::nullopt},
        {"-4 A B 0.1 0.001 0 0 0", false, "0", "0", "0", std::nullopt, std::nullopt},
        {"  -4\tA\tB\t0.1\t0.001", false, "0", "0", "0", std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        CapturedDiagnostics said;
        LigneObs line;
        ASSERT_TRUE(line.readLine(c.text, said)) << c.text;
        EXPECT_EQ(said.text(), "") << c.text;
        // These fields hold text after readLine; std::get would throw if another type were stored.
        EXPECT_EQ(std::get<std::string>(line.sigmaRel), c.sigmaRel) << c.text;
        EXPECT_EQ(std::get<std::string>(line.hstation), c.hstation) << c.text;
        EXPECT_EQ(std::get<std::string>(line.htarget), c.htarget) << c.text;
        const Denivelee d = line.createDN();
        EXPECT_EQ(d.origin, "A");
        EXPECT_EQ(d.target, "B");
        EXPECT_EQ(d.value, 0.1);
        EXPECT_EQ(d.sigma, 0.001) << c.text; // a code -4 keeps its standard deviation
        EXPECT_EQ(d.active, c.active) << c.text;
        EXPECT_EQ(d.comment, c.comment) << c.text;
        EXPECT_EQ(d.dist, c.dist) << c.text;
    }
}

TEST(LigneObs, NegativeSigmaMakesAnInactiveHeightDifference) {
    CapturedDiagnostics said;
    LigneObs line;
    ASSERT_TRUE(line.readLine("4\tA\tB\t0.1\t-0.001\t0\t0\t0\n", said));
    const Denivelee d = line.createDN();
    EXPECT_FALSE(d.active);
    EXPECT_EQ(d.sigma, -0.001);
    // The test is on being below zero, not on the sign: -0.0 is not less than 0, so the
    // observation stays active.
    LigneObs zero;
    ASSERT_TRUE(zero.readLine("4 A B 0.1 -0.0 0 0 0\n", said));
    EXPECT_TRUE(zero.createDN().active);
}

TEST(LigneObs, HeightDifferenceThatIsNotANumberFailsInCreateDN) {
    CapturedDiagnostics said;
    LigneObs line;
    // readLine accepts a value that is not a number, unlike a deviation; the error only comes out
    // in createDN, whose argument supplies the line number in the message.
    ASSERT_TRUE(line.readLine("4 A B x 0.001 0 0 0\n", said));
    try {
        line.createDN(17);
        FAIL();
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "Ligne 17 : « x » n'est pas un nombre.");
    }
}

TEST(LigneObs, DistanceReadFromTheComment) {
    CapturedDiagnostics said;
    struct Case {
        std::string comment;
        std::string readBack;
        std::optional<double> dist;
    };
    // The distance is found by position, not by label: it is the number after the colon in the
    // second piece between semicolons. Hence 0.12 from dDist in the first case, but 45.6 from
    // Total Dist in the second, where "Portées" shifts the pieces. A written 0.00m gives 0.0, not
    // an absent distance. Reading back also reduces runs of blanks to one and drops a star
    // standing alone.
    const Case cases[] = {
        {"RA - Total Dist : 12.34m ; dDist : 0.12m ; EMQmax : 0.05mm ",
         "RA - Total Dist : 12.34m ; dDist : 0.12m ; EMQmax : 0.05mm", 0.12},
        {"RA - Portées : 3 ; Total Dist : 45.60m ; dDist : 0.30m ; EMQmax : 0.40mm ",
         "RA - Portées : 3 ; Total Dist : 45.60m ; dDist : 0.30m ; EMQmax : 0.40mm", 45.6},
        {"RA - Total Dist : 12.34m ; dDist : 0.00m", "RA - Total Dist : 12.34m ; dDist : 0.00m", 0.0},
        {"sans point-virgule", "sans point-virgule", std::nullopt},
        {"a ; sans deux-points", "a ; sans deux-points", std::nullopt},
        {"a ; b : douze m", "a ; b : douze m", std::nullopt},
        {"a ; b :  7.5 ", "a ; b : 7.5", 7.5}, // a piece without "m" is used whole
        {"repère * spécial ; b : 1m", "repère spécial ; b : 1m", 1.0},
    };
    for (const Case &c : cases) {
        LigneObs out;
        out.readDN(denivelee({.from = "A", .to = "B", .value = 0.5, .sigma = 0.001, .comment = c.comment}));
        LigneObs in;
        ASSERT_TRUE(in.readLine(out.printLine().text, said)) << c.comment;
        const Denivelee d = in.createDN();
        EXPECT_EQ(d.comment, c.readBack);
        EXPECT_EQ(d.dist, c.dist) << c.comment;
    }
}

TEST(LigneObs, WrittenLineReadsBackIntoTheSameHeightDifference) {
    CapturedDiagnostics said;
    LigneObs out;
    // Five decimals are kept, so -1.2345649 returns as -1.23456 and 0.0004449 as 0.00044. The
    // other fields must return unchanged, including names with a dash or a dot.
    out.readDN(denivelee({.from = "Borne-12", .to = "R.2", .value = -1.2345649, .sigma = 0.0004449, .comment = "note"}));
    LigneObs in;
    ASSERT_TRUE(in.readLine(out.printLine().text, said));
    const Denivelee d = in.createDN();
    EXPECT_EQ(d.origin, "Borne-12");
    EXPECT_EQ(d.target, "R.2");
    EXPECT_EQ(d.value, -1.23456);
    EXPECT_EQ(d.sigma, 0.00044);
    EXPECT_EQ(d.comment, "note");
    EXPECT_TRUE(d.active);
}

TEST(LigneObs, LongFieldsKeepABlankBeforeTheNextField) {
    CapturedDiagnostics said;
    LigneObs out;
    out.readDN(denivelee({.from = "POINT_DE_15_CAR", .to = "B", .value = 0.1, .sigma = 0.001}));
    const std::string text = out.printLine().text;
    // Position 15 skips the code field; the 17 characters are the full name, one added blank and
    // "B". Without that blank the two names would be read as one field, "POINT_DE_15_CARB".
    EXPECT_EQ(text.substr(15, 17), "POINT_DE_15_CAR B");
    LigneObs in;
    ASSERT_TRUE(in.readLine(text, said));
    EXPECT_EQ(in.origin, "POINT_DE_15_CAR");
    EXPECT_EQ(in.target, "B");
    // A value read as a text of 15 characters or more is written back apart from its sigma.
    LigneObs read;
    // Fields that came from readLine are printed as their original text, not rounded to five
    // decimals, so these 18 characters come back whole.
    ASSERT_TRUE(read.readLine("4 A B 12.345678901234567 0.001 0 0 0\n", said));
    const std::string again = read.printLine().text;
    EXPECT_NE(again.find("12.345678901234567 0.001"), std::string::npos) << again;
    LigneObs back;
    ASSERT_TRUE(back.readLine(again, said));
    EXPECT_EQ(std::get<std::string>(back.sigmaAbs), "0.001");
}
