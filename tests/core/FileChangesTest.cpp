// Files that change under the program, and what the program leaves behind: a record shrunk,
// grown or rewritten by another program while it is read; scratch files of a writing that
// never ended; garbage lines that would fill memory; memory that runs out.
#include "Core/AbstractClasses/File.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "bench/RecordGenerator.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string generated(RecordKind kind, std::size_t spans) {
    RecordOptions o;
    o.kind = kind;
    o.spans = spans;
    return generateRecord(o).text;
}

#ifndef _WIN32
// Gives the file at `path` a time of change long past, so that any writing afterwards
// changes it, however soon it comes.
void ageFile(const std::string &path) {
    const timespec past[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
}

void appendTo(const std::string &path, const std::string &bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// Overwrites the first bytes of the file in place, its size kept.
void overwriteStart(const std::string &path, const std::string &bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

const struct FileChange {
    const char *what;
    std::function<void(const std::string &)> make;
} kChanges[] = {
    {"truncated to 1000 bytes", [](const std::string &p) { ASSERT_EQ(::truncate(p.c_str(), 1000), 0); }},
    {"emptied", [](const std::string &p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); }},
    {"grown", [](const std::string &p) { appendTo(p, "110099+00000X99 \n"); }},
    {"rewritten in place, same size", [](const std::string &p) { overwriteStart(p, "410001+?......2 "); }},
};

#endif

[[maybe_unused]] bool saysChanged(const std::string &message, const std::string &path) {
    return message.find("Le fichier " + path + " a changé pendant sa lecture") != std::string::npos;
}

// The command-line tool's way: the record mapped, then changed by another program, then
// read through the readers' blocks and written. The pages cut off the map must not end the
// process (SIGBUS); the step stops with the message and writes nothing.
TEST(ChangedWhileReading, AMappedRecordChangedAfterLoadingStopsTheConversionNamingIt) {
#ifdef _WIN32
    GTEST_SKIP() << "a file being read is changed through POSIX calls; Windows refuses to shrink a mapped file";
#else
    for (const RecordKind kind : {RecordKind::GSI8, RecordKind::DAT_RA}) {
        for (const FileChange &change : kChanges) {
            SCOPED_TRACE(std::string(recordExtension(kind)) + ", " + change.what);
            TempDir dir;
            Config config(writeConfig(dir));
            const std::string path = dir.write(std::string("rec.") + recordExtension(kind), generated(kind, 3000));
            ageFile(path);
            RunContext run;
            run.setReading(FileReading::Mapped);
            CommandSource source = loadSource(path, recordExtension(kind), config, run);
            change.make(path);
            try {
                convert(std::move(source), {"carnet", "obs"}, false, config, run);
                ADD_FAILURE() << "the conversion went through";
            } catch (const FileError &e) {
                EXPECT_TRUE(saysChanged(e.what(), path)) << e.what();
            }
            EXPECT_EQ(namesInFolder(dir.path()),
                      (std::vector<std::string>{"ConfigFile", std::string("rec.") + recordExtension(kind)}));
            EXPECT_TRUE(run.collected().diagnostics().empty()) << "nothing read from the changed record is said";
        }
    }
#endif
}

// The seam itself: lines of a mapped file read on after the file was cut read as zeros
// instead of raising SIGBUS, and the lines say they can no longer be used.
TEST(ChangedWhileReading, MappedLinesCutOffReadAsZerosAndAreRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "a file being read is changed through POSIX calls; Windows refuses to shrink a mapped file";
#else
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("rec.GSI", generated(RecordKind::GSI8, 2000));
    RunContext run;
    run.setReading(FileReading::Mapped);
    File file(path, config, run);
    const TextLines &lines = file.opened_content;
    ASSERT_GT(lines.size(), std::size_t(2000));
    EXPECT_NO_THROW(lines.requireUnchanged());
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    // The first page was given back once looked at: it is read again from the file, now empty.
    const std::string_view first = lines.storedLine(0);
    EXPECT_EQ(first, std::string(first.size(), '\0'));
    EXPECT_THROW(lines.requireUnchanged(), FileError);
#endif
}

// The window's way: the file read into memory, in pieces; changed between two of them.
TEST(ChangedWhileReading, AFileChangedWhileItIsReadIntoMemoryIsRefused) {
#ifdef _WIN32
    GTEST_SKIP() << "a file being read is changed through POSIX calls; Windows refuses to shrink a mapped file";
#else
    for (const FileChange &change : kChanges) {
        SCOPED_TRACE(change.what);
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write("rec.GSI", generated(RecordKind::GSI8, 30000));
        ASSERT_GT(readAll(path).size(), std::size_t(5) << 20) << "two pieces at least";
        ageFile(path);
        RunContext run;
        int reports = 0;
        run.setProgressListener([&](ProgressStage stage, std::size_t, std::size_t) {
            if (stage == ProgressStage::Reading && reports++ == 0)
                change.make(path);
        });
        try {
            File file(path, config, run);
            ADD_FAILURE() << "the file was loaded";
        } catch (const FileError &e) {
            EXPECT_TRUE(saysChanged(e.what(), path)) << e.what();
        }
    }
#endif
}

TEST(ChangedWhileReading, AnUnchangedFileReadsAsBefore) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string text = generated(RecordKind::GSI8, 30000);
    const std::string path = dir.write("rec.GSI", text);
    std::string lines = text; // as read: line ends CR LF read as "\n"
    lines.erase(std::remove(lines.begin(), lines.end(), '\r'), lines.end());
    for (const FileReading reading : {FileReading::InMemory, FileReading::Mapped}) {
        RunContext run;
        run.setReading(reading);
        File file(path, config, run);
        // Compared whole, not printed: the texts are megabytes long.
        EXPECT_TRUE(file.opened_content.text() == lines) << (reading == FileReading::Mapped ? "mapped" : "in memory");
        EXPECT_NO_THROW(file.opened_content.requireUnchanged());
    }
    EXPECT_TRUE(readFileBytes(path) == text);
}

// --- Scratch files.

#ifndef _WIN32
// Runs `write` in a child process that ends as `end` says, while its AtomicFile is still open.
enum class End { Exits, Killed };
void writeInChildThatDies(const std::string &path, End end) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        AtomicFile file(path);
        file.write(std::string(std::size_t(3) << 20, 'x'));
        if (end == End::Exits)
            ::_exit(0); // no destructor, no commit: as a crash
        (void)!::write(ready[1], "w", 1);
        for (;;)
            file.write("encore une ligne\n");
    }
    ::close(ready[1]);
    if (end == End::Killed) {
        char c;
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::kill(child, SIGKILL);
    }
    ::close(ready[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
}

#endif

TEST(ScratchFiles, AWriteThatDiesLeavesTheFolderAsItWas) {
#ifdef _WIN32
    GTEST_SKIP() << "the writer that dies is a forked child";
#else
    for (const End end : {End::Exits, End::Killed}) {
        SCOPED_TRACE(end == End::Exits ? "exits" : "killed");
        TempDir dir;
        const std::string path = dir.write("big.carnet", "ancien carnet\n");
        writeInChildThatDies(path, end);
        writeInChildThatDies(dir.file("new.obs"), end);
        // Nothing visible, nothing hidden once the next writing in the folder has looked.
        writeFileAtomically(dir.file("other.obs"), "x\n");
        EXPECT_EQ(namesInFolder(dir.path()), (std::vector<std::string>{"big.carnet", "other.obs"}));
        EXPECT_EQ(readAll(path), "ancien carnet\n");
    }
#endif
}

TEST(ScratchFiles, TheNextWriteRemovesOnlyTheLeftoversOfDeadProcessesOfThisProgram) {
#ifdef _WIN32
    GTEST_SKIP() << "the writer that dies is a forked child";
#else
    TempDir dir;
    const std::string dest = dir.file("big.carnet");
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const auto leftover = [&](long pid) {
        const std::string name = scratchFilePattern(dest, pid).substr(dir.path().size() + 1) + "Ab12Cd";
        dir.write(name, "à moitié écrit");
        return name;
    };
    const std::string ofDead = leftover(dead);
    const std::string ofLiving = leftover(static_cast<long>(::getppid()));
    const std::string otherMachine = ".big.carnet." + std::to_string(dead) + "@autre-poste.orvane-Ab12Cd";
    dir.write(otherMachine, "x");
    dir.write("big.carnet.backup", "x");
    dir.write(".big.carnet.orvane-Ab12Cd", "x");
    ASSERT_TRUE(fileExists(dir.file(ofDead)));
    // A new process writes in the folder: the cleaning is made once per folder and process.
    const pid_t writer = ::fork();
    if (writer == 0) {
        writeFileAtomically(dest, "nouveau\n");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<std::string> expected = {".big.carnet.orvane-Ab12Cd", otherMachine, ofLiving, "big.carnet",
                                         "big.carnet.backup"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesInFolder(dir.path()), expected);
    EXPECT_EQ(readAll(dest), "nouveau\n");
#endif
}

// --- Garbage lines.

TEST(GarbageLines, ALineOfMoreWordsThanAnyLevelWritesIsRefusedNamingIt) {
    const auto firstLine = [](RecordKind kind) {
        const std::string text = generated(kind, 3);
        return text.substr(0, text.find('\n') + 1);
    };
    const std::string gsiLine = firstLine(RecordKind::GSI8);
    const std::string datLine = firstLine(RecordKind::DAT_RA);
    const auto words = [](std::size_t n, const char *word) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i)
            s += word;
        return s + "\n";
    };
    const struct {
        const char *what;
        const char *extension;
        std::string text;
        int refusedLine; // 0: not refused for its words
    } cases[] = {
        {"GSI: 65 words on line 2", "GSI", gsiLine + words(65, "110001+0000PT01 "), 2},
        {"GSI: a 20 MB line of words", "GSI", words(2'000'000, "mot-mot-a "), 1},
        {"GSI: 64 words", "GSI", gsiLine + words(64, "110001+0000PT01 "), 0},
        {"DAT: 65 fields", "DAT", datLine + words(65, "x|"), 2},
        {"DAT: 65 words in one field", "DAT", datLine + "For M5|" + words(65, "a "), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Config config(writeConfig(dir));
        const std::string path = dir.write(std::string("rec.") + c.extension, c.text);
        RunContext run;
        const CommandOutcome outcome = convert(loadSource(path, c.extension, config, run), {"carnet"}, false, config, run);
        const bool refused = outcome.parseFailure && outcome.parseFailure->message.find("mots sur une seule ligne") !=
                                                         std::string::npos;
        EXPECT_EQ(refused, c.refusedLine != 0) << (outcome.parseFailure ? outcome.parseFailure->message : "");
        if (c.refusedLine) {
            EXPECT_EQ(outcome.parseFailure->line, c.refusedLine);
            EXPECT_EQ(outcome.parseFailure->message.rfind(fmt::format("Ligne {} : plus de 64 mots", c.refusedLine), 0),
                      0u);
            EXPECT_FALSE(fileExists(dir.file("rec.carnet")));
        }
    }
}

TEST(GarbageLines, WordsAreCountedAcrossBlanksTabsAndForDatBars) {
    const struct {
        const char *line;
        std::size_t most;
        bool bars;
        bool more;
    } cases[] = {
        {"", 0, false, false},       {"a", 0, false, true},     {"  a  b\t", 2, false, false},
        {"a b c", 2, false, true},   {"a|b|c", 2, false, false}, {"a|b|c", 2, true, true},
        {"||a||", 1, true, false},   {"a\r\n", 1, false, false}, {"a b", 1, false, true},
        {"ab", 1, false, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(holdsMoreWordsThan(c.line, c.most, c.bars), c.more) << "« " << c.line << " » " << c.most;
}

// --- Memory.

TEST(FailureText, MemoryFailuresAreToldInFrenchOthersAsTheySay) {
    EXPECT_EQ(failureText(std::bad_alloc()).rfind("Mémoire insuffisante", 0), 0u);
    EXPECT_EQ(failureText(std::length_error("basic_string::_M_create")).rfind("Mémoire insuffisante", 0), 0u);
    EXPECT_EQ(failureText(FileError("Impossible de lire le fichier x : permission refusée")),
              "Impossible de lire le fichier x : permission refusée");
}

} // namespace
