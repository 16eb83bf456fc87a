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

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Names of the direct entries of dir, subfolders included. They are sorted because
// directory_iterator gives no fixed order, and callers compare two listings or a listing with a
// literal one.
std::vector<std::string> filesIn(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The file object of `name`, written in `dir` with `bytes`, after its parse.
std::unique_ptr<File> parsedFile(TempDir &dir, Config &config, const std::string &name, const std::string &format,
                                 const std::string &bytes) {
    // The bytes are on disk before the object is made, and the parse fills it in place. The source
    // therefore already appears in any folder listing taken after this call.
    std::unique_ptr<File> file = makeFileObject(format, dir.write(name, bytes), config);
    file->parse_niv();
    return file;
}

} // namespace

TEST(Conversion, ExtensionTableIsCaseSensitiveAndTakesTheLastDot) {
    const struct {
        const char *fileName;
        const char *extension;
        // A case variant counts only if it has its own key: DAT and dat both give DAT, but Carnet,
        // OBS, Gsi and ar give nothing. A name without a dot, such as README, is its own
        // extension, and a final dot gives an empty one.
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
    // Nine keys for seven formats, since DAT and GSI each have an upper-case and a lower-case
    // entry. A new extension must change this number and should get a row above.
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
    // None of these names is written beforehand. A missing file is accepted here as long as its
    // folder exists: a.GSI gives an object, while absent/b.GSI throws FileError. Refusing a
    // missing source is the work of openSource.
    auto make = [&](const char *key, const char *name) { return makeFileObject(key, dir.file(name), config); };
    EXPECT_NE(dynamic_cast<GSI *>(make("GSI", "a.GSI").get()), nullptr);
    EXPECT_NE(dynamic_cast<DAT *>(make("DAT", "a.DAT").get()), nullptr);
    EXPECT_NE(dynamic_cast<Carnet *>(make("carnet", "a.carnet").get()), nullptr);
    EXPECT_NE(dynamic_cast<OBS *>(make("obs", "a.obs").get()), nullptr);
    // AR and dn share the class of obs, so the object's type alone does not tell these three
    // apart; the format key has to travel with it.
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
    // These formats all get the same two buttons, even cor, which conversionRefusal stops earlier.
    // The dialog's choices are computed without consulting that refusal.
    for (const char *format : {"GSI", "DAT", "AR", "dn", "cor"}) {
        SCOPED_TRACE(format);
        const DestinationChoice c = destinationChoice(format);
        EXPECT_EQ(c.label, choose);
        EXPECT_EQ(c.buttons, (std::vector<std::string>{"carnet", "obs"}));
        EXPECT_EQ(c.defaultButton, "carnet");
    }
    // With no button to offer, the label itself carries the refusal, and the empty list is what
    // tells the two cases apart.
    const DestinationChoice obs = destinationChoice("obs");
    EXPECT_EQ(obs.label, "Pas de conversion possible depuis un fichier obs de nivellement.");
    EXPECT_TRUE(obs.buttons.empty());
}

TEST(Conversion, OnlyACoordinateFileIsRefusedBeforeTheDialog) {
    // A value here is the message to show; nullopt means the destination dialog may be opened.
    EXPECT_EQ(conversionRefusal("cor"), "Pas de conversion possible depuis un fichier de coordonnées cor.");
    // The observation file says it in the destination dialog itself; the others convert.
    for (const char *format : {"GSI", "DAT", "carnet", "obs", "AR", "dn"})
        EXPECT_EQ(conversionRefusal(format), std::nullopt) << format;
}

TEST(Conversion, PlanOfEachButton) {
    using Plan = std::vector<std::string>;
    // A plan lists the destinations to write in order, and the field book is the common middle
    // step. GSI to obs gives carnet then obs, while a source that is already a carnet goes to obs
    // in one step.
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
    // A plain File is enough, as the report uses only the errors map and the message passed in.
    // With an empty map, just the title and the message remain.
    File file(dir.write("a.carnet", ""), config);
    EXPECT_EQ(parseErrorReport(file, "Ligne 4 : « 1,2 » n'est pas un nombre."),
              "Erreurs rencontrées au parsing du fichier\n\n\nLigne 4 : « 1,2 » n'est pas un nombre.");
    // Each entry is a newline, the key, then its texts with a newline after each. Nothing
    // separates the key from its first text, so "Ligne 3" and "a" give "Ligne 3a".
    file.errors = {{"Ligne 3", {"a", "b"}}, {"Ligne 7", {"c"}}};
    EXPECT_EQ(parseErrorReport(file, "M"), "Erreurs rencontrées au parsing du fichier\n\n"
                                           "\nLigne 3a\nb\n"
                                           "\nLigne 7c\n"
                                           "\nM");
}

TEST(Conversion, SamePointWarningCountsEveryEntry) {
    EXPECT_EQ(samePointWarning({}), "");
    // The number is the length of the list, not of its distinct names: P1, P1 and P7 make 3. An
    // empty list gives an empty text, so a caller can test for that.
    EXPECT_EQ(samePointWarning({"P1", "P1", "P7"}),
              "Il y a 3 dénivelées avec le même point de départ et d'arrivée : \nP1\nP1\nP7\n");
}

TEST(Conversion, PairingsWithoutWriterWriteNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    // GSI to obs is here although the dialog offers it: writeDestination performs a single step
    // and does not go through the field book by itself. The plan has to do that.
    const struct {
        const char *name;
        const char *format;
        const char *destination;
    } cases[] = {{"r.AR", "AR", "carnet"}, {"r.dn", "dn", "carnet"}, {"r.cor", "cor", "carnet"},
                 {"r.obs", "obs", "carnet"}, {"r.GSI", "GSI", "obs"}, {"k.carnet", "carnet", "carnet"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<File> file = parsedFile(dir, config, c.name, c.format, "");
        // Taken after parsedFile, which adds the source to this shared folder; a listing taken
        // earlier would differ even if the step wrote nothing.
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
    // The output name is cut at the first dot, not the last: Ligne3.aller.GSI gives Ligne3.carnet.
    // This differs from extensionOf, which looks at the last dot.
    const std::string path =
        dir.write("Ligne3.aller.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
    std::unique_ptr<File> file = makeFileObject("GSI", path, config);
    file->parse_niv();
    const StepResult r = writeDestination(*file, "GSI", "carnet");
    ASSERT_TRUE(r.writtenPath.has_value());
    EXPECT_EQ(*r.writtenPath, dir.file("Ligne3.carnet"));
    const std::string carnet = readAll(*r.writtenPath);
    EXPECT_NE(carnet.find("* Cheminement n°1 - RA\n"), std::string::npos);
    // The leading newline and trailing space make 1001 a whole identifier at the start of a line,
    // so digits inside a reading cannot satisfy the check.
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
        // Instrument formats get an _out suffix, unlike carnet and obs outputs, which take the
        // bare stem.
        EXPECT_EQ(*r.writtenPath, dir.file(std::string("levé_out.") + destination));
        EXPECT_EQ(readAll(*r.writtenPath), "À implémenter...");
    }
}

TEST(Conversion, TurningPointsRemovedWhenForcedOrConfigured) {
    // Either switch is enough to remove the turning point; it stays only when both are false.
    const struct {
        bool setting;
        bool forced;
        bool turningPointKept;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.forced));
        TempDir dir;
        Config config(writeConfig(dir, {{"suppr_crapauds", c.setting}}));
        // The two steps run as the program would chain them: the record is written as a field
        // book, which is then read back from disk. The removal is asked for at the second step,
        // from carnet to obs.
        const std::string gsi = dir.write("L.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
        std::unique_ptr<File> record = makeFileObject("GSI", gsi, config);
        record->parse_niv();
        // Dereferenced without a check, so this relies on the first step having written a field
        // book, which another test covers.
        const std::string carnetPath = *writeDestination(*record, "GSI", "carnet").writtenPath;
        std::unique_ptr<File> carnet = makeFileObject("carnet", carnetPath, config);
        carnet->parse_niv();
        const StepResult r = writeDestination(*carnet, "carnet", "obs", c.forced);
        ASSERT_TRUE(r.writtenPath.has_value());
        EXPECT_EQ(*r.writtenPath, dir.file("L.obs"));
        const std::string obs = readAll(*r.writtenPath);
        // The point's name is searched in the whole text: once its two spans are merged, 1001 must
        // not remain anywhere.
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
    // The names come back in the result even though the step is not refused. The caller turns them
    // into a message with samePointWarning.
    EXPECT_EQ(r.samePointNames, (std::vector<std::string>{"A", "B"}));
}

TEST(Conversion, TheDestinationIsKnownBeforeTheStepAndIsTheFileWritten) {
    TempDir dir;
    Config config(writeConfig(dir));
    const struct {
        const char *name;
        const char *fixture;
        const char *format;
        const char *destination;
        const char *written; // nothing: the pairing writes nothing
    } cases[] = {
        {"L.aller.GSI", "line_through_turning_point.GSI", "GSI", "carnet", "L.carnet"},
        {"b.carnet", "loop_on_same_point.carnet", "carnet", "obs", "b.obs"},
        {"b.carnet", "loop_on_same_point.carnet", "carnet", "GSI", "b_out.GSI"},
        {"b.carnet", "loop_on_same_point.carnet", "carnet", "DAT", "b_out.DAT"},
        {"L.GSI", "line_through_turning_point.GSI", "GSI", "obs", nullptr},
        {"b.carnet", "loop_on_same_point.carnet", "carnet", "carnet", nullptr},
        {"r.obs", nullptr, "obs", "carnet", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.name) + " -> " + c.destination);
        // A row without a fixture gets an empty source. That suits the obs row, whose pairing has
        // no writer whatever the content.
        std::unique_ptr<File> file = parsedFile(
            dir, config, c.name, c.format, c.fixture ? readAll(fixturePath(std::string("conversion/") + c.fixture)) : "");
        // Asked before the step so that a caller can know what would be replaced while the old
        // file is still there. The answer must match the written path, including when both are
        // empty.
        const std::optional<std::string> planned = destinationPath(*file, c.format, c.destination);
        const StepResult r = writeDestination(*file, c.format, c.destination);
        EXPECT_EQ(planned, r.writtenPath);
        if (c.written) {
            EXPECT_EQ(planned, std::optional<std::string>(dir.file(c.written)));
        } else {
            EXPECT_FALSE(planned.has_value());
        }
    }
}

TEST(Conversion, ASourceWithNothingInItWritesNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    const struct {
        const char *name;
        const char *format;
        const char *destination;
        // A std::string rather than a C string, because one row holds zero bytes: built with an
        // explicit length it keeps them, where a C string would end at the first.
        std::string bytes;
        const char *refusal;
    } cases[] = {
        {"vide.GSI", "GSI", "carnet", "", "Aucune lecture de nivellement reconnue dans le fichier "},
        {"binaire.DAT", "DAT", "carnet", std::string("\0\x01\x02\xff\xfe\0\0PK\x03\x04", 12),
         "Aucune lecture de nivellement reconnue dans le fichier "},
        {"mots.GSI", "GSI", "carnet", "410001+?......1 \n", "Aucune lecture de nivellement reconnue dans le fichier "},
        {"sans.carnet", "carnet", "obs",
         "Id Point       Lect. arr.     Lect. avt      Lect. ray.     Nb mesures     E.M.Q.         Distance       "
         "Altitude       Commentaire\n",
         "Aucun cheminement de nivellement dans le carnet "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<File> file = parsedFile(dir, config, c.name, c.format, c.bytes);
        // The message is expected to quote the path as the file object holds it, and the same path
        // is used to delete the source at the end of the round.
        const std::string path = file->path;
        const auto before = filesIn(dir.path());
        const StepResult r = writeDestination(*file, c.format, c.destination);
        EXPECT_FALSE(r.writtenPath.has_value());
        // What sets this case apart from a pairing without a writer is the refusal text: both
        // leave writtenPath empty, but here the user has something to read.
        ASSERT_TRUE(r.refusal.has_value());
        // rfind from position 0 can match only at the start, so this is a prefix test; what
        // follows the path in the message is left free.
        EXPECT_EQ(r.refusal->rfind(std::string(c.refusal) + path, 0), 0u) << *r.refusal;
        EXPECT_EQ(filesIn(dir.path()), before);
        fs::remove(path);
    }
}

TEST(Conversion, PlannedOutputsAreTheFilesTheStepsWrite) {
    using Files = std::vector<std::string>;
    const struct {
        const char *source;
        const char *format;
        Files plan;
        // Names relative to the temporary folder, in writing order. The cor row has a two-step
        // plan but no output, as its first step already writes nothing.
        Files outputs; // beside the source
    } cases[] = {
        {"site.day1.GSI", "GSI", {"carnet", "obs"}, {"site.carnet", "site.obs"}},
        {"L.dat", "DAT", {"carnet"}, {"L.carnet"}},
        {"L.carnet", "carnet", {"obs"}, {"L.obs"}},
        {"levé.carnet", "carnet", {"GSI"}, {"levé_out.GSI"}},
        {"L.carnet", "carnet", {"DAT"}, {"L_out.DAT"}},
        {"r.cor", "cor", {"carnet", "obs"}, {}}, // no field-book writer: nothing, and no second step
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.source);
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string fixture = std::string(c.format) == "carnet"
                                        ? "conversion/loop_on_same_point.carnet"
                                        : "conversion/line_through_turning_point.GSI";
        // DAT needs a fixture in its own syntax and carnet has its own too. The cor row receives
        // the GSI text, which is harmless because that pairing has no writer whatever is read.
        const std::string source =
            dir.write(c.source, std::string(c.format) == "DAT" ? readAll(fixturePath("dat/french_raar.dat"))
                                                               : readAll(fixturePath(fixture)));
        Files expected;
        for (const std::string &o : c.outputs)
            expected.push_back(dir.file(o));
        // Computed before any step runs, from the format, the source path and the plan alone, so
        // none of the outputs has to exist yet.
        EXPECT_EQ(plannedOutputs(c.format, source, c.plan), expected);

        // What the steps really write, each reading the file the step before wrote.
        Files written;
        // Path and format move forward together after each step. For site.day1.GSI the second
        // round opens site.carnet as carnet and writes site.obs.
        std::string path = source, format = c.format;
        for (const std::string &destination : c.plan) {
            std::unique_ptr<File> file = openSource(format, path, config);
            file->parse_niv();
            const StepResult r = writeDestination(*file, format, destination);
            // A step without an output leaves nothing for the next one to read, so the chain stops
            // here, as plannedOutputs must also assume.
            if (!r.writtenPath)
                break;
            written.push_back(*r.writtenPath);
            path = *r.writtenPath;
            format = destination;
        }
        // Compares order as well as names, so a plan that lists the right files in the wrong
        // sequence fails.
        EXPECT_EQ(written, expected);
    }
    // Without a folder, the outputs are beside the source in the working folder.
    EXPECT_EQ(plannedOutputs("GSI", "a.b.GSI", {"carnet", "obs"}), (Files{"a.carnet", "a.obs"}));
}

TEST(Conversion, ARunRefusesASourceThatWouldReplaceWhatAnotherWrote) {
    // refusal only asks and record remembers: the first query finds nothing, and the later ones
    // are refused only because of the two record calls in between.
    RunOutputs run;
    EXPECT_EQ(run.refusal("site.day1.GSI", {"site.carnet", "site.obs"}), std::nullopt);
    run.record("site.day1.GSI", "site.carnet");
    run.record("site.day1.GSI", "site.obs");
    EXPECT_EQ(
        run.refusal("site.day2.GSI", {"site.carnet", "site.obs"}),
        "site.day2.GSI : conversion refusée : elle remplacerait site.carnet, écrit par site.day1.GSI dans "
        "cette même exécution.");
    // The same file under another spelling of its path.
    EXPECT_EQ(run.refusal("./x/../site.carnet", {"./x/../site.obs"}),
              "./x/../site.carnet : conversion refusée : elle remplacerait site.obs, écrit par site.day1.GSI "
              "dans cette même exécution.");
    // The same name in another folder is another file.
    EXPECT_EQ(run.refusal("autre/site.GSI", {"autre/site.carnet", "autre/site.obs"}), std::nullopt);
}

TEST(Conversion, ASourceMustBeAnExistingRegularFile) {
    TempDir dir;
    Config config(writeConfig(dir));
    // Differs from the file written next only in case, so on a case-sensitive file system it is
    // missing although a near match lies beside it.
    const std::string missing = dir.file("good.gsi");
    dir.write("good.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
    try {
        openSource("GSI", missing, config);
        FAIL() << "a missing source was opened";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Impossible de lire le fichier " + missing + " : fichier introuvable");
    }
    // The listing includes the settings folder as well as the source. A stray empty good.gsi, left
    // by opening the path for writing, would show up here.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"ConfigFile", "good.GSI"})); // nothing created
    const std::string pipe = dir.file("tube.carnet");
    // Opening a pipe for reading normally blocks until something writes to it, so the kind of file
    // has to be checked before the open; otherwise this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_THROW(openSource("carnet", pipe, config), FileError);
    EXPECT_NO_THROW(openSource("GSI", dir.file("good.GSI"), config));
}

// A step that fails while writing leaves no new file and keeps the old one: the field book
// of a record holding a reading that is not a number is never half written.
TEST(Conversion, AFailedWritingLeavesNoFileAndKeepsTheOldOne) {
    TempDir dir;
    Config config(writeConfig(dir));
    ObservationNiv back, fore;
    back.idPt = "R1";
    back.typeObs = ReadingKind::Backsight;
    back.lectureMire = std::nan("");
    back.distance = 30;
    back.stdDev = 0.0001;
    // Copies the distance and the deviation too, so the two sights differ only in point, kind and
    // reading, and the NaN is the one value that cannot be written.
    fore = back;
    fore.idPt = "R2";
    fore.typeObs = ReadingKind::Foresight;
    fore.lectureMire = 1.2;
    PorteeNiv span;
    span.lectArr = back;
    span.lectAvt = fore;
    CheminementNiv traverse;
    traverse.addPortee(span);
    ContentFileNiv content;
    content.addCheminement(traverse);

    // The round without a field book comes first, and each round sets up its own starting state.
    // Removing a file that is not there is not an error.
    for (bool oldOne : {false, true}) {
        SCOPED_TRACE(oldOne ? "an old field book" : "no field book yet");
        const std::string source = dir.write("bad.DAT", "");
        if (oldOne)
            dir.write("bad.carnet", "ancien carnet\n");
        else
            fs::remove(dir.file("bad.carnet"));
        // The source on disk is empty and never parsed: the content is set by hand, which puts a
        // NaN in the record without depending on what the reader accepts.
        DAT record(source, config);
        record.contenu_niv = content;
        EXPECT_THROW(writeDestination(record, "DAT", "carnet"), ValueError);
        if (oldOne)
            EXPECT_EQ(readAll(dir.file("bad.carnet")), "ancien carnet\n");
        else
            EXPECT_FALSE(fileExists(dir.file("bad.carnet")));
        // The settings folder and bad.DAT make 2, and the old field book makes 3. A leftover under
        // any name would raise the count, which a check on bad.carnet alone would miss.
        EXPECT_EQ(filesIn(dir.path()).size(), oldOne ? 3u : 2u); // no temporary file either
    }
}
