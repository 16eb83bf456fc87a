// Concatenation of master observation and coordinate files: include lines followed depth
// first with numbered banners, included files read in their own encoding, and include lines
// that cannot be followed.

#include "Core/Formats/Concatenation.h"
#include "Core/Formats/COR/COR.h"
#include "Core/Formats/ToolFiles.h"
#include "ObsToolsTestHelpers.h"
#include "support/IncludeTrees.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace fs = std::filesystem;

namespace {

std::string banner(int number) {
    // The parentheses matter: with braces the compiler would take 23 and the asterisk as a list of
    // two characters.
    const std::string stars(23, '*');
    return stars + " fichier numéro " + std::to_string(number) + " " + stars + "\n";
}

// What replaces an include line: two line breaks, the banner, the path line, an empty line.
std::string included(int number, const std::string &path) {
    // The line break that ended the include line is replaced with it, so the text of the included
    // file follows the empty line directly and brings its own last line break.
    return "\n\n" + banner(number) + "* " + path + "\n\n";
}

// A folder holding a master and its included files, with the settings.
struct Tree {
    Tree() = default;
    // Same tree, with the folder made by TempDir's InMemory constructor; the test of the long
    // include chain uses it for its many files.
    explicit Tree(TempDir::InMemory place) : dir(place) {}

    // dir must stay declared before config: members are initialised in the order of their
    // declaration, and config is built from a file written into dir.
    TempDir dir;
    Config config{writeConfig(dir)};

    std::string write(const std::string &name, const std::string &bytes) { return dir.write(name, bytes); }
    // Returns the path of the file written. The ending of the master's name chooses the class, and
    // any name that does not end in .cor is handled as an observation file.
    std::string concat(const std::string &master) {
        const std::string path = dir.file(master);
        if (endsWith(master, ".cor"))
            return COR(path, config).concat_from_master_cor();
        return OBS(path, config).concat_from_master_obs();
    }
};

} // namespace

TEST(Concatenation, TreeIsFollowedDepthFirstWithBannersNumberedThroughout) {
    Tree t;
    const std::string d = t.dir.path();
    // The last line has no line break on purpose, and the expected text ends with "* end" without
    // one. The comment after @B.obs belongs to the include line and disappears with it.
    t.write("master.obs", "* master\n@sub/A.obs\n4 M N 1 0.001 0 0 0\n@B.obs * then B\n* end");
    // A sits in a sub-folder; its own include line names a file beside it.
    t.write("sub/A.obs", "* A\n@A1.obs\n4 A B 0.5 0.001 0 0 0\n");
    // A1 is written in Windows-1252 with Windows line ends.
    t.write("sub/A1.obs", "* rep\xE8re \xE9glise\r\n4 R1 R2 0.1 0.001 0 0 0\r\n");
    t.write("B.obs", "* B\n4 C D 0.2 0.001 0 0 0\n");

    const std::string path = t.concat("master.obs");
    EXPECT_EQ(path, d + "/master_concat.obs");
    // Numbers follow the order of visit and not the depth: A is 1, A1 inside it is 2, and B back
    // at the top is 3. The rest of A comes after the whole of A1, then the rest of the master. A1
    // arrives in UTF-8 with plain line breaks.
    const std::string expected =
        "* master\n" + included(1, d + "/sub/A.obs") + "* A\n" + included(2, d + "/sub/A1.obs") +
        "* repère église\n4 R1 R2 0.1 0.001 0 0 0\n" + "4 A B 0.5 0.001 0 0 0\n" + "4 M N 1 0.001 0 0 0\n" +
        included(3, d + "/B.obs") + "* B\n4 C D 0.2 0.001 0 0 0\n" + "* end";
    EXPECT_EQ(readAll(path), expected);
}

TEST(Concatenation, IncludeLinesAreTakenAsWritten) {
    // Only an at sign in the first column makes an include line, so a blank or an asterisk before
    // it leaves the line as ordinary text. The folder holds x.obs and no x.obs.obs, so the double
    // ending succeeds only if the name is cut at the first .obs.
    const struct {
        const char *name;
        std::string master;
        std::string expectedAfterDir; // the output with "D" standing for the folder
    } cases[] = {
        {"no include line: a copy", "* a\n4 A B 1 0.001 0 0 0\n", "* a\n4 A B 1 0.001 0 0 0\n"},
        {"a comment after the name", "@x.obs  * the x file\n",
         "\n\n" + banner(1) + "* D/x.obs\n\n4 X Y 1 0 0 0 0\n"},
        {"the name ends at the first .obs", "@x.obs.obs\n",
         "\n\n" + banner(1) + "* D/x.obs\n\n4 X Y 1 0 0 0 0\n"},
        {"an indented include line is copied", "  @x.obs\n", "  @x.obs\n"},
        {"an include line behind an asterisk is copied", "*@x.obs\n", "*@x.obs\n"},
        {"one file included twice is copied twice", "@x.obs\n@x.obs\n",
         "\n\n" + banner(1) + "* D/x.obs\n\n4 X Y 1 0 0 0 0\n" + "\n\n" + banner(2) +
             "* D/x.obs\n\n4 X Y 1 0 0 0 0\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        t.write("x.obs", "4 X Y 1 0 0 0 0\n");
        t.write("m.obs", c.master);
        std::string expected = c.expectedAfterDir;
        // A loop, because the file included twice has two path lines to fill in. The D stands two
        // characters after the match, and the search resumes one character after the match, so the
        // same place is not found again.
        for (std::size_t at = expected.find("* D/"); at != std::string::npos;
             at = expected.find("* D/", at + 1))
            expected.replace(at + 2, 1, t.dir.path());
        EXPECT_EQ(readAll(t.concat("m.obs")), expected);
    }
}

TEST(Concatenation, CoordinateMasterIncludesCoordinateFiles) {
    Tree t;
    t.write("base.cor", "1 R1 0 0 100\n@more.cor\n");
    t.write("more.cor", "1 R2 0 0 101\n");
    const std::string path = t.concat("base.cor");
    EXPECT_EQ(path, t.dir.file("base_concat.cor"));
    // Coordinate files share the banner and the numbering of observation files.
    EXPECT_EQ(readAll(path), "1 R1 0 0 100\n" + included(1, t.dir.path() + "/more.cor") + "1 R2 0 0 101\n");
}

TEST(Concatenation, TheMasterIsTakenFromTheEditorAndAConcatenatedFileAgainGetsItsName) {
    Tree t;
    Config &config = t.config;
    OBS master(t.write("m.obs", "on disk\n"), config);
    // The file on disk still says "on disk", so the result shows that the text set here takes
    // precedence over it.
    master.setCurrentContent(TextLines{"edited\n"});
    EXPECT_EQ(readAll(master.concat_from_master_obs()), "edited\n");
    // This needs the call before it, which created m_concat.obs. The suffix is added again to the
    // name, so the input is not overwritten by its own concatenation.
    OBS again(t.dir.file("m_concat.obs"), config);
    EXPECT_EQ(again.concat_from_master_obs(), t.dir.file("m_concat_concat.obs"));
}

TEST(Concatenation, IncludeLinesThatCannotBeFollowedStopWithoutAFile) {
    // The undecodable file mixes UTF-8 accents with the byte FF, which UTF-8 does not use; it must
    // be refused, because reading it as Windows-1252 would turn each é into two wrong characters.
    // In the longer cycle, sub/y.obs writes ../x.obs for a file first named x.obs, so the two
    // spellings must be recognised as one file, and the error is placed on the line that closes
    // the loop. Including a file twice in a row is no cycle, as an earlier test shows.
    const struct {
        const char *name;
        std::string master; // m.obs, or m.cor when it starts with "cor:"
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> inMessage;
    } cases[] = {
        {"no .obs on the line", "* a\n@x\n", {}, {"m.obs, ligne 2", "« @x »", ".obs"}},
        {"a coordinate master naming an observation file",
         "cor:@x.obs\n",
         {{"x.obs", "4 X Y 1 0 0 0 0\n"}},
         {"m.cor, ligne 1", ".cor"}},
        {"a missing file", "@absent.obs\n", {}, {"absent.obs", "introuvable", "ligne 1"}},
        {"a file that cannot be decoded",
         "@x.obs\n",
         {{"x.obs", "* caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xFF\n"}},
         {"x.obs", "décodé"}},
        {"a missing file deeper down",
         "@x.obs\n",
         {{"x.obs", "* x\n\n@y.obs\n"}},
         {"y.obs appelé à la ligne 3 de", "/x.obs", "introuvable"}},
        {"the master including itself", "@m.obs\n", {{"m.obs", ""}}, {"m.obs", "lui-même"}},
        {"a cycle through other files",
         "@x.obs\n",
         {{"x.obs", "@sub/y.obs\n"}, {"sub/y.obs", "* y\n@../x.obs\n"}},
         {"y.obs, ligne 2", "x.obs", "lui-même"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Tree t;
        for (const auto &[name, bytes] : c.files)
            t.write(name, bytes);
        const bool cor = startsWith(c.master, "cor:");
        const std::string master = cor ? "m.cor" : "m.obs";
        // The master is written after the listed files, so in the case of the master including
        // itself this replaces the m.obs of the list. substr(4) removes the "cor:" mark.
        t.write(master, cor ? c.master.substr(4) : c.master);
        try {
            t.concat(master);
            ADD_FAILURE() << "no error";
        } catch (const ToolError &e) {
            for (const std::string &part : c.inMessage)
                EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
        // The output goes beside the master, so looking through the top folder without its
        // sub-folders is enough.
        for (const auto &entry : fs::directory_iterator(t.dir.path()))
            EXPECT_EQ(entry.path().filename().string().find("_concat"), std::string::npos) << entry.path();
    }
}

TEST(Concatenation, IncludeLinesInASubFolderNameTheFilesBesideThem) {
    // sub/day2.obs includes day3.obs: sub/day3.obs, not the day3.obs at the top.
    TempDir dir;
    Config config{writeConfig(dir)};
    const std::string site = dir.file("site");
    // The tree is copied because the concatenation is written beside its master, which would
    // otherwise add a file to the fixtures.
    copyFixtureTree("obs_tools/nested_includes", site);
    const std::string path = OBS(site + "/master.obs", config).concat_from_master_obs();
    // The last line holds an at sign in its third field and is copied as it is, since it does not
    // begin with one.
    EXPECT_EQ(readAll(path), "* deux époques : le maître appelle sub/day2.obs\n4 R1 A 0.10000 0.00100 0 0 0\n" +
                                 included(1, site + "/sub/day2.obs") + "4 A B 0.20000 0.00100 0 0 0\n" +
                                 included(2, site + "/sub/day3.obs") +
                                 "4 B C 0.30000 0.00100 0 0 0\n4 C R1 -0.60000 0.00100 0 0 0\n"
                                 "11 S1 @stations.xyz\n");
}

TEST(Concatenation, AChainOfThousandsOfIncludesIsFlattened) {
    Tree t{TempDir::InMemory{}};
    // Each file includes the next, so the nesting is as deep as the chain is long, and every file
    // is still open when the last one is reached.
    const int depth = kDeepChain;
    const std::string master = writeIncludeChain(t.dir, "chain", depth);
    const std::string folder = t.dir.file("chain");
    const std::string written = OBS(master, t.config).concat_from_master_obs();
    EXPECT_EQ(written, folder + "/c0_concat.obs");
    std::string expected;
    // File k gives one line and then the include of file k + 1: for k = 0, "4 P0 P1 0.1 0.001 0 0
    // 0" is followed by banner 1 and the path of c1.obs. The chain has depth + 1 files and depth
    // banners; the last file, without an include, is added after the loop.
    for (int k = 0; k < depth; ++k)
        expected += "4 P" + std::to_string(k) + " P" + std::to_string(k + 1) + " 0.1 0.001 0 0 0\n" +
                    included(k + 1, folder + "/c" + std::to_string(k + 1) + ".obs");
    expected += "4 P_last FIN 0.1 0.001 0 0 0\n";
    // A plain true or false, because EXPECT_EQ would print both very long texts on failure.
    EXPECT_TRUE(readAll(written) == expected) << "the concatenation differs from the chain";

    // The same chain closed on itself stops at its last file, and writes nothing.
    t.write("chain/c" + std::to_string(depth) + ".obs", "@c0.obs\n");
    try {
        OBS(master, t.config).concat_from_master_obs();
        ADD_FAILURE() << "no error";
    } catch (const ToolError &e) {
        EXPECT_EQ(e.file(), folder + "/c" + std::to_string(depth) + ".obs");
        // The last file was rewritten with the include of c0.obs alone, so the loop closes on its
        // first line.
        EXPECT_EQ(e.line(), 1);
        EXPECT_EQ(std::string(e.what()), "Dans le fichier " + folder + "/c" + std::to_string(depth) +
                                             ".obs, ligne 1 : le fichier " + folder +
                                             "/c0.obs s'appelle lui-même, directement ou par d'autres fichiers. "
                                             "La concaténation ne finirait pas.");
    }
    EXPECT_TRUE(readAll(written) == expected) << "the file of the first run is left as it was";
}

TEST(Concatenation, AConcatenationThatStopsLeavesTheEarlierFileWhole) {
    Tree t;
    t.write("x.obs", "4 X Y 1 0 0 0 0\n");
    t.write("m.obs", "@x.obs\n");
    const std::string path = t.concat("m.obs");
    const std::string good = readAll(path);
    // A file far larger than one block of writing, then an include line that cannot be followed.
    std::string big;
    for (int k = 0; k < 40000; ++k)
        big += obsLine("A" + std::to_string(k), "B", "0.1", "0.001");
    t.write("big.obs", big);
    // The first two includes succeed and the third fails, so the error comes after the 40000 lines
    // of big.obs have been gone through. Output sent straight to m_concat.obs would by then have
    // replaced the earlier text.
    t.write("m.obs", "@x.obs\n@big.obs\n@absent.obs\n");
    EXPECT_THROW(t.concat("m.obs"), ToolError);
    EXPECT_EQ(readAll(path), good);
    // A set, because the order in which a directory is listed is not specified.
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(t.dir.path()))
        names.insert(entry.path().filename().string());
    // The exact list also catches a temporary file left under another name. ConfigFile comes from
    // the settings that Tree writes, and m_concat.obs from the first, successful run.
    EXPECT_EQ(names, (std::set<std::string>{"ConfigFile", "big.obs", "m.obs", "m_concat.obs", "x.obs"}))
        << "nothing is left beside";
}
