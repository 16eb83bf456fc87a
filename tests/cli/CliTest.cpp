// Drives the built orvane-cli binary on small records and field books.
#include "Core/Conversion/Conversion.h"
#include "Core/Common/Text.h"
#include "Core/Formats/GSI/GSI.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status;
    std::string out;
    std::string err;
};

CliRun cli(const TempDir &dir, const std::string &args) {
    const std::string out = dir.file("cli.out"), err = dir.file("cli.err");
    const std::string cmd = "cd '" + dir.path() + "' && '" ORVANE_CLI "' " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(cmd.c_str());
    CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readAll(out), readAll(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
}

// The lines of a written file that do not depend on where or when it was written.
std::string stableLines(const std::string &path) {
    std::string kept;
    for (const std::string &line : splitLinesKeepEnds(readAll(path))) {
        if (startsWith(line, "### ") || startsWith(line, "*** /") || startsWith(line, "*** fichier créé le") ||
            startsWith(line, "* Distance fichier"))
            continue;
        kept += line;
    }
    return kept;
}

std::string smallRecord(RecordKind kind = RecordKind::GSI8) {
    RecordOptions o;
    o.kind = kind;
    o.spans = 12;
    o.spansPerTraverse = 5;
    o.intermediatePercent = 30;
    return generateRecord(o).text;
}

const char *kBadCarnet = "Id Point       Lect. arr.     Lect. avt      Lect. ray.     Nb mesures     E.M.Q.         "
                         "Distance       Altitude       Commentaire\n"
                         "\n* Cheminement n°1 - RA\n"
                         "A              nan            nan            nan            nan            nan            "
                         "nan            100.00000      *** \n"
                         "A              1.50000        nan            nan            2              0.00010        "
                         "abc            nan            *** \n"
                         "B              nan            0.50000        nan            2              0.00010        "
                         "20.00000       nan            *** \n";

TEST(Cli, ConvertsARecordIntoTheFilesTheWindowWrites) {
    TempDir dir, reference;
    Config config(writeConfig(reference));
    dir.write("ConfigFile/config.json", readAll(reference.file("ConfigFile/config.json")));
    dir.write("ligne.GSI", smallRecord());
    reference.write("ligne.GSI", smallRecord());

    const CliRun r = cli(dir, "convertir ligne.GSI");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("écrit : ligne.carnet\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("écrit : ligne.obs\n"), std::string::npos) << r.out;

    // The window's two steps, through the same core operations.
    auto record = makeFileObject("GSI", reference.file("ligne.GSI"), config);
    record->parse_niv();
    const std::string carnetPath = *writeDestination(*record, "GSI", "carnet").writtenPath;
    auto carnet = makeFileObject("carnet", carnetPath, config);
    carnet->parse_niv();
    const std::string obsPath = *writeDestination(*carnet, "carnet", "obs").writtenPath;

    EXPECT_EQ(stableLines(dir.file("ligne.carnet")), stableLines(carnetPath));
    EXPECT_EQ(stableLines(dir.file("ligne.obs")), stableLines(obsPath));
    EXPECT_NE(stableLines(obsPath).find("* Cheminement n°1"), std::string::npos);
}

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
    EXPECT_TRUE(startsWith(r.err, "Erreurs rencontrées au parsing du fichier\n\n\n")) << r.err;
    EXPECT_NE(r.err.find("abc"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("faux.obs")));
}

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
    for (const char *args : {"", "convertir", "convertir --vers gsi x.GSI", "convertir --inconnue x.GSI", "tourner x",
                             "convertir x.GSI --config"}) {
        const CliRun r = cli(dir, args);
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.err.find("Usage"), std::string::npos) << args;
    }
    EXPECT_EQ(cli(dir, "--help").status, 0);
    EXPECT_NE(cli(dir, "--version").out.find("orvane-cli"), std::string::npos);
}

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
    ASSERT_EQ(cli(dir, "convertir a/ligne.GSI").status, 0);
    const CliRun r = cli(dir, "convertir b/ligne.GSI --config autre.json");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string a = readAll(dir.file("a/ligne.obs")), b = readAll(dir.file("b/ligne.obs"));
    EXPECT_NE(a.find("Sigma pondéré sur la distance"), std::string::npos);
    EXPECT_NE(b.find("Sigma pondéré sur le nombre de portées"), std::string::npos);
    EXPECT_NE(stableLines(dir.file("a/ligne.obs")), stableLines(dir.file("b/ligne.obs")));
}

TEST(Cli, AMissingSettingsFileFailsEveryFile) {
    TempDir dir;
    dir.write("ligne.GSI", smallRecord());
    const CliRun r = cli(dir, "convertir ligne.GSI");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ConfigFile/config.json"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("ligne.carnet")));
}

} // namespace

TEST(Cli, ASourceWithNothingToConvertWritesNothingAndFails) {
    const std::string bookWithoutTraverse = "##########   CARNET DE TERRAIN DE NIVELLEMENT   ##########\n\n"
                                            "Id Point       Lect. arr.     Lect. avt      Lect. ray.     Nb mesures"
                                            "     E.M.Q.         Distance       Altitude       Commentaire\n";
    const struct {
        const char *name;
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
        const std::string base = std::string(c.name).substr(0, std::string(c.name).find('.'));
        const CliRun r = cli(dir, std::string("convertir ") + c.name);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("WARNING : aucune lecture reconnue dans le fichier") != std::string::npos, c.warned)
            << r.out;
        EXPECT_EQ(r.out.find("écrit : "), std::string::npos) << r.out;
        if (std::string(c.name) != "sans.carnet") {
            EXPECT_FALSE(fs::exists(dir.file(base + ".carnet")));
        }
        EXPECT_FALSE(fs::exists(dir.file(base + ".obs")));
    }
}
