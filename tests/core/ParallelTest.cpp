// Work made on several threads and used in order must look exactly like the same work done
// on one thread: the same results in the same order, the same diagnostic lines in the same
// order, the same first error.
#include "Core/AbstractClasses/File.h"
#include "Core/Common/Diagnostics.h"
#include "Core/Common/Encoding.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

struct Outcome {
    std::vector<std::size_t> used;
    std::string said;
    std::string error;
};

// Parts whose making says lines (every third part), takes a varying time, and may fail
// at `failAt`; using a part says a line too. `helpers` threads help.
Outcome run(std::size_t parts, std::size_t failAt, std::size_t ahead, unsigned helpers) {
    Outcome o;
    CapturedDiagnostics out;
    try {
        runInOrder<std::size_t>(
            helpers, out, parts,
            [&](std::size_t i, DiagnosticSink &said) {
                if (i % 3 == 0)
                    said.say("fait " + std::to_string(i), static_cast<int>(i) + 1);
                if (i % 5 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                if (i == failAt)
                    throw std::runtime_error("échec " + std::to_string(i));
                return i * 10;
            },
            [&](std::size_t part, std::size_t i) {
                EXPECT_EQ(part, i * 10);
                o.used.push_back(i);
                out.say("utilisé " + std::to_string(i));
            },
            ahead);
    } catch (const std::runtime_error &e) {
        o.error = e.what();
    }
    o.said = out.text();
    return o;
}

// The lines of the file at `path` as a plain reading gives them: its bytes decoded, CR LF and
// lone CR read as "\n". What the look over a file, mapped or read into memory, must give.
TextLines plainlyRead(const std::string &path, std::string &encoding) {
    DecodedText decoded = decodeText(readFileBytes(path));
    encoding = decoded.encoding;
    std::string t;
    for (std::size_t r = 0; r < decoded.text.size(); ++r) {
        if (decoded.text[r] == '\r') {
            t += '\n';
            if (r + 1 < decoded.text.size() && decoded.text[r + 1] == '\n')
                ++r;
        } else {
            t += decoded.text[r];
        }
    }
    return TextLines::fromText(std::move(t));
}

// The file at `path` loaded as `reading` says, with `helpers` helper threads.
std::unique_ptr<File> loaded(const std::string &path, Config &config, FileReading reading, unsigned helpers = 0) {
    RunContext run;
    run.setReading(reading);
    run.setHelpers(helpers);
    return std::make_unique<File>(path, config, run);
}

} // namespace

TEST(RunInOrder, SameResultsLinesAndFirstErrorWhateverTheThreads) {
    struct Case {
        std::size_t parts, failAt, ahead;
    };
    const std::vector<Case> cases = {
        {0, 99, 4}, {1, 99, 4}, {2, 99, 2}, {50, 999, 3}, {50, 0, 4}, {50, 17, 4}, {50, 49, 8}, {200, 120, 1},
    };
    for (const Case &c : cases) {
        const Outcome serial = run(c.parts, c.failAt, c.ahead, 0);
        for (unsigned helpers : {1u, 3u}) {
            for (int round = 0; round < 3; ++round) {
                const Outcome threaded = run(c.parts, c.failAt, c.ahead, helpers);
                SCOPED_TRACE(::testing::Message() << c.parts << " parts, failing at " << c.failAt << ", "
                                                  << helpers << " helpers");
                EXPECT_EQ(threaded.used, serial.used);
                EXPECT_EQ(threaded.said, serial.said);
                EXPECT_EQ(threaded.error, serial.error);
            }
        }
    }
    // The serial run itself: every part before the failing one is used, its lines said.
    const Outcome o = run(10, 4, 4, 0);
    EXPECT_EQ(o.used, (std::vector<std::size_t>{0, 1, 2, 3}));
    EXPECT_EQ(o.error, "échec 4");
    EXPECT_EQ(o.said, "fait 0\nutilisé 0\nutilisé 1\nutilisé 2\nfait 3\nutilisé 3\n");
}

TEST(RunInOrder, CapturedLinesKeepTheirLineNumberForTheWindow) {
    CapturedDiagnostics out;
    runInOrder<int>(
        2, out, 6,
        [](std::size_t i, DiagnosticSink &said) {
            said.say("WARNING ! lecture " + std::to_string(i), static_cast<int>(i) + 40);
            return 0;
        },
        [](int, std::size_t) {});
    const DiagnosticCollector &collector = out.collected();
    ASSERT_EQ(collector.diagnostics().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(collector.diagnostics()[i].text, "WARNING ! lecture " + std::to_string(i));
        EXPECT_EQ(collector.diagnostics()[i].line, static_cast<int>(i) + 40);
    }
}

TEST(RunInOrder, NeverHoldsMoreThanItsWindowOfPartsAndStopsWhenUseFails) {
    CapturedDiagnostics out;
    std::atomic<int> made{0}, used{0}, maxAhead{0};
    const std::size_t ahead = 4;
    EXPECT_THROW(runInOrder<int>(
                     3, out, 1000,
                     [&](std::size_t, DiagnosticSink &) {
                         const int a = ++made - used.load();
                         int m = maxAhead.load();
                         while (a > m && !maxAhead.compare_exchange_weak(m, a)) {
                         }
                         return 1;
                     },
                     [&](int, std::size_t i) {
                         ++used;
                         if (i == 300)
                             throw std::logic_error("arrêt");
                     },
                     ahead),
                 std::logic_error);
    // Parts after the failing one may have been made, but no more than the window allows.
    EXPECT_LE(maxAhead.load(), static_cast<int>(ahead) + 1);
    EXPECT_LE(made.load(), 301 + static_cast<int>(ahead));
    EXPECT_EQ(used.load(), 301);
}

TEST(TextLinesRelease, LinesReadBackTheSameAfterTheirBytesAreGivenBack) {
    TempDir dir;
    Config config(writeConfig(dir));
    // Line ends LF (the file's own bytes are mapped) and CR LF (its text without the
    // carriage returns is mapped from a scratch file).
    for (const std::string end : {"\n", "\r\n"}) {
        std::string expected, bytes;
        for (int i = 0; i < 400000; ++i) {
            const std::string line = "R" + std::to_string(i) + "             1.23456        nan";
            expected += line + "\n";
            bytes += line + end;
        }
        const std::string path = dir.write("big.carnet", bytes);
        const std::unique_ptr<File> file = loaded(path, config, FileReading::Mapped);
        const TextLines &lines = file->current_content;
        ASSERT_EQ(lines.size(), 400000u);
        for (std::size_t i = 0; i < lines.size(); i += 1000)
            lines.releaseBefore(i);
        lines.releaseBefore(lines.size());
        EXPECT_EQ(lines.text(), expected);
        EXPECT_EQ(lines[123456], "R123456             1.23456        nan\n");
    }
}

// A big file is looked over in two halves on two cores: the lines, the encoding and the
// carriage returns must come out as when the file is read whole, wherever the half falls,
// through a map of the file or read into memory.
TEST(MappedLoading, BigFilesReadTheSameThroughTheMapWithOneOrTwoCores) {
    TempDir dir;
    std::string body;
    while (body.size() < (std::size_t(9) << 20))
        body += "Point é—ü " + std::to_string(body.size()) + "  1.23456\n";
    struct Case {
        const char *name;
        std::string text;
        bool storedWithCrLf = false;
    };
    std::string crLate = body;
    crLate[crLate.size() - 100] = '\r';
    std::string crEarlyInvalidLate = body;
    crEarlyInvalidLate[10] = '\r';
    crEarlyInvalidLate[crEarlyInvalidLate.size() - 50] = '\xFF';
    std::string noFinalLineEnd = body + "dernière ligne";
    // A character of several bytes astride the middle of the file.
    std::string astride(std::size_t(9) << 20, 'a');
    astride.replace(astride.size() / 2 - 1, 3, "€");
    astride += "\n";
    // A CR LF whose carriage return ends the first half and whose line feed opens the second.
    std::string crLfAstride(std::size_t(9) << 20, 'a');
    crLfAstride.replace(crLfAstride.size() - 2, 2, "\r\n");
    crLfAstride.replace(crLfAstride.size() / 2 - 1, 2, "\r\n");
    const std::vector<Case> cases = {{"plain", body},
                                     {"cr-late", crLate},
                                     {"cr-early-invalid-late", crEarlyInvalidLate},
                                     {"no-final-line-end", noFinalLineEnd},
                                     {"astride", astride},
                                     {"cr-lf-astride", crLfAstride, true}};
    Config config(writeConfig(dir));
    for (const Case &c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".txt", c.text);
        std::string encoding;
        const TextLines plain = plainlyRead(path, encoding);
        for (unsigned helpers : {0u, 1u}) {
            for (const FileReading reading : {FileReading::Mapped, FileReading::InMemory}) {
                const std::unique_ptr<File> file = loaded(path, config, reading, helpers);
                SCOPED_TRACE(::testing::Message() << c.name << ", " << helpers << " helper(s), "
                                                  << (reading == FileReading::Mapped ? "mapped" : "in memory"));
                EXPECT_EQ(file->encoding, encoding);
                EXPECT_TRUE(file->opened_content == plain);
                EXPECT_EQ(file->opened_content.size(), plain.size());
                EXPECT_EQ(file->opened_content.storedWithCrLf(), reading == FileReading::Mapped && c.storedWithCrLf);
            }
        }
    }
}

// The look over a file goes a megabyte at a time. Whatever byte of a block, or of eight
// bytes, a character of several bytes, a bad byte, a NUL, a carriage return or a line
// opening on a blank falls on, the file must load, mapped or read into memory, as a plain
// reading of its bytes gives it.
TEST(MappedLoading, EveryByteOfTheLookReadsAsTheFileReadIntoMemory) {
    TempDir dir;
    Config config(writeConfig(dir));
    std::string base;
    while (base.size() < (std::size_t(1) << 20) + 3000)
        base += "110001+0000000R" + std::to_string(base.size()) + " 32...8+00012345\n";
    const std::vector<std::pair<const char *, std::string>> inserts = {
        {"é", "é"},
        {"€", "€"},
        {"clef", "\xF0\x9D\x84\x9E"},
        {"octet-ff", "\xFF"},
        {"é-coupé", "\xC3" "a"},
        {"suite-seule", "\x80"},
        {"nul", std::string(1, '\0')},
        {"cr-lf", "\r\n"},
        {"cr-seul", "\rx"},
        {"ligne-blanche", "\n "},
        {"ligne-tab", "\n\t"},
        {"ligne-vide", "\n\n"},
        {"ligne-cr-lf-vide", "\n\r\n"},
    };
    std::vector<std::size_t> places;
    for (std::size_t k = 0; k < 10; ++k) {
        places.push_back(k);
        places.push_back((std::size_t(1) << 20) - 5 + k);
        places.push_back(base.size() - 10 + k);
    }
    for (const auto &[name, insert] : inserts) {
        for (const std::size_t at : places) {
            SCOPED_TRACE(::testing::Message() << name << " à l'octet " << at);
            std::string text = base;
            text.replace(at, std::min(insert.size(), text.size() - at), insert);
            const std::string path = dir.write("regard.txt", text);
            std::string encoding;
            const TextLines plain = plainlyRead(path, encoding);
            const std::unique_ptr<File> mapped = loaded(path, config, FileReading::Mapped);
            const std::unique_ptr<File> read = loaded(path, config, FileReading::InMemory);
            ASSERT_EQ(mapped->encoding, encoding);
            ASSERT_EQ(read->encoding, encoding);
            ASSERT_EQ(mapped->inexactText, read->inexactText);
            ASSERT_TRUE(mapped->opened_content == plain);
            ASSERT_TRUE(read->opened_content == plain);
        }
    }
}

// Records written on Windows end their lines in CR LF. They are read where they stand: the
// readers' blocks of lines, the kept lines and a single line come without the carriage
// returns, exactly as the lines of the same file read into memory. A carriage return that
// does not end a line is a line end of its own: such a file is read through a copy.
TEST(MappedLoading, LinesEndingInCrLfReadInBlocksAsTheFileReadIntoMemory) {
    TempDir dir;
    Config config(writeConfig(dir));
    std::string crlf, mixed;
    for (int i = 0; i < 30000; ++i) {
        const std::string line = i % 7 == 0 ? (i % 2 ? "   " : "") : "110001+0000000R" + std::to_string(i);
        crlf += line + "\r\n";
        mixed += line + (i % 3 ? "\r\n" : "\n");
    }
    struct Case {
        const char *name;
        std::string text;
        bool storedWithCrLf;
    };
    const std::vector<Case> cases = {
        {"crlf", crlf, true},
        {"crlf-last-line-without-end", crlf + "dernière ligne", true},
        {"mixed", mixed, true},
        {"lone-cr-inside", "a\rb\r\n" + crlf, false},
        {"lone-cr-last", crlf + "fin\r", false},
    };
    const auto holdsText = [](std::string_view l) { return l.find_first_not_of(" \n") != std::string_view::npos; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.write(std::string(c.name) + ".txt", c.text);
        std::string encoding;
        const TextLines plain = plainlyRead(path, encoding);
        const std::unique_ptr<File> mapped = loaded(path, config, FileReading::Mapped);
        const std::unique_ptr<File> inMemory = loaded(path, config, FileReading::InMemory);
        EXPECT_TRUE(inMemory->opened_content == plain);
        struct {
            const TextLines &opened_content;
        } read{plain};
        const TextLines &lines = mapped->opened_content;
        EXPECT_EQ(lines.storedWithCrLf(), c.storedWithCrLf);
        ASSERT_EQ(lines.size(), read.opened_content.size());

        const EffectiveContent expected = EffectiveContent::filter(read.opened_content, holdsText);
        const EffectiveContent kept = EffectiveContent::filter(lines, holdsText);
        ASSERT_EQ(kept.size(), expected.size());
        // A test that ignores line ends, shown the lines without them, keeps the same lines.
        const EffectiveContent keptWithoutEnds = EffectiveContent::filter(lines, holdsText, LineShown::WithoutEnd);
        ASSERT_EQ(keptWithoutEnds.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); k += 61)
            ASSERT_EQ(keptWithoutEnds.lineNumber(k), expected.lineNumber(k)) << "ligne gardée " << k;
        for (std::size_t i = 0; i < lines.size(); i += 503) {
            std::string_view whole = read.opened_content[i];
            if (!whole.empty() && whole.back() == '\n')
                whole.remove_suffix(1);
            ASSERT_EQ(lines.withoutEnd(i), whole) << "ligne " << i;
        }
        std::string room;
        std::vector<std::string_view> block;
        for (std::size_t from = 0; from < kept.size(); from += 4096) {
            const std::size_t to = std::min(kept.size(), from + 4096);
            kept.cut(from, to, room, block);
            ASSERT_EQ(block.size(), to - from);
            for (std::size_t k = from; k < to; ++k) {
                ASSERT_EQ(block[k - from], expected[k]) << "ligne gardée " << k;
                ASSERT_EQ(kept.lineNumber(k), expected.lineNumber(k));
            }
            // For a reader that ignores line ends: the same lines without their end, nothing
            // copied.
            std::string untouched;
            std::vector<std::string_view> withoutEnds;
            kept.cut(from, to, untouched, withoutEnds, LineShown::WithoutEnd);
            EXPECT_TRUE(untouched.empty());
            ASSERT_EQ(withoutEnds.size(), to - from);
            for (std::size_t k = from; k < to; ++k) {
                std::string_view line = expected[k];
                if (!line.empty() && line.back() == '\n')
                    line.remove_suffix(1);
                ASSERT_EQ(withoutEnds[k - from], line) << "ligne gardée " << k;
            }
        }
        std::string one;
        for (std::size_t i = 0; i < lines.size(); i += 997)
            EXPECT_EQ(lines.line(i, one), read.opened_content[i]);
        // Any other look at the lines sees them without carriage returns too.
        EXPECT_EQ(lines.text(), read.opened_content.text());
        EXPECT_TRUE(lines == read.opened_content);
    }
}

// A file of millions of lines is filtered in two halves on two cores: the kept lines and
// their line numbers are those of one walk, wherever the first line left out stands.
TEST(EffectiveContentFilter, TwoHalvesKeepTheLinesOfOneWalk) {
    const std::size_t n = (std::size_t(1) << 20) + 4321;
    const auto holdsText = [](std::string_view l) { return l.find_first_not_of(" \n") != std::string_view::npos; };
    for (const std::size_t blankAt : {n, std::size_t(5), n / 2 - 1, n / 2, n / 2 + 1, n - 1}) {
        std::string text;
        text.reserve(n * 3);
        for (std::size_t i = 0; i < n; ++i)
            text += i == blankAt ? " \n" : "a\n";
        const TextLines lines = TextLines::fromText(text);
        std::vector<std::size_t> numbers[2];
        for (unsigned helpers : {0u, 1u}) {
            const EffectiveContent kept = EffectiveContent::filter(lines, holdsText, LineShown::Whole, 0, helpers);
            ASSERT_EQ(kept.size(), blankAt == n ? n : n - 1) << blankAt;
            for (std::size_t k = 0; k < kept.size(); k += kept.size() / 64)
                numbers[helpers].push_back(static_cast<std::size_t>(kept.lineNumber(k)));
            numbers[helpers].push_back(static_cast<std::size_t>(kept.lineNumber(kept.size() - 1)));
        }
        EXPECT_EQ(numbers[0], numbers[1]) << blankAt;
        if (blankAt < n - 1) {
            EXPECT_EQ(numbers[1].back(), n) << blankAt; // the last line keeps its number
        }
    }
}
