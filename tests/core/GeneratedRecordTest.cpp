// Generated records of a few thousand spans through the whole pipeline: the height
// differences chained along each traverse must reproduce the altitudes the record carries,
// each height difference must be the level's own, and no reading may be lost.
#include "Core/Commands/LevelingCommands.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "DatGsiPipeline.h"
#include "ReaderTestHelpers.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

class GeneratedRecord : public ::testing::TestWithParam<RecordKind> {};

TEST_P(GeneratedRecord, ReductionReproducesTheRecordedAltitudes) {
    RecordOptions o;
    o.kind = GetParam();
    o.spans = 3000;
    o.seed = 7;
    const ::GeneratedRecord rec = generateRecord(o);

    TempDir dir;
    Config config(writeConfig(dir));
    const std::string recordPath = dir.write(std::string("ligne.") + recordExtension(o.kind), rec.text);
    CapturedDiagnostics diags;

    const std::string carnetPath = writtenFieldBook(recordPath, config, diags);
    Carnet carnet(carnetPath, config);
    carnet.parse_niv(diags);
    ASSERT_EQ(carnet.contenu_niv->getListeCheminements().size(), rec.traverses.size());

    for (bool removal : {false, true}) {
        const DNTable table = carnet.contenu_niv->provideDNdict(config.niv(), removal, diags);
        ASSERT_EQ(table.size(), rec.traverses.size());
        std::size_t k = 0;
        for (const auto &[number, dns] : table) {
            const GeneratedTraverse &t = rec.traverses[k++];
            // The chain from benchmark to benchmark: height differences ending on a turning
            // point or a benchmark, radiated sights left out.
            double sum = 0;
            for (const Denivelee &dn : dns)
                if (dn.target->front() != 'I')
                    sum += *dn.value;
            EXPECT_NEAR(sum, t.endAltitude - t.startAltitude, 1e-8) << "traverse " << number;
            EXPECT_EQ(*dns.front().origin, t.startPoint);
            if (!removal && o.kind != RecordKind::DAT_RAAR && o.kind != RecordKind::DAT_aBFFB) {
                EXPECT_EQ(*dns.back().target, t.endPoint);
            }
        }
    }
}

// Without removal of turning points, every height difference of the observation file is
// the difference of the heights the record states for its two points, under both methods
// of reducing radiated sights; every reading of the record is in the field book or named
// in a WARNING line.
TEST_P(GeneratedRecord, EveryHeightDifferenceIsTheLevelsOwnAndNoReadingIsLost) {
    RecordOptions o;
    o.kind = GetParam();
    o.spans = 2000;
    o.seed = 11;
    o.intermediatePercent = 30;
    const ::GeneratedRecord rec = generateRecord(o);
    const bool doubleRun = o.kind == RecordKind::DAT_RAAR || o.kind == RecordKind::DAT_aBFFB;
    if (o.kind != RecordKind::DAT_RAAR) {
        ASSERT_GT(rec.intermediateSights, 0u);
    }
    const readertest::RecordStatements stated =
        readertest::recordStatements(rec.text, recordExtension(o.kind));
    ASSERT_GT(stated.readings.size(), 2 * o.spans);

    for (const char *rayonne : {"FromLastBacksight", "FromLastSight"}) {
        TempDir dir;
        Config config(writeConfig(dir, {{"rayonne", rayonne}}));
        const std::string path = dir.write(std::string("ligne.") + recordExtension(o.kind), rec.text);
        const pipeline::Converted out = pipeline::convert(dir, config, path, recordExtension(o.kind));
        EXPECT_EQ(readertest::heightDifferencesOffTheRecord(out.table, stated), readertest::Strings{})
            << rayonne;
        EXPECT_EQ(readertest::readingsLost(stated, out.carnetText, out.diags), readertest::Strings{})
            << rayonne;
        // One height difference per span and per radiated sight kept; a double-run
        // traverse cannot carry radiated sights and names each of them in a warning.
        std::size_t count = 0;
        for (const auto &[number, dns] : out.table)
            count += dns.size();
        EXPECT_EQ(count, o.spans + (doubleRun ? 0 : rec.intermediateSights)) << rayonne;
        std::size_t warned = 0;
        for (const std::string &line : out.diags)
            if (line.rfind("WARNING", 0) == 0)
                ++warned;
        EXPECT_EQ(warned, doubleRun ? rec.intermediateSights : 0u) << rayonne;
        EXPECT_FALSE(hasLineContaining(out.diags, "Pas d'altitude")) << rayonne;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedRecord, ::testing::ValuesIn(allRecordKinds()), [](const auto &info) {
    switch (info.param) {
    case RecordKind::GSI8: return "GSI8";
    case RecordKind::GSI16: return "GSI16";
    case RecordKind::DAT_RA: return "DAT_RA";
    case RecordKind::DAT_RAAR: return "DAT_RAAR";
    case RecordKind::GSI8_aBF: return "GSI8_aBF";
    case RecordKind::DAT_aBF: return "DAT_aBF";
    default: return "DAT_aBFFB";
    }
});

TEST(RecordGenerator, KindNamesOfTheCommandLine) {
    for (RecordKind kind : allRecordKinds()) {
        RecordKind back = RecordKind::GSI8;
        ASSERT_TRUE(recordKindFromName(recordKindName(kind), back)) << recordKindName(kind);
        EXPECT_EQ(back, kind);
    }
    RecordKind kind = RecordKind::DAT_RA;
    EXPECT_FALSE(recordKindFromName("gsi", kind));
    EXPECT_EQ(kind, RecordKind::DAT_RA);
}

TEST(RecordGenerator, IsReproducibleFromItsSeed) {
    RecordOptions o;
    o.spans = 200;
    EXPECT_EQ(generateRecord(o).text, generateRecord(o).text);
    RecordOptions other = o;
    other.seed = 2;
    EXPECT_NE(generateRecord(o).text, generateRecord(other).text);
}

} // namespace
