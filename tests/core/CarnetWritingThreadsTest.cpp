// The field book written with its spans formatted on several threads must be exactly the one
// a single thread writes: the same bytes, the same lines about missing altitudes in the same
// order, the same progress reports, and for a reading or altitude that cannot be written the
// same refusal after the same lines, with no file left and an older field book kept. Where
// the spans are cut into parts never shows in the field book.
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <tuple>

namespace {

// The leveling content of a generated record, as its reader gives it.
ContentFileNiv generatedContent(const TempDir &dir, Config &config, const RecordOptions &options) {
    const std::string ext = recordExtension(options.kind);
    const std::string path = dir.write("releve." + ext, generateRecord(options).text);
    std::unique_ptr<LevelingFile> record = makeLevelingFile(ext, path, config, File(path, config).opened_content);
    CapturedDiagnostics quiet;
    record->parse_niv(quiet);
    return *record->contenu_niv;
}

struct Written {
    std::string bytes; // the field book without its writing-time line; empty when refused
    std::vector<std::string> said;
    std::string error;
    std::vector<std::tuple<ProgressStage, std::size_t, std::size_t>> progress;
};

// Writes the field book of `content` at `path` with `helpers` helper threads.
Written write(Config &config, const std::string &path, const ContentFileNiv &content, unsigned helpers) {
    Written w;
    CapturedDiagnostics diags(helpers);
    diags.setProgressListener([&](ProgressStage stage, std::size_t done, std::size_t total) {
        w.progress.emplace_back(stage, done, total);
    });
    try {
        Carnet carnet(path, config, File::forWriting);
        carnet.writeCarnetNiv(path, content, diags);
        std::string text = readAll(path);
        const std::size_t stamp = text.find("### fichier créé le ");
        const std::size_t stampEnd = text.find('\n', stamp);
        w.bytes = text.erase(stamp, stampEnd - stamp);
    } catch (const ValueError &e) {
        w.error = e.what();
    }
    w.said = diags.lines();
    return w;
}

void expectSame(const Written &serial, const Written &threaded, const std::string &what) {
    EXPECT_EQ(threaded.error, serial.error) << what;
    EXPECT_EQ(threaded.said, serial.said) << what;
    EXPECT_EQ(threaded.progress, serial.progress) << what;
    EXPECT_TRUE(threaded.bytes == serial.bytes) << what << ": the field books differ";
}

// Takes some altitudes away: every `every`-th span loses its summary, every third traverse
// its start altitude, and the radiated sights of every fifth span their altitudes.
void dropAltitudes(ContentFileNiv &content, std::size_t every) {
    std::size_t n = 0;
    for (std::size_t c = 0; c < content.listeCheminements.size(); ++c) {
        CheminementNiv &chem = content.listeCheminements[c];
        if (chem.portees.empty())
            continue;
        if (c % 3 == 0)
            chem.portees.front().altiDep.reset();
        for (PorteeNiv &p : chem.portees) {
            ++n;
            if (n % every == 0)
                p.recap.alti.reset();
            if (n % 5 == 0)
                p.recapInt.clear();
        }
    }
}

struct ThreadedFieldBook : ::testing::Test {
    TempDir dir;
    Config config{writeConfig(dir)};
};

} // namespace

TEST_F(ThreadedFieldBook, SameBytesLinesAndProgressAsOneThread) {
    struct Case {
        RecordKind kind;
        std::size_t spansPerTraverse; // above the size of a part: traverses are cut between parts
        std::size_t dropEvery;        // 0: every altitude kept
    };
    const std::vector<Case> cases = {
        {RecordKind::GSI8, 100, 0},          {RecordKind::GSI8, 12000, 7},  {RecordKind::GSI16, 50, 3},
        {RecordKind::DAT_RA, 9000, 0},       {RecordKind::DAT_RAAR, 80, 4}, {RecordKind::DAT_RAAR, 20000, 0},
        {RecordKind::GSI8_aBF, 300, 11},     {RecordKind::DAT_aBFFB, 5000, 2},
    };
    for (const Case &c : cases) {
        RecordOptions o;
        o.kind = c.kind;
        o.spans = 18000;
        o.seed = 5;
        o.spansPerTraverse = c.spansPerTraverse;
        o.intermediatePercent = 20;
        ContentFileNiv content = generatedContent(dir, config, o);
        if (c.dropEvery)
            dropAltitudes(content, c.dropEvery);
        // Empty traverses and a collimation among the others: skipped or numbered apart.
        auto &list = content.listeCheminements;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 2), CheminementNiv());
        list.insert(list.begin() + 1, CheminementNiv());
        CheminementNiv collimation = list.back();
        collimation.portees.resize(1);
        collimation.portees[0].lectArr.idPt = "A1";
        collimation.portees[0].lectAvt.idPt = "B1";
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(list.size() / 3), collimation);

        const std::string what = std::string(recordKindName(c.kind)) + " / " + std::to_string(c.spansPerTraverse);
        const std::string path = dir.file("ligne.carnet");
        const Written serial = write(config, path, content, 0);
        ASSERT_TRUE(serial.error.empty()) << what << ": " << serial.error;
        ASSERT_GT(serial.bytes.size(), 1000000u) << what;
        if (c.dropEvery) {
            EXPECT_GT(serial.said.size(), 100u) << what;
        }
        ASSERT_EQ(serial.progress.size(), list.size()) << what;
        for (unsigned helpers : {1u, 3u})
            expectSame(serial, write(config, path, content, helpers), what + " / " + std::to_string(helpers));

        // Empty traverses in front write nothing but move every cut between parts: the
        // field book and its lines stay the same wherever its spans are cut.
        for (std::size_t shift : {1u, 1000u, 4095u}) {
            ContentFileNiv shifted = content;
            shifted.listeCheminements.insert(shifted.listeCheminements.begin(), shift, CheminementNiv());
            const Written moved = write(config, path, shifted, 1);
            EXPECT_EQ(moved.error, serial.error) << what << " / " << shift;
            EXPECT_EQ(moved.said, serial.said) << what << " / " << shift;
            EXPECT_TRUE(moved.bytes == serial.bytes) << what << " / " << shift << ": the field books differ";
        }
    }
}

TEST_F(ThreadedFieldBook, RefusalInTheMiddleGivesTheSameErrorAfterTheSameLinesAndKeepsTheOldFile) {
    RecordOptions o;
    o.kind = RecordKind::GSI8;
    o.spans = 20000;
    o.seed = 9;
    o.spansPerTraverse = 700;
    ContentFileNiv base = generatedContent(dir, config, o);
    dropAltitudes(base, 5);
    const std::string path = dir.file("garde.carnet");
    const Written whole = write(config, path, base, 0);
    ASSERT_TRUE(whole.error.empty()) << whole.error;

    // The fault is put in the span at about three fifths of the record.
    const auto spanAt = [](ContentFileNiv &content) -> PorteeNiv & {
        std::size_t left = 12000;
        for (CheminementNiv &chem : content.listeCheminements) {
            if (left < chem.portees.size())
                return chem.portees[left];
            left -= chem.portees.size();
        }
        throw std::logic_error("record too short");
    };
    struct Case {
        const char *named; // in the refusal
        std::function<void(PorteeNiv &)> spoil;
    };
    const std::vector<Case> cases = {
        {"la distance", [](PorteeNiv &p) { p.lectAvt.distance = NAN; }},
        {"la lecture sur mire", [](PorteeNiv &p) { p.lectArr.lectureMire = NAN; }},
        {"refusé", [](PorteeNiv &p) { p.recap.alti = 1e7; }},
        {"refusé", [](PorteeNiv &p) { p.lectAvt.stdDev = -1; }},
        {"nom de point", [](PorteeNiv &p) { p.lectArr.idPt = "P 12"; }},
    };
    for (const Case &c : cases) {
        ContentFileNiv content = base;
        c.spoil(spanAt(content));
        writeFileAtomically(path, "ancien carnet\n");
        const Written serial = write(config, path, content, 0);
        EXPECT_NE(serial.error.find(c.named), std::string::npos) << serial.error;
        // Said: the lines of the spans before the fault, none of those after it.
        EXPECT_GT(serial.said.size(), whole.said.size() / 2) << c.named;
        EXPECT_LT(serial.said.size(), whole.said.size()) << c.named;
        EXPECT_EQ(readAll(path), "ancien carnet\n") << c.named;
        for (unsigned helpers : {1u, 3u}) {
            const Written threaded = write(config, path, content, helpers);
            expectSame(serial, threaded, std::string(c.named) + " / " + std::to_string(helpers));
            EXPECT_EQ(readAll(path), "ancien carnet\n") << c.named;
        }
    }
    std::size_t files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 3u); // the record, the settings folder and the old field book: no temporary file left
}
