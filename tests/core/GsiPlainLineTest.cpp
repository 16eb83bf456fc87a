// The quick reading of the lines levels write (GSIdatablock::readPlainLine and the reading or
// summary made from it) against the reading of the words one by one: wherever the quick
// reading takes a line, both must give the same kind, reading or summary, and the quick one
// may only take lines about which the words' reading says nothing.
#include "Core/Common/Parallel.h"
#include "Core/Formats/GSI/GSIdatablock.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using BlockType = GSIdatablock::BlockType;

bool sameFigure(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void expectSameReading(const ObservationNiv &plain, const ObservationNiv &words, const std::string &line) {
    EXPECT_EQ(plain.idPt, words.idPt) << line;
    EXPECT_TRUE(plain.typeObs == words.typeObs) << line;
    EXPECT_TRUE(sameFigure(plain.lectureMire, words.lectureMire)) << line;
    EXPECT_TRUE(sameFigure(plain.distance, words.distance)) << line;
    EXPECT_EQ(nbMesuresText(plain.nbMesures), nbMesuresText(words.nbMesures)) << line;
    EXPECT_EQ(plain.nbMesures.index(), words.nbMesures.index()) << line;
    EXPECT_TRUE(sameFigure(plain.stdDev, words.stdDev)) << line;
    EXPECT_EQ(plain.comment, words.comment) << line;
}

void expectSameSummary(const RecapitulatifNiv &plain, const RecapitulatifNiv &words, const std::string &line) {
    EXPECT_EQ(plain.idPt, words.idPt) << line;
    EXPECT_EQ(plain.alti.has_value(), words.alti.has_value()) << line;
    if (plain.alti && words.alti) {
        EXPECT_TRUE(sameFigure(*plain.alti, *words.alti)) << line;
    }
    EXPECT_EQ(plain.ddist, words.ddist) << line;
    EXPECT_EQ(plain.sumdist, words.sumdist) << line;
    EXPECT_EQ(plain.comment, words.comment) << line;
}

// Reads `line` both ways; true when the quick reading took it.
bool compareReadings(const std::string &line) {
    GSIdatablock::PlainLine plain;
    const bool quick = GSIdatablock::readPlainLine(line, plain);

    GSIdatablock block;
    SaidLines capture;
    bool threw = false;
    try {
        block.readGSIDataBlock(line, capture, 7);
    } catch (const std::exception &) {
        threw = true;
    }
    const SaidLines saidReadingWords = capture.take();
    if (!quick)
        return false;
    EXPECT_FALSE(threw) << line;
    EXPECT_TRUE(saidReadingWords.empty()) << line;
    EXPECT_FALSE(block.feet) << line;
    if (threw)
        return true;
    EXPECT_EQ(plain.type, block.blockType()) << line;
    if (plain.type == BlockType::NivObs) {
        ObservationNiv words, quickObs;
        block.parseToObservationNiv(words, capture);
        const bool wordsSaid = !capture.take().empty();
        const bool made = GSIdatablock::plainObservation(plain, quickObs);
        EXPECT_EQ(made, !wordsSaid) << line;
        if (made)
            expectSameReading(quickObs, words, line);
    } else if (plain.type == BlockType::NivContext) {
        RecapitulatifNiv words, quickRecap;
        block.parseToRecapitulatifNiv(words, capture);
        const bool wordsSaid = !capture.take().empty();
        const bool made = GSIdatablock::plainSummary(plain, quickRecap);
        EXPECT_EQ(made, !wordsSaid) << line;
        if (made)
            expectSameSummary(quickRecap, words, line);
    }
    return true;
}

TEST(GsiPlainLine, TakesTheLinesLevelsWriteAndReadsThemAsTheWordsDo) {
    for (const char *line : {
             "110003+000000R1 32...8+00884373 331.08+00329768 390...+00000002 391.08+00000001 ",
             "110004+000000R2 32...8+00844839 332.08+00050034 390...+00000002 391.08+00000001 ",
             "110005+000000R2 573..0+00000395 574..0+00017292 83..08+24045724 ",
             "110002+000000R1 83..08+23765990",
             "410001+?......2 ",
             "*110003+00000000000000R1 32...8+0000000000884373 331.08+0000000000329768 ",
             "110012+00001012 32...8+00000000 333.08+00011250 ",
             "110012+00001012 32...8+00001500 336.08-00011250 42....+0000INFO ",
             // A figure too large for the record's words takes more digits: an altitude
             // above 1000 m, a distance of kilometres.
             "114191+00008614 573..0+00002040 574..0+04334436 83..08+100005459 ",
             "110003+000000R1 32...8+008843731 331.08+00329768 ",
             // Staff readings 333 to 336 name the line's first point, whatever came between.
             "110012+0000P001 110013+0000P002 333.08+00011250 ",
             "110012+0000P001 110013+0000P002 335.08+00011250 71....+00REMARK ",
         })
        EXPECT_TRUE(compareReadings(line)) << line;
}

TEST(GsiPlainLine, LeavesToTheWordsWhatTheySaySomethingAbout) {
    // Each of these lines makes the words' reading say or refuse something, or holds a word
    // only that reading reads: feet, a date or an unknown word in a reading, a word cut
    // short, a figure of more than 18 digits, a second "+", a unit
    // refused on a length, a value out of range, a point that would break the field book,
    // a reading without point, a non-ASCII word.
    for (const char *line : {
             "110003+000000R1 32...1+00884373 331.08+00329768 ",
             "110003+000000R1 19....+03151230 331.08+00329768 ",
             "110003+000000R1 35...8+00000002 331.08+00329768 ",
             "110003+000000R1 32...8+0088437 331.08+00329768 ",
             "110003+000000R1 331.08+1234567890123456789 ",
             "110003+0000+0R1 331.08+00329768 ",
             "110003+000000R1 331..2+00329768 ",
             "110003+000000R1 331.08+99932976899 ",
             "110003+*0000000 331.08+00329768 ",
             "32...8+00884373 331.08+00329768 ",
             "110003+00000Ré1 331.08+00329768 ",
             "110003+000000R1 331.08+0032976x ",
             "110003+000000R1 571.08+00000002 331.08+00329768 ",
         }) {
        GSIdatablock::PlainLine plain;
        const bool quick = GSIdatablock::readPlainLine(line, plain);
        bool made = false;
        if (quick && plain.type == BlockType::NivObs) {
            ObservationNiv obs;
            made = GSIdatablock::plainObservation(plain, obs);
        }
        EXPECT_FALSE(made) << line;
        compareReadings(line);
    }
}

TEST(GsiPlainLine, AgreesWithTheWordsOnEveryFixtureAndGeneratedLine) {
    std::size_t taken = 0, lines = 0;
    const auto compareAll = [&](const std::string &text) {
        for (const std::string &line : linesOf(text)) {
            ++lines;
            taken += compareReadings(line) ? 1 : 0;
        }
    };
    for (const char *folder : {"gsi", "bad_input", "conversion", "encoding"}) {
        for (const auto &entry : std::filesystem::directory_iterator(fixturePath(folder))) {
            const std::string ext = entry.path().extension().string();
            if (ext != ".gsi" && ext != ".GSI")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            compareAll(text.str());
        }
    }
    for (RecordKind kind : {RecordKind::GSI8, RecordKind::GSI16, RecordKind::GSI8_aBF}) {
        RecordOptions options;
        options.kind = kind;
        options.spans = 300;
        options.seed = 5;
        compareAll(generateRecord(options).text);
    }
    // The generated records are written as levels write them: nearly all their lines.
    EXPECT_GT(taken * 10, lines * 8) << taken << " of " << lines;
}

TEST(GsiPlainLine, AgreesWithTheWordsOnDamagedLines) {
    // Lines of a record with one to three characters replaced by ones that matter to a
    // word: digits, points, signs, blanks, letters, a star, a non-ASCII letter.
    RecordOptions options;
    options.kind = RecordKind::GSI8;
    options.spans = 60;
    const std::vector<std::string> source = linesOf(generateRecord(options).text);
    const std::vector<std::string> alphabet = {"0", "1", "7", "9", ".", "+", "-", " ", "A", "*", "é", "8"};
    std::mt19937 random(11);
    std::size_t taken = 0;
    for (int round = 0; round < 4000; ++round) {
        std::string line = source[random() % source.size()];
        if (line.empty())
            continue;
        const int changes = 1 + static_cast<int>(random() % 3);
        for (int c = 0; c < changes; ++c) {
            const std::size_t at = random() % line.size();
            line.replace(at, 1, alphabet[random() % alphabet.size()]);
        }
        taken += compareReadings(line) ? 1 : 0;
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_GT(taken, 0u);
}

} // namespace
