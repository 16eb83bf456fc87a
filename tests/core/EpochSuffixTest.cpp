// Epoch suffixes: the suffix and the list of points kept, the renaming of observation lines
// and point files, the copy of a folder tree renamed from its master down, and what is
// reported instead of being followed.

#include "Core/Formats/OBS/EpochSuffix.h"
#include "Core/Formats/ToolFiles.h"
#include "ObsToolsTestHelpers.h"
#include "support/IncludeTrees.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// Copies small observation trees to a folder beside them, renames the points in the copy and
// compares the results byte for byte. In the tree cases SuffixedTree sets the order: files are
// written under the site, then run opens the master, makes the copy and hands both the master and
// the choice of points to suffixCopiedTree, whose report is then checked. Other cases call the
// pieces directly: the suffix check, the points file, the rewriting of one line or one point file,
// the texts shown and the hand-over file. Refusals are read through messageOf, which gives the
// text of a ToolError, or "no error" when nothing was thrown.
std::string messageOf(const std::function<void()> &f) {
    try {
        // An exception other than ToolError goes through this helper and fails the test, so a
        // refusal of the wrong type is not taken for the expected one.
        f();
    } catch (const ToolError &e) {
        return e.what();
    }
    return "no error";
}

// Every file under `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> snapshot(const std::string &folder) {
    std::map<std::string, std::string> files;
    // Links to folders are not entered, which is the iterator's default. Keys use forward slashes
    // on every platform, so a lookup such as before.at("sub/a.obs") works on Windows too.
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] = readAll(entry.path().string());
    return files;
}

// A folder "site" holding an observation tree, copied and renamed as the command does.
struct SuffixedTree {
    SuffixedTree() = default;
    explicit SuffixedTree(TempDir::InMemory place) : dir(place) {}

    // Must stay declared before config and site: members are initialised in order of declaration,
    // and both are built from it.
    TempDir dir;
    Config config{writeConfig(dir)};
    std::string site = dir.file("site");
    // Empty until run opens the master, then kept so that a case can read the disabled lines
    // gathered in it.
    std::unique_ptr<OBS> master;
    SuffixReport report;
    CapturedDiagnostics said; // the disabled include lines, as they were said

    void write(const std::string &name, const std::string &bytes) { dir.write("site/" + name, bytes); }
    // Copies the site under `suffix` and renames the copy from the master `masterName` down.
    void run(const std::string &masterName, const SuffixChoice &choice) {
        // Opened in the site itself, before the copy exists. The renaming still lands in the copy:
        // the paths in the report are those of the suffixed folder.
        master = std::make_unique<OBS>(site + "/" + masterName, config);
        create_suffix_folder(site, site + choice.suffix, choice.suffix);
        report = suffixCopiedTree(*master, choice, said);
    }
    // Looks in site_24 whatever suffix was used, so it serves runs made with "_24" alone.
    std::string copied(const std::string &name) const { return readAll(site + "_24/" + name); }
    // Ends each problem with a line break, so that a case can compare the whole report, order
    // included, with one string.
    std::string problems() const {
        std::string all;
        for (const std::string &p : report.problems)
            all += p + "\n";
        return all;
    }
};

} // namespace

TEST(EpochSuffix, SuffixIsAnUnderscoreAndTheTypedText) {
    EXPECT_EQ(record_suffix("24"), "_24");
    // The underscore is added without looking at the typed text, so one typed by the user gives
    // two.
    EXPECT_EQ(record_suffix("_24"), "__24");
    EXPECT_EQ(record_suffix("été-2024.1"), "_été-2024.1");
    EXPECT_EQ(messageOf([] { record_suffix(""); }), "Choisir un suffixe");
    // The slash at the end goes before the suffix is added; otherwise the copy would be
    // /data/site/_24, inside the folder being copied.
    EXPECT_EQ(suffixFolderOf("/data/site/", "_24"), "/data/site_24");
}

TEST(EpochSuffix, SuffixThatWouldBreakTheFilesIsRefused) {
    const std::string folder = "« / » ni « \\ »";
    // A blank would split a renamed point into two fields: A with the suffix "_2 4" would read as
    // A_2 and 4. The table also tries blanks that take two or three bytes in UTF-8, which a test
    // on single ASCII characters would let through.
    const std::string space = "d'espace, de tabulation ni de saut de ligne";
    // These marks have a meaning in observation files: "*" opens a comment and "@" comes before
    // the name of a file.
    const std::string marks = "« * » ni « @ »";
    const struct {
        const char *name;
        std::string typed;
        // Refers to one of the three strings above rather than copying it; they outlive the table.
        const std::string &refusal;
    } cases[] = {
        {"a folder above", "../x", folder},
        {"a folder on Windows", "a\\b", folder},
        {"a blank", "2 4", space},
        {"a blank at the end", "24 ", space},
        {"a tab", "24\t", space},
        {"a line break", "2\n4", space},
        {"a carriage return", "24\r", space},
        {"a form feed", "24\f", space},
        {"a non-breaking space", "24\xC2\xA0", space},
        {"a narrow non-breaking space", "\xE2\x80\xAF" "24", space},
        {"an ideographic space", "24\xE3\x80\x80", space},
        {"an asterisk", "24*", marks},
        {"an at sign", "@24", marks},
    };
    for (const auto &c : cases) {
        const std::string message = messageOf([&] { record_suffix(c.typed); });
        EXPECT_NE(message.find(c.refusal), std::string::npos) << c.name << ": " << message;
        // Searching backwards from position 0 can match at the start alone, so this checks how the
        // message begins.
        EXPECT_EQ(message.rfind("Le suffixe ne peut pas contenir ", 0), 0u) << c.name << ": " << message;
    }
}

TEST(EpochSuffix, PointsFileGivesOneNamePerLineBlanksKept) {
    TempDir dir;
    // The "\r" of a Windows line end is removed but the blank after R2 stays, as part of the name.
    // The empty line gives an empty name, and R3 counts without a line end.
    EXPECT_EQ(record_exception(dir.write("p.txt", "R1\r\nR2 \n\nR3")),
              (std::vector<std::string>{"R1", "R2 ", "", "R3"}));
    EXPECT_TRUE(record_exception(dir.write("empty.txt", "")).empty());
    // No path, an absent file and bytes that are not valid UTF-8 (a lone \xE9) all give the same
    // message. Observation files differ: the cases below rewrite them in Windows-1252.
    for (const std::string &path : {std::string(), dir.file("absent.txt"), dir.write("latin.txt", "R\xE9\n")})
        EXPECT_EQ(messageOf([&] { record_exception(path); }), "Problème de lecture du fichier texte") << path;
}

TEST(EpochSuffix, RewriteLineSuffixesOriginAndTargetInTheirOwnFields) {
    const std::vector<std::string> kept = {"R1"};
    // Names are replaced by their place in the line, not by searching for their text. That is why
    // the loop from A to A gets one suffix on each end, and why the point named 0 changes while
    // the reading 0 and the words of the comment do not.
    const struct {
        const char *name;
        std::string line, expected;
    } cases[] = {
        {"both renamed", "4 A B 0.1 0.001 0 0 0\n", "4 A_24 B_24 0.1 0.001 0 0 0\n"},
        {"a listed origin stays", "4 R1 R5 0.1 0.001 0 0 0\n", "4 R1 R5_24 0.1 0.001 0 0 0\n"},
        {"both listed: only the leading blanks go", "   4 R1 R1 0.1 0.001 0 0 0\n",
         "4 R1 R1 0.1 0.001 0 0 0\n"},
        {"a loop with several blanks: one suffix each", "4    A    A    0.1\n", "4    A_24    A_24    0.1\n"},
        {"a point named 0, and in the comment", "4 0 B 0 0.001 0 0 0 * B from 0\n",
         "4 0_24 B_24 0 0.001 0 0 0 * B from 0\n"},
        {"tabs around renamed names become blanks", "4\tA\t\tB\t0.1\t0.001\n", "4 A_24  B_24 0.1\t0.001\n"},
        {"a target without anything after it", "4 A B", "4 A_24 B_24"},
        {"a missing target", "4 A\n", "4 A_24\n"},
        {"the code alone", "4\n", "4\n"},
    };
    // In the row with tabs, those before and just after the renamed names become as many blanks:
    // two between A and B, one after B. The tab between 0.1 and 0.001 lies beyond the target and
    // stays.
    for (const auto &c : cases)
        EXPECT_EQ(rewrite_line(c.line, "_24", kept), c.expected) << c.name;
}

TEST(EpochSuffix, RewriteLaserRenamesFirstFieldsAndKeepsBlankLines) {
    TempDir dir;
    const std::string path =
        dir.write("pts.xyz", "P1 1 2 3\n\n  * comment  \nR1 5 6\n  P2\t7   \n   \n0 0 0 0\nP3 P3 9");
    // The first field alone takes the suffix: "P3 P3 9" becomes "P3_24 P3 9". Comment lines and
    // the kept R1 are passed over, while a point named 0 is renamed like the others.
    rewrite_laser(path, "_24", {"R1"});
    // Blanks at the end of a line go, so a line of three blanks comes out empty but is still
    // there; blanks at the start and the inner tab stay. The last line gains the line end it
    // lacked.
    EXPECT_EQ(readAll(path), "P1_24 1 2 3\n\n  * comment\nR1 5 6\n  P2_24\t7\n\n0_24 0 0 0\nP3_24 P3 9\n");
    EXPECT_NE(messageOf([&] { rewrite_laser(dir.file("absent.xyz"), "_24", {}); }).find("introuvable"),
              std::string::npos);
}

TEST(EpochSuffix, TreeIsRenamedInTheCopyFromTheMasterDown) {
    SuffixedTree t;
    t.write("master.obs", "* header\n\n4 A B 0.1 0.001 0 0 0\n   \n@sub/a.obs\n *  @off.obs\n*\n10 X Y 1\n"
                          "11 S1 @pts.xyz 0 0 * station\n12 R1 @pts.xyz\n@sub/a.obs\n");
    // sub/a.obs names the files beside it, in sub/.
    t.write("sub/a.obs", "4 C D 0.2 0.001 0 0 0\n@b.obs\n19 S2 @pts.xyz\n");
    t.write("sub/b.obs", "4 G H 0.4 0.001 0 0 0\n");
    t.write("sub/pts.xyz", "P2 1 2 3\n");
    // Bears the name included by sub/a.obs but lies in the wrong folder: renaming it would mean
    // the include was looked up beside the master.
    t.write("b.obs", "4 E F 0.3 0.001 0 0 0\n");
    t.write("off.obs", "4 K L 0.5 0.001 0 0 0\n");
    t.write("pts.xyz", "P1 1 2 3\n");
    t.write("notes/readme.txt", "4 A B\n");
    const auto before = snapshot(t.site);

    t.run("master.obs", {"_24", {"R1"}});

    EXPECT_EQ(snapshot(t.site), before) << "the original folder is never changed";
    // Unlike point files, observation files lose their blank lines. The line of code 10 is left
    // alone, and the line of code 11 is joined again with tabs because its station is renamed; the
    // line of code 12 keeps its blanks because R1 is on the list.
    EXPECT_EQ(t.copied("master.obs"),
              "* header\n4 A_24 B_24 0.1 0.001 0 0 0\n@sub/a.obs\n *  @off.obs\n*\n10 X Y 1\n"
              "11\tS1_24\t@pts.xyz\t0\t0\t*\tstation\n12 R1 @pts.xyz\n@sub/a.obs\n");
    EXPECT_EQ(t.copied("sub/a.obs"), "4 C_24 D_24 0.2 0.001 0 0 0\n@b.obs\n19\tS2_24\t@pts.xyz\n")
        << "renamed once though named twice";
    EXPECT_EQ(t.copied("sub/b.obs"), "4 G_24 H_24 0.4 0.001 0 0 0\n")
        << "an include name is taken in the folder of the file that holds it";
    EXPECT_EQ(t.copied("b.obs"), before.at("b.obs"));
    EXPECT_EQ(t.copied("sub/pts.xyz"), "P2_24 1 2 3\n") << "so is the name of a point file";
    EXPECT_EQ(t.copied("off.obs"), before.at("off.obs")) << "a disabled include is copied, not suffixed";
    EXPECT_EQ(t.copied("pts.xyz"), "P1_24 1 2 3\n") << "a point file named twice is renamed once";
    EXPECT_EQ(t.copied("notes/readme.txt"), before.at("notes/readme.txt"));
    const std::string copy = t.site + "_24/";
    // A file is listed after the files it names, so sub/b.obs and sub/pts.xyz come before
    // sub/a.obs, and the master comes last. Files named twice appear once.
    EXPECT_EQ(t.report.rewritten, (std::vector<std::string>{copy + "sub/b.obs", copy + "sub/pts.xyz", copy + "sub/a.obs",
                                                             copy + "pts.xyz", copy + "master.obs"}));

    const std::string masterCopy = copy + "master.obs";
    // One line counts as a disabled include: "* header" and the lone "*" are plain comments. It is
    // recorded under its path in the copy with its blanks and line end, while the message said
    // about it leaves the line end out.
    ASSERT_EQ(t.master->desabled_lines.size(), 1u);
    EXPECT_EQ(t.master->desabled_lines[0], std::make_pair(masterCopy, std::string(" *  @off.obs\n")));
    EXPECT_EQ(t.said.lines(),
              (std::vector<std::string>{"Dans le fichier " + masterCopy +
                                        " l'appel au fichier suivant est désactivé :  *  @off.obs"}));
    EXPECT_TRUE(t.report.problems.empty()) << t.problems();
    // An empty name here means the copy was kept.
    EXPECT_TRUE(t.report.removedFolder.empty());
}

TEST(EpochSuffix, NestedIncludesRenameTheFilesTheConcatenationReads) {
    // sub/day2.obs includes day3.obs and names stations.xyz: both in sub/, beside it; the
    // day3.obs and stations.xyz at the top of the folder are not the ones named.
    SuffixedTree t;
    copyFixtureTree("obs_tools/nested_includes", t.site);
    const auto before = snapshot(t.site);
    t.run("master.obs", {"_24", {"R1"}});
    ASSERT_TRUE(t.report.problems.empty()) << t.problems();
    EXPECT_EQ(t.copied("sub/day3.obs"), "4 B_24 C_24 0.30000 0.00100 0 0 0\n4 C_24 R1 -0.60000 0.00100 0 0 0\n");
    EXPECT_EQ(t.copied("sub/stations.xyz"), "S1_24 100.0 200.0 10.0\n");
    // Neither this day3.obs nor the stations.xyz beside it is named by the tree, so both must come
    // through the copy byte for byte.
    EXPECT_EQ(t.copied("day3.obs"), before.at("day3.obs"));
    EXPECT_EQ(t.copied("stations.xyz"), before.at("stations.xyz"));

    // Read as the adjustment reads it, the suffixed tree holds no point of the old epoch but
    // the one kept.
    const std::string flat = readAll(OBS(t.site + "_24/master.obs", t.config).concat_from_master_obs());
    std::vector<std::string> points;
    for (const std::string &line : linesOf(flat)) {
        // Takes the origin and target of the height difference lines, code 4; the size is tested
        // first because fields[2] is read below.
        const std::vector<std::string> fields = splitWhitespace(line);
        if (fields.size() >= 3 && fields[0] == "4") {
            points.push_back(fields[1]);
            points.push_back(fields[2]);
        }
    }
    // Four lines give eight names, origin then target: R1 to A, A to B, B to C, and C back to R1.
    // A file missed by the renaming would show here as a bare name, and one renamed twice as
    // A_24_24.
    EXPECT_EQ(points, (std::vector<std::string>{"R1", "A_24", "A_24", "B_24", "B_24", "C_24", "C_24", "R1"}));
}

TEST(EpochSuffix, IncludedFilesAreRewrittenInTheirOwnEncodingOnceEach) {
    SuffixedTree t;
    t.write("master.obs", "@latin.obs\n@loop.obs\n");
    // Windows-1252: rewritten in its own encoding.
    t.write("latin.obs", "* rep\xE8re\r\n4 A B 0.1 0.001 0 0 0\r\n");
    // Include lines that call each other end.
    t.write("loop.obs", "4 L M 0.1 0.001 0 0 0\n@loop.obs\n@master.obs\n");
    t.run("master.obs", {"_24", {}});
    // The walk ends although loop.obs includes both itself and the master, and meeting a file
    // again is not a problem to report.
    EXPECT_TRUE(t.report.problems.empty()) << t.problems();
    // The \xE8 byte comes back as it was, not turned into the two bytes of UTF-8, while the
    // Windows line ends become plain "\n".
    EXPECT_EQ(t.copied("latin.obs"), "* rep\xE8re\n4 A_24 B_24 0.1 0.001 0 0 0\n");
    EXPECT_EQ(t.copied("loop.obs"), "4 L_24 M_24 0.1 0.001 0 0 0\n@loop.obs\n@master.obs\n");
    EXPECT_EQ(t.copied("master.obs"), "@latin.obs\n@loop.obs\n");
}

TEST(EpochSuffix, LargeFilesAreRewrittenWholeInTheirEncoding) {
    // Far more than one block of writing, in Windows-1252 and in UTF-8.
    SuffixedTree t;
    std::string latin, latinRenamed, utf8, utf8Renamed;
    // Builds each file beside the text expected of it, about a megabyte or more in each encoding,
    // so a block lost, repeated or cut within a character would make the two differ.
    for (int k = 0; k < 30000; ++k) {
        const std::string n = std::to_string(k);
        latin += "4 A" + n + " B" + n + " 0.1 0.001 0 0 0 * rep\xE8re " + n + "\r\n";
        latinRenamed += "4 A" + n + "_24 B" + n + "_24 0.1 0.001 0 0 0 * rep\xE8re " + n + "\n";
        // Here the accented letter is in the point's name, so the suffix must come after a name
        // holding a two-byte character. In the other file it is in the comment.
        utf8 += "4 \xC3\xA9" + n + " B" + n + " 0.1 0.001 0 0 0\n";
        utf8Renamed += "4 \xC3\xA9" + n + "_24 B" + n + "_24 0.1 0.001 0 0 0\n";
    }
    t.write("master.obs", "@latin.obs\n@utf8.obs\n");
    t.write("latin.obs", latin);
    t.write("utf8.obs", utf8);
    t.run("master.obs", {"_24", {}});
    EXPECT_TRUE(t.report.problems.empty()) << t.problems();
    // Compared as a truth value, since a failed EXPECT_EQ would print both texts whole.
    EXPECT_TRUE(t.copied("latin.obs") == latinRenamed);
    EXPECT_TRUE(t.copied("utf8.obs") == utf8Renamed);
    // Looks for names that go on after ".obs.", as those of working files written beside their
    // target would.
    for (const auto &entry : fs::directory_iterator(t.site + "_24"))
        EXPECT_EQ(entry.path().filename().string().find(".obs."), std::string::npos) << "left beside: " << entry.path();
}

TEST(EpochSuffix, AChainOfThousandsOfIncludesIsRenamed) {
    SuffixedTree t{TempDir::InMemory{}};
    const int depth = kDeepChain;
    // Each file includes the next, from c0.obs to the one numbered depth, so the nesting is as
    // deep as the chain is long. A walk that called itself for each include would need as many
    // stack frames.
    writeIncludeChain(t.dir, "site", depth);
    t.run("c0.obs", {"_24", {}});
    ASSERT_TRUE(t.report.problems.empty()) << t.problems();
    // The files are numbered from 0 to depth, hence one more than depth.
    EXPECT_EQ(t.report.rewritten.size(), std::size_t(depth) + 1);
    EXPECT_EQ(t.copied("c0.obs"), "4 P0_24 P1_24 0.1 0.001 0 0 0\n@c1.obs\n");
    // Picks a file far down the chain, 1234 before the last; the chain must be at least that long
    // for it to exist.
    const std::string k = std::to_string(depth - 1234), next = std::to_string(depth - 1233);
    EXPECT_EQ(t.copied("c" + k + ".obs"), "4 P" + k + "_24 P" + next + "_24 0.1 0.001 0 0 0\n@c" + next + ".obs\n");
    EXPECT_EQ(t.copied("c" + std::to_string(depth) + ".obs"), "4 P_last_24 FIN_24 0.1 0.001 0 0 0\n");
}

TEST(EpochSuffix, NamesLeadingOutsideTheCopyAreReportedNotFollowed) {
    SuffixedTree t;
    // Written beside the site, not in it. As the copy is made beside the site too,
    // "../outside.obs" in the copied master leads to this very file.
    t.dir.write("outside.obs", "4 O P 0.1 0.001 0 0 0\n");
    t.dir.write("pts.xyz", "P1 1 2 3\n");
    t.write("master.obs", "@../outside.obs\n@/etc/x.obs\n11 S @../pts.xyz\n4 A B 0.1 0.001 0 0 0\n@sub/m2.obs\n");
    // Through a link copied into the copy, a name leads outside too. Windows gives no right to
    // make links to a user by default: there, a name with backslashes leads outside instead.
    const std::string outward = platform::kWindows ? "..\\..\\outside.obs" : "../up/outside.obs";
    // The link leads to the folder holding the site. Judged by its text, "../up/outside.obs" taken
    // from sub/ stays within the copy; following the link is what shows that it leaves it.
    if constexpr (!platform::kWindows)
        fs::create_directory_symlink(t.dir.path(), t.site + "/up");
    t.write("sub/m2.obs", "@" + outward + "\n");
    t.run("master.obs", {"_24", {}});
    EXPECT_EQ(readAll(t.dir.file("outside.obs")), "4 O P 0.1 0.001 0 0 0\n");
    EXPECT_EQ(readAll(t.dir.file("pts.xyz")), "P1 1 2 3\n");
    const std::string copy = t.site + "_24";
    // "/etc/x.obs" read in the suffix folder names site_24//etc/x.obs, inside but missing.
    EXPECT_EQ(t.problems(), "à la ligne 1 de " + copy + "/master.obs : le fichier ../outside.obs est hors du dossier " +
                                copy + " ; il n'est pas suffixé.\n" + "Le fichier " + copy +
                                "//etc/x.obs appelé à la ligne 2 de " + copy +
                                "/master.obs est introuvable. Il n'est pas suffixé.\n" + "à la ligne 3 de " + copy +
                                "/master.obs : le fichier de points ../pts.xyz est hors du dossier " + copy +
                                " ; il n'est pas suffixé.\n" + "à la ligne 1 de " + copy +
                                "/sub/m2.obs : le fichier " + outward + " est hors du dossier " + copy +
                                " ; il n'est pas suffixé.\n");
    // The line from A to B and the include of sub/m2.obs could be followed, but a single problem
    // is enough for the whole copy to go.
    EXPECT_EQ(t.report.removedFolder, copy);
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_TRUE(fs::exists(t.dir.file("outside.obs"))) << "the link is removed, not what it leads to";
}

TEST(EpochSuffix, AMasterLinkLeadingOutsideIsNamed) {
    if constexpr (platform::kWindows)
        GTEST_SKIP() << "Windows gives no right to make links to a user by default";
    SuffixedTree t;
    t.dir.write("elsewhere/m.obs", "4 A B 0.1 0.001 0 0 0\n");
    // Nothing has been written under the site in this case, so the folder must be made before a
    // link can be put in it.
    fs::create_directories(t.site);
    // The copy receives the link as a link, still leading to the file elsewhere. Writing through
    // it would change that file, so the master itself has to be checked, not just the names it
    // holds.
    fs::create_symlink(t.dir.file("elsewhere/m.obs"), t.site + "/m.obs");
    t.run("m.obs", {"_24", {}});
    const std::string copy = t.site + "_24";
    // The message gives the place the link leads to with its own links resolved; the expected path
    // goes through weakly_canonical because the temporary folder may itself lie behind a link.
    EXPECT_EQ(t.problems(),
              "Le fichier " + copy + "/m.obs est un lien qui mène hors du dossier " + copy + ", vers " +
                  fs::weakly_canonical(t.dir.file("elsewhere/m.obs")).string() + " ; il n'est pas suffixé.\n");
    EXPECT_EQ(readAll(t.dir.file("elsewhere/m.obs")), "4 A B 0.1 0.001 0 0 0\n");
    EXPECT_FALSE(fs::exists(copy));
}

TEST(EpochSuffix, WhatCannotBeRenamedIsReportedAndTheCopyRemoved) {
    const std::string cjk = "_\xE6\x97\xA5"; // a CJK letter: Windows-1252 has no place for it
    const struct {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files; // in site/, master.obs first
        std::string suffix;
        // Pieces that must all be found in the one problem reported. They leave out the path of
        // the temporary folder, which changes from run to run.
        std::vector<std::string> inProblems;
    } cases[] = {
        {"an include line without .obs",
         {{"master.obs", "4 A B 0.1 0.001 0 0 0\n@noext\n"}},
         "_24",
         {"master.obs, ligne 2 : la ligne d'appel « @noext » ne nomme aucun fichier .obs ; elle n'est pas suivie."}},
        {"a missing included file",
         {{"master.obs", "\n\n\n@sub/a.obs\n"}, {"sub/a.obs", "@missing.obs\n"}},
         "_24",
         {"sub/missing.obs appelé à la ligne 1 de ", "sub/a.obs est introuvable. Il n'est pas suffixé."}},
        {"a file that cannot be decoded",
         {{"master.obs", "@broken.obs\n"}, {"broken.obs", "* caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xFF\n"}},
         "_24",
         {"broken.obs appelé à la ligne 1", "décodé"}},
        {"a point file line without its file",
         {{"master.obs", "4 A B 0.1 0.001 0 0 0\n19 S3\n"}},
         "_24",
         {"master.obs, ligne 2 : la ligne « 19 S3 » n'a pas de fichier de points ; elle n'est pas suffixée."}},
        {"a missing point file",
         {{"master.obs", "11 S @absent.xyz\n"}},
         "_24",
         {"absent.xyz est introuvable", "(fichier de points appelé à la ligne 1 de "}},
        {"a suffix the encoding cannot write",
         {{"master.obs", "@latin.obs\n"}, {"latin.obs", "* rep\xE8re \xE9glise\n4 A B 0.1 0.001 0 0 0\n"}},
         cjk,
         {"latin.obs ne peut pas recevoir le suffixe " + cjk + " dans son encodage WINDOWS-1252"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SuffixedTree t;
        for (const auto &[name, bytes] : c.files)
            t.write(name, bytes);
        // Taken before the run, to show below that a run that fails leaves the site as it was.
        const auto before = snapshot(t.site);
        t.run("master.obs", {c.suffix, {}});
        // Stops this test if the number differs. Each row holds a single fault, so a second
        // problem would mean that one fault is reported twice or that a sound line is refused.
        ASSERT_EQ(t.report.problems.size(), 1u) << t.problems();
        for (const std::string &part : c.inProblems)
            EXPECT_NE(t.problems().find(part), std::string::npos) << t.problems();
        EXPECT_EQ(t.report.removedFolder, t.site + c.suffix);
        EXPECT_FALSE(fs::exists(t.site + c.suffix)) << "a copy renamed in part is not kept";
        // The list of rewritten files is empty as well, since the files it would name are gone
        // with the copy.
        EXPECT_TRUE(t.report.rewritten.empty());
        EXPECT_EQ(snapshot(t.site), before);
        // Nothing stands in the way of a new run once the files are mended.
        EXPECT_NO_THROW(create_suffix_folder(t.site, t.site + c.suffix, c.suffix));
    }
    EXPECT_EQ(suffixProblemsText({"p1", "p2"}, "/d/site_24"),
              "Les fichiers et lignes suivants n'ont pas pu être suffixés. Pour ne pas laisser une copie suffixée en "
              "partie, le dossier /d/site_24 a été retiré ; corriger ces fichiers et relancer le traitement.\n\np1\n"
              "\np2\n");
    // No problem gives an empty text, without the heading that speaks of a removed folder.
    EXPECT_EQ(suffixProblemsText({}, ""), "");
}

TEST(EpochSuffix, MasterWithSeveralDotsInItsNameIsRenamed) {
    SuffixedTree t;
    // The extension has to be read from the last dot: cut at the first one, the name would be
    // "ligne" with the extension "aller.obs".
    t.write("ligne.aller.obs", "4 A B 0.1 0.001 0 0 0\n");
    t.run("ligne.aller.obs", {"_24", {}});
    EXPECT_EQ(t.copied("ligne.aller.obs"), "4 A_24 B_24 0.1 0.001 0 0 0\n");
    EXPECT_TRUE(t.report.problems.empty()) << t.problems();
}

TEST(EpochSuffix, ASecondRunWithTheSameSuffixIsRefused) {
    SuffixedTree t;
    t.write("master.obs", "4 A B 0.1 0.001 0 0 0\n");
    t.run("master.obs", {"_24", {}});
    // The snapshot is taken after a run that succeeded, so it holds renamed files. A second copy
    // over them would bring back the names without suffix.
    const auto done = snapshot(t.site + "_24");
    const std::string message = messageOf([&] { create_suffix_folder(t.site, t.site + "_24", "_24"); });
    // The message has two parts: the folder found in the way, then the reason given in terms of
    // the suffix, checked at its end below.
    EXPECT_NE(message.find(t.site + "_24 : le fichier existe déjà\n\n"), std::string::npos) << message;
    EXPECT_TRUE(
        endsWith(message, "\n\nLe suffixe _24 est déjà utilisé. Les fichiers ne seront pas réécrits."))
        << message;
    EXPECT_EQ(snapshot(t.site + "_24"), done);
}

TEST(EpochSuffix, AFailedCopyRemovesTheFolderItMade) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows makes no named pipe in a folder";
#else
    SuffixedTree t;
    t.write("master.obs", "4 A B 0.1 0.001 0 0 0\n");
    // A named pipe is neither a file nor a folder: the copy cannot take it.
    ASSERT_EQ(::mkfifo((t.site + "/pipe").c_str(), 0600), 0);
    const std::string message = messageOf([&] { create_suffix_folder(t.site, t.site + "_24", "_24"); });
    EXPECT_EQ(message, "La copie du dossier " + t.site + " dans " + t.site + "_24 a échoué : le fichier " + t.site +
                           "/pipe est un tube nommé, qui ne peut pas être copié. Le dossier " + t.site +
                           "_24 a été retiré.");
    // The folder made by the failed call is removed, so the same suffix can be used again. Compare
    // the case above, where the folder was there before the call and is left alone.
    EXPECT_FALSE(fs::exists(t.site + "_24"));
    EXPECT_EQ(readAll(t.site + "/master.obs"), "4 A B 0.1 0.001 0 0 0\n");
#endif
}

TEST(EpochSuffix, WarningListsTheDisabledIncludeLines) {
    EXPECT_EQ(warningFilesNotSuffixedText({}), "");
    const std::string blanks(12, ' ');
    // The disabled lines are given with their own line end, as the master records them. It closes
    // the entry, and one more line break sets it off from the next.
    EXPECT_EQ(
        warningFilesNotSuffixedText({{"/d_24/m.obs", "* @a.obs\n"}, {"/d_24/b.obs", "*@c.obs\n"}}),
        "Dans les fichiers suivants, les lignes correspondantes sont désactivées. Les sous-fichiers qu'elles "
        "appellent ne seront pas suffixés.\n" +
            blanks +
            "\nPour que ces fichiers soient suffixés, décommenter leurs appels et relancer le traitement.\n" +
            blanks +
            "\n\nFichier -> Ligne désactivée\n\n/d_24/m.obs -> * @a.obs\n\n/d_24/b.obs -> *@c.obs\n");
}

TEST(EpochSuffix, HandOverFileCarriesTheSuffixAndThePoints) {
    CapturedDiagnostics said;
    TempDir dir;
    const std::string path = dir.file("config_suffix.json");
    writeConfigSuffix(path, {"_24", {"R1", "répère 2"}}, said);
    EXPECT_EQ(readAll(path),
              "{\n  \"suffix\": \"_24\",\n  \"exception\": [\n    \"R1\",\n    \"répère 2\"\n  ]\n}");
    const SuffixChoice back = readConfigSuffix(path);
    EXPECT_EQ(back.suffix, "_24");
    EXPECT_EQ(back.exceptions, (std::vector<std::string>{"R1", "répère 2"}));
    // Empties the file but leaves it in place. Reading it after that is an error that names the
    // file, not an empty choice, so a suffix already used cannot be picked up again by mistake.
    emptyConfigSuffix(path, said);
    EXPECT_EQ(readAll(path), "");
    EXPECT_NE(messageOf([&] { readConfigSuffix(path); }).find("config_suffix.json"), std::string::npos);
    const std::string absent = dir.file("absent.json");
    emptyConfigSuffix(absent, said);
    EXPECT_TRUE(fs::exists(absent) && readAll(absent).empty()) << "created empty when absent";
}
