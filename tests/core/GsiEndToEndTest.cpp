// GSI records taken to the field book and the observation file.
#include "Core/Formats/GSI/GSI.h"
#include "DatGsiPipeline.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Each search resumes one character after the last match, so overlapping matches count separately:
// "aa" is found twice in "aaa". An empty part would match at every position, giving the text's
// length plus one.
std::size_t count(const std::string &text, const std::string &part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(GsiEndToEnd, SingleRunRecordWithAnIntermediateSight) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("single_run_intermediate.gsi", fixture("gsi/single_run_intermediate.gsi"));
    const pipeline::Converted out = pipeline::convert(dir, config, path, "GSI");
    // Both texts are compared whole with the stored fixtures, so a change of spacing or line order
    // in either output fails here too.
    EXPECT_EQ(out.carnetText, fixture("gsi/single_run_intermediate.expected.carnet"));
    EXPECT_EQ(out.obsText, fixture("gsi/single_run_intermediate.expected.obs"));
    EXPECT_TRUE(out.notices.empty());
}

// The level's own height of the foresight point is the mean of the two runs.
TEST(GsiEndToEnd, DoubleRunStationAgreesWithTheLevel) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("station.gsi", fixture("gsi/double_run_station.gsi"));
    const pipeline::Converted out = pipeline::convert(dir, config, path, "GSI");
    EXPECT_EQ(count(out.carnetText, "* Cheminement n°1 - RAAR\n"), 1u);
    // Must stop the test on failure: at(1) throws when traverse 1 is absent, and dns[0] below
    // needs the size check that follows.
    ASSERT_EQ(out.table.size(), 1u);
    const std::vector<Denivelee> &dns = out.table.at(1);
    ASSERT_EQ(dns.size(), 1u);
    EXPECT_EQ(dns[0].origin, "A1");
    EXPECT_EQ(dns[0].target, "1");
    // The start height of 10.0 is added to the height difference, so the value itself must be
    // 0.24690.
    EXPECT_NEAR(10.0 + *dns[0].value, 10.24690, 1e-9);
    EXPECT_FALSE(hasLineContaining(out.diags, "nouveau cheminement"));
    EXPECT_FALSE(hasLineContaining(out.diags, "Recap abandonné"));
}

// Two double-run stations A->1 and 1->B, 1 being a turning point.
TEST(GsiEndToEnd, DoubleRunStationsThroughATurningPoint) {
    for (const bool removal : {false, true}) {
        TempDir dir;
        Config config(writeConfig(dir, {{"min_crap", 1}, {"max_crap", 9}}));
        const std::string path = dir.write("ligne.gsi", fixture("gsi/double_run_turning_point.gsi"));
        const pipeline::Converted out = pipeline::convert(dir, config, path, "GSI", removal);
        // Counting headings of any kind and then the RAAR one shows that the two stations share a
        // single traverse, with no second heading of another kind.
        EXPECT_EQ(count(out.carnetText, "* Cheminement n°"), 1u);
        EXPECT_EQ(count(out.carnetText, "* Cheminement n°1 - RAAR\n"), 1u);
        ASSERT_EQ(out.table.size(), 1u);
        const std::vector<Denivelee> &dns = out.table.at(1);
        if (!removal) {
            ASSERT_EQ(dns.size(), 2u);
            EXPECT_EQ(dns[0].origin, "A");
            EXPECT_EQ(dns[0].target, "1");
            // The two differences are deliberately unequal, 1.00002 and 0.99998, so swapped
            // stations would fail, while their sum is the 2.0 expected from A to B once point 1 is
            // removed.
            EXPECT_NEAR(*dns[0].value, 1.00002, 1e-12);
            EXPECT_EQ(dns[1].origin, "1");
            EXPECT_EQ(dns[1].target, "B");
            EXPECT_NEAR(*dns[1].value, 0.99998, 1e-12);
            // Each the mean of its two runs.
            EXPECT_EQ(count(out.obsText, "* RAAR - Total Dist"), 2u);
        } else {
            ASSERT_EQ(dns.size(), 1u);
            EXPECT_EQ(dns[0].origin, "A");
            EXPECT_EQ(dns[0].target, "B");
            EXPECT_NEAR(*dns[0].value, 2.0, 1e-12);
        }
        EXPECT_FALSE(hasLineContaining(out.diags, "nouveau cheminement"));
        EXPECT_FALSE(hasLineContaining(out.diags, "Recap abandonné"));
    }
}

TEST(GsiEndToEnd, RecordWithoutReadingsWritesNoFieldBookAndSaysSo) {
    TempDir dir;
    Config config(writeConfig(dir));
    // The point A carries a height (word 83) but no staff reading, so there is nothing to reduce.
    const std::string path = dir.write("vide.gsi", "410001+?......1 \n110002+0000000A 83..08+01000000 \n");
    const pipeline::Converted out = pipeline::convert(dir, config, path, "GSI");
    // Comparing the whole list also proves that this notice is the only one.
    EXPECT_EQ(out.notices, Strings{"WARNING : aucune lecture reconnue dans le fichier " + path});
    EXPECT_EQ(out.refusal, "Aucune lecture de nivellement reconnue dans le fichier " + path);
    EXPECT_FALSE(std::filesystem::exists(dir.file("vide.carnet")));
    EXPECT_TRUE(out.table.empty());
}

TEST(GsiEndToEnd, FieldBookIsWrittenBesideTheRecordUnderItsName) {
    TempDir dir;
    Config config(writeConfig(dir));
    GSI gsi(dir.write("Ligne3.aller.GSI", fixture("gsi/single_run_intermediate.gsi")), config);
    CapturedDiagnostics diags;
    // Parsing comes first because it fills contenu_niv, which the writing below draws on.
    gsi.parse_niv(diags);
    // Everything from the first dot of the name goes, so "Ligne3.aller.GSI" gives "Ligne3.carnet"
    // and not "Ligne3.aller.carnet".
    EXPECT_EQ(to_carnet_niv(gsi, diags), dir.file("Ligne3.carnet"));
    // The content is still there for a second writing.
    ASSERT_TRUE(gsi.contenu_niv);
    EXPECT_EQ(gsi.contenu_niv->listeCheminements.size(), 1u);
    // Read before the second writing, which goes to the same path. A text appended to the first
    // would be longer, and one written from emptied content shorter.
    const std::string first = readAll(dir.file("Ligne3.carnet"));
    to_carnet_niv(gsi, diags);
    EXPECT_EQ(readAll(dir.file("Ligne3.carnet")).size(), first.size());
}

} // namespace
