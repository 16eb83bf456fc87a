// A DAT record read on every core must give exactly what one thread gives: the same field
// book, the same diagnostic lines in the same order, the same notices and the same first
// error, wherever the warnings, the lengths in feet and the error fall among the blocks of
// lines read together.
#include "Core/Common/Errors.h"
#include "Core/Common/Parallel.h"
#include "Core/Formats/DAT/DAT.h"
#include "ReaderTestHelpers.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sets the number of helper threads, and the reading of records through a map of the file,
// for the time of a read.
struct ReadingMode {
    ReadingMode(unsigned helpers, bool mapped) {
        parallel::setHelperCount(helpers);
        File::setMappedReading(mapped);
    }
    ~ReadingMode() {
        parallel::setHelperCount(std::nullopt);
        File::setMappedReading(false);
    }
};

struct Read {
    std::string said;
    readertest::Strings notices;
    std::string error;
    std::string fieldBook; // without its line dated at its writing
};

// The field book's text without the line that tells when it was written.
std::string undated(const std::string &text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        if (line.find("fichier créé le") == std::string_view::npos)
            out.append(line);
        start = end;
    }
    return out;
}

// Reads the record at `path` with `helpers` threads helping (0: everything on this one).
Read readWith(unsigned helpers, const std::string &path, Config &config) {
    Read r;
    {
        const ReadingMode mode(helpers, helpers > 0);
        DAT dat(path, config);
        CapturedDiagnostics diags;
        try {
            dat.parse_niv();
        } catch (const ValueError &e) {
            r.error = e.what();
        }
        r.said = diags.text();
        r.notices = dat.notices;
        if (r.error.empty())
            r.fieldBook = undated(readAll(dat.to_carnet_niv()));
    }
    return r;
}

// Reads the record on this thread alone.
Read readOnce(const std::string &record) {
    TempDir dir;
    Config config(writeConfig(dir));
    return readWith(0, dir.write("ligne.DAT", record), config);
}

// Reads the record with one thread, then with one and with three helper threads, and checks
// the three reads agree; returns the single-threaded read.
Read readAllWays(const std::string &record, const std::string &label) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("ligne.DAT", record);
    const Read single = readWith(0, path, config);
    for (unsigned helpers : {1u, 3u}) {
        const Read threaded = readWith(helpers, path, config);
        EXPECT_EQ(threaded.error, single.error) << label << ", " << helpers << " helpers";
        EXPECT_EQ(threaded.notices, single.notices) << label << ", " << helpers << " helpers";
        // Compared whole rather than with EXPECT_EQ, whose message would print megabytes.
        EXPECT_TRUE(threaded.said == single.said) << label << ", " << helpers << " helpers";
        EXPECT_TRUE(threaded.fieldBook == single.fieldBook) << label << ", " << helpers << " helpers";
    }
    return single;
}

std::size_t lineCount(const std::string &text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

GeneratedRecord generated(RecordKind kind, int spans) {
    RecordOptions o;
    o.kind = kind;
    o.spans = spans;
    o.seed = 11;
    return generateRecord(o);
}

TEST(DatThreadedRead, GeneratedRecordsReadAsOnOneThread) {
    for (RecordKind kind :
         {RecordKind::DAT_RA, RecordKind::DAT_RAAR, RecordKind::DAT_aBF, RecordKind::DAT_aBFFB}) {
        const GeneratedRecord rec = generated(kind, 12000);
        ASSERT_GT(lineCount(rec.text), 30000u) << recordKindName(kind); // several blocks of lines
        const Read single = readAllWays(rec.text, recordKindName(kind));
        EXPECT_EQ(single.error, "") << recordKindName(kind);
        EXPECT_NE(single.fieldBook.find("Cheminement"), std::string::npos) << recordKindName(kind);
    }
}

// Fixtures with warnings, comments, lengths in feet or a bad value, repeated and put after
// a generated record so that they fall in many blocks of lines, the first ones far in.
TEST(DatThreadedRead, WarningsFeetAndErrorsFarInTheRecordComeOutAsOnOneThread) {
    struct Case {
        std::string fixture;
        std::string said;  // what the single-threaded read must say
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
    const GeneratedRecord prefix = generated(RecordKind::DAT_RA, 3000);
    const std::size_t prefixLines = lineCount(prefix.text);
    ASSERT_GT(prefixLines, 8192u);
    for (const Case &c : cases) {
        const std::string fixture = readAll(fixturePath(c.fixture));
        ASSERT_EQ(fixture.back(), '\n') << c.fixture;
        std::string record = prefix.text;
        for (std::size_t copies = 30000 / lineCount(fixture) + 1; copies > 0; --copies)
            record += fixture;
        record += prefix.text;
        const Read single = readAllWays(record, c.fixture);
        EXPECT_NE(single.said.find(c.said), std::string::npos) << c.fixture;
        if (c.errorLine == 0) {
            EXPECT_EQ(single.error, "") << c.fixture;
        } else {
            // The first bad value, after everything said about the lines before it.
            EXPECT_EQ(single.error.rfind(fmt::format("Ligne {} :", prefixLines + c.errorLine), 0), 0u)
                << c.fixture << ": " << single.error;
            // Everything the lines before it say, as the record cut before it says it.
            std::size_t cut = 0;
            for (int l = 1; l < c.errorLine; ++l)
                cut = fixture.find('\n', cut) + 1;
            EXPECT_TRUE(single.said == readOnce(prefix.text + fixture.substr(0, cut)).said) << c.fixture;
        }
    }
}

// The notice for lengths in feet is given once, at the first line in feet, however far in.
TEST(DatThreadedRead, FeetNoticeGivenOnceAtTheFirstLineInFeet) {
    const GeneratedRecord prefix = generated(RecordKind::DAT_RA, 6000);
    const std::string feet = readAll(fixturePath("bad_input/feet_readings.dat"));
    const Read single = readAllWays(prefix.text + feet + prefix.text + feet, "feet");
    ASSERT_EQ(single.notices.size(), 1u);
    const std::size_t at = single.said.find(single.notices[0]);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(single.said.find(single.notices[0], at + 1), std::string::npos);
    // Said right after the start line of the feet fixture, everything the prefix says before.
    const std::string prefixSaid = readOnce(prefix.text).said;
    EXPECT_EQ(single.said.substr(0, at), prefixSaid + "Type de cheminement : BF\n");
}

} // namespace
