// Drives the built orvane-cli binary on small records and field books.
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Common/Text.h"
#include "Core/Formats/GSI/GSI.h"
#include "bench/RecordGenerator.h"
#include "CliTestHelpers.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The lines of a written file that do not depend on where or when it was written.
std::string stableLines(const std::string &path) {
    // The line ends are kept and nothing is trimmed, so two files that differ by a blank line or a
    // line ending still compare as different.
    std::string kept;
    for (const std::string &line : splitLinesKeepEnds(readAll(path))) {
        // The prefixes are matched at the start of a line, so a data line with the same text
        // further along is kept. Without this filter, equal conversions made in two temporary
        // folders or at two moments would not compare equal.
        if (startsWith(line, "### ") || startsWith(line, "*** /") || startsWith(line, "*** fichier créé le") ||
            startsWith(line, "* Distance fichier"))
            continue;
        kept += line;
    }
    return kept;
}

// The options are fixed because callers rely on two calls giving the same text: one test writes
// the record to two folders and expects the same results from both. A change to these numbers
// reaches nearly all the conversions below.
std::string smallRecord(RecordKind kind = RecordKind::GSI8) {
    RecordOptions o;
    o.kind = kind;
    o.spans = 12;
    o.spansPerTraverse = 5;
    o.intermediatePercent = 30;
    return generateRecord(o).text;
}

// The rows are laid out like a normal field book except for "abc" in the Distance column of the
// second row for A. The tests look for that word in the message, so it must remain the one bad
// cell.
const char *kBadCarnet = "Id Point       Lect. arr.     Lect. avt      Lect. ray.     Nb mesures     E.M.Q.         "
                         "Distance       Altitude       Commentaire\n"
                         "\n* Cheminement n°1 - RA\n"
                         "A              nan            nan            nan            nan            nan            "
                         "nan            100.00000      *** \n"
                         "A              1.50000        nan            nan            2              0.00010        "
                         "abc            nan            *** \n"
                         "B              nan            0.50000        nan            2              0.00010        "
                         "20.00000       nan            *** \n";

// The expected files are not stored on disk. They are made here by calling the library in this
// process, in a second folder, and the binary's output is compared with them.
TEST(Cli, ConvertsARecordIntoTheFilesTheWindowWrites) {
    TempDir dir, reference;
    // The settings are written to the reference folder first, then copied byte for byte into the
    // binary's folder. Both sides thus reduce with the same settings, and a difference in the
    // results cannot come from them.
    Config config(writeConfig(reference));
    dir.write("ConfigFile/config.json", readAll(reference.file("ConfigFile/config.json")));
    dir.write("ligne.GSI", smallRecord());
    reference.write("ligne.GSI", smallRecord());

    const CliRun r = cli(dir, "convertir ligne.GSI");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("écrit : ligne.carnet\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("écrit : ligne.obs\n"), std::string::npos) << r.out;

    // The record read whole, its field book written, then read whole and reduced.
    CapturedDiagnostics run;
    // The file object is opened first because the leveling reader is built from its
    // opened_content.
    std::unique_ptr<File> loaded = makeFileObject("GSI", reference.file("ligne.GSI"), config);
    std::unique_ptr<LevelingFile> record =
        makeLevelingFile("GSI", reference.file("ligne.GSI"), config, loaded->opened_content);
    // The order matters: the record is parsed before its field book is written, and the field book
    // is opened again from the returned path. The reference reduction thus works on values as
    // written to the field book, with whatever rounding that text has.
    record->parse_niv(run);
    const std::string carnetPath = to_carnet_niv(*record, run);
    Carnet carnet(carnetPath, config);
    carnet.parse_niv(run);
    const std::string obsPath = to_obs_niv(carnet, false, run).path;

    EXPECT_EQ(stableLines(dir.file("ligne.carnet")), stableLines(carnetPath));
    EXPECT_EQ(stableLines(dir.file("ligne.obs")), stableLines(obsPath));
    // Two empty texts would also compare equal, so this checks that the reference really holds a
    // traverse and that the filter did not remove it.
    EXPECT_NE(stableLines(obsPath).find("* Cheminement n°1"), std::string::npos);
}

// The option comes after the file name here and before it in other tests, so both orders must stay
// accepted. The record is of another kind than the default one, which also takes the conversion
// through the DAT reader.
TEST(Cli, StopsAfterTheFieldBookWhenAsked) {
    TempDir dir;
    writeConfig(dir);
    dir.write("ligne.DAT", smallRecord(RecordKind::DAT_RA));
    const CliRun r = cli(dir, "convertir ligne.DAT --vers carnet");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.file("ligne.carnet")));
    EXPECT_FALSE(fs::exists(dir.file("ligne.obs")));
}

TEST(Cli, AParseFailureIsReportedAndWritesNothing) {
    TempDir dir;
    writeConfig(dir);
    dir.write("faux.carnet", kBadCarnet);
    const CliRun r = cli(dir, "convertir faux.carnet");
    EXPECT_EQ(r.status, 1);
    // The heading and its blank lines must be the very first thing on standard error, so a message
    // printed ahead of them breaks this check.
    EXPECT_TRUE(startsWith(r.err, "Erreurs rencontrées au parsing du fichier\n\n\n")) << r.err;
    EXPECT_NE(r.err.find("abc"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("faux.obs")));
}

// The broken field book comes first on purpose: if the run stopped at a failure, bon.obs would not
// exist. notes.txt is never created, so its refusal has to come from the extension, before the
// file is looked for. One failure is enough for status 1, even with a good conversion beside it.
TEST(Cli, OneFailingFileDoesNotStopTheOthers) {
    TempDir dir;
    writeConfig(dir);
    dir.write("faux.carnet", kBadCarnet);
    dir.write("bon.GSI", smallRecord());
    const CliRun r = cli(dir, "convertir faux.carnet bon.GSI notes.txt");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::exists(dir.file("bon.obs")));
    EXPECT_NE(r.err.find("Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans l'éditeur."),
              std::string::npos);
}

TEST(Cli, UsageErrorsExitWithTwo) {
    TempDir dir;
    writeConfig(dir);
    // In order: no command, no source, a target that is not accepted, an unknown option, an
    // unknown command, and an option without its value. x.GSI does not exist, which would give
    // status 1 if it were reached, so status 2 shows that the arguments are judged before the
    // sources.
    for (const char *args : {"", "convertir", "convertir --vers gsi x.GSI", "convertir --inconnue x.GSI", "tourner x",
                             "convertir x.GSI --config"}) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("Usage"), std::string::npos) << args;
    }
    EXPECT_EQ(cli(dir, "--help").status, 0);
    EXPECT_NE(cli(dir, "--version").out.find("orvane-cli"), std::string::npos);
}

// The same record goes into two folders and is converted once with the default settings file and
// once with the one named by --config. The inputs being equal, the sigmas can differ only through
// the settings.
TEST(Cli, TheSettingsFileGivenDecidesTheSigmas) {
    TempDir dir;
    writeConfig(dir, {{"methodeSigma", "dist"}, {"ref_stdv", 1.0}});
    const std::string other = dir.write("autre.json", [] {
        ordered_json root;
        root["niv"] = nivTable({{"methodeSigma", "nbPortees"}, {"ref_stdv", 2.0}});
        return root.dump(4);
    }());
    dir.write("a/ligne.GSI", smallRecord());
    dir.write("b/ligne.GSI", smallRecord());
    // ASSERT rather than EXPECT, because the files read further down exist only if this conversion
    // succeeded.
    ASSERT_EQ(cli(dir, "convertir a/ligne.GSI").status, 0);
    const CliRun r = cli(dir, "convertir b/ligne.GSI --config autre.json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string a = readAll(dir.file("a/ligne.obs")), b = readAll(dir.file("b/ligne.obs"));
    EXPECT_NE(a.find("Sigma pondéré sur la distance"), std::string::npos);
    EXPECT_NE(b.find("Sigma pondéré sur le nombre de portées"), std::string::npos);
    // The folders a and b differ in name, so whole files could differ by a path or a date alone.
    // Comparing the stable lines makes the inequality rest on the computed content.
    EXPECT_NE(stableLines(dir.file("a/ligne.obs")), stableLines(dir.file("b/ligne.obs")));
}

// writeConfig is deliberately not called. The record itself is good, so the failure and the
// missing field book come from the settings, and the message must name the default path that was
// tried. The status is 1, not the 2 of a usage error.
TEST(Cli, AMissingSettingsFileFailsEveryFile) {
    TempDir dir;
    dir.write("ligne.GSI", smallRecord());
    const CliRun r = cli(dir, "convertir ligne.GSI");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ConfigFile/config.json"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("ligne.carnet")));
}

// Only writers create files: a source that is not there, or is not a regular file, is
// refused with a French message, and nothing of the files beside it is touched.
TEST(Cli, ASourceThatIsMissingOrNotARegularFileIsRefused) {
    TempDir dir;
    writeConfig(dir);
    dir.write("good.GSI", smallRecord());
    dir.write("good.carnet", "carnet vérifié\n");
    dir.write("good.obs", "obs vérifié\n");
    // Opening a pipe for reading waits until something writes to it, so a tool that opened the
    // source before checking its type would hang here instead of failing.
    ASSERT_EQ(::mkfifo(dir.file("tube.GSI").c_str(), 0600), 0);
    // This device never reaches an end, so reading it whole would not finish. The extension is an
    // accepted one, which lets the source get as far as the file type check.
    fs::create_symlink("/dev/zero", dir.file("zero.DAT"));
    fs::create_directory(dir.file("dossier.carnet"));
    // good.gsi differs from the existing good.GSI by case alone and shares its base name. If a
    // missing source were created or taken as empty, good.carnet and good.obs would be at risk,
    // which is why their contents are checked at the end.
    const struct {
        const char *source;
        const char *message;
    } cases[] = {
        {"good.gsi", "good.gsi : Impossible de lire le fichier good.gsi : fichier introuvable\n"},
        {"tube.GSI",
         "tube.GSI : Impossible de lire le fichier tube.GSI : ce n'est pas un fichier ordinaire\n"},
        {"zero.DAT",
         "zero.DAT : Impossible de lire le fichier zero.DAT : ce n'est pas un fichier ordinaire\n"},
        {"dossier.carnet",
         "dossier.carnet : Impossible de lire le fichier dossier.carnet : c'est un dossier\n"},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(dir, std::string("convertir ") + c.source);
        EXPECT_EQ(r.status, 1) << c.source;
        // The comparison is exact: standard error holds this one message and no other line, and
        // standard output stays empty.
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(fs::exists(dir.file("good.gsi")));
    EXPECT_FALSE(fs::exists(dir.file("tube.carnet")));
    EXPECT_FALSE(fs::exists(dir.file("zero.carnet")));
    EXPECT_FALSE(fs::exists(dir.file("dossier.obs")));
    EXPECT_EQ(readAll(dir.file("good.carnet")), "carnet vérifié\n");
    EXPECT_EQ(readAll(dir.file("good.obs")), "obs vérifié\n");
}

// site.day1.GSI and site.day2.GSI are both named "site": the second would replace the
// field book and observation file just written from the first.
TEST(Cli, ASecondSourceOfTheRunDoesNotReplaceTheFirstOnesOutputs) {
    // The second folder converts the first source alone and gives the outputs to expect. The other
    // record has 6 spans instead of 12, so an overwrite by site.day2.GSI would show in the
    // comparison.
    TempDir dir, alone;
    writeConfig(dir);
    writeConfig(alone);
    RecordOptions o;
    o.spans = 6;
    dir.write("site.day1.GSI", smallRecord());
    dir.write("site.day2.GSI", generateRecord(o).text);
    // Same base name but another folder, so its outputs are autre/site.carnet and autre/site.obs.
    // It must be converted: a clash is judged on the whole output path, not on the name.
    dir.write("autre/site.day2.GSI", generateRecord(o).text);
    alone.write("site.day1.GSI", smallRecord());
    ASSERT_EQ(cli(alone, "convertir site.day1.GSI").status, 0);

    const CliRun r = cli(dir, "convertir site.day1.GSI site.day2.GSI autre/site.day2.GSI");
    EXPECT_EQ(r.status, 1);
    // Each reduction prints its level check before the observation file it wrote.
    std::string written;
    // rfind with position 0 tests the start of the line without searching the rest.
    for (const std::string &line : linesOf(r.out))
        if (line.rfind("Contrôle niveau : ", 0) != 0)
            written += line + "\n";
    // The exact text shows the order as well as the content: the refused source comes second,
    // prints no written file, and does not stop the third.
    EXPECT_EQ(written, "écrit : site.carnet\nécrit : site.obs\nécrit : autre/site.carnet\nécrit : autre/site.obs\n");
    EXPECT_NE(r.err.find("site.day2.GSI : conversion refusée : elle remplacerait site.carnet, écrit par "
                         "site.day1.GSI dans cette même exécution.\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(stableLines(dir.file("site.carnet")), stableLines(alone.file("site.carnet")));
    EXPECT_EQ(stableLines(dir.file("site.obs")), stableLines(alone.file("site.obs")));

    // The same source twice, or a field book after the record that wrote it.
    const CliRun again = cli(alone, "convertir site.day1.GSI site.carnet");
    // The outputs of the earlier run are still in this folder, and site.day1.GSI may replace them:
    // the refusal covers files written in the same run. The clash is then on site.obs, since a
    // field book given as a source writes no .carnet.
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("site.carnet : conversion refusée : elle remplacerait site.obs, écrit par "
                             "site.day1.GSI"),
              std::string::npos)
        << again.err;
}

// A record that fails on the way to its field book (a staff reading that is not a number)
// leaves no field book, and an old one stays as it was.
TEST(Cli, AFailedStepLeavesNoFileAndKeepsTheOldOne) {
    // Run without and then with an old field book, because a failed step must neither create the
    // file nor touch one that is there.
    for (bool oldOne : {false, true}) {
        TempDir dir;
        writeConfig(dir);
        dir.write("lecture.dat", readAll(fixturePath("dat/reading_nan.dat")));
        if (oldOne)
            dir.write("lecture.carnet", "ancien carnet\n");
        const CliRun r = cli(dir, "convertir lecture.dat");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("Ligne 3 : « nan » refusé"), std::string::npos) << r.err; // the reading is named
        EXPECT_EQ(r.out.find("écrit"), std::string::npos) << r.out;
        if (oldOne)
            EXPECT_EQ(readAll(dir.file("lecture.carnet")), "ancien carnet\n");
        else
            EXPECT_FALSE(fs::exists(dir.file("lecture.carnet")));
        EXPECT_FALSE(fs::exists(dir.file("lecture.obs")));
        // The iterator does not go into subfolders, so ConfigFile counts as one entry whatever it
        // holds. A temporary file left beside the outputs would raise the count.
        std::size_t files = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, oldOne ? 3u : 2u); // ConfigFile, the record, the old field book: no temporary file
    }
}

// A field book corrected by hand and converted again is kept beside the new one; one that
// the conversion writes again unchanged (its date apart) makes no backup.
TEST(Cli, AReplacedFieldBookThatDiffersIsKeptAsABackup) {
    TempDir dir;
    writeConfig(dir);
    dir.write("ligne1.GSI", smallRecord());
    const CliRun first = cli(dir, "convertir ligne1.GSI --vers carnet");
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out.find("ancien carnet"), std::string::npos) << first.out;

    // The same readings again, a second later or not: nothing to keep.
    const std::string fresh = readAll(dir.file("ligne1.carnet"));
    // Two forms of the same file are kept: the whole text to build altered copies from, and the
    // stable lines to recognise a fresh conversion whatever its date.
    const std::string freshLines = stableLines(dir.file("ligne1.carnet"));
    const CliRun same = cli(dir, "convertir ligne1.GSI --vers carnet");
    // The first run printed no backup line, so equal output means that this one printed none
    // either.
    EXPECT_EQ(same.out, first.out);
    EXPECT_FALSE(fs::exists(dir.file("ligne1.carnet.bak")));

    // The second case replaces the middle character with X and keeps the length, so a comparison
    // of file sizes alone would miss the change.
    const struct {
        const char *name;
        std::string old; // the field book on disk before the conversion
    } cases[] = {
        {"a correction", fresh + "CORRIGE\n"},
        {"a changed reading, over the backup before", fresh.substr(0, fresh.size() / 2) + "X" + fresh.substr(fresh.size() / 2 + 1)},
        {"a file of another kind", "ancien carnet\n"},
    };
    // The cases share one folder and their order counts: from the second on, a .bak already exists
    // and must be replaced by the newer old file. The count of four entries shows that backups do
    // not pile up.
    for (const auto &c : cases) {
        dir.write("ligne1.carnet", c.old);
        ::chmod(dir.file("ligne1.carnet").c_str(), 0640);
        const CliRun r = cli(dir, "convertir ligne1.GSI --vers carnet");
        EXPECT_EQ(r.status, 0) << c.name << r.err;
        EXPECT_EQ(r.out, "écrit : ligne1.carnet\nancien carnet conservé : ligne1.carnet.bak\n") << c.name;
        EXPECT_EQ(readAll(dir.file("ligne1.carnet.bak")), c.old) << c.name;
        EXPECT_EQ(stableLines(dir.file("ligne1.carnet")), freshLines) << c.name; // converted anew
        // This is mode 0640, set on the old field book before the run. A newly created file would
        // commonly get 0644, so the check shows that the backup keeps the permissions of the file
        // it preserves.
        EXPECT_EQ(fs::status(dir.file("ligne1.carnet.bak")).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read)
            << c.name;
        std::size_t files = 0;
        for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 4u) << c.name; // ConfigFile, the record, the field book and its backup
    }
}

// A reading cell emptied by hand leaves its span without a foresight: the reduction says
// which span of which traverse yields no height difference.
TEST(Cli, ASpanLackingAReadingIsNamedOnStandardOutput) {
    TempDir dir;
    writeConfig(dir);
    dir.write("vide.carnet", readAll(fixturePath("carnet/emptied_foresight_cell.carnet")));
    const CliRun r = cli(dir, "convertir vide.carnet");
    // A span without a height difference is a warning, not a failure: the rest of the field book
    // is still reduced and the status stays 0.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("WARNING ! 1er cheminement (départ A) : portée arrière A et avant ? ignorée (pas de "
                         "visée avant) : sa "
                         "dénivelée manque\n"),
              std::string::npos)
        << r.out;
    const std::string obs = stableLines(dir.file("vide.obs"));
    EXPECT_NE(obs.find("1001           B "), std::string::npos) << obs;
    // The leading newline ties the search to the start of a line, so an A elsewhere in the file
    // does not count. No observation may start from A, while the one from 1001 to B is still
    // written.
    EXPECT_EQ(obs.find("\nA "), std::string::npos) << obs;
}

// Settings the dialog could not have saved stop the tool before any file is read.
TEST(Cli, SettingsOutOfRangeAreRefusedBeforeAnything) {
    // The value is JSON because the cases mix integers, a real and a string. The last field is how
    // the message shows it, in JSON form: -1.0 keeps its decimal and "poids" its quotes.
    const struct {
        const char *key;
        ordered_json value;
        const char *shown;
    } cases[] = {
        {"nbDec_dist", 100000000, "100000000"},
        {"nbDec_dist", -1, "-1"},
        {"ref_stdv", -1.0, "-1.0"},
        {"methodeSigma", "poids", "\"poids\""},
    };
    for (const auto &c : cases) {
        TempDir dir;
        writeConfig(dir, {{c.key, c.value}});
        dir.write("ligne.GSI", smallRecord());
        const CliRun r = cli(dir, "convertir ligne.GSI");
        EXPECT_EQ(r.status, 1) << c.key;
        // The closing " ;" is part of the search so that the value is matched in full: without it,
        // an expected -1 would also be found in -1.0.
        EXPECT_NE(
            r.err.find(std::string("le réglage de nivellement « ") + c.key + " » vaut " + c.shown + " ;"),
            std::string::npos)
            << r.err;
        EXPECT_FALSE(fs::exists(dir.file("ligne.carnet")));
    }
}

} // namespace

// This test and the next stand outside the unnamed namespace. Its helpers can still be used here,
// because their names are visible in the rest of this source file.
TEST(Cli, ASourceWithNothingToConvertWritesNothingAndFails) {
    const std::string bookWithoutTraverse = "##########   CARNET DE TERRAIN DE NIVELLEMENT   ##########\n\n"
                                            "Id Point       Lect. arr.     Lect. avt      Lect. ray.     Nb mesures"
                                            "     E.M.Q.         Distance       Altitude       Commentaire\n";
    const struct {
        const char *name;
        // A std::string with an explicit length, because the binary case holds zero bytes: built
        // from the pointer alone it would stop after 7 bytes instead of 20. That literal is also
        // split after \x7f, since the E that follows is a hexadecimal digit and would be read as
        // part of the escape.
        std::string bytes;
        const char *said; // on standard error
        bool warned;      // the reader's WARNING line on standard output
    } cases[] = {
        {"vide.GSI", "", "Aucune lecture de nivellement reconnue dans le fichier vide.GSI", true},
        {"binaire.DAT", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20),
         "Aucune lecture de nivellement reconnue dans le fichier binaire.DAT", true},
        {"inconnu.GSI", "ceci n'est pas un relevé\nni une ligne de mots\n",
         "Aucune lecture de nivellement reconnue dans le fichier inconnu.GSI", true},
        {"sans.carnet", bookWithoutTraverse,
         "Aucun cheminement de nivellement dans le carnet sans.carnet : aucun fichier d'observations n'a été écrit.",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeConfig(dir);
        dir.write(c.name, c.bytes);
        // The name is cut at the first dot, so vide.GSI gives vide, the base of the outputs to
        // look for.
        const std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
        const CliRun r = cli(dir, std::string("convertir ") + c.name);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        // Comparing the two booleans checks both directions: the warning must be there when
        // expected and absent for the field book.
        EXPECT_EQ(r.out.find("WARNING : aucune lecture reconnue dans le fichier") != std::string::npos, c.warned)
            << r.out;
        EXPECT_EQ(r.out.find("écrit : "), std::string::npos) << r.out;
        // For sans.carnet this path is the source itself, which exists by design, so the absence
        // check would fail.
        if (std::string(c.name) != "sans.carnet") {
            EXPECT_FALSE(fs::exists(dir.file(base + ".carnet")));
        }
        EXPECT_FALSE(fs::exists(dir.file(base + ".obs")));
    }
}

// The level check is printed with every reduction; --controle turns a disagreement into exit
// status 3, and only a disagreement: an agreeing field book and a failure keep theirs.
TEST(Cli, ControleExitsThreeOnADisagreementWithTheLevel) {
    TempDir dir;
    writeConfig(dir);
    dir.write("h.carnet", readAll(fixturePath("level_check/level_heights.carnet")));
    dir.write("ligne.GSI", smallRecord());
    // The gap is observed minus level: 0.30000 - 0.30030 = -0.00030 m, printed as -0.300 mm.
    const std::string gap = "WARNING ! Contrôle niveau, cheminement n° 1, ligne 13 : dénivelée de 1001 à R2 "
                            "observée 0.30000 m, niveau 0.30030 m, écart -0.300 mm\n";
    struct Case {
        std::string args;
        int status;
        bool gapPrinted;
    };
    // The first two rows differ by --controle alone: the same gap is printed, and the status goes
    // from 0 to 3. In the last row a missing source fails beside the disagreement, and the failure
    // wins with status 1. The rows share a folder, so later ones replace the outputs of earlier
    // ones.
    const Case cases[] = {
        {"convertir h.carnet", 0, true},
        {"convertir h.carnet --controle", 3, true},
        {"convertir ligne.GSI --controle", 0, false},
        {"convertir ligne.GSI h.carnet --controle", 3, true},
        {"convertir h.carnet absent.carnet --controle", 1, true},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.all();
        // This text has a colon after "niveau" where the gap line has a comma, so the gap warning
        // alone cannot satisfy it. The check must be reported in all the rows, even without
        // --controle or beside a failed source.
        EXPECT_NE(r.out.find("Contrôle niveau : "), std::string::npos) << c.args;
        EXPECT_EQ(r.out.find(gap) != std::string::npos, c.gapPrinted) << c.args << "\n" << r.out;
    }
}
