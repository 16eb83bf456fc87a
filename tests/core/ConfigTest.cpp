#include "ConfigFile/Config.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Config, ReadsAndWritesTheTreeAsItWas) {
    TempDir dir;
    const std::string text = "{\n"
                             "    \"autre\": {\n"
                             "        \"z\": [],\n"
                             "        \"a\": {}\n"
                             "    },\n"
                             "    \"niv\": {\n"
                             "        \"methodeSigma\": \"dist\",\n"
                             "        \"ref_stdv\": 1,\n"
                             "        \"nbDec_dist\": 2,\n"
                             "        \"moitié\": 0.5,\n"
                             "        \"un\": 1.0,\n"
                             "        \"label\": \"Écart-type de référence\",\n"
                             "        \"verbose\": true\n"
                             "    },\n"
                             "    \"dernier\": \"repère\"\n"
                             "}";
    const std::string path = dir.write("config.json", text);
    Config c(path);
    EXPECT_EQ(c.serialise(), text);
    EXPECT_EQ(nivNumberText(c.niv(), "ref_stdv"), "1");
    c.niv()["ref_stdv"] = 1.0;
    EXPECT_EQ(nivNumberText(c.niv(), "ref_stdv"), "1.0");
    c.write();
    EXPECT_EQ(readAll(path), Config(path).serialise());
    EXPECT_NE(readAll(path).find("\"ref_stdv\": 1.0,"), std::string::npos);
    EXPECT_NE(readAll(path).back(), '\n');
}

TEST(Config, TheShippedSettingsHoldTheThirteenLevelingMembers) {
    Config shipped(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json");
    const ordered_json &niv = shipped.niv();
    ASSERT_EQ(niv.size(), Config::dico_config_niv.size());
    std::size_t i = 0;
    for (auto it = niv.begin(); it != niv.end(); ++it, ++i)
        EXPECT_EQ(it.key(), Config::dico_config_niv[i].first);
    EXPECT_NO_THROW(nivText(niv, "methodeSigma"));
    EXPECT_LE(nivWhole(niv, "min_crap"), nivWhole(niv, "max_crap"));
    EXPECT_EQ(Config::label(Config::methodeSigma, nivText(niv, "methodeSigma")), "Sigma pondéré sur la distance");
}

TEST(Config, ABadSettingsFileIsNamedInTheMessage) {
    TempDir dir;
    const std::string missing = dir.file("ConfigFile/config.json");
    try {
        Config c(missing);
        FAIL() << "a missing settings file must not build a store";
    } catch (const ConfigError &e) {
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos);
    }
    const std::string broken = dir.write("broken.json", "{\"niv\": {");
    EXPECT_THROW(Config c(broken), ConfigError);
    const std::string noNiv = dir.write("noniv.json", "{}");
    Config c(noNiv);
    EXPECT_THROW(c.niv(), ConfigError);
}

TEST(Config, LookUpsReportAMissingOrMistypedMember) {
    ordered_json niv = {{"methodeSigma", 3}, {"nbDec_dist", 2.0}, {"ref_stdv", 1}};
    EXPECT_THROW(nivText(niv, "methodeSigma"), ConfigError);
    EXPECT_THROW(nivBool(niv, "verbose"), ConfigError);
    EXPECT_EQ(nivWhole(niv, "nbDec_dist"), 2);
    EXPECT_EQ(nivNumber(niv, "ref_stdv"), 1.0);
}

} // namespace
