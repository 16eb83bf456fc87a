// A DiNi double-run line in the level's French/German words taken to the field book and
// the observation file.
#include "DatGsiPipeline.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DatEndToEnd, DoubleRunLine) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("french_raar.dat", fixture("dat/french_raar.dat"));
    const pipeline::Converted out = pipeline::convert(dir, config, path, "DAT");
    EXPECT_EQ(out.carnetText, fixture("dat/french_raar.expected.carnet"));
    EXPECT_EQ(out.obsText, fixture("dat/french_raar.expected.obs"));
    EXPECT_EQ(out.diags.front(), "Type de cheminement : RAAR");
    EXPECT_TRUE(out.notices.empty());
}

} // namespace
