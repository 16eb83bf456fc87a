// A record or a field book read on several threads must give exactly what a reading of its
// lines one after the other gives, for the three leveling formats (GSI, DAT, field book) and
// both ways of reading a file (into memory, as the window does, or through a map of the file,
// as the command-line tool does): the same model down to every figure, the same lines said in
// the same order with their line, the same notices, the same progress and the same first
// error with the lines said before it.
#include "Core/Commands/FileFormats.h"
#include "Core/Common/Errors.h"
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

// How a source is read: threads that help, and how its file is read.
struct Mode {
    unsigned helpers;
    FileReading reading;
    std::string name() const {
        return fmt::format("{} fil(s) d'aide, {}", helpers, reading == FileReading::Mapped ? "projeté" : "en mémoire");
    }
};

// The reading every other is held against, then the others.
const Mode kReference{0, FileReading::InMemory};
const Mode kModes[] = {{1, FileReading::InMemory},
                       {3, FileReading::InMemory},
                       {0, FileReading::Mapped},
                       {1, FileReading::Mapped},
                       {3, FileReading::Mapped}};

// What one parse leaves: the model (none when the parse failed), each line said with its
// line, the text said word for word, the notices, the GSI record's format, the error with
// its line, and the progress reported.
struct Reading {
    std::optional<std::string> model;
    Strings said;
    std::string saidText;
    Strings notices;
    std::optional<std::string> format;
    std::string error;
    std::optional<int> errorLine;
    std::vector<std::size_t> progress;
};

Reading parsed(LevelingFile &file, const Mode &mode) {
    Reading r;
    CapturedDiagnostics run(mode.helpers);
    run.setProgressListener([&](ProgressStage, std::size_t done, std::size_t) { r.progress.push_back(done); });
    try {
        file.parse_niv(run);
    } catch (const ValueError &e) {
        r.error = e.what();
        r.errorLine = e.line();
    }
    for (const Diagnostic &d : run.collected().diagnostics())
        r.said.push_back(fmt::format("{}: {}", d.line ? std::to_string(*d.line) : "-", d.text));
    r.saidText = run.text();
    // The stream and the values hear the same lines.
    EXPECT_EQ(run.lines().size(), r.said.size());
    if (file.contenu_niv)
        r.model = modeltext::of(*file.contenu_niv);
    r.notices = file.notices;
    if (const auto *gsi = dynamic_cast<const GSI *>(&file))
        r.format = gsi->format;
    return r;
}

// Parses the source at `path` as `mode` says, twice on the same file object: bytes of the
// file given back by the first parse stay readable.
std::vector<Reading> readAs(const std::string &format, const std::string &path, Config &config, const Mode &mode) {
    CapturedDiagnostics loading(mode.helpers);
    loading.setReading(mode.reading);
    const File loaded(path, config, loading);
    std::unique_ptr<LevelingFile> file = makeLevelingFile(format, path, config, loaded.opened_content, mode.helpers);
    return {parsed(*file, mode), parsed(*file, mode)};
}

void expectSame(const Reading &got, const Reading &want, const std::string &what) {
    EXPECT_EQ(got.error, want.error) << what;
    EXPECT_EQ(got.errorLine, want.errorLine) << what;
    // Compared whole rather than with EXPECT_EQ, whose message would print megabytes.
    EXPECT_TRUE(got.said == want.said) << what << ": the lines said differ";
    EXPECT_TRUE(got.saidText == want.saidText) << what;
    EXPECT_EQ(got.notices, want.notices) << what;
    EXPECT_EQ(got.format, want.format) << what;
    EXPECT_EQ(got.progress, want.progress) << what;
    ASSERT_EQ(got.model.has_value(), want.model.has_value()) << what;
    if (got.model) {
        EXPECT_TRUE(*got.model == *want.model) << what << ": the models differ";
    }
}

// Reads `text`, a source of `format`, every way and checks every reading gives the
// reference's; returns the reference reading.
Reading expectSameEveryWay(const std::string &format, const std::string &text, const std::string &what) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write(format == "carnet" ? "ligne.carnet" : "ligne." + format, text);
    const std::vector<Reading> reference = readAs(format, path, config, kReference);
    expectSame(reference[1], reference[0], what + ", lu deux fois");
    for (const Mode &mode : kModes)
        for (const Reading &r : readAs(format, path, config, mode))
            expectSame(r, reference[0], what + ", " + mode.name());
    return reference[0];
}

// The lines of `text` joined again with `added` put before the line of index `at` (from 0).
std::string withLinesAt(Strings lines, std::size_t at, const std::string &added) {
    const Strings extra = linesWithEnds(added);
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(), extra.end());
    std::string out;
    for (const std::string &l : lines)
        out += l;
    return out;
}

std::string generated(RecordKind kind, std::size_t spans, unsigned seed = 5) {
    RecordOptions o;
    o.kind = kind;
    o.spans = spans;
    o.seed = seed;
    o.intermediatePercent = kind == RecordKind::DAT_RAAR ? 0 : 20;
    return generateRecord(o).text;
}

// The field book written from a generated record of `spans` spans.
std::string generatedFieldBook(RecordKind kind, std::size_t spans) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics quiet;
    return readAll(writtenFieldBook(dir.write(std::string("gen.") + recordExtension(kind), generated(kind, spans)),
                                    config, quiet));
}

std::size_t countContaining(const Strings &lines, const std::string &part) {
    return static_cast<std::size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(part) != l.npos; }));
}

} // namespace

// Sources of several blocks of lines, so that several threads share them.
TEST(ParallelRead, GeneratedSourcesReadAlikeEveryWay) {
    const struct {
        const char *format;
        RecordKind kind;
    } cases[] = {
        {"GSI", RecordKind::GSI8},         {"GSI", RecordKind::GSI16},     {"GSI", RecordKind::GSI8_aBF},
        {"DAT", RecordKind::DAT_RA},       {"DAT", RecordKind::DAT_RAAR},  {"DAT", RecordKind::DAT_aBF},
        {"DAT", RecordKind::DAT_aBFFB},    {"carnet", RecordKind::GSI8},   {"carnet", RecordKind::DAT_RAAR},
        {"carnet", RecordKind::DAT_aBFFB}, {"carnet", RecordKind::GSI8_aBF},
    };
    for (const auto &c : cases) {
        const std::string what = std::string(c.format) + " de " + recordKindName(c.kind);
        const std::string text =
            std::string(c.format) == "carnet" ? generatedFieldBook(c.kind, 12000) : generated(c.kind, 12000, 11);
        ASSERT_GT(linesWithEnds(text).size(), 4u * 8192) << what; // several blocks of lines
        const Reading single = expectSameEveryWay(c.format, text, what);
        EXPECT_EQ(single.error, "") << what;
        ASSERT_TRUE(single.model) << what;
        EXPECT_GT(std::count(single.model->begin(), single.model->end(), '\n'), 12000 * 2) << what;
        if (std::string(c.format) == "GSI") {
            EXPECT_EQ(single.format, c.kind == RecordKind::GSI16 ? "GSI16" : "GSI8");
        }
    }
}

// --- GSI records.

namespace {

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

} // namespace

TEST(ParallelRead, GsiWarningsAndFeetComeOutInTheOrderOfTheLines) {
    const Strings lines = linesWithEnds(generated(RecordKind::GSI8, 12000));
    // At the start, across the edges of the parts of lines, and far in.
    std::string record = withLinesAt(lines, 30000, kTalkingLines);
    for (const std::size_t at : {16383u, 8191u, 8190u, 3u})
        record = withLinesAt(linesWithEnds(record), at, kTalkingLines);
    const Reading single = expectSameEveryWay("GSI", record, "avertissements");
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
    // The first group, four lines into the record: what reading a line's words says, then
    // what making its reading says, then what the traverse's assembly says, line by line,
    // each with the line it is about. A foresight after a complete station waits for the
    // next reading to tell whether it is measured again: its replacement is said there.
    const Strings firstGroup = {
        "4: " + single.notices.front(),
        "4: WARNING ! avant R1 et arrière A1 : pas le même point ! nouveau cheminement",
        "6: word 571.08+00000002",
        "6: Le type de données 571 n'est pas encore pris en compte",
        "7: WARNING : Il manque un numéro de point!!",
        "8: WARNING : mot 110001+ sans donnée lisible : ignoré",
        "8: WARNING : Il manque un numéro de point!!",
        "8: WARNING ! Dernière lecture B1 et récapitulatif ? : pas le même point ! Recap abandonné",
        "9: WARNING : Code 21 inconnu ! Mesure non gérée",
        "10: WARNING ! Lecture avant B1 remplacée par la lecture avant B2 : première lecture abandonnée",
        "12: WARNING ! Lecture avant B2 remplacée par la lecture avant B3 : première lecture abandonnée",
    };
    ASSERT_GE(single.said.size(), firstGroup.size());
    EXPECT_EQ(Strings(single.said.begin(), single.said.begin() + static_cast<std::ptrdiff_t>(firstGroup.size())),
              firstGroup);
}

TEST(ParallelRead, GsiErrorFarInStopsAfterTheLinesSaidBeforeIt) {
    const Strings lines = linesWithEnds(generated(RecordKind::GSI8, 12000));
    // Warnings before the bad line, in its part and in the same line (the unknown word comes
    // before the word cut short), and after it in the same part: those must never be said.
    const std::string bad = "110099+00000X99 571.08+00000002 331.08+0014 \n";
    const std::size_t at = 20000;
    std::string record = withLinesAt(lines, at, kTalkingLines + bad + kTalkingLines);
    record = withLinesAt(linesWithEnds(record), 100, kTalkingLines);
    const Reading single = expectSameEveryWay("GSI", record, "erreur");
    EXPECT_FALSE(single.model);
    // The lines added before it, then its own number counted from 1.
    const int badLine = static_cast<int>(at + 2 * kTalkingLineCount + 1);
    EXPECT_EQ(single.error,
              fmt::format("Ligne {} : le mot « 331.08+0014 » est tronqué : sa donnée a 4 caractère(s) au lieu de 8.",
                          badLine));
    EXPECT_EQ(single.errorLine, badLine);
    ASSERT_GE(single.said.size(), 2u);
    EXPECT_EQ(single.said[single.said.size() - 2], fmt::format("{}: word 571.08+00000002", badLine));
    EXPECT_EQ(countContaining(single.said, "Il manque un numéro de point"), 4u);
    EXPECT_EQ(single.notices.size(), 1u); // the feet notice of the lines before
}

// Records as levels write them, lines ending in CR LF: the same model, lines said, notices
// and error as the record with line feeds, whether the reading goes through or stops at a
// bad line far in.
TEST(ParallelRead, GsiRecordsWithCrLfEndsReadAsWithLineFeeds) {
    const Strings lines = linesWithEnds(generated(RecordKind::GSI8, 12000));
    const std::string bad = "110099+00000X99 571.08+00000002 331.08+0014 \n";
    const std::vector<std::string> records = {
        withLinesAt(lines, 20000, kTalkingLines + "\n" + kTalkingLines),
        withLinesAt(lines, 20000, kTalkingLines + bad),
    };
    for (const std::string &record : records) {
        std::string lf, crlf;
        for (const std::string &l : linesWithEnds(record)) {
            const std::size_t end = l.size() >= 2 && l[l.size() - 2] == '\r' ? l.size() - 2 : l.size() - 1;
            lf += l.substr(0, end) + "\n";
            crlf += l.substr(0, end) + "\r\n";
        }
        // Each record sits in its own folder: the feet notice names it.
        const auto withoutFolder = [](Reading r) {
            for (Strings *texts : {&r.said, &r.notices})
                for (std::string &t : *texts)
                    t = t.substr(0, t.find(" dans le fichier "));
            r.saidText.clear();
            return r;
        };
        const Reading withLf = withoutFolder(expectSameEveryWay("GSI", lf, "LF"));
        const Reading withCrLf = withoutFolder(expectSameEveryWay("GSI", crlf, "CR LF"));
        expectSame(withCrLf, withLf, "CR LF comme LF");
        EXPECT_GE(withLf.said.size(), kTalkingLineCount);
    }
}

// --- DAT records.

// Fixtures with warnings, comments, lengths in feet or a bad value, repeated and put after
// a generated record so that they fall in many blocks of lines, the first ones far in.
TEST(ParallelRead, DatWarningsFeetAndErrorsFarInComeOutAsOnOneThread) {
    struct Case {
        std::string fixture;
        std::string said;  // what the reading must say
        int errorLine = 0; // line of the fixture whose value is refused, 0 for none
    };
    const std::vector<Case> cases = {
        {"dat/cut_line.dat", "ignorée : moins de trois champs"},
        {"dat/rec500_misnamed.dat", "ignorée : moins de trois champs"},
        {"dat/rejected_readings.dat", "Measurement repeated"},
        {"dat/english_bf_intermediate.dat", "Intermediate sight."},
        {"dat/english_abf_reversed_station_intermediates.dat", "Type de cheminement : aBF"},
        {"dat/mixed_vocabulary.dat", "Type de cheminement : BF"},
        {"dat/french_raar.dat", "Type de cheminement : RAAR"},
        {"bad_input/feet_readings.dat", "longueurs en pieds"},
        {"bad_input/infinite_reading.dat", "Type de cheminement : BF", 3},
        {"bad_input/star_point_name.dat", "Type de cheminement : BF", 4},
        {"dat/reading_nan.dat", "Type de cheminement : RAAR", 3},
    };
    const std::string prefix = generated(RecordKind::DAT_RA, 3000, 11);
    const std::size_t prefixLines = linesWithEnds(prefix).size();
    ASSERT_GT(prefixLines, 8192u);
    for (const Case &c : cases) {
        const std::string fixture = readAll(fixturePath(c.fixture));
        ASSERT_EQ(fixture.back(), '\n') << c.fixture;
        std::string record = prefix;
        for (std::size_t copies = 30000 / linesWithEnds(fixture).size() + 1; copies > 0; --copies)
            record += fixture;
        record += prefix;
        const Reading single = expectSameEveryWay("DAT", record, c.fixture);
        EXPECT_NE(single.saidText.find(c.said), std::string::npos) << c.fixture;
        if (c.errorLine == 0) {
            EXPECT_EQ(single.error, "") << c.fixture;
        } else {
            // The first bad value, after everything said about the lines before it.
            const int line = static_cast<int>(prefixLines) + c.errorLine;
            EXPECT_EQ(single.error.rfind(fmt::format("Ligne {} :", line), 0), 0u) << c.fixture << ": " << single.error;
            EXPECT_EQ(single.errorLine, line) << c.fixture;
            // Everything the lines before it say, as the record cut before it says it.
            std::size_t cut = 0;
            for (int l = 1; l < c.errorLine; ++l)
                cut = fixture.find('\n', cut) + 1;
            TempDir dir;
            Config config(writeConfig(dir));
            const Reading before =
                readAs("DAT", dir.write("ligne.DAT", prefix + fixture.substr(0, cut)), config, kReference)[0];
            EXPECT_TRUE(single.saidText == before.saidText) << c.fixture;
        }
    }
}

// The notice for lengths in feet is given once, at the first line in feet, however far in.
TEST(ParallelRead, DatFeetNoticeGivenOnceAtTheFirstLineInFeet) {
    const std::string prefix = generated(RecordKind::DAT_RA, 6000, 11);
    const std::string feet = readAll(fixturePath("bad_input/feet_readings.dat"));
    const Reading single = expectSameEveryWay("DAT", prefix + feet + prefix + feet, "feet");
    ASSERT_EQ(single.notices.size(), 1u);
    const std::size_t at = single.saidText.find(single.notices[0]);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(single.saidText.find(single.notices[0], at + 1), std::string::npos);
    // Said right after the start line of the feet fixture, everything the prefix says before.
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string prefixSaid = readAs("DAT", dir.write("ligne.DAT", prefix), config, kReference)[0].saidText;
    EXPECT_EQ(single.saidText.substr(0, at), prefixSaid + "Type de cheminement : BF\n");
}

// --- Field books.

namespace {

// A reading line of a written field book: a point, then an empty altitude column.
bool isReadingLine(const std::string &line) {
    return line.size() > 120 && line[0] != '*' && line[0] != '#' && line.rfind("Id Point", 0) != 0 &&
           line.compare(105, 4, "nan ") == 0;
}

// A reading line whose reading cells were all emptied by hand: read, the reader warns.
std::string emptiedReading(const std::string &point) {
    return fmt::format("{:<15}{:<15}{:<15}{:<15}{:<15}{:<15}{:<15}{:<15}*** vidée\n", point, "nan", "nan", "nan",
                       "2", "0.00001", "12.5", "nan");
}

} // namespace

// Readings emptied by hand all over a big field book, and a bad line somewhere in it: the
// warnings said before the bad line, and only those, come out, then the same error.
TEST(ParallelRead, FieldBookWarningsAndTheFirstErrorComeOutAsASingleThreadSaysThem) {
    const Strings book = linesWithEnds(generatedFieldBook(RecordKind::GSI8, 12000));
    // Every 997th reading line emptied, each naming its point "VIDE<n>" to be found in the warnings.
    Strings warned = book;
    std::size_t emptied = 0;
    for (std::size_t i = 0, seen = 0; i < warned.size(); ++i)
        if (isReadingLine(warned[i]) && ++seen % 997 == 0)
            warned[i] = emptiedReading(fmt::format("VIDE{}", ++emptied));
    ASSERT_GT(emptied, 20u);

    struct Case {
        const char *what;
        std::size_t at; // the line replaced by the bad one, from 0
        std::string bad;
        const char *message; // the start of the error, after "Ligne N : "
    };
    const std::size_t last = warned.size() - 1;
    const Case cases[] = {
        {"aucune erreur", 0, "", ""},
        {"nombre à virgule au début", 40, "X 0,5 nan nan 2 0 5 nan\n", "« 0,5 » n'est pas un nombre."},
        {"ligne courte en fin de bloc", 8191, "X 1 nan nan 2\n", "la ligne « X 1 nan nan 2 » n'a que 5"},
        {"en-tête sans type en début de bloc", 8192, "* Cheminement n°99\n", "l'en-tête de cheminement"},
        {"distance négative au milieu", 20001, "X 1 nan nan 2 0 -5 nan\n", "« -5 »"},
        {"altitude absurde à la dernière ligne", last, "X nan nan nan nan nan nan 1e9\n", "« 1e9 »"},
    };
    for (const Case &c : cases) {
        Strings lines = warned;
        const std::size_t at = c.bad.empty() ? lines.size() : c.at;
        if (!c.bad.empty())
            lines[at] = c.bad;
        std::string text;
        for (const std::string &l : lines)
            text += l;
        const Reading single = expectSameEveryWay("carnet", text, c.what);
        ASSERT_FALSE(single.progress.empty());
        EXPECT_LE(single.progress.back(), at) << c.what;

        // The warnings are those of the emptied readings before the bad line, in order, each
        // with its line.
        std::size_t before = 0;
        for (std::size_t i = 0; i < at; ++i)
            before += lines[i].rfind("VIDE", 0) == 0 ? 1 : 0;
        Strings expected;
        for (std::size_t n = 1; n <= before; ++n) {
            const std::size_t line = [&] {
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (lines[i].rfind(fmt::format("VIDE{} ", n), 0) == 0)
                        return i + 1;
                return std::size_t(0);
            }();
            expected.push_back(fmt::format("{}: WARNING ! Ligne {} : lecture du point VIDE{} sans valeur (colonnes "
                                           "arrière, avant et rayonnée vides) : ignorée",
                                           line, line, n));
        }
        EXPECT_EQ(single.said, expected) << c.what;
        if (c.bad.empty()) {
            EXPECT_EQ(single.error, "") << c.what;
            EXPECT_EQ(before, emptied);
        } else {
            EXPECT_EQ(single.error.rfind(fmt::format("Ligne {} : {}", at + 1, c.message), 0), 0u)
                << c.what << ": " << single.error;
            EXPECT_EQ(single.errorLine, static_cast<int>(at + 1)) << c.what;
            EXPECT_FALSE(single.model) << c.what;
        }
    }
}
