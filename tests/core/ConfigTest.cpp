/*
 * Checks leveling settings from the JSON file on disk up to the typed look-ups, with the French
 * messages compared as text. Building a Config from a path is the step that throws ConfigError for
 * a missing file, malformed JSON or a value out of range; a file without a niv object still loads,
 * and throws when niv() is called. Tests that write settings do so in a TempDir of their own, and
 * settingsWith gives them a file with one chosen member, so a refusal can be tied to that member.
 * The look-ups are also tried on JSON built in memory.
 */
#include "ConfigFile/Config.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Config, ReadsAndWritesTheTreeAsItWas) {
    TempDir dir;
    // Each entry is something a JSON round trip can lose: keys out of alphabetical order, an empty
    // array and object, accented letters that could be escaped, and 1 beside 1.0.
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
    // Assigning a double changes the stored JSON type from integer to floating point, and that
    // type decides the text: 1 becomes 1.0.
    c.niv()["ref_stdv"] = 1.0;
    EXPECT_EQ(nivNumberText(c.niv(), "ref_stdv"), "1.0");
    // write() takes no path: it puts the changed tree back in the file the store was loaded from,
    // which the next checks read again.
    c.write();
    EXPECT_EQ(readAll(path), Config(path).serialise());
    EXPECT_NE(readAll(path).find("\"ref_stdv\": 1.0,"), std::string::npos);
    EXPECT_NE(readAll(path).back(), '\n');
}

TEST(Config, TheShippedSettingsHoldTheThirteenLevelingMembers) {
    Config shipped(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json");
    const ordered_json &niv = shipped.niv();
    // Fatal on purpose: the loop below indexes dico_config_niv with the position in niv, so
    // unequal sizes could read past its end.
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
    // An empty object is valid JSON with no value to refuse, so construction passes and the error
    // comes from niv() instead.
    const std::string noNiv = dir.write("noniv.json", "{}");
    Config c(noNiv);
    EXPECT_THROW(c.niv(), ConfigError);
}

// The shipped settings with the member `key` written as the JSON text `raw`.
std::string settingsWith(const TempDir &dir, const std::string &key, const std::string &raw) {
    // The value goes in first as a marker string, which dump writes with its quotes as 10
    // characters. Replacing those with raw keeps the typed spelling, such as 2.0 or 1e300, and
    // allows unquoted text. If the marker were not found, replace would throw out_of_range.
    ordered_json root = {{"niv", nivTable({{key, "@valeur@"}})}};
    std::string text = root.dump(4, ' ', false);
    text.replace(text.find("\"@valeur@\""), 10, raw);
    return dir.write("ConfigFile/config.json", text);
}

TEST(Config, LevelingSettingsOutsideTheDialogsRangesAreRefusedAtLoad) {
    const struct {
        const char *key;
        const char *raw;   // as typed in the settings file
        // Differs from raw when the parsed number is printed again: 1e300 comes back as 1e+300.
        const char *shown; // as the message quotes it
    } refused[] = {
        {"nbDec_dist", "100000000", "100000000"}, // would format distances with 10^8 decimals
        {"nbDec_dist", "1e300", "1e+300"},        // not a whole number a spin box can hold
        {"nbDec_dist", "-1", "-1"},
        {"nbDec_dist", "4294967298", "4294967298"}, // would wrap to 2
        {"nbDec_dist", "2.5", "2.5"},
        {"nbDec_dist", "\"2\"", "\"2\""},
        {"ref_stdv", "-0.5", "-0.5"}, // negative sigmas
        {"ref_stdv", "100", "100"},
        {"ref_stdv", "true", "true"},
        {"min_crap", "-1", "-1"},
        {"max_crap", "10000001", "10000001"},
        {"min_crap2", "1.5", "1.5"},
        {"max_crap2", "18446744073709551615", "18446744073709551615"},
        {"methodeSigma", "\"Obs\"", "\"Obs\""},
        {"methodeSigma", "3", "3"},
        {"rayonne", "\"FromLastbacksight\"", "\"FromLastbacksight\""},
        {"deniveleeRaar", "\"3deniv\"", "\"3deniv\""},
        {"check_ar", "\"\"", "\"\""},
        {"verbose", "\"true\"", "\"true\""},
        {"second_interval", "0", "0"},
    };
    for (const auto &c : refused) {
        TempDir dir;
        const std::string path = settingsWith(dir, c.key, c.raw);
        try {
            Config config(path);
            // ADD_FAILURE rather than FAIL, which would return from the test and leave the
            // remaining rows untried.
            ADD_FAILURE() << c.key << " = " << c.raw << " was accepted";
        } catch (const ConfigError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            // The closing " ;" ends the match, so a longer value that merely starts with the
            // expected one does not pass.
            EXPECT_NE(message.find(std::string("« ") + c.key + " » vaut " + c.shown + " ;"),
                      std::string::npos)
                << message;
        }
    }

    // Mostly the limits themselves: 99 decimals pass, and 99.99 passes where 100 is refused above.
    // 2.0 counts as a whole number although it is written as a real, while 2.5 does not.
    const struct {
        const char *key;
        const char *raw;
    } accepted[] = {
        {"nbDec_dist", "0"},
        {"nbDec_dist", "99"},
        {"nbDec_dist", "2.0"},
        {"ref_stdv", "0"},
        {"ref_stdv", "99.99"},
        {"ref_stdv", "1"},
        {"min_crap", "0"},
        {"max_crap2", "10000000"},
        {"methodeSigma", "\"nbPortees\""},
        {"rayonne", "\"FromLastSight\""},
        {"deniveleeRaar", "\"1denivSigma1\""},
        {"check_ar", "\"JustDenivMult\""},
    };
    for (const auto &c : accepted) {
        TempDir dir;
        EXPECT_NO_THROW(Config(settingsWith(dir, c.key, c.raw))) << c.key << " = " << c.raw;
    }
}

TEST(Config, TheRefusalSaysWhatTheDialogWouldAccept) {
    TempDir dir;
    const std::string path = settingsWith(dir, "nbDec_dist", "100000000");
    try {
        Config config(path);
        FAIL() << "out of range";
    } catch (const ConfigError &e) {
        EXPECT_EQ(std::string(e.what()), "Le fichier de réglages " + path +
                                             " : le réglage de nivellement « nbDec_dist » vaut 100000000 ; "
                                             "un nombre entier de 0 à 99 est attendu.");
    }
    const std::pair<const char *, const char *> expectations[] = {
        {"ref_stdv", "un nombre de 0.00 à 99.99"},
        {"max_crap", "un nombre entier de 0 à 10000000"},
        {"methodeSigma", "un de ces choix : obs, dist, nbPortees"},
        {"verbose", "true ou false"},
    };
    // nivSetting returns a pointer that is null for an unknown key, so each key listed here must
    // have a row.
    for (const auto &[key, text] : expectations)
        EXPECT_EQ(Config::nivSetting(key)->expected(), text);
    // One row per leveling setting, in the order of their labels.
    ASSERT_EQ(Config::niv_settings.size(), Config::dico_config_niv.size());
    for (std::size_t i = 0; i < Config::niv_settings.size(); ++i)
        EXPECT_EQ(Config::niv_settings[i].key, Config::dico_config_niv[i].first);
    EXPECT_EQ(Config::nivSetting("autre"), nullptr);
}

TEST(Config, AValueTooLongIsQuotedByItsBeginning) {
    TempDir dir;
    // With its opening quote the value is far over the limit. The message keeps 80 characters, the
    // quote and 79 x, then puts an ellipsis in place of the rest and of the closing quote.
    const std::string path = settingsWith(dir, "rayonne", "\"" + std::string(5000, 'x') + "\"");
    try {
        Config config(path);
        FAIL() << "not a choice";
    } catch (const ConfigError &e) {
        const std::string message = e.what();
        // The size is in bytes and includes the path of the temporary folder, hence a bound well
        // above the 80 quoted characters.
        EXPECT_LT(message.size(), 300u);
        EXPECT_NE(message.find("\"" + std::string(79, 'x') + "… ;"), std::string::npos) << message;
    }
}

TEST(Config, LookUpsReportAMissingOrMistypedMember) {
    ordered_json niv = {{"methodeSigma", 3}, {"nbDec_dist", 2.0}, {"ref_stdv", 1}};
    EXPECT_THROW(nivText(niv, "methodeSigma"), ConfigError);
    EXPECT_THROW(nivBool(niv, "verbose"), ConfigError);
    // Stored as a real, yet accepted because it has no fractional part.
    EXPECT_EQ(nivWhole(niv, "nbDec_dist"), 2);
    EXPECT_EQ(nivNumber(niv, "ref_stdv"), 1.0);
    // A whole number too large for the result is refused, not converted.
    const ordered_json huge = {{"a", 1e300}, {"b", 18446744073709551615ULL}};
    EXPECT_THROW(nivWhole(huge, "a"), ConfigError);
    EXPECT_THROW(nivWhole(huge, "b"), ConfigError);
}

} // namespace
