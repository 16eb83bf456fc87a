// A GSI record read on several threads must give exactly what a reading of its lines one
// after the other gives: the same traverses down to every figure, the same diagnostic lines
// in the same order with their line numbers, the same notices, and the same first error
// with the lines said before it.
#include "Core/Common/Diagnostics.h"
#include "Core/Common/Parallel.h"
#include "Core/Formats/GSI/GSI.h"
#include "ModelText.h"
#include "ReaderTestHelpers.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace readertest;

namespace {

// What one parse of a record leaves: the model (none when the parse failed), each line said
// with the line number it names, the notices, the format and the error.
struct Outcome {
    std::optional<std::string> model;
    Strings said;
    Strings notices;
    std::optional<std::string> format;
    std::string error;
};

Outcome outcomeOf(GSI &gsi) {
    Outcome o;
    CapturedDiagnostics captured;
    DiagnosticCollector collector(1000000);
    try {
        gsi.parse_niv();
    } catch (const std::exception &e) {
        o.error = e.what();
    }
    const Strings streamed = captured.lines();
    for (std::size_t i = 0; i < collector.diagnostics().size(); ++i) {
        const Diagnostic &d = collector.diagnostics()[i];
        o.said.push_back(fmt::format("{}: {}", d.line ? std::to_string(*d.line) : "-", d.text));
        // The collector and the stream hear the same lines.
        EXPECT_EQ(i < streamed.size() ? streamed[i] : "", d.text);
    }
    EXPECT_EQ(streamed.size(), collector.diagnostics().size());
    if (gsi.contenu_niv)
        o.model = modeltext::of(*gsi.contenu_niv);
    o.notices = gsi.notices;
    o.format = gsi.format;
    return o;
}

// Parses the record at `path` with `helpers` helper threads (0: everything on this thread),
// twice on the same file object: bytes of the record given back by the first parse stay
// readable.
std::vector<Outcome> parseWith(unsigned helpers, const std::string &path, Config &config, bool mapped) {
    parallel::setHelperCount(helpers);
    File::setMappedReading(mapped);
    std::vector<Outcome> out;
    {
        GSI gsi(path, config);
        out.push_back(outcomeOf(gsi));
        out.push_back(outcomeOf(gsi));
    }
    File::setMappedReading(false);
    parallel::setHelperCount(std::nullopt);
    return out;
}

void expectSame(const Outcome &threaded, const Outcome &single, const std::string &what) {
    EXPECT_EQ(threaded.error, single.error) << what;
    EXPECT_EQ(threaded.said, single.said) << what;
    EXPECT_EQ(threaded.notices, single.notices) << what;
    EXPECT_EQ(threaded.format, single.format) << what;
    ASSERT_EQ(threaded.model.has_value(), single.model.has_value()) << what;
    if (threaded.model) {
        EXPECT_EQ(*threaded.model, *single.model) << what;
    }
}

// Reads `record` on one thread and on several, from memory and through a map of the file,
// and checks every reading gives the same; returns the single-threaded one.
Outcome expectSameOnEveryCore(const std::string &record, const std::string &what) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("ligne.GSI", record);
    const std::vector<Outcome> single = parseWith(0, path, config, false);
    expectSame(single[1], single[0], what + ", parsed again");
    for (const bool mapped : {false, true})
        for (const unsigned helpers : {1u, 3u}) {
            const std::string how = fmt::format("{}, {} helper(s){}", what, helpers, mapped ? ", mapped" : "");
            for (const Outcome &o : parseWith(helpers, path, config, mapped))
                expectSame(o, single[0], how);
        }
    return single[0];
}

// The lines of `text`, each with its "\n".
Strings linesOf(const std::string &text) {
    Strings out;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

// `lines` with `added` put before the line of index `at` (from 0).
std::string withLinesAt(Strings lines, std::size_t at, const std::string &added) {
    const Strings extra = linesOf(added);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    std::string out;
    for (const std::string &l : lines)
        out += l;
    return out;
}

std::string generated(RecordKind kind, std::size_t spans) {
    RecordOptions o;
    o.kind = kind;
    o.spans = spans;
    o.seed = 5;
    o.intermediatePercent = 20;
    return generateRecord(o).text;
}

std::size_t countContaining(const Strings &lines, const std::string &part) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(part) != l.npos; }));
}

// Lines that make the reader speak: a backsight and a foresight in feet, a word of no known
// kind, a reading without point number, a point word without data, an index the reading
// does not use, a foresight measured again, a line of blanks.
const std::string kTalkingLines =
    "110002+000000A1 32...1+00065617 331.01+00004921 390...+00000002 391.01+00000003 \n"
    "110003+000000B1 32...7+00656168 332.07+00039370 390...+00000002 391.01+00000003 \n"
    "110099+00000X99 571.08+00000002 \n"
    "32...8+00884373 333.08+00329768 \n"
    "110001+ 83..08+23765990 \n"
    "110004+000000B2 32...8+00884373 332.08+00329768 21.322+09000000 \n"
    "110005+000000B3 32...8+00884373 332.08+00329768 \n"
    "      \n";
constexpr std::size_t kTalkingLineCount = 8;

TEST(GsiParallelRead, GeneratedRecordsReadAlikeOnEveryCore) {
    // Records of several parts of lines, so that several threads share them.
    for (const RecordKind kind : {RecordKind::GSI8, RecordKind::GSI16, RecordKind::GSI8_aBF}) {
        const std::string record = generated(kind, 12000);
        ASSERT_GT(linesOf(record).size(), 4u * 8192) << recordKindName(kind);
        const Outcome single = expectSameOnEveryCore(record, recordKindName(kind));
        ASSERT_TRUE(single.model) << single.error;
        EXPECT_GT(std::count(single.model->begin(), single.model->end(), '\n'), 12000 * 4);
        EXPECT_EQ(single.error, "");
        EXPECT_EQ(single.format, kind == RecordKind::GSI16 ? "GSI16" : "GSI8");
    }
}

TEST(GsiParallelRead, WarningsAndFeetComeOutInTheOrderOfTheLines) {
    const Strings lines = linesOf(generated(RecordKind::GSI8, 12000));
    // At the start, across the edges of the parts of lines, and far in.
    std::string record = withLinesAt(lines, 30000, kTalkingLines);
    for (const std::size_t at : {16383u, 8191u, 8190u, 3u})
        record = withLinesAt(linesOf(record), at, kTalkingLines);
    const Outcome single = expectSameOnEveryCore(record, "avertissements");
    ASSERT_TRUE(single.model) << single.error;
    // The feet notice once, before the lines said by the first block in feet's reading.
    ASSERT_EQ(single.notices.size(), 1u);
    EXPECT_EQ(countContaining(single.said, "longueurs en pieds"), 1u);
    // Two readings without point per group of lines, one word of no known kind, one
    // unknown index, one point word without data.
    EXPECT_EQ(countContaining(single.said, "Il manque un numéro de point"), 10u);
    EXPECT_EQ(countContaining(single.said, "n'est pas encore pris en compte"), 5u);
    EXPECT_EQ(countContaining(single.said, "Code 21 inconnu"), 5u);
    EXPECT_EQ(countContaining(single.said, "sans donnée lisible"), 5u);
    EXPECT_GE(countContaining(single.said, "remplacée par la lecture"), 5u);
    // The notice is said at the first line in feet, before what the next lines say.
    const auto notice = std::find_if(single.said.begin(), single.said.end(),
                                     [](const std::string &l) { return l.find("longueurs en pieds") != l.npos; });
    const auto unknownWord = std::find_if(single.said.begin(), single.said.end(), [](const std::string &l) {
        return l.find("n'est pas encore pris en compte") != l.npos;
    });
    EXPECT_LT(notice, unknownWord);
    // The first group, three lines into the record: what reading a line's words says, then
    // what making its reading says, then what the traverse's assembly says, line by line.
    const Strings firstGroup = {
        "-: " + single.notices.front(),
        "-: WARNING ! avant R1 et arrière A1 : pas le même point ! nouveau cheminement",
        "-: word 571.08+00000002",
        "-: Le type de données 571 n'est pas encore pris en compte",
        "-: WARNING : Il manque un numéro de point!!",
        "-: WARNING : mot 110001+ sans donnée lisible : ignoré",
        "-: WARNING : Il manque un numéro de point!!",
        "-: WARNING ! Dernière lecture B1 et récapitulatif ? : pas le même point ! Recap abandonné",
        "-: WARNING : Code 21 inconnu ! Mesure non gérée",
        "-: WARNING ! Lecture avant B1 remplacée par la lecture avant B2 : première lecture abandonnée",
        "-: WARNING ! Lecture avant B2 remplacée par la lecture avant B3 : première lecture abandonnée",
    };
    ASSERT_GE(single.said.size(), firstGroup.size());
    EXPECT_EQ(Strings(single.said.begin(), single.said.begin() + static_cast<std::ptrdiff_t>(firstGroup.size())),
              firstGroup);
}

TEST(GsiParallelRead, AnErrorFarInStopsAfterTheLinesSaidBeforeIt) {
    const Strings lines = linesOf(generated(RecordKind::GSI8, 12000));
    // Warnings before the bad line, in its part and in the same line (the unknown word comes
    // before the word cut short), and after it in the same part: those must never be said.
    const std::string bad = "110099+00000X99 571.08+00000002 331.08+0014 \n";
    const std::size_t at = 20000;
    std::string record = withLinesAt(lines, at, kTalkingLines + bad + kTalkingLines);
    record = withLinesAt(linesOf(record), 100, kTalkingLines);
    const Outcome single = expectSameOnEveryCore(record, "erreur");
    EXPECT_FALSE(single.model);
    // The lines added before it, then its own number counted from 1.
    const std::size_t badLine = at + 2 * kTalkingLineCount + 1;
    EXPECT_EQ(single.error,
              fmt::format("Ligne {} : le mot « 331.08+0014 » est tronqué : sa donnée a 4 caractère(s) au lieu de 8.",
                          badLine));
    ASSERT_GE(single.said.size(), 2u);
    EXPECT_EQ(single.said[single.said.size() - 2], "-: word 571.08+00000002");
    EXPECT_EQ(countContaining(single.said, "Il manque un numéro de point"), 4u);
    EXPECT_EQ(single.notices.size(), 1u); // the feet notice of the lines before
}

// Records as levels write them, lines ending in CR LF, read through the map with their line
// ends dropped by the reader: the same model, lines said, notices and error as the record
// with line feeds, whether the reading goes through or stops at a bad line far in.
TEST(GsiParallelRead, RecordsWithCrLfEndsReadAsWithLineFeeds) {
    const Strings lines = linesOf(generated(RecordKind::GSI8, 12000));
    const std::string bad = "110099+00000X99 571.08+00000002 331.08+0014 \n";
    const std::vector<std::string> records = {
        withLinesAt(lines, 20000, kTalkingLines + "\n" + kTalkingLines),
        withLinesAt(lines, 20000, kTalkingLines + bad),
    };
    for (const std::string &record : records) {
        // The generated lines end in CR LF, the added ones in LF: both ends, every line.
        std::string lf, crlf;
        for (const std::string &l : linesOf(record)) {
            const std::size_t end = l.size() >= 2 && l[l.size() - 2] == '\r' ? l.size() - 2 : l.size() - 1;
            lf += l.substr(0, end) + "\n";
            crlf += l.substr(0, end) + "\r\n";
        }
        // Each record sits in its own folder: the feet notice names it.
        const auto withoutFolder = [](Outcome o) {
            for (Strings *texts : {&o.said, &o.notices})
                for (std::string &t : *texts)
                    t = t.substr(0, t.find(" dans le fichier /"));
            return o;
        };
        const Outcome withLf = withoutFolder(expectSameOnEveryCore(lf, "LF"));
        const Outcome withCrLf = withoutFolder(expectSameOnEveryCore(crlf, "CR LF"));
        expectSame(withCrLf, withLf, "CR LF comme LF");
        EXPECT_GE(withLf.said.size(), kTalkingLineCount);
    }
}

} // namespace
