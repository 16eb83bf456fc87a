// A field book read on every core must give exactly what a single thread gives: the same
// model, the same warnings in the same order, the same first error after the same lines.
#include "Core/Common/Errors.h"
#include "Core/Common/Parallel.h"
#include "Core/Common/Progress.h"
#include "Core/Conversion/Conversion.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "ModelText.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// What reading a field book gave.
struct Reading {
    std::string model; // every field of the model, or "<aucun modèle>"
    std::string said;
    std::string error; // the message of the error that stopped the reading
    std::vector<std::size_t> progress; // the lines reported read, in order
};

Reading readFieldBook(const std::string &path, Config &config, unsigned helpers, bool mapped) {
    HelperThreads threads(helpers);
    File::setMappedReading(mapped);
    Reading r;
    setProgressListener([&](ProgressStage, std::size_t done, std::size_t) { r.progress.push_back(done); });
    {
        CapturedDiagnostics diags;
        Carnet carnet(path, config);
        try {
            carnet.parse_niv();
        } catch (const ValueError &e) {
            r.error = e.what();
        }
        r.model = carnet.contenu_niv ? modeltext::of(*carnet.contenu_niv) : "<aucun modèle>";
        r.said = diags.text();
    }
    File::setMappedReading(false);
    setProgressListener({});
    return r;
}

// The field book written from a generated record of `spans` spans.
std::string generatedFieldBook(const TempDir &dir, Config &config, RecordKind kind, std::size_t spans) {
    RecordOptions o;
    o.kind = kind;
    o.spans = spans;
    o.seed = 5;
    o.intermediatePercent = 20;
    const std::string path = dir.write(std::string("gen.") + recordExtension(kind), generateRecord(o).text);
    CapturedDiagnostics quiet;
    auto record = makeFileObject(recordExtension(kind), path, config);
    record->parse_niv();
    return readAll(*writeDestination(*record, recordExtension(kind), "carnet").writtenPath);
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl + 1 - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &l : lines)
        text += l;
    return text;
}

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

class CarnetParallelRead : public ::testing::Test {
protected:
    TempDir dir;
    Config config{writeConfig(dir)};
};

TEST_F(CarnetParallelRead, GeneratedFieldBooksGiveTheSingleThreadedModelAndLines) {
    for (RecordKind kind : {RecordKind::GSI8, RecordKind::DAT_RAAR, RecordKind::DAT_aBFFB, RecordKind::GSI8_aBF}) {
        const std::string path = dir.write("livre.carnet", generatedFieldBook(dir, config, kind, 12000));
        const Reading single = readFieldBook(path, config, 0, false);
        ASSERT_TRUE(single.error.empty()) << single.error;
        ASSERT_NE(single.model, "<aucun modèle>");
        for (bool mapped : {false, true}) {
            const Reading threaded = readFieldBook(path, config, 3, mapped);
            EXPECT_EQ(threaded.error, single.error) << recordKindName(kind);
            EXPECT_EQ(threaded.said, single.said) << recordKindName(kind);
            EXPECT_TRUE(threaded.model == single.model) << recordKindName(kind) << (mapped ? " lu en place" : "");
            EXPECT_EQ(threaded.progress, single.progress) << recordKindName(kind);
        }
    }
}

// Readings emptied by hand all over a big field book, and a bad line somewhere in it: the
// warnings said before the bad line, and only those, come out, then the same error.
TEST_F(CarnetParallelRead, WarningsAndTheFirstErrorComeOutAsASingleThreadSaysThem) {
    const std::vector<std::string> book = linesOf(generatedFieldBook(dir, config, RecordKind::GSI8, 12000));
    // Every 997th reading line emptied, each naming its point "VIDE<n>" to be found in the warnings.
    std::vector<std::string> warned = book;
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
        std::vector<std::string> lines = warned;
        const std::size_t at = c.bad.empty() ? lines.size() : c.at;
        if (!c.bad.empty())
            lines[at] = c.bad;
        const std::string path = dir.write("avertissements.carnet", joined(lines));
        const Reading single = readFieldBook(path, config, 0, false);
        const Reading threaded = readFieldBook(path, config, 3, false);
        EXPECT_EQ(threaded.said, single.said) << c.what;
        EXPECT_EQ(threaded.error, single.error) << c.what;
        EXPECT_TRUE(threaded.model == single.model) << c.what;
        EXPECT_EQ(threaded.progress, single.progress) << c.what;
        ASSERT_FALSE(single.progress.empty());
        EXPECT_LE(single.progress.back(), at) << c.what;

        // The warnings are those of the emptied readings before the bad line, in order.
        std::size_t before = 0;
        for (std::size_t i = 0; i < at; ++i)
            before += lines[i].rfind("VIDE", 0) == 0 ? 1 : 0;
        std::string expected;
        for (std::size_t n = 1; n <= before; ++n) {
            const std::size_t line = [&] {
                for (std::size_t i = 0; i < lines.size(); ++i)
                    if (lines[i].rfind(fmt::format("VIDE{} ", n), 0) == 0)
                        return i + 1;
                return std::size_t(0);
            }();
            expected += fmt::format("WARNING ! Ligne {} : lecture du point VIDE{} sans valeur (colonnes arrière, "
                                    "avant et rayonnée vides) : ignorée\n",
                                    line, n);
        }
        EXPECT_EQ(single.said, expected) << c.what;
        if (c.bad.empty()) {
            EXPECT_EQ(single.error, "") << c.what;
            EXPECT_EQ(before, emptied);
        } else {
            EXPECT_EQ(single.error.rfind(fmt::format("Ligne {} : {}", at + 1, c.message), 0), 0u)
                << c.what << ": " << single.error;
            EXPECT_EQ(single.model, "<aucun modèle>") << c.what;
        }
    }
}

} // namespace
