// The conversion pipeline shared by the window and the command-line tool: formats by
// extension, the destination dialog's choices and plans, one conversion step, and the
// texts shown to the user.

#include "Core/Conversion/Conversion.h"

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Formats/COR/COR.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/OBS/OBS.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesIn(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(Conversion, ExtensionTableIsCaseSensitiveAndTakesTheLastDot) {
    const struct {
        const char *fileName;
        const char *extension;
        const char *format; // nullptr: not recognised
    } cases[] = {
        {"r.DAT", "DAT", "DAT"},          {"r.dat", "dat", "DAT"},        {"r.GSI", "GSI", "GSI"},
        {"r.gsi", "gsi", "GSI"},          {"a.b.carnet", "carnet", "carnet"}, {"r.obs", "obs", "obs"},
        {"r.AR", "AR", "AR"},             {"r.dn", "dn", "dn"},           {"r.cor", "cor", "cor"},
        {"survey.Carnet", "Carnet", nullptr}, {"r.OBS", "OBS", nullptr},  {"r.Gsi", "Gsi", nullptr},
        {"r.ar", "ar", nullptr},          {"notes.txt", "txt", nullptr},  {"README", "README", nullptr},
        {"trailing.", "", nullptr},       {"GSI.obs.bak", "bak", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(extensionOf(c.fileName), c.extension);
        const std::optional<std::string> format = formatOfExtension(extensionOf(c.fileName));
        if (c.format)
            EXPECT_EQ(format, std::optional<std::string>(c.format));
        else
            EXPECT_FALSE(format.has_value());
    }
    EXPECT_EQ(dico_formats.size(), 9u);
}

TEST(Conversion, UnrecognisedExtensionMessageNamesTheExtension) {
    EXPECT_EQ(unrecognisedExtensionMessage("txt"),
              "Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans l'éditeur.");
    EXPECT_EQ(unrecognisedExtensionMessage("README"),
              "Les fichiers avec une extension 'README' ne peuvent pas s'ouvrir dans l'éditeur.");
}

TEST(Conversion, FileObjectClassFollowsTheFormatKey) {
    TempDir dir;
    Config config(writeConfig(dir));
    auto make = [&](const char *key, const char *name) { return makeFileObject(key, dir.file(name), config); };
    EXPECT_NE(dynamic_cast<GSI *>(make("GSI", "a.GSI").get()), nullptr);
    EXPECT_NE(dynamic_cast<DAT *>(make("DAT", "a.DAT").get()), nullptr);
    EXPECT_NE(dynamic_cast<Carnet *>(make("carnet", "a.carnet").get()), nullptr);
    EXPECT_NE(dynamic_cast<OBS *>(make("obs", "a.obs").get()), nullptr);
    EXPECT_NE(dynamic_cast<OBS *>(make("AR", "a.AR").get()), nullptr);
    EXPECT_NE(dynamic_cast<OBS *>(make("dn", "a.dn").get()), nullptr);
    EXPECT_NE(dynamic_cast<COR *>(make("cor", "a.cor").get()), nullptr);
    EXPECT_THROW(make("GSI", "absent/b.GSI"), FileError);
}

TEST(Conversion, DestinationDialogChoicesPerFormat) {
    const std::string choose = "Sélectionnez le format de sortie désiré parmi ceux-ci :";
    const DestinationChoice carnet = destinationChoice("carnet");
    EXPECT_EQ(carnet.label, choose);
    EXPECT_EQ(carnet.buttons, (std::vector<std::string>{"GSI", "DAT", "obs"}));
    EXPECT_EQ(carnet.defaultButton, "obs");
    for (const char *format : {"GSI", "DAT", "AR", "dn", "cor"}) {
        SCOPED_TRACE(format);
        const DestinationChoice c = destinationChoice(format);
        EXPECT_EQ(c.label, choose);
        EXPECT_EQ(c.buttons, (std::vector<std::string>{"carnet", "obs"}));
        EXPECT_EQ(c.defaultButton, "carnet");
    }
    const DestinationChoice obs = destinationChoice("obs");
    EXPECT_EQ(obs.label, "Pas de conversion possible depuis un fichier obs de nivellement.");
    EXPECT_TRUE(obs.buttons.empty());
}

TEST(Conversion, OnlyACoordinateFileIsRefusedBeforeTheDialog) {
    EXPECT_EQ(conversionRefusal("cor"), "Pas de conversion possible depuis un fichier de coordonnées cor.");
    // The observation file says it in the destination dialog itself; the others convert.
    for (const char *format : {"GSI", "DAT", "carnet", "obs", "AR", "dn"})
        EXPECT_EQ(conversionRefusal(format), std::nullopt) << format;
}

TEST(Conversion, PlanOfEachButton) {
    using Plan = std::vector<std::string>;
    const struct {
        const char *format;
        const char *button;
        Plan plan;
    } cases[] = {
        {"GSI", "carnet", {"carnet"}}, {"DAT", "carnet", {"carnet"}},  {"GSI", "obs", {"carnet", "obs"}},
        {"DAT", "obs", {"carnet", "obs"}}, {"carnet", "GSI", {"GSI"}}, {"carnet", "DAT", {"DAT"}},
        {"carnet", "obs", {"obs"}},    {"AR", "carnet", {"carnet"}},   {"dn", "obs", {"carnet", "obs"}},
        {"cor", "obs", {"carnet", "obs"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.button);
        EXPECT_EQ(conversionPlan(c.format, c.button), c.plan);
    }
}

TEST(Conversion, ParseErrorReportListsTheErrorsMapThenTheMessage) {
    TempDir dir;
    Config config(writeConfig(dir));
    File file(dir.write("a.carnet", ""), config);
    EXPECT_EQ(parseErrorReport(file, "Ligne 4 : « 1,2 » n'est pas un nombre."),
              "Erreurs rencontrées au parsing du fichier\n\n\nLigne 4 : « 1,2 » n'est pas un nombre.");
    file.errors = {{"Ligne 3", {"a", "b"}}, {"Ligne 7", {"c"}}};
    EXPECT_EQ(parseErrorReport(file, "M"), "Erreurs rencontrées au parsing du fichier\n\n"
                                           "\nLigne 3a\nb\n"
                                           "\nLigne 7c\n"
                                           "\nM");
}

TEST(Conversion, SamePointWarningCountsEveryEntry) {
    EXPECT_EQ(samePointWarning({}), "");
    EXPECT_EQ(samePointWarning({"P1", "P1", "P7"}),
              "Il y a 3 dénivelées avec le même point de départ et d'arrivée : \nP1\nP1\nP7\n");
}

TEST(Conversion, PairingsWithoutWriterWriteNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    const struct {
        const char *name;
        const char *format;
        const char *destination;
    } cases[] = {{"r.AR", "AR", "carnet"}, {"r.dn", "dn", "carnet"}, {"r.cor", "cor", "carnet"},
                 {"r.obs", "obs", "carnet"}, {"r.GSI", "GSI", "obs"}, {"k.carnet", "carnet", "carnet"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(c.name, "");
        std::unique_ptr<File> file = makeFileObject(c.format, path, config);
        file->parse_niv();
        const auto before = filesIn(dir.path());
        const StepResult r = writeDestination(*file, c.format, c.destination);
        EXPECT_FALSE(r.writtenPath.has_value());
        EXPECT_TRUE(r.samePointNames.empty());
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

TEST(Conversion, RecordToFieldBookIsWrittenBesideTheRecord) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path =
        dir.write("Ligne3.aller.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
    std::unique_ptr<File> file = makeFileObject("GSI", path, config);
    file->parse_niv();
    const StepResult r = writeDestination(*file, "GSI", "carnet");
    ASSERT_TRUE(r.writtenPath.has_value());
    EXPECT_EQ(*r.writtenPath, dir.file("Ligne3.carnet"));
    const std::string carnet = readAll(*r.writtenPath);
    EXPECT_NE(carnet.find("* Cheminement n°1 - RA\n"), std::string::npos);
    EXPECT_NE(carnet.find("\n1001 "), std::string::npos);
}

TEST(Conversion, FieldBookPlaceholdersForInstrumentFormats) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("levé.carnet", readAll(fixturePath("conversion/loop_on_same_point.carnet")));
    std::unique_ptr<File> file = makeFileObject("carnet", path, config);
    file->parse_niv();
    for (const char *destination : {"GSI", "DAT"}) {
        const StepResult r = writeDestination(*file, "carnet", destination);
        ASSERT_TRUE(r.writtenPath.has_value());
        EXPECT_EQ(*r.writtenPath, dir.file(std::string("levé_out.") + destination));
        EXPECT_EQ(readAll(*r.writtenPath), "À implémenter...");
    }
}

TEST(Conversion, TurningPointsRemovedWhenForcedOrConfigured) {
    const struct {
        bool setting;
        bool forced;
        bool turningPointKept;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.forced));
        TempDir dir;
        Config config(writeConfig(dir, {{"suppr_crapauds", c.setting}}));
        const std::string gsi = dir.write("L.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
        std::unique_ptr<File> record = makeFileObject("GSI", gsi, config);
        record->parse_niv();
        const std::string carnetPath = *writeDestination(*record, "GSI", "carnet").writtenPath;
        std::unique_ptr<File> carnet = makeFileObject("carnet", carnetPath, config);
        carnet->parse_niv();
        const StepResult r = writeDestination(*carnet, "carnet", "obs", c.forced);
        ASSERT_TRUE(r.writtenPath.has_value());
        EXPECT_EQ(*r.writtenPath, dir.file("L.obs"));
        const std::string obs = readAll(*r.writtenPath);
        EXPECT_EQ(obs.find("1001") != std::string::npos, c.turningPointKept) << obs;
        // A1 -> B2 merged: (1.5 - 1.2) + (1.4 - 1.1).
        if (!c.turningPointKept) {
            EXPECT_NE(obs.find("0.60000"), std::string::npos) << obs;
        }
        EXPECT_TRUE(r.samePointNames.empty());
    }
}

TEST(Conversion, HeightDifferencesOnOnePointAreReported) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("loop.carnet", readAll(fixturePath("conversion/loop_on_same_point.carnet")));
    std::unique_ptr<File> carnet = makeFileObject("carnet", path, config);
    carnet->parse_niv();
    const StepResult r = writeDestination(*carnet, "carnet", "obs");
    EXPECT_EQ(r.samePointNames, (std::vector<std::string>{"A", "B"}));
}
