/*
 * Checks the helpers that turn numbers into text and back, pad columns, quote input in messages
 * and cut a text into lines. Fixed decimals are compared both with digits written out here and
 * with fmt's own output over seeded random values. The tests for parsed measures go further than
 * the digits: they compare whole refusal messages, so a change of wording in the program shows
 * here too. No test leaves state for another, so each can run alone.
 */
#include "Core/Common/Errors.h"
#include "Core/Common/Number.h"
#include "Core/Common/Text.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <random>

namespace {
struct Case_ {
    double v;
    int dec;
    const char *want;
};
} // namespace

TEST(FixedText, SameDigitsAsTheFormatLibraryTiesIncluded) {
    // Figures are printed without reading a format text each time; they must be the digits
    // fmt's "{:.Nf}" gives, exact halves (0.125 to two decimals) included.
    const Case_ cases[] = {{0.125, 2, "0.12"},   {0.375, 2, "0.38"},     {2.5, 0, "2"},        {3.5, 0, "4"},
                           {INFINITY, 5, "inf"}, {-INFINITY, 1, "-inf"}, {-0.0, 5, "-0.00000"}};
    for (const auto &c : cases)
        EXPECT_EQ(fixedText(c.v, c.dec), c.want) << c.v << " with " << c.dec;
    // The seed is fixed so that a failing value comes back on the next run of the same build.
    std::mt19937_64 rng(3);
    for (int i = 0; i < 100000; ++i) {
        // The exponent is drawn, not the value, so 1e-8 is met as often as 1e20; a plain draw up
        // to 1e20 would give almost nothing but huge figures.
        const double m = std::pow(10.0, std::uniform_real_distribution<double>(-8, 20)(rng));
        // Even turns divide a whole number by a power of two up to 2^11, which a double holds
        // exactly, so true halves are frequent: 1/8 is 0.125, a tie at two decimals.
        const double v = i % 2 ? std::uniform_real_distribution<double>(-m, m)(rng)
                               : std::ldexp(static_cast<double>(static_cast<int>(rng() % 200001) - 100000),
                                            -static_cast<int>(rng() % 12));
        for (int dec : {0, 1, 2, 5})
            ASSERT_EQ(fixedText(v, dec), fmt::format("{:.{}f}", v, dec)) << v;
    }
    // 1e300 has 301 digits before the point; with the point and 200 decimals the text is 502
    // characters long.
    EXPECT_EQ(fixedText(1e300, 200), fmt::format("{:.200f}", 1e300)); // longer than the quick buffer
    EXPECT_THROW(fixedText(1.0, -1), fmt::format_error);
}

TEST(FixedText, NearHalvesAndLimitsOfTheQuickDigitsAsTheFormatLibrary) {
    // Readings, distances and altitudes of a few decimals are printed from a scaled product;
    // a product that falls near one half (a decimal half typed in a record, or its neighbours)
    // must still round as the exact value does, and figures at the limits of the quick way
    // (a thousand million, nine decimals, products near 2^52) must print the same digits.
    std::mt19937_64 rng(11);
    // Ten decimals is one more than the quick way takes, so the figures on both sides of that
    // limit are compared.
    for (int dec = 0; dec <= 10; ++dec) {
        const double scale = std::pow(10.0, dec);
        for (int i = 0; i < 20000; ++i) {
            const double k = static_cast<double>(rng() % 100000000);
            // A half, a whole step, and a value just under and just over the half. With k = 267
            // and two decimals: 2.675, 2.67, 2.6749999999 and 2.6750000001.
            for (double v : {(k + 0.5) / scale, k / scale, (k + 0.49999999) / scale, (k + 0.50000001) / scale}) {
                // The neighbouring doubles matter because scaling can round all three onto the
                // same half, while their exact values round to different sides.
                for (double w : {v, std::nextafter(v, 0.0), std::nextafter(v, 1e300), -v})
                    ASSERT_EQ(fixedText(w, dec), fmt::format("{:.{}f}", w, dec)) << w << " with " << dec;
            }
        }
    }
    // The first figure is the last double under 1e9. The two divided by 1e3 come back to 2^52 - 1
    // and 2^52 when scaled to three decimals; 5e-324 is the smallest positive double.
    const double limits[] = {999999999.99999994, 1e9, -1e9, 4503599627370495.0 / 1e3, 4503599627370496.0 / 1e3,
                             0x1p52 / 1e5, 1e-300, -1e-300, 5e-324, 0.05, 0.005, 0.0005, 2.675, 1.005};
    for (double v : limits)
        for (int dec = 0; dec <= 9; ++dec)
            EXPECT_EQ(fixedText(v, dec), fmt::format("{:.{}f}", v, dec)) << v << " with " << dec;
}

// The value stored decides, not the decimal typed: 2.675 is held slightly below the half and gives
// 2.67, while 1.25 is held exactly and goes to the even digit, 1.2. A negative figure rounded to
// zero keeps its sign; a nan loses it.
TEST(FixedText, RoundsCorrectlyFromTheDouble) {
    struct Case { double v; int dec; const char *want; };
    const Case cases[] = {
        {1.25, 1, "1.2"}, {-0.000001, 5, "-0.00000"}, {25.3, 5, "25.30000"}, {-0.5, 2, "-0.50"},
        {0.123456, 5, "0.12346"}, {NAN, 5, "nan"}, {-NAN, 5, "nan"}, {2.675, 2, "2.67"}, {60.125, 0, "60"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fixedText(c.v, c.dec), c.want) << c.v << " with " << c.dec;
}

// A whole value keeps ".0" so that it still reads as a decimal. 1e15 is written in full and 1e16
// with an exponent.
TEST(ShortestText, ShowsDecimalsAsDecimal) {
    struct Case { double v; const char *want; };
    const Case cases[] = {
        {0.1, "0.1"}, {2.0, "2.0"}, {-0.0, "-0.0"}, {1.5, "1.5"}, {1e-5, "1e-05"}, {1e16, "1e+16"},
        {1e15, "1000000000000000.0"}, {0.00031622776601683794, "0.00031622776601683794"}, {NAN, "nan"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(shortestText(c.v), c.want);
}

// A Number remembers whether it is whole or decimal. One decimal part makes the sum decimal, so
// four halves print "2.0" and not "2", and equality tells whole 1 from decimal 1.0.
TEST(NumberText, WholeStaysWholeAndSumsFollowTheirParts) {
    EXPECT_EQ(Number::whole(3).text(), "3");
    EXPECT_EQ((Number::whole(1) + Number::whole(2)).text(), "3");
    EXPECT_EQ((Number::whole(1) + Number::decimal(0.5)).text(), "1.5");
    EXPECT_EQ((Number::decimal(0.5) + Number::decimal(0.5) + Number::decimal(0.5) + Number::decimal(0.5)).text(),
              "2.0");
    // A negation worked out as 0 - x would lose this sign.
    EXPECT_EQ((-Number::decimal(0.0)).text(), "-0.0");
    EXPECT_FALSE(Number::whole(1) == Number::decimal(1.0));
}

TEST(ParseDecimal, AcceptsTheUsualNotationOnly) {
    EXPECT_EQ(parseDecimal("1.5"), 1.5);
    EXPECT_EQ(parseDecimal(" -2e3 "), -2000.0);
    EXPECT_EQ(parseDecimal("+.5"), 0.5);
    EXPECT_EQ(parseDecimal("5."), 5.0);
    // A nan equals nothing, itself included, so EXPECT_EQ could not check it.
    EXPECT_TRUE(std::isnan(*parseDecimal("NaN")));
    EXPECT_TRUE(std::isinf(*parseDecimal("-Infinity")));
    for (const char *bad : {"", " ", "x", "1,5", "1.2.3", "e5", "1e", "--1", "0x10", "1 2", "."})
        EXPECT_FALSE(parseDecimal(bad).has_value()) << bad;
}

// The largest signed 64-bit value still passes; a longer figure gives no value instead of a
// wrapped one.
TEST(ParseWhole, RejectsWhatDoesNotFit) {
    EXPECT_EQ(parseWhole("+00000623"), 623);
    EXPECT_EQ(parseWhole("-12"), -12);
    EXPECT_EQ(parseWhole("9223372036854775807"), 9223372036854775807LL);
    EXPECT_FALSE(parseWhole("99999999999999999999").has_value());
    EXPECT_FALSE(parseWhole("12a").has_value());
    EXPECT_FALSE(parseWhole("+").has_value());
}

TEST(PadColumn, CountsCharactersNotBytes) {
    EXPECT_EQ(padColumn("R1"), "R1             ");
    EXPECT_EQ(padColumn("Repère"), "Repère         ");
    // A text that fills or overflows its column keeps one blank before the next one.
    EXPECT_EQ(padColumn("ABCDEFGHIJKLMNO"), "ABCDEFGHIJKLMNO ");
    EXPECT_EQ(padColumn("ABCDEFGHIJKLMNOP"), "ABCDEFGHIJKLMNOP ");
    EXPECT_EQ(padColumn("Repère_numéro_1"), "Repère_numéro_1 ");
    // One character short of the column, just filling it, and one too many. The "|" already in the
    // string must not count in the width.
    for (const std::string text : {"ABCDEFGHIJKLMN", "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNOP"}) {
        std::string out = "|";
        appendColumn(out, text);
        EXPECT_EQ(out, "|" + padColumn(text));
    }
    std::string fixed;
    // Nine digits, the point and five decimals make 15 characters: the column is full, and one
    // blank is added.
    appendFixedColumn(fixed, 123456789.5, 5);
    EXPECT_EQ(fixed, "123456789.50000 ");
    fixed.clear();
    appendFixedColumn(fixed, 1.5, 5);
    EXPECT_EQ(fixed, "1.50000        ");
}

// Limits belong to the accepted range: -100000 passes and 100000.001 does not. Sigma takes a
// negative figure where StdDev refuses it.
TEST(MeasureValue, FiniteSaneNumbersOnly) {
    const char *reading = "une lecture sur mire est un nombre fini entre -100000 et 100000 m";
    const char *distance = "une distance est un nombre fini de 0 à 100000 m";
    const char *altitude = "une altitude est un nombre fini entre -100000 et 100000 m";
    const char *deviation = "un écart-type est un nombre fini positif ou nul";
    const char *sigma = "un écart-type est un nombre fini";
    const char *height = "une dénivelée est un nombre fini entre -100000 et 100000 m";
    struct Case {
        const char *text;
        Measure what;
        const char *rule; // nullptr: accepted
    };
    const Case cases[] = {
        {"1.41000", Measure::Reading, nullptr},
        {"-100000", Measure::Reading, nullptr},
        {"0", Measure::Distance, nullptr},
        {"-0.5", Measure::Altitude, nullptr},
        {"-0.001", Measure::Sigma, nullptr},
        {"0", Measure::StdDev, nullptr},
        {"nan", Measure::Reading, reading},
        {"inf", Measure::Reading, reading},
        {"-Infinity", Measure::Altitude, altitude},
        {"1e308", Measure::Reading, reading},
        {"100000.001", Measure::Reading, reading},
        {"1234567890123456789012345678901234567890", Measure::Reading, reading},
        {"-20", Measure::Distance, distance},
        {"1e6", Measure::Distance, distance},
        {"-0.0001", Measure::StdDev, deviation},
        {"nan", Measure::Sigma, sigma},
        {"-1e300", Measure::HeightDifference, height},
    };
    for (const Case &c : cases) {
        if (!c.rule) {
            EXPECT_EQ(measureValue(c.text, c.what, 3), *parseDecimal(c.text)) << c.text;
            continue;
        }
        try {
            measureValue(c.text, c.what, 3);
            // Reached only when nothing was thrown; without it a bad value let through would pass
            // the test.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ValueError &e) {
            EXPECT_EQ(std::string(e.what()), fmt::format("Ligne 3 : « {} » refusé : {}.", c.text, c.rule));
        }
    }
    EXPECT_THROW(measureValue("1,5", Measure::Reading, 3), ValueError);
}

TEST(ShortQuote, LongTextsAreCutAfterEightyCharacters) {
    EXPECT_EQ(shortQuote("R1"), "R1");
    const std::string eighty(80, 'x');
    EXPECT_EQ(shortQuote(eighty), eighty);
    EXPECT_EQ(shortQuote(eighty + "y"), eighty + "…");
    // Characters, not bytes: an accented text is not cut inside a character.
    std::string accents;
    for (int i = 0; i < 100; ++i)
        accents += "é";
    std::string first80;
    for (int i = 0; i < 80; ++i)
        first80 += "é";
    EXPECT_EQ(shortQuote(accents), first80 + "…");
    // A line of a megabyte gives a message of a line.
    const std::string huge = "331.08+" + std::string(1 << 20, '7');
    // The message comes to 120 bytes: 13 before the quote, 80 digits, 3 for the ellipsis and 24
    // after.
    const std::string message = notANumber(huge, 9).what();
    EXPECT_LT(message.size(), 150u);
    EXPECT_EQ(message, "Ligne 9 : « " + huge.substr(0, 80) + "… » n'est pas un nombre.");
}

TEST(FitsColumn, PointNamesThatWouldBreakTheFieldBook) {
    // The second name has 16 characters, one more than the column; padColumn still leaves a blank
    // after it.
    for (const char *name : {"A1", "PT12345678901234", "1001", "R#1", "R@1", "Repère"})
        EXPECT_TRUE(fitsColumn(name)) << name;
    // "*" starts a comment anywhere in an observation line, "@" at its start an include line.
    for (const char *name : {"A 1", "PT\t001", "*46", "R*1", "R1*", "@R1", "###1", "A\r", "B\v2", ""})
        EXPECT_FALSE(fitsColumn(name)) << name;
}

TEST(SplitLinesKeepEnds, CutsAtEveryEditorLineEnd) {
    const std::vector<std::string> want = {"a\n", "b\r\n", "c\r", "d\v", "e\f", "f\x1c", "g\xC2\x85",
                                           "h\xE2\x80\xA8", "i\xE2\x80\xA9", "j"};
    // A hex escape runs on over every hex digit that follows, so the letters after these are g to
    // j; an "a" there would be swallowed.
    EXPECT_EQ(splitLinesKeepEnds("a\nb\r\nc\rd\ve\ff\x1cg\xC2\x85h\xE2\x80\xA8i\xE2\x80\xA9j"), want);
    EXPECT_TRUE(splitLinesKeepEnds("").empty());
    EXPECT_EQ(splitLinesKeepEnds("x\n"), std::vector<std::string>{"x\n"});
}
