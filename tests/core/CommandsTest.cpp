// The commands shared by the window and the command-line tool: formats by extension, the
// destination dialog's choices and plans, the conversions and the tools on observation files,
// what they refuse, and the texts shown to the user. Each command reads the text it is given,
// never the file on disk, and gives its outcome as a value.

#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Commands/ObsCommands.h"

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Formats/COR/COR.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/OBS/OBS.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// The text of `name`, written in `dir` with `bytes`, as a command's source.
CommandSource sourceIn(TempDir &dir, Config &config, const std::string &name, const std::string &format,
                       const std::string &bytes, RunContext &run) {
    // The bytes are written first because the source is loaded from disk; the path it carries is
    // therefore the full one inside `dir`, beside which the outputs are expected.
    return loadSource(dir.write(name, bytes), format, config, run);
}

} // namespace

// Recognition needs an exact match of letter case: DAT and dat are both listed, but Gsi and OBS
// are not. A name without a dot gives the whole name as its extension, and a trailing dot gives an
// empty one; neither is recognised.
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
    // Nine keys: GSI and DAT in both cases, and one spelling each for carnet, obs, AR, dn and cor.
    // Adding an extension must change this count and the cases above together.
    EXPECT_EQ(dico_formats.size(), 9u);
}

TEST(Conversion, UnrecognisedExtensionMessageNamesTheExtension) {
    EXPECT_EQ(unrecognisedExtensionMessage("txt"),
              "Les fichiers avec une extension 'txt' ne peuvent pas s'ouvrir dans l'éditeur.");
    EXPECT_EQ(unrecognisedExtensionMessage("README"),
              "Les fichiers avec une extension 'README' ne peuvent pas s'ouvrir dans l'éditeur.");
}

// The format key picks the class, not the file name. AR and dn have no class of their own and
// share OBS. None of these files was written beforehand: a missing file in an existing folder is
// accepted here, whereas a missing folder raises FileError.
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

// This checks only what the dialog offers, not what can be carried out. AR, dn and cor get the
// same two buttons as the instrument records, although `conversionRefusal` turns them down
// afterwards, so the two functions must be kept in mind together when a format is added.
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

// An empty optional means that the conversion is allowed; otherwise the optional holds the text
// for the user. The refusal depends on the source format first: obs, AR, dn and cor are refused
// for both destinations tried, while a field book is refused only as a destination for itself.
TEST(Conversion, OnlyRecordsAndFieldBooksConvert) {
    for (const char *format : {"obs", "AR", "dn", "cor"})
        for (const char *destination : {"carnet", "obs"})
            EXPECT_EQ(conversionRefusal(format, destination),
                      std::string("pas de conversion de nivellement depuis un fichier ") + format + ".")
                << format;
    EXPECT_EQ(conversionRefusal("carnet", "carnet"), "le fichier est déjà un carnet de terrain.");
    for (const char *format : {"GSI", "DAT"})
        for (const char *destination : {"carnet", "obs"})
            EXPECT_EQ(conversionRefusal(format, destination), std::nullopt) << format;
    for (const char *destination : {"obs", "GSI", "DAT"})
        EXPECT_EQ(conversionRefusal("carnet", destination), std::nullopt) << destination;
    EXPECT_EQ(reductionRefusal("carnet"), std::nullopt);
    for (const char *format : {"GSI", "DAT", "obs", "cor"})
        EXPECT_EQ(reductionRefusal(format), "Réduction possible uniquement depuis un fichier carnet.");
}

// A record reaches obs through a field book, so its plan has two steps and leaves both files; a
// field book needs one step. Plans are made even for formats that are refused later: cor to obs
// still gives carnet then obs.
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
    // Each entry is written as a newline, its key, then its items with a newline after each.
    // Nothing separates the key from the first item, hence "Ligne 3a". The message comes last,
    // after one more newline, and with no entries only the title and the message remain.
    file.errors = {{"Ligne 3", {"a", "b"}}, {"Ligne 7", {"c"}}};
    EXPECT_EQ(parseErrorReport(file, "M"), "Erreurs rencontrées au parsing du fichier\n\n"
                                           "\nLigne 3a\nb\n"
                                           "\nLigne 7c\n"
                                           "\nM");
}

// Repeated names are counted and listed as often as they occur: P1 twice and P7 once make 3. An
// empty list gives an empty text, which lets a caller tell that there is nothing to warn about.
TEST(Conversion, SamePointWarningCountsEveryEntry) {
    EXPECT_EQ(samePointWarning({}), "");
    EXPECT_EQ(samePointWarning({"P1", "P1", "P7"}),
              "Il y a 3 dénivelées avec le même point de départ et d'arrivée : \nP1\nP1\nP7\n");
}

TEST(Conversion, PairingsWithoutWriterAreRefusedAndWriteNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics said;
    const struct {
        const char *name;
        const char *format;
        const char *destination;
    } cases[] = {{"r.AR", "AR", "carnet"}, {"r.dn", "dn", "carnet"}, {"r.cor", "cor", "carnet"},
                 {"r.obs", "obs", "carnet"}, {"k.carnet", "carnet", "carnet"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The sources are empty, yet the refusal expected is WrongFormat and not NothingToConvert:
        // the pairing of formats is judged before the content is.
        const CommandSource source = sourceIn(dir, config, c.name, c.format, "", said);
        // The folder is listed after the source is written, so any difference at the end comes
        // from the conversion itself.
        const auto before = namesInFolder(dir.path());
        const CommandOutcome r = convert(source, {c.destination}, false, config, said);
        EXPECT_TRUE(r.written.empty());
        ASSERT_TRUE(r.refusal);
        EXPECT_EQ(r.refusal->kind, Refusal::Kind::WrongFormat);
        EXPECT_EQ(r.refusal->text, *conversionRefusal(c.format, c.destination));
        EXPECT_EQ(namesInFolder(dir.path()), before);
    }
}

// The output name drops everything from the first dot, so "Ligne3.aller.GSI" gives
// "Ligne3.carnet". This differs from the extension lookup, which uses the last dot.
TEST(Conversion, RecordToFieldBookIsWrittenBesideTheRecord) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path =
        dir.write("Ligne3.aller.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
    const CommandOutcome r = convert(loadSource(path, "GSI", config, said), {"carnet"}, false, config, said);
    ASSERT_TRUE(r.succeeded());
    EXPECT_EQ(r.written, std::vector<std::string>{dir.file("Ligne3.carnet")});
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].source, path);
    EXPECT_EQ(r.steps[0].written, dir.file("Ligne3.carnet"));
    const std::string carnet = readAll(dir.file("Ligne3.carnet"));
    EXPECT_NE(carnet.find("* Cheminement n°1 - RA\n"), std::string::npos);
    // The newline before 1001 ties the match to the start of a line, where the point name stands;
    // a 1001 inside a reading or a distance would not count.
    EXPECT_NE(carnet.find("\n1001 "), std::string::npos);
}

TEST(Conversion, FieldBookPlaceholdersForInstrumentFormats) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("levé.carnet", readAll(fixturePath("conversion/loop_on_same_point.carnet")));
    for (const char *destination : {"GSI", "DAT"}) {
        const CommandOutcome r = convert(loadSource(path, "carnet", config, said), {destination}, false, config, said);
        ASSERT_EQ(r.written.size(), 1u);
        EXPECT_EQ(r.written[0], dir.file(std::string("levé_out.") + destination));
        EXPECT_EQ(readAll(r.written[0]), "À implémenter...");
    }
}

TEST(Conversion, TurningPointsRemovedWhenForcedOrConfigured) {
    CapturedDiagnostics said;
    const struct {
        bool setting;
        bool forced;
        bool turningPointKept;
    } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    // Removal happens when either the setting or the forced argument asks for it; the point
    // survives only when both are false. A fresh folder and configuration for each case keep one
    // setting from reaching the next.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + std::to_string(c.forced));
        TempDir dir;
        Config config(writeConfig(dir, {{"suppr_crapauds", c.setting}}));
        const std::string gsi = dir.write("L.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
        // Forced or not, the removal applies to the field book's step only.
        const CommandOutcome r =
            convert(loadSource(gsi, "GSI", config, said), {"carnet", "obs"}, c.forced, config, said);
        ASSERT_EQ(r.written, (std::vector<std::string>{dir.file("L.carnet"), dir.file("L.obs")}));
        // The field book keeps its turning point in all four cases. Only the obs file made from it
        // loses the point, so the field book stays a full account of the readings.
        EXPECT_NE(readAll(dir.file("L.carnet")).find("1001"), std::string::npos);
        const std::string obs = readAll(dir.file("L.obs"));
        EXPECT_EQ(obs.find("1001") != std::string::npos, c.turningPointKept) << obs;
        // A1 -> B2 merged: (1.5 - 1.2) + (1.4 - 1.1).
        if (!c.turningPointKept) {
            EXPECT_NE(obs.find("0.60000"), std::string::npos) << obs;
        }
        // Merging the two spans gives one height difference from A1 to B2, two different points,
        // so nothing is reported in the obs step even when the turning point is gone.
        EXPECT_TRUE(r.steps[1].samePointNames.empty());
    }
}

TEST(Conversion, HeightDifferencesOnOnePointAreReported) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("loop.carnet", readAll(fixturePath("conversion/loop_on_same_point.carnet")));
    const CommandOutcome r = convert(loadSource(path, "carnet", config, said), {"obs"}, false, config, said);
    ASSERT_EQ(r.steps.size(), 1u);
    EXPECT_EQ(r.steps[0].destination, "obs");
    EXPECT_EQ(r.steps[0].samePointNames, (std::vector<std::string>{"A", "B"}));
    // Written commented out, so that a network adjustment takes the file; each named.
    const std::string obs = readAll(dir.file("loop.obs"));
    // The patterns include the exact column spacing, and the leading "*4" or "4" is what separates
    // a commented line from an active one. The two loops are commented out, while the A to B
    // difference keeps the plain code.
    EXPECT_TRUE(hasLineContaining(linesOf(obs), "*4             A              A              0.30000")) << obs;
    EXPECT_TRUE(hasLineContaining(linesOf(obs), "*4             B              B              0.00000")) << obs;
    EXPECT_TRUE(hasLineContaining(linesOf(obs), "4              A              B              0.30000")) << obs;
    EXPECT_TRUE(hasLineContaining(linesOf(said.text()), "WARNING ! Dénivelée de A à A : même point au départ et à "
                                               "l'arrivée, ligne écrite en commentaire (*4)"));
    EXPECT_TRUE(hasLineContaining(linesOf(said.text()), "WARNING ! Dénivelée de B à B"));
    // Read back, they are commented height differences: the tools leave them out.
    OBS back(dir.file("loop.obs"), config);
    back.parse_niv(said);
    std::vector<bool> commented;
    for (const auto &[number, dns] : *back.contenu_niv)
        for (const Denivelee &dn : dns)
            commented.push_back(dn.toComment);
    // The order is that of the file: A to A, A to B, B to B. The middle one must stay active, or
    // the adjustment would lose a valid height difference.
    EXPECT_EQ(commented, (std::vector<bool>{true, false, true}));
}

// The text given is what is converted, not the file on disk: the window converts its
// editor's text, saved or not.
TEST(Conversion, TheTextGivenIsConvertedNotTheFileOnDisk) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string onDisk = readAll(fixturePath("conversion/line_through_turning_point.GSI"));
    const std::string path = dir.write("L.GSI", onDisk);
    std::string edited = onDisk;
    // The first backsight read on the staff as 1.6 instead of 1.5.
    const std::size_t at = edited.find("331.08+00150000");
    // If the fixture changes and the word is no longer found, the test stops here; going on would
    // make `replace` throw on an invalid position. The new word has the same 15 characters, so the
    // rest of the record line keeps its layout.
    ASSERT_NE(at, std::string::npos);
    edited.replace(at, 15, "331.08+00160000");
    // The source is built by hand instead of through `loadSource`, so the path and the text
    // disagree on purpose. The path serves to place the outputs, and the readings must come from
    // the text.
    const CommandOutcome r =
        convert({path, "GSI", TextLines::fromText(edited)}, {"carnet", "obs"}, false, config, said);
    ASSERT_TRUE(r.succeeded());
    EXPECT_EQ(readAll(path), onDisk);
    // The edited reading 1.6 appears in the field book with five decimals, which would be 1.50000
    // had the file on disk been read.
    EXPECT_NE(readAll(dir.file("L.carnet")).find("1.60000"), std::string::npos);
}

// The second step reads the field book just written as the host gives it (the window: as its
// tab loaded it), or from disk when the host gives nothing; the host hears of every file
// written and may keep a file from being replaced.
TEST(Conversion, TheHostSeesEachFileWrittenAndGivesTheNextStepItsText) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics said;
    const std::string gsi = dir.write("L.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
    std::vector<std::string> events;
    CommandHost host;
    // The host is asked before each writing, even when no such file exists yet, as with L.carnet
    // in this first run. Deciding whether there is really something to replace is left to the
    // host.
    host.mayReplace = [&](const std::string &path) {
        events.push_back("remplacer ? " + path);
        return true;
    };
    host.written = [&](const std::string &path) { events.push_back("écrit " + path); };
    host.reopen = [&](const std::string &path) -> std::optional<TextLines> {
        events.push_back("relu " + path);
        return TextLines::fromText(""); // an empty field book: the second step has nothing to reduce
    };
    const CommandOutcome r = convert(loadSource(gsi, "GSI", config, said), {"carnet", "obs"}, false, config, said, host);
    // The order matters to a host: permission, writing, then rereading before the next step.
    // Permission for L.obs is asked before the step finds that it has nothing to reduce, so that
    // question is not followed by an "écrit" event.
    EXPECT_EQ(events, (std::vector<std::string>{"remplacer ? " + dir.file("L.carnet"), "écrit " + dir.file("L.carnet"),
                                                "relu " + dir.file("L.carnet"), "remplacer ? " + dir.file("L.obs")}));
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(r.refusal->kind, Refusal::Kind::NothingToConvert);
    // A later step's refusal does not take back the earlier one: the field book stays on disk and
    // is still listed.
    EXPECT_EQ(r.written, std::vector<std::string>{dir.file("L.carnet")});
    EXPECT_FALSE(fileExists(dir.file("L.obs")));

    // Declined: nothing is written from there on.
    host.mayReplace = [&](const std::string &path) { return path != dir.file("L.obs"); };
    // Clearing `reopen` makes the second step read the field book from disk, so this time it has
    // spans to reduce and only the host's answer stops it.
    host.reopen = {};
    // Declining is neither a refusal nor a parse failure: it sets `declined`, and the outcome
    // still lists the field book, which the host allowed to be replaced.
    const CommandOutcome kept = convert(loadSource(gsi, "GSI", config, said), {"carnet", "obs"}, false, config, said, host);
    EXPECT_TRUE(kept.declined);
    EXPECT_FALSE(kept.succeeded());
    EXPECT_EQ(kept.written, std::vector<std::string>{dir.file("L.carnet")});
    EXPECT_FALSE(fileExists(dir.file("L.obs")));
}

// A parse error names its line as a field, for the window to lead there, and stops the plan:
// the files of the steps before stay.
TEST(Conversion, AParseErrorStopsThePlanWithItsLine) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics said;
    const std::string path =
        dir.write("n.carnet", readAll(fixturePath("conversion/non_number_in_reading.carnet")));
    const CommandOutcome r = convert(loadSource(path, "carnet", config, said), {"obs"}, false, config, said);
    ASSERT_TRUE(r.parseFailure);
    EXPECT_EQ(r.parseFailure->file, path);
    // The line is optional, so its presence is asserted before it is used. The message must begin
    // with the same number, or the window would lead to a line other than the one the user reads
    // about.
    ASSERT_TRUE(r.parseFailure->line);
    EXPECT_EQ(r.parseFailure->message.rfind("Ligne " + std::to_string(*r.parseFailure->line) + " : ", 0), 0u)
        << r.parseFailure->message;
    // The errors map is empty in this case, so the report is the title and the message alone, in
    // the layout that `parseErrorReport` gives.
    EXPECT_EQ(r.parseFailure->report, "Erreurs rencontrées au parsing du fichier\n\n\n" + r.parseFailure->message);
    EXPECT_TRUE(r.written.empty());
    EXPECT_FALSE(fileExists(dir.file("n.obs")));

    const std::string record = dir.write("b.GSI", readAll(fixturePath("conversion/bad_reading_value.GSI")));
    // Here the error is in the first of two steps: the failure names the record, and neither the
    // field book nor the obs file is written.
    const CommandOutcome stopped = convert(loadSource(record, "GSI", config, said), {"carnet", "obs"}, false, config, said);
    ASSERT_TRUE(stopped.parseFailure);
    EXPECT_EQ(stopped.parseFailure->file, record);
    EXPECT_TRUE(stopped.parseFailure->line);
    EXPECT_TRUE(stopped.written.empty());
}

TEST(Conversion, CancellingAtTheNextProgressReportWritesNothingMore) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics said;
    RecordOptions o;
    // Cancelling takes effect at a progress report, so the record must be long enough for the
    // second step to make one before its file is finished.
    o.spans = 20000;
    const std::string gsi = dir.write("long.GSI", generateRecord(o).text);
    dir.write("long.obs", "ancien fichier\n");
    CommandHost host;
    // The user stops the command once the field book is written.
    host.written = [&](const std::string &) { said.cancel(); };
    const CommandOutcome r = convert(loadSource(gsi, "GSI", config, said), {"carnet", "obs"}, false, config, said, host);
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.written, std::vector<std::string>{dir.file("long.carnet")});
    EXPECT_EQ(readAll(dir.file("long.obs")), "ancien fichier\n");
    // Comparing the whole folder also shows that the interrupted step left no temporary file
    // behind.
    EXPECT_EQ(namesInFolder(dir.path()), (std::vector<std::string>{"ConfigFile", "long.GSI", "long.carnet", "long.obs"}));
}

TEST(Conversion, ASourceWithNothingInItWritesNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    const struct {
        const char *name;
        const char *format;
        const char *destination;
        // A `std::string` and not a plain pointer, because the binary case begins with a zero
        // byte: it is built with an explicit length, where a C string would end at once and merely
        // repeat the empty case.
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
    CapturedDiagnostics said;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CommandSource source = sourceIn(dir, config, c.name, c.format, c.bytes, said);
        const std::string path = source.path;
        // Taken after the source is in place, so that the later comparison catches any output,
        // even an empty one.
        const auto before = namesInFolder(dir.path());
        const CommandOutcome r = convert(source, {c.destination}, false, config, said);
        EXPECT_TRUE(r.written.empty());
        ASSERT_TRUE(r.refusal.has_value());
        EXPECT_EQ(r.refusal->kind, Refusal::Kind::NothingToConvert);
        // `rfind` with position 0 tests a prefix: the refusal must start with the expected
        // sentence followed by the source's path, and what follows is left free.
        EXPECT_EQ(r.refusal->text.rfind(std::string(c.refusal) + path, 0), 0u) << r.refusal->text;
        EXPECT_EQ(namesInFolder(dir.path()), before);
        fs::remove(path);
    }
}

// The planned names and the files really written are compared with the same list, so the two
// cannot drift apart unnoticed. Callers can thus learn the outputs before anything is written.
// Instrument formats made from a field book take "_out" before their extension.
TEST(Conversion, PlannedOutputsAreTheFilesTheStepsWrite) {
    CapturedDiagnostics said;
    using Files = std::vector<std::string>;
    const struct {
        const char *source;
        const char *format;
        Files plan;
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
        // The cor case receives the text of a GSI record, which does no harm: its format is
        // refused, so the plan stops at the first step and the expected list is empty.
        const std::string source =
            dir.write(c.source, std::string(c.format) == "DAT" ? readAll(fixturePath("dat/french_raar.dat"))
                                                               : readAll(fixturePath(fixture)));
        Files expected;
        for (const std::string &o : c.outputs)
            expected.push_back(dir.file(o));
        EXPECT_EQ(plannedOutputs(c.format, source, c.plan), expected);

        // What the plan really writes, each step reading the file the step before wrote.
        EXPECT_EQ(convert(loadSource(source, c.format, config, said), c.plan, false, config, said).written, expected);
    }
    // Without a folder, the outputs are beside the source in the working folder.
    EXPECT_EQ(plannedOutputs("GSI", "a.b.GSI", {"carnet", "obs"}), (Files{"a.carnet", "a.obs"}));
}

// Two sources can share an output because names are cut at their first dot: site.day1.GSI and
// site.day2.GSI both give site.carnet. `refusal` only asks, and `record` is what registers an
// output with the source that wrote it, so a run must record each file once written for later
// sources to be checked against it.
TEST(Conversion, ARunRefusesASourceThatWouldReplaceWhatAnotherWrote) {
    RunOutputs run;
    EXPECT_EQ(run.refusal("site.day1.GSI", {"site.carnet", "site.obs"}), std::nullopt);
    run.record("site.day1.GSI", "site.carnet");
    run.record("site.day1.GSI", "site.obs");
    // Both outputs collide here, but the message names only site.carnet, the first in the list,
    // with the source that wrote it.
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
#ifdef _WIN32
    GTEST_SKIP() << "Windows makes no named pipe in a folder";
#else
    TempDir dir;
    Config config(writeConfig(dir));
    // This name differs from the file written next only by the case of its extension, so the check
    // needs a file system that distinguishes case; elsewhere the file would be found.
    const std::string missing = dir.file("good.gsi");
    dir.write("good.GSI", readAll(fixturePath("conversion/line_through_turning_point.GSI")));
    RunContext run;
    try {
        loadSource(missing, "GSI", config, run);
        // Reached only if `loadSource` returns; without it, a missing exception would let the test
        // pass in silence.
        FAIL() << "a missing source was opened";
    } catch (const FileError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "Impossible de lire le fichier " + missing + " : fichier introuvable");
    }
    EXPECT_EQ(namesInFolder(dir.path()), (std::vector<std::string>{"ConfigFile", "good.GSI"})); // nothing created
    const std::string pipe = dir.file("tube.carnet");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Opening a named pipe for reading normally blocks until something writes to it. The refusal
    // must therefore come from the file's type, or the command would hang instead of failing.
    EXPECT_THROW(loadSource(pipe, "carnet", config, run), FileError);
    EXPECT_NO_THROW(loadSource(dir.file("good.GSI"), "GSI", config, run));
#endif
}

// A step that fails while writing leaves no new file and keeps the old one: the field book
// of a record holding a reading that is not a number is never half written.
TEST(Conversion, AFailedWritingLeavesNoFileAndKeepsTheOldOne) {
    TempDir dir;
    Config config(writeConfig(dir));
    ObservationNiv back, fore;
    back.idPt = "R1";
    back.typeObs = ReadingKind::Backsight;
    // The reading that is not a number is what the writer must refuse. The other fields are
    // ordinary values, so the failure can be traced to this one.
    back.lectureMire = std::nan("");
    back.distance = 30;
    back.stdDev = 0.0001;
    // The copy is taken before the point, kind and reading are changed, so the foresight shares
    // only the distance and deviation, and its own reading is valid.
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

    // The folder is shared by both passes. The first removes a field book that is not there, which
    // `fs::remove` accepts without an error; the second puts an old one in place.
    for (bool oldOne : {false, true}) {
        SCOPED_TRACE(oldOne ? "an old field book" : "no field book yet");
        const std::string source = dir.write("bad.DAT", "");
        if (oldOne)
            dir.write("bad.carnet", "ancien carnet\n");
        else
            fs::remove(dir.file("bad.carnet"));
        DAT record(source, config);
        // The content is set directly instead of being parsed, which is why the DAT file can be
        // empty: the bad value reaches the writer without depending on what a reader accepts.
        record.contenu_niv = content;
        CapturedDiagnostics said;
        // Called directly, the writing step lets the ValueError through, so the test sees the
        // failure itself and not a command's outcome.
        EXPECT_THROW(to_carnet_niv(record, said), ValueError);
        if (oldOne)
            EXPECT_EQ(readAll(dir.file("bad.carnet")), "ancien carnet\n");
        else
            EXPECT_FALSE(fileExists(dir.file("bad.carnet")));
        // The settings folder and the record make 2 entries, and the old field book makes 3.
        EXPECT_EQ(namesInFolder(dir.path()).size(), oldOne ? 3u : 2u); // no temporary file either
    }
}
