// Epoch suffixes: the suffix and the list of points kept, the renaming of observation lines
// and point files, the copy of a folder tree renamed from its master down, and what is
// reported instead of being followed.

#include "Core/Formats/OBS/EpochSuffix.h"
#include "Core/Formats/ToolFiles.h"
#include "ObsToolsTestHelpers.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

std::string messageOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const ToolError &e) {
        return e.what();
    }
    return "no error";
}

// Every file under `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> snapshot(const std::string &folder) {
    std::map<std::string, std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = readAll(entry.path().string());
    return files;
}

// A folder "site" holding an observation tree, copied and renamed as the command does.
struct SuffixedTree {
    TempDir dir;
    Config config{writeConfig(dir)};
    std::string site = dir.file("site");
    std::unique_ptr<OBS> master;
    SuffixReport report;
    CapturedDiagnostics said; // the disabled include lines, as they were said

    void write(const std::string &name, const std::string &bytes) { dir.write("site/" + name, bytes); }
    // Copies the site under `suffix` and renames the copy from the master `masterName` down.
    void run(const std::string &masterName, const SuffixChoice &choice) {
        master = std::make_unique<OBS>(site + "/" + masterName, config);
        create_suffix_folder(site, site + choice.suffix, choice.suffix);
        report = suffixCopiedTree(*master, choice, said);
    }
    std::string copied(const std::string &name) const { return readAll(site + "_24/" + name); }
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
    EXPECT_EQ(record_suffix("_24"), "__24");
    EXPECT_EQ(messageOf([] { record_suffix(""); }), "Choisir un suffixe");
    EXPECT_NE(messageOf([] { record_suffix("../x"); }).find("« / »"), std::string::npos);
    EXPECT_EQ(suffixFolderOf("/data/site/", "_24"), "/data/site_24");
}

TEST(EpochSuffix, PointsFileGivesOneNamePerLineBlanksKept) {
    TempDir dir;
    EXPECT_EQ(record_exception(dir.write("p.txt", "R1\r\nR2 \n\nR3")),
              (std::vector<std::string>{"R1", "R2 ", "", "R3"}));
    EXPECT_TRUE(record_exception(dir.write("empty.txt", "")).empty());
    for (const std::string &path : {std::string(), dir.file("absent.txt"), dir.write("latin.txt", "R\xE9\n")})
        EXPECT_EQ(messageOf([&] { record_exception(path); }), "Problème de lecture du fichier texte") << path;
}

TEST(EpochSuffix, RewriteLineSuffixesOriginAndTargetInTheirOwnFields) {
    const std::vector<std::string> kept = {"R1"};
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
    for (const auto &c : cases)
        EXPECT_EQ(rewrite_line(c.line, "_24", kept), c.expected) << c.name;
}

TEST(EpochSuffix, RewriteLaserRenamesFirstFieldsAndKeepsBlankLines) {
    TempDir dir;
    const std::string path =
        dir.write("pts.xyz", "P1 1 2 3\n\n  * comment  \nR1 5 6\n  P2\t7   \n   \n0 0 0 0\nP3 P3 9");
    rewrite_laser(path, "_24", {"R1"});
    EXPECT_EQ(readAll(path), "P1_24 1 2 3\n\n  * comment\nR1 5 6\n  P2_24\t7\n\n0_24 0 0 0\nP3_24 P3 9\n");
    EXPECT_NE(messageOf([&] { rewrite_laser(dir.file("absent.xyz"), "_24", {}); }).find("introuvable"),
              std::string::npos);
}

TEST(EpochSuffix, TreeIsRenamedInTheCopyFromTheMasterDown) {
    SuffixedTree t;
    t.write("master.obs", "* header\n\n4 A B 0.1 0.001 0 0 0\n   \n@sub/a.obs\n *  @off.obs\n*\n10 X Y 1\n"
                          "11 S1 @pts.xyz 0 0 * station\n12 R1 @pts.xyz\n19 S3\n@sub/a.obs\n");
    t.write("sub/a.obs", "4 C D 0.2 0.001 0 0 0\n@b.obs\n");
    t.write("b.obs", "4 E F 0.3 0.001 0 0 0\n");
    t.write("sub/b.obs", "4 G H 0.4 0.001 0 0 0\n");
    t.write("off.obs", "4 K L 0.5 0.001 0 0 0\n");
    t.write("pts.xyz", "P1 1 2 3\n");
    t.write("notes/readme.txt", "4 A B\n");
    const auto before = snapshot(t.site);

    CapturedDiagnostics diagnostics;
    t.run("master.obs", {"_24", {"R1"}});

    EXPECT_EQ(snapshot(t.site), before) << "the original folder is never changed";
    EXPECT_EQ(t.copied("master.obs"),
              "* header\n4 A_24 B_24 0.1 0.001 0 0 0\n@sub/a.obs\n *  @off.obs\n*\n10 X Y 1\n"
              "11\tS1_24\t@pts.xyz\t0\t0\t*\tstation\n12 R1 @pts.xyz\n19 S3\n@sub/a.obs\n");
    EXPECT_EQ(t.copied("sub/a.obs"), "4 C_24 D_24 0.2 0.001 0 0 0\n@b.obs\n")
        << "renamed once though named twice";
    EXPECT_EQ(t.copied("b.obs"), "4 E_24 F_24 0.3 0.001 0 0 0\n")
        << "include names are taken in the suffix folder";
    EXPECT_EQ(t.copied("sub/b.obs"), before.at("sub/b.obs"));
    EXPECT_EQ(t.copied("off.obs"), before.at("off.obs")) << "a disabled include is copied, not suffixed";
    EXPECT_EQ(t.copied("pts.xyz"), "P1_24 1 2 3\n") << "a point file named twice is renamed once";
    EXPECT_EQ(t.copied("notes/readme.txt"), before.at("notes/readme.txt"));

    const std::string masterCopy = t.site + "_24/master.obs";
    ASSERT_EQ(t.master->desabled_lines.size(), 1u);
    EXPECT_EQ(t.master->desabled_lines[0], std::make_pair(masterCopy, std::string(" *  @off.obs\n")));
    EXPECT_EQ(t.said.lines(),
              (std::vector<std::string>{"Dans le fichier " + masterCopy +
                                        " l'appel au fichier suivant est désactivé :  *  @off.obs"}));
    ASSERT_EQ(t.report.problems.size(), 1u) << t.problems();
    EXPECT_NE(t.problems().find("ligne 11"), std::string::npos) << t.problems();
    EXPECT_NE(t.problems().find("« 19 S3 »"), std::string::npos) << t.problems();
}

TEST(EpochSuffix, NamesLeadingOutsideTheCopyAreReportedNotFollowed) {
    SuffixedTree t;
    t.dir.write("outside.obs", "4 O P 0.1 0.001 0 0 0\n");
    t.dir.write("pts.xyz", "P1 1 2 3\n");
    t.write("master.obs", "@../outside.obs\n@/etc/x.obs\n11 S @../pts.xyz\n4 A B 0.1 0.001 0 0 0\n");
    fs::create_directory_symlink(t.dir.path(), t.site + "/up");
    t.write("m2.obs", "@up/outside.obs\n");
    t.run("master.obs", {"_24", {}});
    EXPECT_EQ(readAll(t.dir.file("outside.obs")), "4 O P 0.1 0.001 0 0 0\n");
    EXPECT_EQ(readAll(t.dir.file("pts.xyz")), "P1 1 2 3\n");
    EXPECT_EQ(t.copied("master.obs"),
              "@../outside.obs\n@/etc/x.obs\n11\tS_24\t@../pts.xyz\n4 A_24 B_24 0.1 0.001 0 0 0\n");
    const std::string problems = t.problems();
    EXPECT_NE(problems.find("../outside.obs est hors du dossier"), std::string::npos) << problems;
    EXPECT_NE(problems.find("../pts.xyz est hors du dossier"), std::string::npos) << problems;
    // "/etc/x.obs" read in the suffix folder names site_24//etc/x.obs, inside but missing.
    EXPECT_NE(problems.find("introuvable"), std::string::npos) << problems;

    // Through a link copied into the copy, a name leads outside too.
    SuffixReport viaLink;
    t.master->write_suffix({}, "_24", "m2.obs", t.site + "_24", viaLink, t.said);
    EXPECT_EQ(readAll(t.dir.file("outside.obs")), "4 O P 0.1 0.001 0 0 0\n");
    ASSERT_EQ(viaLink.problems.size(), 1u);
    EXPECT_NE(viaLink.problems[0].find("hors du dossier"), std::string::npos) << viaLink.problems[0];
}

TEST(EpochSuffix, FilesThatCannotBeRenamedAreReportedAndLeftAsCopied) {
    SuffixedTree t;
    t.write("master.obs", "@latin.obs\n@loop.obs\n@noext\n@missing.obs\n@broken.obs\n");
    // Windows-1252: rewritten in its own encoding.
    t.write("latin.obs", "* rep\xE8re\r\n4 A B 0.1 0.001 0 0 0\r\n");
    // Include lines that call each other end.
    t.write("loop.obs", "4 L M 0.1 0.001 0 0 0\n@loop.obs\n@master.obs\n");
    t.write("broken.obs", "* caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xFF\n4 A B 0.1 0.001 0 0 0\n");
    t.run("master.obs", {"_24", {}});
    EXPECT_EQ(t.copied("latin.obs"), "* rep\xE8re\n4 A_24 B_24 0.1 0.001 0 0 0\n");
    EXPECT_EQ(t.copied("loop.obs"), "4 L_24 M_24 0.1 0.001 0 0 0\n@loop.obs\n@master.obs\n");
    EXPECT_EQ(t.copied("broken.obs"), "* caf\xC3\xA9 \xC3\xA9t\xC3\xA9 \xFF\n4 A B 0.1 0.001 0 0 0\n");
    const std::string problems = t.problems();
    ASSERT_EQ(t.report.problems.size(), 3u) << problems;
    EXPECT_NE(problems.find("« @noext » ne nomme aucun fichier .obs"), std::string::npos) << problems;
    EXPECT_NE(problems.find("missing.obs appelé à la ligne 4"), std::string::npos) << problems;
    EXPECT_NE(problems.find("broken.obs appelé à la ligne 5"), std::string::npos) << problems;
    EXPECT_NE(problems.find("décodé"), std::string::npos) << problems;
}

TEST(EpochSuffix, SuffixTheEncodingCannotWriteLeavesTheFileAsCopied) {
    CapturedDiagnostics said;
    SuffixedTree t;
    t.write("master.obs", "* rep\xE8re\n4 A B 0.1 0.001 0 0 0\n");
    t.master = std::make_unique<OBS>(t.site + "/master.obs", t.config);
    const std::string suffix = "_\xE6\x97\xA5"; // a CJK letter: Windows-1252 has no place for it
    create_suffix_folder(t.site, t.site + suffix, suffix);
    t.report = suffixCopiedTree(*t.master, {suffix, {}}, said);
    EXPECT_EQ(readAll(t.site + suffix + "/master.obs"), "* rep\xE8re\n4 A B 0.1 0.001 0 0 0\n");
    ASSERT_EQ(t.report.problems.size(), 1u);
    EXPECT_NE(t.report.problems[0].find("encodage"), std::string::npos) << t.report.problems[0];
}

TEST(EpochSuffix, MasterWithSeveralDotsInItsNameIsRenamed) {
    SuffixedTree t;
    t.write("ligne.aller.obs", "4 A B 0.1 0.001 0 0 0\n");
    t.run("ligne.aller.obs", {"_24", {}});
    EXPECT_EQ(t.copied("ligne.aller.obs"), "4 A_24 B_24 0.1 0.001 0 0 0\n");
    EXPECT_TRUE(t.report.problems.empty()) << t.problems();
}

TEST(EpochSuffix, ASecondRunWithTheSameSuffixIsRefused) {
    SuffixedTree t;
    t.write("master.obs", "4 A B 0.1 0.001 0 0 0\n");
    t.run("master.obs", {"_24", {}});
    const auto done = snapshot(t.site + "_24");
    const std::string message = messageOf([&] { create_suffix_folder(t.site, t.site + "_24", "_24"); });
    EXPECT_NE(message.find(t.site + "_24 : le fichier existe déjà\n\n"), std::string::npos) << message;
    EXPECT_TRUE(
        endsWith(message, "\n\nLe suffixe _24 est déjà utilisé. Les fichiers ne seront pas réécrits."))
        << message;
    EXPECT_EQ(snapshot(t.site + "_24"), done);
}

TEST(EpochSuffix, AFailedCopyRemovesTheFolderItMade) {
    SuffixedTree t;
    t.write("master.obs", "4 A B 0.1 0.001 0 0 0\n");
    // A named pipe is neither a file nor a folder: the copy cannot take it.
    ASSERT_EQ(::mkfifo((t.site + "/pipe").c_str(), 0600), 0);
    const std::string message = messageOf([&] { create_suffix_folder(t.site, t.site + "_24", "_24"); });
    EXPECT_NE(message.find("La copie du dossier " + t.site + " dans " + t.site + "_24 a échoué"),
              std::string::npos)
        << message;
    EXPECT_FALSE(fs::exists(t.site + "_24"));
    EXPECT_EQ(readAll(t.site + "/master.obs"), "4 A B 0.1 0.001 0 0 0\n");
}

TEST(EpochSuffix, WarningListsTheDisabledIncludeLines) {
    EXPECT_EQ(warningFilesNotSuffixedText({}), "");
    const std::string blanks(12, ' ');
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
    emptyConfigSuffix(path, said);
    EXPECT_EQ(readAll(path), "");
    EXPECT_NE(messageOf([&] { readConfigSuffix(path); }).find("config_suffix.json"), std::string::npos);
    const std::string absent = dir.file("absent.json");
    emptyConfigSuffix(absent, said);
    EXPECT_TRUE(fs::exists(absent) && readAll(absent).empty()) << "created empty when absent";
}
