// Where the program finds what it ships and which settings file it reads and rewrites: from
// its source folder, installed, or named by --config or ORVANE_CONFIG.
#include "ConfigFile/Config.h"
#include "ConfigFile/SettingsLocation.h"
#include "Core/Common/FileSystem.h"
#include "Core/Formats/OBS/EpochSuffix.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// An installed tree under `dir` as the install rules lay it out: <dir>/usr/bin beside
// <dir>/usr/share/orvane with the resources and the default settings.
[[maybe_unused]] std::string installedTree(const TempDir &dir) {
    fs::create_directories(dir.file("usr/bin"));
    // An empty file stands for the program: the tests hand its path to installedDataFolder and
    // never run it.
    dir.write("usr/bin/orvane", "");
    dir.write("usr/share/orvane/Ressources/Documentation.html", "<p>Guide</p>");
    dir.write("usr/share/orvane/ConfigFile/config.json", readAll(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json"));
    return dir.file("usr/bin/orvane");
}

TEST(SettingsLocation, TheSettingsFileFollowsTheOptionTheVariableThenWhereTheProgramRuns) {
#ifdef _WIN32
    GTEST_SKIP() << "paths of a Linux tree (/usr/share, HOME, XDG_CONFIG_HOME); Windows names the folders with a drive and backslashes";
#else
    const std::string installed = "/usr/share/orvane/";
    const std::string defaults = "/usr/share/orvane/ConfigFile/config.json";
    const struct {
        const char *what;
        // Filled in this order: the data folder (empty when running from the sources), the value
        // of --config, ORVANE_CONFIG, XDG_CONFIG_HOME, HOME. A {} is a value that was not given,
        // which is not the same input as an empty ORVANE_CONFIG.
        SettingsLookup lookup;
        std::string path;
        // The defaults to copy when the user's file does not exist yet. It is expected only for an
        // installed program whose file was found through XDG_CONFIG_HOME or HOME; a file named by
        // the user, or the one of the source folder, comes with an empty string, so
        // prepareSettingsFile has nothing to copy there.
        std::string shipped;
    } cases[] = {
        {"source folder: the project's ConfigFile", {"", {}, {}, "/x", "/home/g"}, "ConfigFile/config.json", ""},
        {"source folder, --config", {"", "autre.json", {}, {}, "/home/g"}, "autre.json", ""},
        {"source folder, ORVANE_CONFIG", {"", {}, "/srv/reglages.json", {}, "/home/g"}, "/srv/reglages.json", ""},
        {"--config before ORVANE_CONFIG", {"", "a.json", "/srv/b.json", {}, {}}, "a.json", ""},
        {"an empty ORVANE_CONFIG is no name", {"", {}, "", {}, "/home/g"}, "ConfigFile/config.json", ""},
        {"installed: the user's folder under HOME", {installed, {}, {}, {}, "/home/g"},
         "/home/g/.config/orvane/config.json", defaults},
        {"installed: XDG_CONFIG_HOME before HOME", {installed, {}, {}, "/xdg", "/home/g"}, "/xdg/orvane/config.json",
         defaults},
        {"installed: a relative XDG_CONFIG_HOME is ignored", {installed, {}, {}, "conf", "/home/g"},
         "/home/g/.config/orvane/config.json", defaults},
        {"installed: a final slash", {installed, {}, {}, "/xdg/", {}}, "/xdg/orvane/config.json", defaults},
        {"installed, ORVANE_CONFIG: that file, never copied over", {installed, {}, "/srv/b.json", {}, "/home/g"},
         "/srv/b.json", ""},
        {"installed, --config", {installed, "rel/a.json", "/srv/b.json", "/xdg", "/home/g"}, "rel/a.json", ""},
    };
    for (const auto &c : cases) {
        const SettingsLocation got = settingsLocation(c.lookup);
        EXPECT_EQ(got.path, c.path) << c.what;
        EXPECT_EQ(got.shipped, c.shipped) << c.what;
    }
#endif
}

TEST(SettingsLocation, AnInstalledProgramWithoutAUserFolderSaysHowToNameTheFile) {
    // The first lookup has neither folder. The second has both, but as relative paths ("conf",
    // "maison"): a relative HOME must count as missing just as a relative XDG_CONFIG_HOME does,
    // otherwise the settings would depend on the folder the program is started from.
    for (const SettingsLookup &lookup : {SettingsLookup{"/usr/share/orvane/", {}, {}, {}, {}},
                                         SettingsLookup{"/usr/share/orvane/", {}, {}, "conf", "maison"}}) {
        try {
            settingsLocation(lookup);
            // FAIL leaves the whole test, so the second lookup is not tried once the first has
            // wrongly been accepted.
            FAIL() << "no folder for the user's settings";
        } catch (const ConfigError &e) {
            const std::string message = e.what();
            // Only the two ways out are looked for, so the rest of the sentence can be reworded
            // without touching this test.
            EXPECT_NE(message.find("--config CHEMIN"), std::string::npos) << message;
            EXPECT_NE(message.find("ORVANE_CONFIG"), std::string::npos) << message;
        }
    }
}

TEST(SettingsLocation, TheDataFolderIsBesideTheProgramsFolderWhenItHoldsWhatIsShipped) {
#ifdef _WIN32
    GTEST_SKIP() << "paths of a Linux tree (/usr/share, HOME, XDG_CONFIG_HOME); Windows names the folders with a drive and backslashes";
#else
    const struct {
        const char *what;
        const char *removed; // taken from the installed tree; nullptr: nothing
        bool installed;
    } cases[] = {
        {"whole tree", nullptr, true},
        {"no default settings", "usr/share/orvane/ConfigFile/config.json", false},
        {"no resources", "usr/share/orvane/Ressources", false},
        {"no data folder at all", "usr/share", false},
    };
    for (const auto &c : cases) {
        // A new tree for each case, because the removal below would otherwise carry over into the
        // next one.
        TempDir dir;
        const std::string program = installedTree(dir);
        // remove_all takes a single file as well as a folder with its contents, so one call serves
        // all the cases; usr/bin/orvane stays in place in each of them.
        if (c.removed)
            fs::remove_all(dir.file(c.removed));
        // The expected folder ends with a slash, since it is used as a prefix to the names of what
        // is shipped; the empty string is the prefix of a program run from its sources.
        EXPECT_EQ(installedDataFolder(program), c.installed ? dir.file("usr/share/orvane/") : "") << c.what;
    }
    // A program in a build folder, or one the system cannot name, runs from its source folder.
    TempDir dir;
    // A complete tree stands under usr in the same test folder, yet it must not be picked up:
    // beside build, the data folder would be share/orvane directly under the test folder, and that
    // one does not exist.
    installedTree(dir);
    dir.write("build/orvane", "");
    EXPECT_EQ(installedDataFolder(dir.file("build/orvane")), "");
    EXPECT_EQ(installedDataFolder(""), "");
    // The tests themselves run from the build folder: the prefix is empty, as from the sources.
    EXPECT_EQ(resourcePrefix(), "");
#endif
}

TEST(SettingsLocation, TheFirstRunCopiesTheShippedSettingsIntoANewPrivateFolder) {
    TempDir dir;
    const std::string shipped = dir.write("usr/share/orvane/ConfigFile/config.json",
                                          readAll(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json"));
    const std::string user = dir.file("home/.config/orvane/config.json");
    // Only home exists beforehand. Both .config and orvane are left for prepareSettingsFile to
    // create, which is what gives the permission check below its meaning.
    fs::create_directories(dir.file("home"));

    EXPECT_EQ(prepareSettingsFile({user, shipped}), user);
    EXPECT_EQ(readAll(user), readAll(shipped));
    EXPECT_EQ(namesInFolder(dir.file("home/.config/orvane")), std::vector<std::string>{"config.json"}); // no leftover
#ifndef _WIN32
    // Open to its owner only (Windows keeps permissions in the folder's rules, not in bits).
    struct stat st {};
    // Fatal on failure, as st would otherwise still hold zeros and the next check would report a
    // misleading mode.
    ASSERT_EQ(::stat(dir.file("home/.config").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries. The folder checked is the upper
    // of the two created, so the private mode has to apply to the intermediate folder too, not
    // just to the last one.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
#endif

    // The dialog's save rewrites the user's file; the shipped defaults stay as they were.
    Config config(user);
    config.niv()["nbDec_dist"] = 4;
    config.write();
    // The text searched for includes the space after the colon and the comma, so it depends on the
    // layout config.write() gives the file and on another key following this one.
    EXPECT_NE(readAll(user).find("\"nbDec_dist\": 4,"), std::string::npos);
    EXPECT_EQ(readAll(shipped), readAll(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json"));

    // Later runs read the user's file as saved: it is never copied over again.
    EXPECT_EQ(prepareSettingsFile({user, shipped}), user);
    // A second copy would have put the shipped settings back over the saved value.
    EXPECT_EQ(Config(user).niv()["nbDec_dist"], 4);
}

TEST(SettingsLocation, ACopyThatCannotBeMadeIsRefusedWithItsReasonAndCreatesNothing) {
    const struct {
        const char *what;
        const char *user;      // under the test folder
        bool shippedPresent;
        const char *blocker;   // a plain file written first, in the way of a folder
        const char *reason;
    } cases[] = {
        {"defaults missing", "home/orvane/config.json", false, nullptr, "fichier introuvable"},
        {"a file where the folder goes", "home/orvane/config.json", true, "home/orvane",
         "un élément du chemin n'est pas un dossier"},
    };
    for (const auto &c : cases) {
        TempDir dir;
        // Only a name at this point: in the first case no file is written under it, which makes
        // the defaults missing.
        const std::string shipped = dir.file("defaults.json");
        if (c.shippedPresent)
            dir.write("defaults.json", "{\"niv\": {}}");
        if (c.blocker)
            dir.write(c.blocker, "x");
        const std::string user = dir.file(c.user);
        try {
            prepareSettingsFile({user, shipped});
            // Not fatal, unlike FAIL: the check after the catch and the remaining cases still run.
            ADD_FAILURE() << c.what << ": no copy can be made";
        } catch (const ConfigError &e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("Le fichier de réglages " + user + " ne peut pas être créé"), std::string::npos)
                << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << c.what << ": " << message;
        }
        // In the second case the path goes through a plain file; exists answers false for that
        // rather than throwing.
        EXPECT_FALSE(fs::exists(user)) << c.what;
    }
    // Without shipped defaults nothing is copied: the file is read, or reported missing, as it is.
    TempDir dir;
    EXPECT_EQ(prepareSettingsFile({dir.file("a.json"), ""}), dir.file("a.json"));
    EXPECT_FALSE(fs::exists(dir.file("a.json")));
}

TEST(SettingsLocation, APlacedFileIsNeverReplacedByACommitIfAbsent) {
    TempDir dir;
    const std::string path = dir.write("config.json", "saved by the dialog");
    // Prepared when the destination already exists, as happens when another run has placed and
    // saved the file in the meantime.
    AtomicFile late(path);
    late.write("shipped defaults");
    // Losing to an existing file is an ordinary result reported by false, not an exception.
    EXPECT_FALSE(late.commitIfAbsent());
    EXPECT_EQ(readAll(path), "saved by the dialog");

    AtomicFile first(dir.file("new.json"));
    first.write("shipped defaults");
    EXPECT_TRUE(first.commitIfAbsent());
    EXPECT_EQ(readAll(dir.file("new.json")), "shipped defaults");
    // Both AtomicFile objects are still alive here, so no temporary file may remain once
    // commitIfAbsent has returned, whether it placed the file or declined; their destructors
    // cannot be relied on for this check.
    EXPECT_EQ(namesInFolder(dir.path()), (std::vector<std::string>{"config.json", "new.json"}));
}

TEST(SettingsLocation, TheSuffixHandOverLivesBesideTheSettingsFile) {
#ifdef _WIN32
    GTEST_SKIP() << "paths of a Linux tree (/usr/share, HOME, XDG_CONFIG_HOME); Windows names the folders with a drive and backslashes";
#else
    const struct {
        const char *settings;
        const char *handover;
    } cases[] = {
        {"ConfigFile/config.json", "ConfigFile/config_suffix.json"},
        {"/home/g/.config/orvane/config.json", "/home/g/.config/orvane/config_suffix.json"},
        {"reglages.json", "config_suffix.json"},
    };
    // Only the folder of the settings path is kept: reglages.json gives config_suffix.json, not a
    // name built from reglages, and a path without a folder gives a bare name.
    for (const auto &c : cases)
        EXPECT_EQ(configSuffixPath(c.settings), c.handover) << c.settings;
#endif
}

} // namespace
