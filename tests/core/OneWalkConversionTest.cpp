// A conversion step writes its file while its source is read (a record to its field book, a
// field book to its observation file): it must give exactly what the parse followed by the
// writing gives (parse_niv, then to_carnet_niv or to_obs_niv): the same files, the same lines
// said in the same order, the same refusals and errors, on one thread or with the writing on
// a thread of its own.

#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"

#include "Core/Common/Errors.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/TraverseConveyor.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

namespace fs = std::filesystem;

namespace {

std::string replaced(std::string text, const std::string &what, const std::string &by) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size()))
        text.replace(at, what.size(), by);
    return text;
}

// A text of the run with its folder and the date of its files put aside.
std::string comparable(const std::string &text, const std::string &dir) {
    std::string out;
    std::size_t begin = 0;
    // Headings name the file with the system's separators.
    const std::string moved = replaced(replaced(text, dir, "<dossier>"), systemPath(dir), "<dossier>");
    while (begin < moved.size()) {
        std::size_t end = moved.find('\n', begin);
        end = end == std::string::npos ? moved.size() : end + 1;
        const std::string_view line(moved.data() + begin, end - begin);
        const bool stamp = line.starts_with("### fichier créé le ") || line.starts_with("*** fichier créé le ");
        out += stamp ? std::string("<date>\n") : std::string(line);
        begin = end;
    }
    return out;
}

// What the user is shown of one step and what it leaves in its folder.
struct Outcome {
    std::string said;
    std::string result;
    std::map<std::string, std::string> files;
};

std::string errorText(const char *stage) {
    try {
        throw;
    } catch (const ValueError &e) {
        return std::string(stage) + " ValueError : " + e.what();
    } catch (const FileError &e) {
        return std::string(stage) + " FileError : " + e.what();
    } catch (const std::exception &e) {
        return std::string(stage) + " autre : " + e.what();
    }
}

std::string resultText(const std::optional<std::string> &refusal, const std::optional<std::string> &written,
                       const std::vector<std::string> &samePointNames, const std::vector<std::string> &notices) {
    std::string text;
    if (refusal)
        text += "refus : " + *refusal + "\n";
    if (written)
        text += "écrit : " + *written + "\n";
    for (const std::string &name : samePointNames)
        text += "même point : " + name + "\n";
    for (const std::string &notice : notices)
        text += "note : " + notice + "\n";
    return text;
}

// The step as the parse followed by the writing: the whole model read, then written; a
// source with nothing in it writes nothing.
std::string parsedThenWritten(const std::string &source, const std::string &format, const std::string &destination,
                              bool forceRemoval, Config &config, RunContext &said) {
    std::unique_ptr<LevelingFile> file = makeLevelingFile(format, source, config, File(source, config).opened_content);
    try {
        file->parse_niv(said);
    } catch (...) {
        return errorText("lecture");
    }
    if (!file->holdsSpan())
        return resultText(destination == "carnet"
                              ? "Aucune lecture de nivellement reconnue dans le fichier " + source
                              : "Aucun cheminement de nivellement dans le carnet " + source +
                                    " : aucun fichier d'observations n'a été écrit.",
                          std::nullopt, {}, file->notices);
    try {
        if (destination == "carnet")
            return resultText(std::nullopt, to_carnet_niv(*file, said), {}, file->notices);
        const ObsWriteResult written = to_obs_niv(static_cast<Carnet &>(*file), forceRemoval, said);
        return resultText(std::nullopt, written.path, written.samePointNames, file->notices);
    } catch (...) {
        return errorText("écriture");
    }
}

// The step as the command runs it, written while the source is read.
std::string walkedOnce(const std::string &source, const std::string &format, const std::string &destination,
                       bool forceRemoval, Config &config, RunContext &said) {
    const CommandOutcome done = convert(loadSource(source, format, config, said), {destination}, forceRemoval, config, said);
    if (done.parseFailure)
        return "lecture ValueError : " + done.parseFailure->message;
    if (done.refusal && done.refusal->kind == Refusal::Kind::Failure) {
        // The writing's error, named as the writing names it.
        const bool value = done.refusal->text.rfind("Impossible d'écrire", 0) != 0;
        return std::string("écriture ") + (value ? "ValueError : " : "FileError : ") + done.refusal->text;
    }
    const StepOutcome &step = done.steps.at(0);
    return resultText(done.refusal ? std::optional<std::string>(done.refusal->text) : std::nullopt, step.written,
                      step.samePointNames, step.notices);
}

// `said` without the level check's lines, which end it when the observation file was written:
// its summary and disagreements.
std::string withoutLevelCheck(const std::string &said) {
    const std::size_t at = said.find("Contrôle niveau : ");
    if (at == std::string::npos)
        return said;
    EXPECT_TRUE(at == 0 || said[at - 1] == '\n') << said;
    std::string kept = said.substr(0, at);
    for (const std::string &line : linesOf(said.substr(at)))
        if (line.rfind("Contrôle niveau : ", 0) != 0 && line.rfind("WARNING ! Contrôle niveau, ", 0) != 0)
            kept += line + "\n";
    return kept;
}

// Runs the step from the source `bytes`, named `name`, in a folder of its own, in one walk
// or as a parse followed by the writing, with `helpers` helper threads.
Outcome runStep(const std::string &name, const std::string &bytes, const std::string &format,
                const std::string &destination, bool forceRemoval, bool oneWalk, unsigned helpers) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string source = dir.write(name, bytes);
    Outcome outcome;
    {
        CapturedDiagnostics said(helpers);
        outcome.result = oneWalk ? walkedOnce(source, format, destination, forceRemoval, config, said)
                                 : parsedThenWritten(source, format, destination, forceRemoval, config, said);
        outcome.said = comparable(said.text(), dir.path());
        // The conversion also holds the reduction against the level's heights, which the
        // parse followed by the writing does not: its lines come last and are compared apart.
        if (oneWalk && destination == "obs")
            outcome.said = withoutLevelCheck(outcome.said);
    }
    outcome.result = comparable(outcome.result, dir.path());
    for (const auto &entry : fs::directory_iterator(dir.path())) {
        const std::string file = entry.path().filename().string();
        if (file != name && entry.is_regular_file())
            outcome.files[file] = comparable(readAll(entry.path().string()), dir.path());
    }
    return outcome;
}

// Runs the step both ways, on one thread and with helpers, and compares everything.
void expectSameBothWays(const std::string &label, const std::string &name, const std::string &bytes,
                        const std::string &format, const std::string &destination, bool forceRemoval = false) {
    for (unsigned helpers : {0u, 1u, 3u}) {
        SCOPED_TRACE(label + " vers " + destination + (forceRemoval ? " (crapauds supprimés)" : "") + ", " +
                     std::to_string(helpers) + " fil(s) d'aide");
        const Outcome model = runStep(name, bytes, format, destination, forceRemoval, false, helpers);
        const Outcome walked = runStep(name, bytes, format, destination, forceRemoval, true, helpers);
        EXPECT_EQ(walked.said, model.said);
        EXPECT_EQ(walked.result, model.result);
        EXPECT_EQ(walked.files.size(), model.files.size()); // no temporary file left either
        for (const auto &[file, text] : model.files) {
            ASSERT_TRUE(walked.files.count(file)) << file;
            EXPECT_TRUE(walked.files.at(file) == text) << file << " differs";
        }
    }
}

std::string generated(RecordKind kind, std::size_t spans, unsigned seed) {
    RecordOptions o;
    o.kind = kind;
    o.spans = spans;
    o.seed = seed;
    return generateRecord(o).text;
}

// A collimation (numbered apart from the traverses in the field book), then a traverse whose
// foresights have no altitude, which the field book's writer names.
const std::string kCollimationThenNoAltitudes = "410001+?......1 \n"
                                                "110001+000000R1 83..08+01000000 \n"
                                                "110002+000000A1 32...8+02000000 331.08+00150000 \n"
                                                "110003+000000A2 32...8+02000000 332.08+00120000 \n"
                                                "410004+?......2 \n"
                                                "110005+000000R1 83..08+01000000 \n"
                                                "110006+000000R1 32...8+02000000 331.08+00150000 \n"
                                                "110007+00001001 32...8+02000000 332.08+00120000 \n"
                                                "110008+00001001 32...8+02000000 331.08+00110000 \n"
                                                "110009+000000R2 32...8+02000000 332.08+00130000 \n";

// One field-book line: the point and the eight columns after it, each 15 characters wide.
std::string carnetLine(const std::vector<std::string> &cells) {
    std::string line;
    for (const std::string &cell : cells)
        line += cell + std::string(cell.size() < 15 ? 15 - cell.size() : 1, ' ');
    return line + "*** \n";
}

// A field book of generated traverses, one whose height difference cannot be written in the
// observation file (180 km) in the middle, and more generated traverses after it.
std::string fieldBookFailingFarIn(std::string &generatedPart) {
    TempDir dir;
    Config config(writeConfig(dir));
    CapturedDiagnostics quiet;
    generatedPart = readAll(writtenFieldBook(
        dir.write("g.GSI", generated(RecordKind::GSI8, 4 * TraverseConveyor::kSpansPerBatch, 3)), config, quiet));
    const std::string unwritable =
        "\n* Cheminement n°1 - RA\n" +
        carnetLine({"X1", "nan", "nan", "nan", "nan", "nan", "nan", "100.00000"}) +
        carnetLine({"X1", "90000.00000", "nan", "nan", "2", "0.00001", "10.00000", "nan"}) +
        carnetLine({"X2", "nan", "-90000.00000", "nan", "2", "0.00001", "10.00000", "nan"});
    return generatedPart + unwritable + generatedPart.substr(generatedPart.find("\n* Cheminement"));
}

} // namespace

// Every record and field book of the fixtures: warnings of the readers and of the writers,
// parse errors, readings that cannot be written, records and field books with nothing in them.
TEST(OneWalkConversion, FixturesGiveWhatTheParseThenTheWritingGive) {
    std::size_t sources = 0;
    for (const char *folder : {"gsi", "dat", "carnet", "conversion", "bad_input"}) {
        std::vector<fs::path> paths;
        for (const auto &entry : fs::directory_iterator(fixturePath(folder)))
            paths.push_back(entry.path());
        std::sort(paths.begin(), paths.end());
        for (const fs::path &path : paths) {
            const std::string file = path.filename().string();
            if (file.find(".expected.") != std::string::npos)
                continue;
            const std::optional<std::string> format = formatOfExtension(extensionOf(file));
            if (!format || (*format != "GSI" && *format != "DAT" && *format != "carnet"))
                continue;
            ++sources;
            const std::string bytes = readAll(path.string());
            const std::string label = std::string(folder) + "/" + file;
            if (*format == "carnet") {
                expectSameBothWays(label, file, bytes, *format, "obs");
                expectSameBothWays(label, file, bytes, *format, "obs", true);
            } else {
                expectSameBothWays(label, file, bytes, *format, "carnet");
            }
        }
    }
    EXPECT_GE(sources, 30u);
    expectSameBothWays("collimation puis cheminement sans altitudes", "colli.GSI", kCollimationThenNoAltitudes, "GSI",
                       "carnet");
    expectSameBothWays("enregistrement vide", "vide.GSI", "", "GSI", "carnet");
    expectSameBothWays("enregistrement sans lecture", "rien.DAT", "For M5|Adr     1|TO  Start-Line  BF  7|\n", "DAT",
                       "carnet");
    expectSameBothWays("carnet vide", "vide.carnet", "", "carnet", "obs");
}

// Records of many batches of traverses, so that the writing runs on its own thread far into
// the file: their field books, and the observation files of those field books.
TEST(OneWalkConversion, GeneratedRecordsAndTheirFieldBooksGiveTheSameFiles) {
    for (RecordKind kind : {RecordKind::GSI8, RecordKind::GSI8_aBF, RecordKind::DAT_RAAR, RecordKind::DAT_aBFFB}) {
        const std::string record = generated(kind, 5 * TraverseConveyor::kSpansPerBatch, 7);
        const std::string name = std::string("levé.") + recordExtension(kind);
        const std::string format = recordExtension(kind);
        expectSameBothWays(recordKindName(kind), name, record, format, "carnet");

        TempDir dir;
        Config config(writeConfig(dir));
        CapturedDiagnostics quiet;
        expectSameBothWays(std::string(recordKindName(kind)) + " (carnet)", "levé.carnet",
                           readAll(writtenFieldBook(dir.write(name, record), config, quiet)), "carnet", "obs");
    }
}


// A record whose field book's writer speaks far in, on its own thread, while the parse goes on.
TEST(OneWalkConversion, WhatTheWriterSaysFarInComesAfterEverythingTheParseSays) {
    const std::string front = generated(RecordKind::GSI8, 3 * TraverseConveyor::kSpansPerBatch, 5);
    const std::string back = generated(RecordKind::GSI8, 2 * TraverseConveyor::kSpansPerBatch, 6);
    const std::string warned = readAll(fixturePath("gsi/double_run_station.gsi")); // said by the parse
    expectSameBothWays("loin dans l'enregistrement", "loin.GSI", front + kCollimationThenNoAltitudes + back + warned,
                       "GSI", "carnet");
}

// The writing fails far into the source, on its own thread: the lines up to the failure are
// said after all the lines of the parse, then its error, and nothing is written. When the
// parse fails further on, only the parse error is shown.
TEST(OneWalkConversion, AWritingErrorFarInWaitsForTheParseAndAParseErrorComesFirst) {
    std::string generatedPart;
    const std::string failsWriting = fieldBookFailingFarIn(generatedPart);
    const std::string cut = readAll(fixturePath("carnet/bad_column.carnet"));
    expectSameBothWays("écriture refusée", "loin.carnet", failsWriting, "carnet", "obs");
    expectSameBothWays("écriture refusée puis lecture refusée", "loin.carnet", failsWriting + cut, "carnet", "obs");

    const Outcome writing = runStep("loin.carnet", failsWriting, "carnet", "obs", false, true, 1);
    EXPECT_EQ(writing.result.rfind("écriture ValueError : La dénivelée de X1 à X2", 0), 0u) << writing.result;
    EXPECT_TRUE(writing.files.empty());
    const Outcome parsing = runStep("loin.carnet", failsWriting + cut, "carnet", "obs", false, true, 1);
    EXPECT_EQ(parsing.result.rfind("lecture ValueError", 0), 0u) << parsing.result;
    EXPECT_TRUE(parsing.files.empty());
}

// A step that fails keeps the old file in place; one that succeeds replaces it.
TEST(OneWalkConversion, AnOldFileIsReplacedOnlyBySuccess) {
    std::string generatedPart;
    const std::string failing = fieldBookFailingFarIn(generatedPart);
    TempDir dir;
    Config config(writeConfig(dir));
    dir.write("ligne.obs", "ancien fichier\n");

    const std::string source = dir.write("ligne.carnet", failing);
    CapturedDiagnostics quiet(1);
    {
        const CommandOutcome failed = convert(loadSource(source, "carnet", config, quiet), {"obs"}, false, config, quiet);
        ASSERT_TRUE(failed.refusal);
        EXPECT_EQ(failed.refusal->kind, Refusal::Kind::Failure);
        EXPECT_TRUE(failed.written.empty());
    }
    EXPECT_EQ(readAll(dir.file("ligne.obs")), "ancien fichier\n");

    dir.write("ligne.carnet", generatedPart);
    const CommandOutcome written = convert(loadSource(source, "carnet", config, quiet), {"obs"}, false, config, quiet);
    ASSERT_TRUE(written.succeeded());
    EXPECT_NE(readAll(dir.file("ligne.obs")).find("* Cheminement n°1\n"), std::string::npos);
    // The field book, the observation file and the settings: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

// The conveyor hands every traverse over once, in order, whatever the batches; a writer's
// error stops the writing but not the counting.
TEST(OneWalkConversion, TheConveyorWritesEveryTraverseInOrderAndStopsAtTheFirstError) {
    for (unsigned helpers : {0u, 1u}) {
        SCOPED_TRACE(helpers);
        for (std::size_t failAt : {std::size_t(0), std::size_t(1500)}) {
            std::vector<std::size_t> seen;
            TraverseConveyor conveyor(
                [&](const CheminementNiv &traverse, DiagnosticSink &said) {
                    const std::size_t n = std::stoul(*traverse.portees.front().lectArr.idPt);
                    if (n == failAt)
                        throw ValueError("refus " + std::to_string(n));
                    said.say("vu " + std::to_string(n));
                    seen.push_back(n);
                },
                helpers > 0);
            CheminementNiv traverse;
            for (std::size_t n = 1; n <= 2000; ++n) {
                for (std::size_t s = 0; s < 1 + n % 7; ++s) {
                    PorteeNiv span;
                    span.lectArr.idPt = std::to_string(n);
                    traverse.addPortee(std::move(span));
                }
                traverse.type = "RAAR";
                conveyor.add(traverse);
                EXPECT_TRUE(traverse.portees.empty());
                EXPECT_EQ(traverse.type, "RA");
            }
            const TraverseConveyor::Done done = conveyor.finish();
            EXPECT_EQ(conveyor.traverses(), 2000u);
            const std::size_t last = failAt ? failAt - 1 : 2000;
            ASSERT_EQ(seen.size(), last);
            ASSERT_EQ(done.said.lines().size(), last);
            for (std::size_t i = 0; i < last; ++i) {
                EXPECT_EQ(seen[i], i + 1);
                EXPECT_EQ(done.said.lines()[i].text, "vu " + std::to_string(i + 1));
            }
            if (failAt) {
                ASSERT_TRUE(done.error);
                EXPECT_THROW(std::rethrow_exception(done.error), ValueError);
            } else {
                EXPECT_FALSE(done.error);
            }
        }
    }
}
