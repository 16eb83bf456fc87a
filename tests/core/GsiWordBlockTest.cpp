// Words and blocks of Leica GSI records: index normalisation, kinds, units, and what a
// line becomes in the leveling model.
#include "Core/Common/Errors.h"
#include "Core/Formats/GSI/GSIdatablock.h"
#include "Core/Formats/GSI/GSIdataword.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using Kind = GSIdataword::Kind;

// One word and what reading it must give. For a word of unknown kind `data` is not compared, and
// `whole` matters for number words alone.
struct WordCase {
    const char *word;
    Kind kind;
    const char *index;
    // Text and date words: the text; number words: the text of the Number (3, 0.003).
    const char *data;
    bool whole = false;
};

class GsiWordKinds : public ::testing::TestWithParam<WordCase> {};

// Reads one word and checks its kind, its shortened index and its data. The data is reached
// through a pointer that is null for other kinds, hence the ASSERT before each dereference.
TEST_P(GsiWordKinds, IndexKindAndData) {
    const WordCase &c = GetParam();
    CapturedDiagnostics diags;
    GSIdataword w;
    w.readGSIDataWord(c.word, diags);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.index(), c.index);
    if (c.kind == Kind::Number) {
        ASSERT_NE(w.numberData(), nullptr);
        EXPECT_EQ(w.numberData()->isWhole(), c.whole);
        EXPECT_EQ(w.numberData()->text(), c.data);
    } else if (c.kind == Kind::Text || c.kind == Kind::Date) {
        ASSERT_NE(w.textData(), nullptr);
        EXPECT_EQ(*w.textData(), c.data);
    }
    // The normalised index answers a second test the same way.
    if (c.kind == Kind::Text) {
        EXPECT_TRUE(w.testTextDataWord());
    }
    if (c.kind == Kind::Number) {
        EXPECT_TRUE(w.testNumberDataWord());
    }
    // Reading has already cut 110001 down to 11. Testing the kind again must accept the short form
    // and must not cut it further.
    if (c.kind != Kind::Unknown) {
        EXPECT_EQ(w.index(), c.index);
    }
}

// A number is its integer times the factor of its unit: 00000512 with unit 8 gives 512 x 0.00001 =
// 0.00512, and 00001250 with unit 6 gives 0.125. Without a unit, 390...+00000003 stays the whole
// number 3, while unit 0 makes it 0.003. Text loses its leading zeros but keeps one character, so
// 00000000 becomes "0"; dates keep theirs.
INSTANTIATE_TEST_SUITE_P(Cases, GsiWordKinds,
                         ::testing::Values(WordCase{"110001+0000A001", Kind::Text, "11", "A001"},
                                           WordCase{"110002+00000000", Kind::Text, "11", "0"},
                                           WordCase{"410001+?......2", Kind::Text, "41", "?......2"},
                                           WordCase{"42....+00INFO01", Kind::Text, "42", "INFO01"},
                                           WordCase{"913...+JOB00001", Kind::Text, "913", "JOB00001"},
                                           WordCase{"110001+000000000000P100", Kind::Text, "11", "P100"},
                                           WordCase{"19....+03151230", Kind::Date, "19", "03151230"},
                                           WordCase{"560.00+00123015", Kind::Date, "560", "00123015"},
                                           WordCase{"32...8+00000512", Kind::Number, "32", "0.00512"},
                                           WordCase{"331.08+00000623", Kind::Number, "331", "0.00623"},
                                           WordCase{"331.08-00000623", Kind::Number, "331", "-0.00623"},
                                           WordCase{"390...+00000003", Kind::Number, "390", "3", true},
                                           WordCase{"390..0+00000003", Kind::Number, "390", "0.003"},
                                           WordCase{"21.322+09000000", Kind::Number, "21", "9000000", true},
                                           WordCase{"573..6+00001250", Kind::Number, "573", "0.125"},
                                           WordCase{"32...8+0000000000000512", Kind::Number, "32", "0.00512"},
                                           WordCase{"571.08+00000002", Kind::Unknown, "571", ""},
                                           WordCase{"35...8+00000002", Kind::Unknown, "35", ""},
                                           WordCase{"", Kind::Unknown, "", ""}));

// The comparison is exact on purpose. The value must come from a single multiplication by the
// coefficient, as another route, such as dividing by 100000, can differ in the last bit.
TEST(GsiWord, ValueIsTheIntegerTimesTheCoefficient) {
    CapturedDiagnostics said;
    GSIdataword w;
    w.readGSIDataWord("83..08+01024690", said);
    ASSERT_NE(w.numberData(), nullptr);
    EXPECT_EQ(w.numberData()->toDouble(), 1024690 * 0.00001);
    EXPECT_EQ(w.unit, '8');
}

// An unknown word is reported and skipped instead of failing the parse. The empty word takes the
// same path, with an empty index in the second message.
TEST(GsiWord, WordOfNoKnownKindWritesTwoLines) {
    for (const std::string word : {"571.08+00000002", ""}) {
        CapturedDiagnostics diags;
        GSIdataword w;
        w.readGSIDataWord(word, diags);
        const std::string idx = word.empty() ? "" : "571";
        EXPECT_EQ(diags.lines(),
                  (std::vector<std::string>{"word " + word, "Le type de données " + idx +
                                                                " n'est pas encore pris en compte"}));
        EXPECT_FALSE(w.textData());
        EXPECT_FALSE(w.numberData());
    }
}

// A word and the full text of its error, which quotes the word so that the user can find it in the
// record.
struct BadWord {
    const char *word;
    const char *message;
};

class GsiBadNumberWords : public ::testing::TestWithParam<BadWord> {};

// The 7 passed here is the line number that the expected messages begin with. Reaching FAIL means
// that the word was accepted.
TEST_P(GsiBadNumberWords, FailWithTheWordAndItsLine) {
    CapturedDiagnostics said;
    GSIdataword w;
    try {
        w.readGSIDataWord(GetParam().word, said, 7);
        FAIL() << "no error for " << GetParam().word;
    } catch (const ValueError &e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

// The cases cover the separate reasons for refusing a number: no digits, a foreign character, too
// many digits for a 64-bit integer, an unknown unit, data shorter than eight characters, a unit
// that is no length, and a value out of range. For the last, 1000000000000000 with unit 0 is 10^12
// m, far above the limit of 100000 m, and -1234 with unit 8 is a distance of -0.01234 m.
INSTANTIATE_TEST_SUITE_P(
    Cases, GsiBadNumberWords,
    ::testing::Values(BadWord{"32...8", "Ligne 7 : « 32...8 » n'est pas un nombre."},
                      BadWord{"331.08+", "Ligne 7 : « 331.08+ » n'est pas un nombre."},
                      BadWord{"331.08+0000x623", "Ligne 7 : « 331.08+0000x623 » n'est pas un nombre."},
                      BadWord{"331.08+99999999999999999999",
                              "Ligne 7 : « 331.08+99999999999999999999 » n'est pas un nombre."},
                      BadWord{"331.0x+00000623",
                              "Ligne 7 : unité « x » inconnue dans le mot « 331.0x+00000623 »."},
                      // Cut short: a record broken off in the middle of a word.
                      BadWord{"332.08+0014",
                              "Ligne 7 : le mot « 332.08+0014 » est tronqué : sa donnée a 4 caractère(s) au "
                              "lieu de 8."},
                      BadWord{"83..08-1234567",
                              "Ligne 7 : le mot « 83..08-1234567 » est tronqué : sa donnée a 7 caractère(s) au "
                              "lieu de 8."},
                      // Angle and count units on lengths.
                      BadWord{"331.02+00001234",
                              "Ligne 7 : unité « 2 » (400 gon) refusée dans le mot « 331.02+00001234 » : une "
                              "lecture sur mire, une distance ou une hauteur est en mètres ou en pieds."},
                      BadWord{"32....+00001234",
                              "Ligne 7 : unité « . » (sans unité) refusée dans le mot « 32....+00001234 » : "
                              "une lecture sur mire, une distance ou une hauteur est en mètres ou en pieds."},
                      BadWord{"83..05+00001234",
                              "Ligne 7 : unité « 5 » (6400 mil) refusée dans le mot « 83..05+00001234 » : une "
                              "lecture sur mire, une distance ou une hauteur est en mètres ou en pieds."},
                      BadWord{"391.03+00000001",
                              "Ligne 7 : unité « 3 » (360° decimal) refusée dans le mot « 391.03+00000001 » : "
                              "une lecture sur mire, une distance ou une hauteur est en mètres ou en pieds."},
                      // Values no level measures.
                      BadWord{"331.00+1000000000000000",
                              "Ligne 7 : « 331.00+1000000000000000 » refusé : une lecture sur mire est un "
                              "nombre fini entre -100000 et 100000 m."},
                      BadWord{"32...8-00001234",
                              "Ligne 7 : « 32...8-00001234 » refusé : une distance est un nombre fini de 0 à "
                              "100000 m."},
                      BadWord{"391.08-00000001",
                              "Ligne 7 : « 391.08-00000001 » refusé : un écart-type est un nombre fini "
                              "positif ou nul."}));

// Units 1 and 7 are feet and are converted while the word is read, so later code sees metres:
// 656168 with unit 7 is 656168 x 0.00003048, about 20 m. inFeet() keeps the record of the unit the
// word came in.
TEST(GsiWord, LengthsInFeetBecomeMetres) {
    CapturedDiagnostics said;
    struct Case {
        const char *word;
        double metres;
    };
    for (const Case &c : {Case{"331.01+00003281", 3281 * 0.0003048}, Case{"32...7+00656168", 656168 * 0.00003048},
                          Case{"83..01+32808399", 32808399 * 0.0003048}, Case{"391.01+00000003", 3 * 0.0003048}}) {
        GSIdataword w;
        w.readGSIDataWord(c.word, said, 4);
        ASSERT_NE(w.numberData(), nullptr) << c.word;
        // A converted length is never whole, even though its digits form an integer.
        EXPECT_FALSE(w.numberData()->isWhole());
        EXPECT_DOUBLE_EQ(w.numberData()->toDouble(), c.metres) << c.word;
        EXPECT_TRUE(w.inFeet());
    }
    // 3.281 ft is a metre, not 3.281 m.
    GSIdataword w;
    w.readGSIDataWord("331.01+00003281", said);
    EXPECT_NEAR(w.numberData()->toDouble(), 1.0, 1e-4);
    // The same object is read again, so the feet mark of the previous word must not survive a
    // metric one.
    w.readGSIDataWord("331.08+00003281", said);
    EXPECT_FALSE(w.inFeet());
    // Angles and counts keep their units and stay whole.
    w.readGSIDataWord("21.322+09000000", said);
    // The unit digit 2 of this angle word applies no factor, and the number keeps its nine million
    // as an integer.
    EXPECT_EQ(*w.numberData(), Number::whole(9000000));
    w.readGSIDataWord("390...+00000003", said);
    EXPECT_EQ(*w.numberData(), Number::whole(3));
}

// The star at the start of the line sets the expected width of the data to sixteen characters for
// the words of that block. Eight digits, complete in a GSI8 line, therefore count as cut short
// here.
TEST(GsiBlock, Gsi16WordsCarrySixteenCharactersOfData) {
    CapturedDiagnostics said;
    GSIdatablock b;
    b.readGSIDataBlock("*110001+000000000000A001 331.08+0000000000000623 \n", said, 3);
    EXPECT_DOUBLE_EQ(b.parseToObservationNiv(said).lectureMire, 0.00623);
    try {
        b.readGSIDataBlock("*110001+000000000000A001 331.08+00000623 \n", said, 3);
        FAIL() << "an eight-digit word in a GSI16 block";
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(),
                     "Ligne 3 : le mot « 331.08+00000623 » est tronqué : sa donnée a 8 caractère(s) au lieu de 16.");
    }
}

// A single length in feet marks the line, even beside a metric staff reading, and so does a
// height. The block is read three times to show that the mark is set afresh for each line.
TEST(GsiBlock, FeetAreNotedForTheLine) {
    CapturedDiagnostics said;
    GSIdatablock b;
    b.readGSIDataBlock("110001+0000A001 32...1+00065617 331.08+00000623 ", said);
    EXPECT_TRUE(b.feet);
    b.readGSIDataBlock("110001+0000A001 83..07+00065617 ", said);
    EXPECT_TRUE(b.feet);
    b.readGSIDataBlock("110001+0000A001 32...8+00065617 331.08+00000623 ", said);
    EXPECT_FALSE(b.feet);
}

// These names would upset the columns of the files written later, so they are refused while
// reading, with the line number. The tab is not a separator between words, which is why it reaches
// the name at all.
TEST(GsiBlock, PointNamesThatWouldBreakTheFieldBookAreRefused) {
    CapturedDiagnostics said;
    for (const std::string &name : {std::string("*46"), std::string("PT\t001"), std::string("###1")}) {
        GSIdatablock b;
        try {
            // Padding puts zeros before the name, so ###1 is written 0000###1. It begins with ###
            // only after the zeros are stripped, which shows that the check looks at the stripped
            // name.
            b.readGSIDataBlock(fmt::format("110001+{:0>8} 331.08+00000623 \n", name), said, 5);
            // ADD_FAILURE lets the loop go on to the remaining names, where FAIL would leave the
            // test.
            ADD_FAILURE() << name;
        } catch (const ValueError &e) {
            EXPECT_EQ(std::string(e.what()),
                      "Ligne 5 : le nom de point « " + name +
                          " » ne peut pas figurer dans une colonne du carnet ni du fichier d'observations : un "
                          "nom de point ne contient ni blanc, ni tabulation, ni « * », et ne commence ni par "
                          "« @ » ni par « ### ».");
        }
    }
}

// The first word has no sign to mark the start of its data, the second has nothing after the sign.
// Both keep the kind Text but hold no data, and they cause a warning where a number word without
// digits would throw.
TEST(GsiWord, TextWordWithoutDataCarriesNone) {
    for (const std::string word : {"110001A001", "110001+"}) {
        CapturedDiagnostics diags;
        GSIdataword w;
        w.readGSIDataWord(word, diags);
        EXPECT_EQ(w.kind, Kind::Text);
        EXPECT_FALSE(w.textData()) << word;
        EXPECT_EQ(diags.lines(),
                  std::vector<std::string>{"WARNING : mot " + word + " sans donnée lisible : ignoré"});
    }
}

// The block of `line`, what reading its words says said to `out`.
GSIdatablock block(const std::string &line, DiagnosticSink &out) {
    GSIdatablock b;
    // No line number is passed here. Tests that expect one in an error message call
    // readGSIDataBlock themselves.
    b.readGSIDataBlock(line, out);
    return b;
}

// The plain case of a reading line: word 11 gives the point, 32 the distance and 331 both the kind
// Backsight and the staff value. Nothing may be reported for it.
TEST(GsiBlock, ThreeWordReadingBlock) {
    CapturedDiagnostics diags;
    GSIdatablock b = block("110001+0000A001 32...8+00000512 331.08+00000623 \n", diags);
    EXPECT_EQ(b.getWordsList().size(), 3u);
    EXPECT_EQ(b.findTypeBlock(), "niv_obs");
    EXPECT_EQ(b.target, "A001");
    const ObservationNiv o = b.parseToObservationNiv(diags);
    EXPECT_EQ(o.idPt, "A001");
    EXPECT_EQ(o.typeObs, "Backsight");
    EXPECT_DOUBLE_EQ(o.distance, 0.00512);
    EXPECT_DOUBLE_EQ(o.lectureMire, 0.00623);
    EXPECT_EQ(diags.text(), "");
}

// The words are looked at in order and the first deciding one settles the kind, so swapping 83 and
// 41 changes the answer. Words 11 and 32 decide nothing: a line with a point and a distance alone
// stays unknown.
TEST(GsiBlock, FirstDecidingWordGivesTheKind) {
    CapturedDiagnostics diags;
    EXPECT_EQ(block("83..08+01000000 410001+?......2 ", diags).findTypeBlock(), "niv_context");
    EXPECT_EQ(block("410001+?......2 83..08+01000000 ", diags).findTypeBlock(), "block_id");
    EXPECT_EQ(block("110001+00000001 330.08+00010000 83..08+01000000 ", diags).findTypeBlock(), "niv_obs");
    EXPECT_EQ(block("110001+00000001 32...8+00000512 ", diags).findTypeBlock(), "unknown");
    // An index of three characters starting with 0 is none of the two-digit ones.
    EXPECT_EQ(block("041001+00000001 83..08+01000000 ", diags).findTypeBlock(), "niv_context");
    EXPECT_EQ(block("0410.1+00000001 ", diags).findTypeBlock(), "unknown");
    // The index 011 contains 11 but does not start with it, so this word names no point and the
    // observation is left without one.
    const GSIdatablock zeroPoint = block("011001+0000A001 331.08+00000623 ", diags);
    EXPECT_FALSE(zeroPoint.target);
    EXPECT_FALSE(zeroPoint.parseToObservationNiv(diags).idPt);
    EXPECT_EQ(block("", diags).getWordsList().size(), 0u);
}

// Blanks before, between and after the words must not create empty words, whether the run is two
// blanks or about a million.
TEST(GsiBlock, RunsOfBlanksAreOneSeparator) {
    for (const std::string &gap : {std::string("  "), std::string(20, ' '), std::string(1 << 20, ' ')}) {
        CapturedDiagnostics diags;
        GSIdatablock b = block(gap + "110001+0000A001" + gap + "331.08+00000623" + gap + "\n", diags);
        ASSERT_EQ(b.getWordsList().size(), 2u);
        // The storage must follow the number of words. Reserving by line length would allocate a
        // great deal for the line with a million blanks.
        EXPECT_LT(b.getWordsList().capacity(), 16u);
        const ObservationNiv o = b.parseToObservationNiv(diags);
        EXPECT_EQ(o.idPt, "A001");
        EXPECT_EQ(o.typeObs, "Backsight");
        EXPECT_EQ(diags.text(), "");
    }
}

TEST(GsiBlock, WordsEndAtTheirSpaceWhateverTheirLengthAndPlace) {
    // Words of every length from every place in the line, a letter outside ASCII among them:
    // each one ends at the space after it, not before, not after.
    const std::string letters = "ABCDEFGHJKLMNP";
    // The growing gap shifts the place where the words start, and the name length shifts where
    // they end. Together with the accented letter and the three line endings this gives 9 x 14 x 2
    // x 3 = 756 lines.
    for (std::size_t gap = 1; gap <= 9; ++gap)
        for (std::size_t length = 1; length <= letters.size(); ++length)
            for (const bool accent : {false, true}) {
                std::string name = letters.substr(0, length);
                // The accented letter takes two bytes in UTF-8, both outside ASCII, so the name
                // grows by one byte. Neither byte may be taken for a blank or a line end; at
                // length 1 the name is the accented letter alone.
                if (accent)
                    name.replace(name.size() / 2, 1, "\xc3\xa9"); // é
                for (const std::string end : {"", " ", "\n"}) {
                    CapturedDiagnostics diags;
                    // The names are not padded here: a text word may have fewer than eight
                    // characters, unlike a number word.
                    const std::string line = std::string(gap, ' ') + "110001+" + name + std::string(gap, ' ') +
                                             "331.08+00000623" + end;
                    GSIdatablock b = block(line, diags);
                    ASSERT_EQ(b.getWordsList().size(), 2u) << line;
                    EXPECT_EQ(b.target, name) << line;
                    EXPECT_DOUBLE_EQ(b.parseToObservationNiv(diags).lectureMire, 0.00623) << line;
                    EXPECT_EQ(diags.text(), "") << line;
                }
            }
}

// The point word closes the line here, so the line end must stop the word without becoming part of
// the name. It also shows that word 11 need not come first.
TEST(GsiBlock, LastWordBeforeTheLineEndWithoutBlank) {
    CapturedDiagnostics diags;
    GSIdatablock b = block("32...8+00000512 110001+0000A001\n", diags);
    EXPECT_EQ(b.getWordsList().size(), 2u);
    EXPECT_EQ(b.target, "A001");
    EXPECT_EQ(diags.text(), "");
}

// The star belongs to the block and not to its first word. Left in place, it would spoil the index
// 11 and the point would be lost.
TEST(GsiBlock, Gsi16BlockOpenerIsDropped) {
    CapturedDiagnostics diags;
    GSIdatablock b = block("*110001+000000000000A001 32...8+0000000000000512 331.08+0000000000000623 \n", diags);
    const ObservationNiv o = b.parseToObservationNiv(diags);
    EXPECT_EQ(o.idPt, "A001");
    EXPECT_EQ(o.typeObs, "Backsight");
    EXPECT_DOUBLE_EQ(o.lectureMire, 0.00623);
    EXPECT_EQ(diags.text(), "");
}

// The target is the first point of the line, whereas the observation takes its point from
// whichever word comes last. In the first case 11 sets P02 and then 333 puts back the target P01;
// in the second 333 sets P01 and the later word 11 changes it to P02.
TEST(GsiBlock, ReadingPointIsSetByTheLastWord11Or333To336) {
    CapturedDiagnostics diags;
    struct Case {
        const char *line;
        const char *target;
        const char *idPt;
        const char *kind;
    };
    for (const Case c :
         {Case{"110001+00000P01 110002+00000P02 333.08+00000100 ", "P01", "P01", "Intermediate"},
          Case{"110001+00000P01 333.08+00000100 110002+00000P02 ", "P01", "P02", "Intermediate"},
          Case{"110001+00000P01 335.08+00000100 ", "P01", "P01", "B2"},
          Case{"110001+00000P01 336.08+00000100 ", "P01", "P01", "F2"},
          Case{"110001+00000P01 334.08+00000100 ", "P01", "P01", "Intermediate"}}) {
        GSIdatablock b = block(c.line, diags);
        EXPECT_EQ(b.target, c.target) << c.line;
        const ObservationNiv o = b.parseToObservationNiv(diags);
        EXPECT_EQ(o.idPt, c.idPt) << c.line;
        EXPECT_EQ(o.typeObs, c.kind) << c.line;
    }
}

// Reads the words that accompany a reading. The count 390 has no unit and stays the integer 3, and
// the deviation is 2 x 0.00001 = 0.00002 m.
TEST(GsiBlock, ReadingCountDeviationAndComments) {
    CapturedDiagnostics diags;
    GSIdatablock b = block("110003+000000A1 32...8+01471340 331.08+00123456 390...+00000003 391.08+00000002 42....+0000OBS1 "
        "71....+00REMARK ", diags);
    const ObservationNiv o = b.parseToObservationNiv(diags);
    // The count is a variant, and std::get throws if it holds another type, so the test stops here
    // first.
    ASSERT_TRUE(std::holds_alternative<Number>(o.nbMesures));
    EXPECT_EQ(std::get<Number>(o.nbMesures), Number::whole(3));
    EXPECT_EQ(nbMesuresText(o.nbMesures), "3");
    EXPECT_DOUBLE_EQ(o.stdDev, 0.00002);
    EXPECT_DOUBLE_EQ(o.distance, 14.7134);
    EXPECT_DOUBLE_EQ(o.lectureMire, 1.23456);
    // Words 42 and 71 are appended in line order, each preceded by the separator, which is why the
    // comment also starts with one.
    EXPECT_EQ(o.comment, " - OBS1 - REMARK");
    EXPECT_EQ(diags.text(), "");
}

// Neither 330 nor 19 is handled as part of a reading, and no word names a point. The observation
// is still returned, with its kind and point unset, so a caller has to test both before using
// them. The missing point is reported last, after the words have been gone through.
TEST(GsiBlock, UnknownCodesAndMissingPointInAReading) {
    CapturedDiagnostics diags;
    GSIdatablock b = block("330.08+00010000 19....+03151230 ", diags);
    const ObservationNiv o = b.parseToObservationNiv(diags);
    EXPECT_FALSE(o.typeObs);
    EXPECT_FALSE(o.idPt);
    EXPECT_EQ(diags.lines(), (std::vector<std::string>{"WARNING : Code 330 inconnu ! Mesure non gérée",
                                                       "WARNING : Code 19 inconnu ! Mesure non gérée",
                                                       "WARNING : Il manque un numéro de point!!"}));
}

// The balance words 573 and 574 become 14300 x 0.00001 = 0.143 and 2928010 x 0.00001 = 29.2801,
// beside the height from word 83.
TEST(GsiBlock, SummaryBlock) {
    CapturedDiagnostics diags;
    GSIdatablock b = block("110007+00000001 571.08+00000002 573..8+00014300 574..8+02928010 83..08+01024690 "
                           "42....+000INFO1 \n", diags);
    const RecapitulatifNiv r = b.parseToRecapitulatifNiv(diags);
    EXPECT_EQ(r.idPt, "1");
    ASSERT_TRUE(r.alti);
    EXPECT_DOUBLE_EQ(*r.alti, 10.2469);
    ASSERT_TRUE(r.ddist && r.sumdist);
    EXPECT_FALSE(r.ddist->isWhole());
    EXPECT_DOUBLE_EQ(r.ddist->toDouble(), 0.143);
    EXPECT_DOUBLE_EQ(r.sumdist->toDouble(), 29.2801);
    EXPECT_EQ(r.comment, " - INFO1");
    // Word 571 is reported at two stages: the first two lines come from reading the word, the
    // third from turning the block into a summary.
    EXPECT_EQ(diags.lines(),
              (std::vector<std::string>{"word 571.08+00000002",
                                        "Le type de données 571 n'est pas encore pris en compte",
                                        "WARNING : Code 571 inconnu ! Mesure non gérée"}));
}

// Word 573 has no unit here, so the balance must reach the summary as the integer 12 and not as a
// decimal number.
TEST(GsiBlock, WholeBalanceStaysWhole) {
    CapturedDiagnostics diags;
    const RecapitulatifNiv r =
        block("110007+00000001 573...+00000012 83..08+01024690 ", diags).parseToRecapitulatifNiv(diags);
    ASSERT_TRUE(r.ddist);
    EXPECT_EQ(*r.ddist, Number::whole(12));
}

// A height without word 11 still gives a summary, but its point is unset and a warning says so.
TEST(GsiBlock, SummaryWithoutPointNumber) {
    CapturedDiagnostics diags;
    const RecapitulatifNiv r = block("83..08+01024690 ", diags).parseToRecapitulatifNiv(diags);
    EXPECT_FALSE(r.idPt);
    EXPECT_EQ(diags.lines(), std::vector<std::string>{"WARNING : Il manque un numéro de point!!"});
}

TEST(GsiBlock, BadNumberNamesItsLine) {
    CapturedDiagnostics said;
    GSIdatablock b;
    // The inner catch checks the message and throws the error again, so that EXPECT_THROW can
    // check its type. Without the second throw the macro would see no exception and fail. The bad
    // character is a letter O standing among the zeros.
    EXPECT_THROW(
        {
            try {
                b.readGSIDataBlock("110001+0000A001 331.08+0000O623 \n", said, 12);
            } catch (const ValueError &e) {
                EXPECT_STREQ(e.what(), "Ligne 12 : « 331.08+0000O623 » n'est pas un nombre.");
                throw;
            }
        },
        ValueError);
}

} // namespace

// The digits of a number word are read eight at a time: every length of data, every digit
// in every place, and a byte just outside the digits ('/' and ':') or far from them in any
// place of an eight-digit run make the word no number.
TEST(GsiWord, DigitsOfEveryLengthAndPlaceReadAsTheirInteger) {
    CapturedDiagnostics said;
    // The fixed seed gives the same digits on each run, so a failure can be repeated.
    std::mt19937_64 random(15);
    // Eight digits is the shortest data accepted at the width passed below. Eighteen digits always
    // fit a signed 64-bit integer, so neither the reader nor std::stoll can overflow. Lengths
    // between the multiples of eight check the digits left over after the full runs.
    for (std::size_t length = 8; length <= 18; ++length) {
        for (int round = 0; round < 40; ++round) {
            std::string digits;
            for (std::size_t i = 0; i < length; ++i)
                digits += static_cast<char>('0' + random() % 10);
            for (const char sign : {'+', '-'}) {
                // Index 390 without a unit keeps the integer as it is, so the value can be
                // compared exactly, for both signs.
                const std::string word = std::string("390...") + sign + digits;
                GSIdataword w;
                w.readGSIDataWord(word, said, 1, 8);
                ASSERT_NE(w.numberData(), nullptr) << word;
                const long long expected = std::stoll(digits) * (sign == '-' ? -1 : 1);
                EXPECT_EQ(w.numberData()->wholeValue(), expected) << word;
            }
        }
    }
    // One and two full runs of eight digits, with the bad byte put in each place in turn, the
    // first and last included.
    for (const std::size_t length : {8u, 16u}) {
        for (std::size_t place = 0; place < length; ++place) {
            // The character '/' comes just before '0' and ':' just after '9', so a range test that
            // is off by one would let them through. The byte 0xFA has its top bit set and is
            // negative where char is signed.
            for (const char bad : {'/', ':', 'x', '\xFA'}) {
                std::string digits(length, '7');
                // The bad byte replaces a digit, which keeps the data at full width. The error
                // therefore comes from the byte itself and not from the check for words cut short.
                digits[place] = bad;
                const std::string word = "390...+" + digits;
                GSIdataword w;
                EXPECT_THROW(w.readGSIDataWord(word, said, 1, 8), ValueError) << word;
            }
        }
    }
}
