// Generated records of a few thousand spans through the whole pipeline: the height
// differences chained along each traverse must reproduce the altitudes the record carries.
#include "Core/Conversion/Conversion.h"
#include "Core/Formats/Carnet/Carnet.h"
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

    auto record = makeFileObject(recordExtension(o.kind), recordPath, config);
    record->parse_niv();
    const std::string carnetPath = *writeDestination(*record, recordExtension(o.kind), "carnet").writtenPath;
    Carnet carnet(carnetPath, config);
    carnet.parse_niv();
    ASSERT_EQ(carnet.contenu_niv->getListeCheminements().size(), rec.traverses.size());

    for (bool removal : {false, true}) {
        const DNTable table = carnet.contenu_niv->provideDNdict(config.niv(), removal);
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
            if (!removal && o.kind != RecordKind::DAT_RAAR) {
                EXPECT_EQ(*dns.back().target, t.endPoint);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedRecord,
                         ::testing::Values(RecordKind::GSI8, RecordKind::GSI16, RecordKind::DAT_RA,
                                           RecordKind::DAT_RAAR),
                         [](const auto &info) {
                             switch (info.param) {
                             case RecordKind::GSI8: return "GSI8";
                             case RecordKind::GSI16: return "GSI16";
                             case RecordKind::DAT_RA: return "DAT_RA";
                             default: return "DAT_RAAR";
                             }
                         });

TEST(RecordGenerator, IsReproducibleFromItsSeed) {
    RecordOptions o;
    o.spans = 200;
    EXPECT_EQ(generateRecord(o).text, generateRecord(o).text);
    RecordOptions other = o;
    other.seed = 2;
    EXPECT_NE(generateRecord(o).text, generateRecord(other).text);
}

} // namespace
