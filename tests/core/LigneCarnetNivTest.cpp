/*
 * Checks how one line of a levelling field book is written and read back. A reading or an altitude
 * summary is loaded into a LigneCarnetNiv and printed as eight cells and a comment; parseLine
 * takes such a line apart and createObsOrRecap turns it back into one of the two. The append
 * functions write the same line straight from the record, and must match the printed one byte for
 * byte. Writing goes by columns but reading goes by blanks, so the blank between two cells matters
 * more than their width. Many expected texts come from general helpers such as recapFigureText,
 * splitWhitespace and parseDecimal, to which the line's own results are held.
 */
#include "Core/Formats/Carnet/LigneCarnetNiv.h"
#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"
#include "core/NivellementTestHelpers.h"

#include <gtest/gtest.h>
#include <random>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using nivtest::typedReading;

namespace {

// Fills a cell up to 15 bytes, not letters. The size is tested first because 15 - s.size() is
// unsigned and would wrap to a huge count for a longer text. A text of 15 bytes or more gets no
// blank here, unlike in the writer, so this helper suits short cells only.
std::string pad(const std::string &s) {
    return s + std::string(s.size() < 15 ? 15 - s.size() : 0, ' ');
}

} // namespace

// Eight titles are filled up to 15 characters; the ninth, the comment, ends the line without
// filling.
TEST(LigneCarnetNiv, HeaderLineIsTheNineTitlesInColumnsOf15) {
    EXPECT_EQ(LigneCarnetNiv::printEnTete(), "Id Point       Lect. arr.     Lect. avt      Lect. ray.     "
                                             "Nb mesures     E.M.Q.         Distance       Altitude       "
                                             "Commentaire\n");
}

// A reading fills one of the three reading columns and leaves the altitude at "nan". Figures get
// five decimals, so 25.3 becomes 25.30000, while the count stays "3". The "*** " is written, with
// its blank, even when there is no comment.
TEST(LigneCarnetNiv, BacksightReadingLineByteForByte) {
    LigneCarnetNiv line;
    line.readObs(typedReading("R12", "Backsight", 1.23456, 25.3, Number::whole(3), 0.00012));
    EXPECT_EQ(line.printLigneObs(), pad("R12") + pad("1.23456") + pad("nan") + pad("nan") + pad("3") +
                                        pad("0.00012") + pad("25.30000") + pad("nan") + "*** \n");
}

// B2 shares the backsight column and F2 the foresight column. A kind the line does not know, such
// as "Visée", is no error: the three reading columns stay "nan" and the value is not printed,
// though deviation, distance and comment are.
TEST(LigneCarnetNiv, EachKindFillsItsColumn) {
    struct Case {
        const char *kind;
        int column; // 2 backsight, 3 foresight, 4 intermediate, 0 none
    };
    for (const Case c : {Case{"Backsight", 2}, Case{"B2", 2}, Case{"Foresight", 3}, Case{"F2", 3},
                         Case{"Intermediate", 4}, Case{"Visée", 0}}) {
        LigneCarnetNiv line;
        line.readObs(typedReading("P", c.kind, -0.5, 10, std::string("nan"), 0.0001, "vu"));
        std::string expected = pad("P");
        // Columns are numbered from 1 with the identifier first, so the readings are 2 to 4;
        // column 0 matches none of them.
        for (int col = 2; col <= 4; ++col)
            expected += pad(col == c.column ? "-0.50000" : "nan");
        expected += pad("nan") + pad("0.00010") + pad("10.00000") + pad("nan") + "*** vu\n";
        EXPECT_EQ(line.printLigneObs(), expected) << c.kind;
    }
}

// Unlike the other figures, the count is not brought to five decimals: 0.003 stays "0.003", a
// decimal 2.0 keeps its ".0", and a text goes through even if it is not a number.
TEST(LigneCarnetNiv, CountPrintedUnchanged) {
    for (const auto &[count, text] :
         std::vector<std::pair<NbMesures, std::string>>{{Number::whole(3), "3"},
                                                        {Number::decimal(0.003), "0.003"},
                                                        {Number::decimal(2.0), "2.0"},
                                                        {std::string("nan"), "nan"},
                                                        {std::string("douze"), "douze"}}) {
        LigneCarnetNiv line;
        line.readObs(typedReading("P", "Foresight", 1, 1, count, 0));
        // The count is the fifth cell, after four cells of 15 characters, hence offset 60. This
        // holds only while the cells before it are shorter than 15.
        EXPECT_EQ(line.printLigneObs().substr(60, 15), pad(text));
    }
}

// The balance does not have a column: it goes into the comment. 0.05 is stored slightly above its
// decimal value and therefore rounds up to 0.1.
TEST(LigneCarnetNiv, AltitudeLineWithBalanceRoundedToOneDecimal) {
    RecapitulatifNiv r;
    r.idPt = "R12";
    r.alti = 102.5;
    r.ddist = Number::decimal(0.05);
    LigneCarnetNiv line;
    line.readRecap(r);
    std::string expected = pad("R12");
    // Three readings, count, deviation and distance: an altitude line has none of them.
    for (int i = 0; i < 6; ++i)
        expected += pad("nan");
    expected += pad("102.50000") + "*** dDist : 0.1m ; \n";
    EXPECT_EQ(line.printLigneAlti(), expected);
}

// An absent figure drops its whole phrase, whereas a zero is written as "0m". Whole numbers carry
// no decimal; decimal ones are rounded to one, keeping the sign even of a zero: -0.04 gives
// "-0.0". 0.25 is an exact tie and goes to the even digit, 0.2. The record's own comment comes
// last, after the figures.
TEST(LigneCarnetNiv, SummaryFiguresInTheComment) {
    struct Case {
        std::optional<Number> ddist, sumdist;
        const char *comment;
        const char *expected;
    };
    const Case cases[] = {
        {Number::whole(0), std::nullopt, "", "*** dDist : 0m ; "},
        {Number::decimal(-0.04), Number::decimal(12.0), "",
         "*** dDist : -0.0m ; Dist depuis le début : 12.0m ; "},
        {std::nullopt, Number::decimal(1234.56), "note", "*** Dist depuis le début : 1234.6m ; note"},
        {Number::decimal(0.25), Number::whole(-40), "", "*** dDist : 0.2m ; Dist depuis le début : -40m ; "},
        {Number::decimal(0.35), std::nullopt, "", "*** dDist : 0.3m ; "}, // 0.35 is a little below
        {std::nullopt, std::nullopt, "seul", "*** seul"},
    };
    for (const Case &c : cases) {
        RecapitulatifNiv r;
        r.idPt = "P";
        r.ddist = c.ddist;
        r.sumdist = c.sumdist;
        r.comment = c.comment;
        LigneCarnetNiv line;
        line.readRecap(r);
        EXPECT_EQ(line.comment, c.expected);
    }
}

TEST(LigneCarnetNiv, SummaryFigureAsRoundedThenShortestAtEveryMagnitude) {
    // The comment shows a decimal figure rounded to one decimal in its shortest form; the
    // writer prints small figures directly, which must give the same text.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.05,
                                  -0.05,
                                  0.95,
                                  -0.96,
                                  9.95,
                                  99.96,
                                  1e13,
                                  1e14,
                                  1e15,
                                  1e16,
                                  1.5e16,
                                  -2e17,
                                  1e300,
                                  5e-324,
                                  1e-7,
                                  123.45,
                                  -7.25,
                                  99999999999999.96,
                                  99999999999999.94,
                                  12345678901234.56};
    // The fixed seed makes a failure come back on the next run with the same library.
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        // The exponent is drawn first, from -3 to 18, so that small and large figures are equally
        // frequent. Drawn directly between -1e18 and 1e18, hardly any value would fall below 1e15.
        // The fixed values above cover what chance would miss: 99.96 gains a digit as 100.0, and
        // 99999999999999.96 carries to 15 digits where 99999999999999.94 does not.
        const double magnitude = std::pow(10.0, std::uniform_real_distribution<double>(-3, 18)(rng));
        values.push_back(std::uniform_real_distribution<double>(-magnitude, magnitude)(rng));
    }
    for (double v : values) {
        RecapitulatifNiv r;
        r.idPt = "P";
        r.alti = 1.0;
        r.ddist = Number::decimal(v);
        LigneCarnetNiv line;
        line.readRecap(r);
        const std::string expected = "*** dDist : " + recapFigureText(Number::decimal(v)) + "m ; ";
        // ASSERT rather than EXPECT, so that a broken rounding stops at its first value instead of
        // printing thousands.
        ASSERT_EQ(line.comment, expected) << v;
        std::string appended;
        LigneCarnetNiv::appendRecap(appended, r);
        // The comment is held to the general rounding above; here the direct writer is held to the
        // printed line, which covers the cells and the line end as well.
        ASSERT_EQ(appended, line.printLigneAlti()) << v;
    }
}

TEST(LigneCarnetNiv, ReadingLineAppendedAsPrinted) {
    const double nan = std::nan("");
    // The rows go through the cases where a direct writer could part from the printed line: a tiny
    // negative reading, a figure too large for five quick decimals, NaN, a count as text or as a
    // decimal, an identifier wider than its column and an unknown kind.
    const ObservationNiv readings[] = {
        typedReading("A1", "Backsight", 1.23456, 30.5, Number::whole(3), 0.0001),
        typedReading("Point_é", "F2", -0.000004, 1e-9, std::string("12"), 0.00001, "note"),
        typedReading("B", "Intermediate", 1e16, 25.0, Number::decimal(2.5), 0.0, " - 42 info"),
        typedReading("C", "B2", 0.5, nan, std::string("nan"), nan),
        typedReading("Un_identifiant_très_long", "Quelconque", 2.0, 3.0, Number::whole(-1), 4.0),
    };
    for (const ObservationNiv &o : readings) {
        LigneCarnetNiv line;
        line.readObs(o);
        // The buffer is not empty, as appendObs must add at its end and leave what is there.
        std::string appended = "déjà là ";
        LigneCarnetNiv::appendObs(appended, o);
        EXPECT_EQ(appended, "déjà là " + line.printLigneObs()) << *o.idPt;
    }
    ObservationNiv none;
    std::string out;
    // A reading without identifier is refused by the append route as well as by the printed one.
    EXPECT_THROW(LigneCarnetNiv::appendObs(out, none), ValueError);
}

// Loading a record without identifier is accepted; the error comes when the line is printed, for
// readings and altitudes alike.
TEST(LigneCarnetNiv, LineWithoutIdentifierCannotBePrinted) {
    LigneCarnetNiv obsLine;
    obsLine.readObs(ObservationNiv());
    EXPECT_THROW(obsLine.printLigneObs(), ValueError);
    LigneCarnetNiv altiLine;
    altiLine.readRecap(RecapitulatifNiv());
    EXPECT_THROW(altiLine.printLigneAlti(), ValueError);
}

// The names have 15, 16 and 22 characters. Filling to 15 would leave no blank after any of them,
// and "POINT_DE_15_CAR1.00000" would be read back as a single word, shifting every column after
// it.
TEST(LigneCarnetNiv, LongIdentifierWrittenWholeKeepsABlankBeforeTheNextColumn) {
    for (const std::string name : {"POINT_DE_15_CAR", "POINT_TRES_LONG1", "PT12345678901234567890"}) {
        LigneCarnetNiv line;
        line.readObs(typedReading(name, "Backsight", 1, 2, Number::whole(1), 0));
        const std::string printed = line.printLigneObs();
        // Eight characters after the name: one blank and the seven of "1.00000".
        EXPECT_EQ(printed.substr(0, name.size() + 8), name + " 1.00000") << name;
        // The field book reads back what it wrote.
        LigneCarnetNiv back;
        back.parseLine(printed);
        EXPECT_EQ(back.idPoint, name);
        EXPECT_EQ(back.lectArr, 1.0);
        EXPECT_EQ(back.dist, 2.0);
    }
}

// Tabs and runs of blanks part the cells just as single blanks do, and "nan" is accepted in either
// case. The count is kept as text, not converted. The comment is put together again from its
// words, so "a  b" comes back as "a b" and the line end is gone.
TEST(LigneCarnetNiv, ParseLineReadsColumnsBySplitting) {
    LigneCarnetNiv line;
    line.parseLine("  R7\t1.5  nan NaN 3 0.0002 12.5 nan *** a  b\n");
    EXPECT_EQ(line.idPoint, "R7");
    EXPECT_EQ(line.lectArr, 1.5);
    EXPECT_TRUE(std::isnan(line.lectAvt));
    EXPECT_TRUE(std::isnan(line.lectInterm));
    EXPECT_EQ(std::get<std::string>(line.nbMesures), "3");
    EXPECT_EQ(line.stdDev, 0.0002);
    EXPECT_EQ(line.dist, 12.5);
    EXPECT_TRUE(std::isnan(line.alti));
    EXPECT_EQ(line.comment, "*** a b");
}

// The words of a line are those splitWhitespace gives, whatever blanks part them: runs of
// spaces longer and shorter than eight, tabs and other blanks inside a run, control
// characters and UTF-8 letters inside words, words ending anywhere in a group of eight bytes.
TEST(LigneCarnetNiv, ParseLineSplitsAtEveryBlankAsSplitWhitespaceDoes) {
    // Some literals are cut in two after a hex escape because such an escape takes in every hex
    // digit that follows: written in one piece, "\x01A" would be a single character, and so would
    // "\xa9b".
    const std::vector<std::string> lines = {
        "R1             3.29768        nan            nan            2              0.00001        8.84373        "
        "nan            *** \n",
        "R2\t\t\t\t\t\t\t\t\tnan 0.5 nan 2 0 8 nan *** a\n",
        "Pt\x01" "A           nan\v nan\f\fnan      \r 2\x1f" "3         0 1 nan ***  mot   é\tfin   \n",
        "abcdefgh 1234.567 nan nan 12345678 0.0000 12345.678 nan ***abcdefghijklmnopq\n",
        "        \t       R\xc3\xa9p\xc3\xa8re           nan 1 nan nan 0 2 nan",
        "P nan nan nan 2 0 1 nan ***\x7f\x80\xff \x1b[0m           \t        ",
        "R2             nan            nan            nan            nan            nan            nan            "
        "240.45724      *** dDist : 0.4m ; Dist depuis le d\xc3\xa9" "but : 17.3m ; \n",
        "P nan nan nan 2 0 1 nan *** a b\tc d e\n",
        "P nan nan nan 2 0 1 nan *** a b c\vd\n",
        "P nan nan nan 2 0 1 nan *** a b c  d\r\n",
    };
    for (const std::string &text : lines) {
        const std::vector<std::string> words = splitWhitespace(text);
        // parseLine needs eight words; the check also protects the indexing of `words` below.
        ASSERT_GE(words.size(), 8u) << text;
        LigneCarnetNiv line;
        line.parseLine(text);
        EXPECT_EQ(line.idPoint, words[0]) << text;
        EXPECT_EQ(std::get<std::string>(line.nbMesures), words[4]) << text;
        std::string comment;
        // The words from the ninth on are the comment, joined by one blank whatever stood between
        // them in the line.
        for (std::size_t i = 8; i < words.size(); ++i)
            comment += (comment.empty() ? "" : " ") + words[i];
        EXPECT_EQ(line.comment, comment) << text;
    }
}

// Every figure of a column is read as parseDecimal reads it, to the last bit: figures of 1
// to 17 digits with the point anywhere, leading zeros, minus zero, signs in the reading column.
TEST(LigneCarnetNiv, ParseLineReadsEveryFigureAsParseDecimal) {
    std::mt19937 rng(17);
    // Compares the bytes, because == holds 0.0 and -0.0 equal and would let a lost minus sign
    // through.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    std::vector<std::string> figures = {"0", "-0", "0.0", "-0.00000", "007.50", "5.", "-5.", ".5", "-.5",
                                        "1e3", "2.5E-4", "99999.99999", "-99999.999999", "123456789012345",
                                        "1234567890123456", "0.1", "0.3", "8.84373", "237.65990"};
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::string figure;
        for (int d = 0; d < digits; ++d)
            figure += static_cast<char>('0' + rng() % 10);
        // The point may fall before the first digit or between two. When the draw equals the
        // length, none is inserted and the figure stays whole: three digits give ".123", "1.23",
        // "12.3" or "123".
        const std::size_t point = rng() % (figure.size() + 1);
        if (point < figure.size())
            figure.insert(point, ".");
        figures.push_back(figure);
    }
    for (const std::string &figure : figures) {
        const double expected = *parseDecimal(figure);
        LigneCarnetNiv line;
        if (figure.front() != '-') {
            // The deviation column takes any figure that is not negative.
            line.parseLine("P nan nan nan 2 " + figure + " 1 nan");
            EXPECT_TRUE(same(line.stdDev, expected)) << figure;
        }
        // Larger figures are tried in the deviation column only.
        if (std::fabs(expected) <= 100000) {
            // The reading column takes both signs.
            const std::string signedFigure = figure.front() == '-' ? figure : "-" + figure;
            // The same object is parsed a second time, so the values of the first parse must be
            // replaced. "5." is thus read as a deviation, then as the reading "-5.".
            line.parseLine("P " + signedFigure + " nan nan 2 0 1 nan");
            EXPECT_TRUE(same(line.lectArr, *parseDecimal(signedFigure))) << signedFigure;
        }
    }
}

// In "P nan y x ..." both columns 3 and 4 are bad, and "x" is named because column 4 is converted
// before column 3. Column 5, the count, is absent from the order since it stays text. "1,5" is
// refused: only a point parts the decimals.
TEST(LigneCarnetNiv, NonNumericColumnNamedInConversionOrder) {
    // Columns are converted in the order 2, 4, 3, 6, 7, 8: the first bad one in it is named.
    struct Case {
        const char *text;
        const char *named;
    };
    const Case cases[] = {
        {"P abc nan x 3 0 0 nan", "abc"},   {"P nan y x 3 0 0 nan", "x"},   {"P nan y nan 3 0 0 nan", "y"},
        {"P nan nan nan 3 e1 z nan", "e1"}, {"P nan nan nan 3 0 z w", "z"}, {"P 1 nan nan 3 0 0 1,5", "1,5"},
    };
    for (const Case &c : cases) {
        LigneCarnetNiv line;
        try {
            // The second argument is the line number, used in the message.
            line.parseLine(c.text, 12);
            ADD_FAILURE() << c.text;
        } catch (const ValueError &e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string("Ligne 12 : « ") + c.named + " » n'est pas un nombre.");
        }
    }
}

// Seven words, one short of the altitude. The message starts with the line number and quotes the
// line without its line end, as the closing quote right after "12" shows.
TEST(LigneCarnetNiv, LineOfFewerThanEightWordsIsAValueErrorNamingIt) {
    LigneCarnetNiv line;
    try {
        line.parseLine("R1 1.5 nan nan 3 0.0001 12\n", 4);
        ADD_FAILURE();
    } catch (const ValueError &e) {
        const std::string msg = e.what();
        EXPECT_EQ(msg.rfind("Ligne 4 : ", 0), 0u) << msg;
        EXPECT_NE(msg.find("« R1 1.5 nan nan 3 0.0001 12 »"), std::string::npos) << msg;
    }
}

// The altitude is looked at first: the last row has a backsight of 1.1 and still becomes a
// summary, because 99.5 is filled. Without an altitude the order is backsight, intermediate,
// foresight, so 3.3 wins over 2.2 in the third row. A line with nothing filled is a reading
// without a kind, its value 0.
TEST(LigneCarnetNiv, CreateObsOrRecapPicksTheFirstFilledColumn) {
    struct Case {
        const char *text;
        bool isReading;
        std::optional<std::string> kind;
        double value;
    };
    const Case cases[] = {
        {"P nan nan nan nan nan nan nan", true, std::nullopt, 0},
        {"P 1.1 2.2 nan 3 0 0 nan", true, "Backsight", 1.1},
        {"P nan 2.2 3.3 3 0 0 nan", true, "Intermediate", 3.3},
        {"P nan 2.2 nan 3 0 0 nan", true, "Foresight", 2.2},
        {"P 1.1 nan nan 3 0 0 99.5", false, std::nullopt, 99.5},
    };
    for (const Case &c : cases) {
        LigneCarnetNiv line;
        line.parseLine(c.text);
        auto [object, isReading] = line.createObsOrRecap();
        // Must stop the test on a mismatch: std::get below throws when the variant holds the other
        // type.
        ASSERT_EQ(isReading, c.isReading) << c.text;
        if (isReading) {
            const auto &o = std::get<ObservationNiv>(object);
            EXPECT_EQ(o.idPt, "P");
            EXPECT_EQ(o.typeObs, c.kind) << c.text;
            EXPECT_EQ(o.lectureMire, c.value) << c.text;
        } else {
            const auto &r = std::get<RecapitulatifNiv>(object);
            EXPECT_EQ(r.idPt, "P");
            EXPECT_EQ(r.alti, c.value);
            // The distances of a summary are only words in the comment, and reading does not take
            // them out again.
            EXPECT_FALSE(r.ddist);
            EXPECT_FALSE(r.sumdist);
        }
    }
}

TEST(LigneCarnetNiv, PrintedLinesReadBackWithTheKnownLosses) {
    // B2 comes back as a backsight, F2 as a foresight, numbers at their 5-decimal value.
    struct Case {
        const char *kind;
        const char *back;
    };
    for (const Case c :
         {Case{"Backsight", "Backsight"}, Case{"B2", "Backsight"}, Case{"Foresight", "Foresight"},
          Case{"F2", "Foresight"}, Case{"Intermediate", "Intermediate"}}) {
        LigneCarnetNiv out;
        // Each figure has more digits than the line keeps: 1.234567 comes back as 1.23457,
        // 30.000004 as 30.0 and 0.000123456 as 0.00012. Exact comparison is right here, as both
        // sides are the double nearest to the same short decimal.
        out.readObs(typedReading("R5", c.kind, 1.234567, 30.000004, Number::whole(2), 0.000123456, "mire 2"));
        LigneCarnetNiv in;
        in.parseLine(out.printLigneObs());
        auto [object, isReading] = in.createObsOrRecap();
        ASSERT_TRUE(isReading);
        const auto &o = std::get<ObservationNiv>(object);
        EXPECT_EQ(o.idPt, "R5");
        EXPECT_EQ(o.typeObs, c.back);
        EXPECT_EQ(o.lectureMire, 1.23457);
        EXPECT_EQ(o.distance, 30.0);
        EXPECT_EQ(o.stdDev, 0.00012);
        EXPECT_EQ(std::get<std::string>(o.nbMesures), "2");
        // The "***" belongs to the comment once read back, although it was not in the comment
        // given to readObs.
        EXPECT_EQ(o.comment, "*** mire 2");
    }
    RecapitulatifNiv r;
    r.idPt = "R6";
    r.alti = -3.141592;
    r.ddist = Number::decimal(1.26);
    r.sumdist = Number::whole(80);
    LigneCarnetNiv out;
    out.readRecap(r);
    LigneCarnetNiv in;
    in.parseLine(out.printLigneAlti());
    auto [object, isReading] = in.createObsOrRecap();
    ASSERT_FALSE(isReading);
    const auto &back = std::get<RecapitulatifNiv>(object);
    EXPECT_EQ(back.idPt, "R6");
    EXPECT_EQ(back.alti, -3.14159);
    EXPECT_FALSE(back.ddist);
    EXPECT_FALSE(back.sumdist);
    // The distances survive as text, already rounded: 1.26 as "1.3m". The blank that ends the
    // written comment is lost, because joining the words puts none after the last.
    EXPECT_EQ(back.comment, "*** dDist : 1.3m ; Dist depuis le début : 80m ;");
}

TEST(LigneCarnetNiv, LinesOfLongCellsAndCommentsAreTheirColumnsEndToEnd) {
    // Cells and comments of every length, figures printed the quick way or not: each line is
    // its columns (padColumn of the texts, fixedText of the figures) one after the other.
    const std::string longName = std::string(300, 'P') + "é";
    // Name, count and comment run to hundreds of bytes, far past a column of 15, and the rows
    // combine them so that long cells stand at the start, in the middle and at the end of a line.
    const std::string longCount(400, '7');
    const std::string longComment = std::string(600, 'c') + " fin";
    struct Case {
        std::string name;
        double reading;
        NbMesures count;
        std::string comment;
    };
    const std::vector<Case> cases = {
        {"P1", 1.5, Number::whole(2), ""},
        {longName, 1.5, Number::whole(2), "court"},
        {"P2", 1e16, Number::whole(2), "grand"}, // beyond the quick digits
        {"P3", 0.125, std::string(longCount), longComment},
        {longName, -2.5e8, std::string("nan"), longComment},
    };
    for (const Case &c : cases) {
        const ObservationNiv obs = typedReading(c.name, "Foresight", c.reading, 12.5, c.count, 0.0002, c.comment);
        // The only number used as a count in the rows is a whole 2, hence the fixed "2"; a row
        // with another number would need its own text.
        const std::string countText =
            std::holds_alternative<std::string>(c.count) ? std::get<std::string>(c.count) : "2";
        std::string out = "avant\n";
        LigneCarnetNiv::appendObs(out, obs);
        // "avant\n" stands for lines already in the buffer: they must survive, and the new line
        // must start right after them.
        EXPECT_EQ(out, "avant\n" + padColumn(c.name) + padColumn("nan") + padColumn(fixedText(c.reading, 5)) +
                           padColumn("nan") + padColumn(countText) + padColumn("0.00020") +
                           padColumn("12.50000") + padColumn("nan") + "*** " + c.comment + "\n")
            << c.name.size() << " " << c.reading;

        // The same name, figure and comment are tried as a summary. Without distances, its comment
        // is the marker and the text alone.
        RecapitulatifNiv recap;
        recap.idPt = c.name;
        recap.alti = c.reading;
        recap.comment = c.comment;
        out = "avant\n";
        LigneCarnetNiv::appendRecap(out, recap);
        std::string expected = "avant\n" + padColumn(c.name);
        for (int i = 0; i < 6; ++i)
            expected += padColumn("nan");
        EXPECT_EQ(out, expected + padColumn(fixedText(c.reading, 5)) + "*** " + c.comment + "\n")
            << c.name.size() << " " << c.reading;
    }
}
