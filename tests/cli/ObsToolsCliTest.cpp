// The observation-file tools from a terminal: the files the window's commands write, the
// messages of its boxes on standard error, and the exit status.

#include "CliTestHelpers.h"
#include "Core/Common/Text.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Commands/ObsCommands.h"
#include "Core/Formats/ToolFiles.h"
#include "support/IncludeTrees.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Runs the closure, comparison, concatenation and suffix tools on small files in a temporary
// folder and checks the exit status, both output streams and the files left behind. Most tests
// first write a settings file there with writeConfig, because the tool is started from that folder
// or is given the file by --config. Reports are compared with those the library classes make from
// the same text in a second folder. In the cases tested, status 0 means done, 1 means that at
// least one file failed, and 2 means a command line that could not be used.
const std::string kForwardBack =
    "4 A B 0.12345 0.0004 0 0 0\n4 B A -0.12301 0.0003 0 0 0\n4 C D 1 0.001 0 0 0\n";
// A word stands where the lines above have the first number, so parsing this file has to fail, and
// its message quotes « abc ».
const std::string kBadValue = "4 A B abc 0.0004 0 0 0\n";

TEST(CliTools, HelpListsEveryTool) {
    TempDir dir;
    const CliRun r = cli(dir, "--help");
    EXPECT_EQ(r.status, 0);
    // The program name is part of the searched text, so the tool has to appear as a command to
    // type and not just as a word in a sentence.
    for (const char *tool : {"convertir", "fermeture", "comparer", "concatener", "suffixer"})
        EXPECT_NE(r.out.find(std::string("orvane-cli ") + tool), std::string::npos) << tool;
}

// kForwardBack has A-B in both directions, 0.12345 and -0.12301, which leaves 0.00044 when added;
// C-D is there in one direction only.
TEST(CliTools, ClosureWritesTheReportTheWindowWrites) {
    TempDir dir, reference;
    writeConfig(dir);
    dir.write("a/ligne.obs", kForwardBack);
    dir.write("b/autre.obs", kForwardBack);
    const CliRun r = cli(dir, "fermeture a/ligne.obs b/autre.obs");
    EXPECT_EQ(r.status, 0) << r.err;
    // The files are reported in the order of the arguments, each beside its source and with the
    // path as it was typed, not made absolute.
    EXPECT_EQ(r.out, "écrit : a/ligne.AR\nécrit : b/autre.AR\n");
    EXPECT_EQ(r.err, "");

    Config config(writeConfig(reference));
    CapturedDiagnostics run;
    OBS obs(reference.write("ligne.obs", kForwardBack), config);
    // The file has to be parsed before check_AR, which returns the path of the report it writes.
    // Both reports of the tool must equal it, though their sources have other folders and one has
    // another name: the text cannot depend on where the source lies.
    obs.parse_niv(run);
    EXPECT_EQ(readAll(dir.file("a/ligne.AR")), readAll(obs.check_AR(run)));
    EXPECT_EQ(readAll(dir.file("b/autre.AR")), readAll(obs.check_AR(run)));
}

// The good file comes last on purpose of order: its report can only exist if the tool went on
// after three refusals of different kinds. The status is still 1, as one failure is enough.
TEST(CliTools, ClosureRefusesWhatTheWindowRefuses) {
    TempDir dir;
    writeConfig(dir);
    dir.write("faux.obs", kBadValue);
    dir.write("bon.obs", kForwardBack);
    dir.write("ligne.carnet", "");
    const CliRun r = cli(dir, "fermeture faux.obs ligne.carnet absent.obs bon.obs");
    EXPECT_EQ(r.status, 1);
    // The newlines are part of the check: the heading is followed by two empty lines before the
    // details.
    EXPECT_NE(r.err.find("Erreurs rencontrées au parsing du fichier\n\n\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("« abc »"), std::string::npos) << r.err;
    // The file's name precedes this message, which would otherwise not say which of the four
    // arguments was refused.
    EXPECT_NE(r.err.find(std::string("ligne.carnet : ") + kClosureWrongFormat), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("absent.obs est introuvable."), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("faux.AR")));
    EXPECT_FALSE(fs::exists(dir.file("absent.obs"))) << "a mistyped name must not leave an empty file";
    EXPECT_TRUE(fs::exists(dir.file("bon.AR"))) << "one failing file does not stop the others";
}

TEST(CliTools, ComparisonWritesTheReportTheWindowWrites) {
    TempDir dir, reference;
    writeConfig(dir);
    // The heights of A and B differ by 100.500 - 100.377 = 0.123, against 0.12345 in the first
    // observation, so there is a gap of 0.00045 to report. C and D have no height in this file.
    const std::string cor = "1 A 0 0 100.377\n1 B 0 0 100.500\n";
    dir.write("obs/ligne.obs", kForwardBack);
    dir.write("cor/base.cor", cor);
    const CliRun r = cli(dir, "comparer obs/ligne.obs cor/base.cor");
    EXPECT_EQ(r.status, 0) << r.err;
    // The report takes the name and folder of the observation file; nothing is said of the folder
    // of the heights.
    EXPECT_EQ(r.out, "écrit : obs/ligne.dn\n");

    Config config(writeConfig(reference));
    CapturedDiagnostics run;
    OBS obs(reference.write("ligne.obs", kForwardBack), config);
    // As for the closure, parsing comes first, and compare_deniv returns the path of the report
    // that is read back.
    obs.parse_niv(run);
    EXPECT_EQ(readAll(dir.file("obs/ligne.dn")),
              readAll(obs.compare_deniv(reference.write("base.cor", cor), run)));
}

TEST(CliTools, ComparisonFailuresExitWithOne) {
    TempDir dir;
    writeConfig(dir);
    dir.write("ligne.obs", kForwardBack);
    dir.write("faux.obs", kBadValue);
    dir.write("base.cor", "1 A 0 0 cent\n1 B 0 0 100.5\n");
    // Each case spoils one thing: a missing heights file, an unreadable height, an unreadable
    // observation, then two good kinds of file given in the wrong order.
    const struct {
        const char *args;
        std::string inError;
    } cases[] = {
        {"comparer ligne.obs absente.cor", "absente.cor est introuvable."},
        {"comparer ligne.obs base.cor", "« cent »"},
        {"comparer faux.obs base.cor", "Erreurs rencontrées au parsing du fichier"},
        {"comparer base.cor ligne.obs", kComparisonWrongFormat},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_NE(r.err.find(c.inError), std::string::npos) << c.args << "\n" << r.err;
        // Standard output names the files written, so it has to be empty when the comparison
        // fails.
        EXPECT_EQ(r.out, "") << c.args;
    }
    // Checked once after the loop, which is enough because nothing in between removes the file: a
    // report left by one of the runs would still be there.
    EXPECT_FALSE(fs::exists(dir.file("ligne.dn")));
}

// Each master has one include line, in a subfolder. The result goes beside the master with _concat
// before the extension, and the include line gives way to a banner, the path and the text of the
// included file.
TEST(CliTools, ConcatenationWritesWhatTheWindowWrites) {
    TempDir dir;
    writeConfig(dir);
    dir.write("m.obs", "* m\n@sub/a.obs\n");
    dir.write("sub/a.obs", "4 A B 1 0.001 0 0 0\n");
    dir.write("base.cor", "1 R1 0 0 100\n@sub/b.cor\n");
    dir.write("sub/b.cor", "1 R2 0 0 101\n");
    const CliRun r = cli(dir, "concatener m.obs base.cor");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "écrit : m_concat.obs\nécrit : base_concat.cor\n");
    const std::string stars(23, '*');
    // The master's folder is the current folder, written "." in the path lines.
    EXPECT_EQ(readAll(dir.file("m_concat.obs")), "* m\n\n\n" + stars + " fichier numéro 1 " + stars +
                                                     "\n* ./sub/a.obs\n\n4 A B 1 0.001 0 0 0\n");
    // The numbering starts again at 1 for the second master, although both are joined in the same
    // run.
    EXPECT_EQ(readAll(dir.file("base_concat.cor")), "1 R1 0 0 100\n\n\n" + stars + " fichier numéro 1 " +
                                                        stars + "\n* ./sub/b.cor\n\n1 R2 0 0 101\n");
}

// Three failures in one run: a file that includes itself, an include that does not exist, and a
// kind of file the tool does not take. Each one is reported, so the first does not hide the
// others.
TEST(CliTools, ConcatenationFailuresExitWithOne) {
    TempDir dir;
    writeConfig(dir);
    dir.write("boucle.obs", "@boucle.obs\n");
    dir.write("trou.cor", "@absent.cor\n");
    dir.write("ligne.carnet", "");
    const CliRun r = cli(dir, "concatener boucle.obs trou.cor ligne.carnet");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("lui-même"), std::string::npos) << r.err;
    // The message gives the missing name, the line of the call and the file that holds it, which
    // is what a user needs to find the call.
    EXPECT_NE(r.err.find("absent.cor appelé à la ligne 1 de trou.cor est introuvable."), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(kConcatenationWrongFormat), std::string::npos) << r.err;
    // A master that fails on an include must leave no joined file, not even one holding the part
    // read before the failure.
    EXPECT_FALSE(fs::exists(dir.file("boucle_concat.obs")));
    EXPECT_FALSE(fs::exists(dir.file("trou_concat.cor")));
}

// The folder of the named file is copied whole under the name plus "_24", and points are renamed
// in the copy. R1 is listed in keep.txt and keeps its name, B becomes B_24, and the commented
// include line stays as it is.
TEST(CliTools, SuffixRenamesTheCopyAsTheWindowDoes) {
    TempDir dir;
    writeConfig(dir);
    dir.write("site/ligne.obs", "4 R1 B 0.1 0.001 0 0 0\n@sub/a.obs\n* @off.obs\n");
    dir.write("site/sub/a.obs", "4 C D 0.1 0.001 0 0 0\n");
    dir.write("keep.txt", "R1\n");
    const CliRun r = cli(dir, "suffixer site/ligne.obs 24 --exceptions keep.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    // The tool prints resolved paths for the copy, so the expected path is resolved too; a link in
    // the temporary path would otherwise make them differ.
    const std::string copy = fs::weakly_canonical(dir.file("site_24")).string();
    // The diagnostic line of the disabled include goes to standard output with the written files.
    EXPECT_EQ(r.out, "écrit : " + copy + "\nDans le fichier " + copy +
                         "/ligne.obs l'appel au fichier suivant est désactivé : * @off.obs\nécrit : " + copy +
                         "/sub/a.obs\nécrit : " + copy + "/ligne.obs\n");
    EXPECT_EQ(readAll(dir.file("site_24/ligne.obs")), "4 R1 B_24 0.1 0.001 0 0 0\n@sub/a.obs\n* @off.obs\n");
    EXPECT_EQ(readAll(dir.file("site_24/sub/a.obs")), "4 C_24 D_24 0.1 0.001 0 0 0\n");
    // The source must come out unchanged, since the renaming belongs to the copy alone.
    EXPECT_EQ(readAll(dir.file("site/ligne.obs")), "4 R1 B 0.1 0.001 0 0 0\n@sub/a.obs\n* @off.obs\n");
    // The disabled include is listed again on standard error, yet the status stays 0: it is a
    // notice and not a failure.
    EXPECT_NE(r.err.find("Fichier -> Ligne désactivée\n\n" + copy + "/ligne.obs -> * @off.obs\n"),
              std::string::npos)
        << r.err;
}

// The refusals are kept whole, with their final newline, because the test compares all of standard
// error with them.
const std::string kSuffixSpaceRefusal =
    "Le suffixe ne peut pas contenir d'espace, de tabulation ni de saut de ligne : les noms de points suffixés "
    "seraient coupés en deux.\n";
const std::string kSuffixMarkRefusal = "Le suffixe ne peut pas contenir « * » ni « @ » : dans un fichier "
                                       "d'observations, ils commencent un commentaire ou un appel de fichier.\n";

// Each refusal has to come before anything is copied. The suffixes are in single quotes so that
// the shell hands over the empty text, space, tab, newline and marks as they are. latin.txt holds
// the single byte E9, which is not valid UTF-8 at that place, and is refused with the same message
// as a missing list.
TEST(CliTools, SuffixRefusalsAreTheDialogsAndWriteNothing) {
    TempDir dir;
    writeConfig(dir);
    dir.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n");
    dir.write("site/ligne.carnet", "");
    dir.write("latin.txt", "R\xE9\n");
    // This folder stands in the way of the suffix "old", which is tried after the table.
    fs::create_directory(dir.file("site_old"));
    const struct {
        const char *args;
        std::string err;
    } cases[] = {
        {"suffixer site/ligne.obs ''", "Choisir un suffixe\n"},
        {"suffixer site/ligne.obs 24 --exceptions absent.txt", "Problème de lecture du fichier texte\n"},
        {"suffixer site/ligne.obs 24 --exceptions latin.txt", "Problème de lecture du fichier texte\n"},
        {"suffixer site/ligne.carnet 24", std::string("site/ligne.carnet : ") + kSuffixWrongFormat + "\n"},
        {"suffixer site/ligne.obs '2 4'", kSuffixSpaceRefusal},
        {"suffixer site/ligne.obs '24\t'", kSuffixSpaceRefusal},
        {"suffixer site/ligne.obs '2\n4'", kSuffixSpaceRefusal},
        {"suffixer site/ligne.obs '24*'", kSuffixMarkRefusal},
        {"suffixer site/ligne.obs '@24'", kSuffixMarkRefusal},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.args;
        // The whole text is compared, so a second message or a stray diagnostic would fail the
        // case.
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
    }
    EXPECT_FALSE(fs::exists(dir.file("site_24")));
    const CliRun again = cli(dir, "suffixer site/ligne.obs old");
    EXPECT_EQ(again.status, 1);
    // Only the end of the message is compared here, as other text comes before it.
    EXPECT_TRUE(
        endsWith(again.err, "\n\nLe suffixe _old est déjà utilisé. Les fichiers ne seront pas réécrits.\n"))
        << again.err;
    // The folder that was already there must be neither filled nor removed by the refused run.
    EXPECT_TRUE(fs::is_empty(dir.file("site_old")));
}

// The second line of the master leads out of the folder being copied, so its target has no copy to
// rename. The tool runs from "site", one level below the settings, hence the --config path that
// goes up first.
TEST(CliTools, SuffixProblemsAreListedAndExitWithOne) {
    TempDir dir;
    writeConfig(dir);
    dir.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n@../dehors.obs\n");
    dir.write("dehors.obs", "4 C D 0.1 0.001 0 0 0\n");
    // The file names no folder: the copy is still a sibling of the current folder.
    const CliRun r = cli(dir, "suffixer ligne.obs 24 --config ../ConfigFile/config.json", "site");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("../dehors.obs est hors du dossier"), std::string::npos) << r.err;
    // The folder has been removed by now. weakly_canonical accepts that: it resolves the part of
    // the path that exists and keeps the rest as written.
    const std::string copy = fs::weakly_canonical(dir.file("site_24")).string();
    EXPECT_NE(r.err.find("le dossier " + copy + " a été retiré"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("site_24"))) << "a copy renamed in part is not kept";
    // The outside file must keep its names: writing through "../dehors.obs" would have changed the
    // user's own file.
    EXPECT_EQ(readAll(dir.file("dehors.obs")), "4 C D 0.1 0.001 0 0 0\n");
    // Once the line is mended, the same suffix is free for a new run.
    dir.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n");
    // This would be refused as a suffix already in use if the failed run had left its folder
    // behind.
    const CliRun again = cli(dir, "suffixer ligne.obs 24 --config ../ConfigFile/config.json", "site");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(readAll(dir.file("site_24/ligne.obs")), "4 A_24 B_24 0.1 0.001 0 0 0\n");
}

// None of the files named here exists, and the status is still 2 rather than 1: the command line
// is judged before any file is looked for. The cases cover an unknown option, options without
// their value, and too few or too many files.
TEST(CliTools, UsageErrorsExitWithTwo) {
    TempDir dir;
    writeConfig(dir);
    for (const char *args :
         {"fermeture", "fermeture --inconnue x.obs", "fermeture x.obs --config", "comparer x.obs",
          "comparer a.obs b.cor c.cor", "concatener", "suffixer x.obs", "suffixer x.obs 24 --exceptions"}) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        // The usage text goes to standard error here, while the help asked for with --help is read
        // from standard output.
        EXPECT_NE(r.err.find("Usage"), std::string::npos) << args;
    }
}

TEST(CliTools, IncludeLinesOfASubFolderNameTheSameFilesInBothTools) {
    // sub/day2.obs includes day3.obs and names stations.xyz: those of sub/, for both tools.
    TempDir dir;
    writeConfig(dir);
    copyFixtureTree("obs_tools/nested_includes", dir.file("site"));
    const CliRun concat = cli(dir, "concatener site/master.obs");
    EXPECT_EQ(concat.status, 0) << concat.err;
    // The path line shows which day3.obs was taken: the name is looked up from the folder of
    // day2.obs, which calls it, and not from that of the master.
    EXPECT_NE(readAll(dir.file("site/master_concat.obs")).find("* site/sub/day3.obs\n\n4 B C "), std::string::npos);
    const CliRun suffix = cli(dir, "suffixer site/master.obs 24");
    EXPECT_EQ(suffix.status, 0) << suffix.err;
    EXPECT_EQ(suffix.err, "");
    const std::string copy = fs::weakly_canonical(dir.file("site_24")).string();
    // Files are written from the innermost call outwards: what day2.obs names comes before
    // day2.obs, and the master comes last.
    EXPECT_EQ(suffix.out, "écrit : " + copy + "\nécrit : " + copy + "/sub/day3.obs\nécrit : " + copy +
                              "/sub/stations.xyz\nécrit : " + copy + "/sub/day2.obs\nécrit : " + copy +
                              "/master.obs\n");
    // The day3.obs at the top of the folder only shares its name with the included one. It is
    // copied with the folder, but its points must not be renamed.
    EXPECT_EQ(readAll(dir.file("site_24/day3.obs")), readAll(dir.file("site/day3.obs")));
}

// Each file calls the next, so a method that called itself once per include would be 20000 calls
// deep here. Both tools have to reach the end of the chain without that.
TEST(CliTools, AChainOfTwentyThousandIncludesIsConcatenatedAndSuffixed) {
    TempDir dir{TempDir::InMemory{}};
    writeConfig(dir);
    const int depth = 20000;
    // The files run from c0.obs, the master, to c20000.obs. The master takes no number in the
    // joined file, so the last banner carries 20000.
    writeIncludeChain(dir, "site", depth);
    const CliRun concat = cli(dir, "concatener site/c0.obs");
    EXPECT_EQ(concat.status, 0) << concat.err;
    EXPECT_EQ(concat.out, "écrit : site/c0_concat.obs\n");
    // Only the end is compared: it shows that the last file was reached, with its number, path and
    // text.
    EXPECT_TRUE(endsWith(readAll(dir.file("site/c0_concat.obs")),
                         " fichier numéro 20000 " + std::string(23, '*') + "\n* site/c20000.obs\n\n"
                         "4 P_last FIN 0.1 0.001 0 0 0\n"));
    // The joined file lies in "site", which the next command copies whole, so it is taken away
    // first.
    fs::remove(dir.file("site/c0_concat.obs"));
    const CliRun suffix = cli(dir, "suffixer site/c0.obs 24");
    EXPECT_EQ(suffix.status, 0) << suffix.err;
    EXPECT_EQ(readAll(dir.file("site_24/c20000.obs")), "4 P_last_24 FIN_24 0.1 0.001 0 0 0\n");
    // The points get the suffix while the include line stays "@c1.obs": files keep their names in
    // the copy, so the calls in it still lead to each other.
    EXPECT_EQ(readAll(dir.file("site_24/c0.obs")), "4 P0_24 P1_24 0.1 0.001 0 0 0\n@c1.obs\n");
}

TEST(CliTools, FilesTheSuffixCopyCannotTakeAreNamed) {
    TempDir dir;
    writeConfig(dir);
    // A named pipe in the folder: the copy stops, names it, and leaves no folder.
    dir.write("site/ligne.obs", "4 A B 0.1 0.001 0 0 0\n");
    // Opening a named pipe to read it waits for a writer, so an ordinary copy could hang here; the
    // tool has to recognise the pipe by its type and stop.
    ASSERT_EQ(::mkfifo(dir.file("site/tube").c_str(), 0600), 0);
    const CliRun pipe = cli(dir, "suffixer site/ligne.obs 24");
    EXPECT_EQ(pipe.status, 1);
    // Messages give resolved paths, so the expected ones are built from the resolved folder.
    const std::string site = fs::weakly_canonical(dir.file("site")).string();
    EXPECT_EQ(pipe.err, "La copie du dossier " + site + " dans " + site + "_24 a échoué : le fichier " + site +
                            "/tube est un tube nommé, qui ne peut pas être copié. Le dossier " + site +
                            "_24 a été retiré.\n");
    // The suffix has to be free again, both for the user and for the second half of this test,
    // which uses 24 once more.
    EXPECT_FALSE(fs::exists(dir.file("site_24")));

    // A master that is a link leading out of the folder: named with where it leads.
    dir.write("ailleurs/m.obs", "4 A B 0.1 0.001 0 0 0\n");
    // The link's target is an absolute path, so its copy in site_24 leads to the same file
    // outside. Renaming points through it would change that file and not a copy.
    fs::create_symlink(dir.file("ailleurs/m.obs"), dir.file("site/m.obs"));
    // The pipe has to go first, or the copy would stop on it again before the link is looked at.
    fs::remove(dir.file("site/tube"));
    const CliRun link = cli(dir, "suffixer site/m.obs 24");
    EXPECT_EQ(link.status, 1);
    // The message names the link inside the copy, then the resolved file it leads to.
    EXPECT_NE(link.err.find("Le fichier " + site + "_24/m.obs est un lien qui mène hors du dossier " + site +
                            "_24, vers " + fs::weakly_canonical(dir.file("ailleurs/m.obs")).string() +
                            " ; il n'est pas suffixé."),
              std::string::npos)
        << link.err;
    // As with the pipe, a copy whose master was not renamed is removed instead of being left
    // looking complete.
    EXPECT_FALSE(fs::exists(dir.file("site_24")));
}

} // namespace
