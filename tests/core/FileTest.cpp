/*
 * Checks how bytes on disk become lines and how text goes back to disk. A File decodes its bytes
 * into opened_content, current_content starts equal to it and follows setCurrentContent, and
 * effective_content holds the lines kept for the tools with their numbers in the full content. The
 * same inputs often go through a plain read and through mappedReading(), and the plain read then
 * serves as the reference. Writing goes through AtomicFile, whose text takes the destination's
 * name only at commit, so the tests look both at the content and at what else remains in the
 * folder.
 */
#include "Core/AbstractClasses/File.h"
#include "Core/Common/Encoding.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/OBS/OBS.h"
#include "Core/Platform/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// One fixture file with the encoding name and the exact lines expected from it. The lines keep
// their line ends, so a last line without one differs from the same line ended by a line feed.
struct EncodingCase {
    const char *fixture;
    const char *encoding;
    std::vector<std::string> lines;
};

class FileEncoding : public ::testing::TestWithParam<EncodingCase> {};

// Compares the decoded lines with literal ones, which makes this the fixed reference for the eight
// fixtures: the mapped test further down only compares two ways of reading with each other. It
// also holds that a freshly loaded file has a current content equal to the opened one.
TEST_P(FileEncoding, DecodesTheLinesWithTheirLineEnds) {
    const EncodingCase &c = GetParam();
    TempDir dir;
    Config config(writeConfig(dir));
    File f(fixturePath(std::string("encoding/") + c.fixture), config);
    EXPECT_EQ(f.encoding, c.encoding);
    EXPECT_EQ(f.opened_content.lines(), c.lines);
    EXPECT_TRUE(f.current_content == f.opened_content);
}

// The expected lines are in UTF-8 whatever the file's encoding. A byte that cannot be decoded
// becomes U+FFFD, written \xEF\xBF\xBD here, instead of failing the load; a byte order mark is not
// part of the first line; an empty file has no lines at all, not one empty line.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FileEncoding,
    ::testing::Values(
        EncodingCase{"ascii.txt", "UTF-8", {"Point R12\n", "Altitude 102.5\n"}},
        EncodingCase{"utf8_accents.txt", "UTF-8", {"Repère élevé à 45° : çà\n", "Fin du relevé\n"}},
        EncodingCase{"windows1252_accents_degree.txt", "WINDOWS-1252",
                     {"Repère élevé à 45° : çà\n", "Fin du relevé €\n"}},
        EncodingCase{"utf8_bom.txt", "UTF-8", {"Repère R1\n", "Fin\n"}},
        EncodingCase{"empty.txt", "UTF-8", {}},
        EncodingCase{"utf8_stray_byte.txt", "UTF-8", {"Repère \xEF\xBF\xBD R1\n"}},
        EncodingCase{"windows1252_undefined_byte.txt", "WINDOWS-1252", {"Repère élevé n° 3 \xEF\xBF\xBD\n"}},
        EncodingCase{"mixed_line_ends.txt", "UTF-8", {"ligne 1\n", "ligne 2\n", "ligne 3"}}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a case, so the
        // extension must go: "ascii.txt" gives "ascii". Fixture names must stay distinct before
        // their first dot, or two cases would bear the same name.
        std::string n = info.param.fixture;
        return n.substr(0, n.find('.'));
    });

TEST(FileEncodingMapped, BatchReadingThroughAMapGivesTheSameLines) {
    TempDir dir;
    Config config(writeConfig(dir));
    const char *fixtures[] = {"ascii.txt",
                              "utf8_accents.txt",
                              "windows1252_accents_degree.txt",
                              "utf8_bom.txt",
                              "empty.txt",
                              "utf8_stray_byte.txt",
                              "mixed_line_ends.txt",
                              "windows1252_undefined_byte.txt"};
    // A plain read and a mapped one must agree on the encoding, on the lines and on the comparison
    // of the contents themselves.
    for (const char *name : fixtures) {
        const std::string path = fixturePath(std::string("encoding/") + name);
        File read(path, config);
        File mapped(path, config, mappedReading());
        EXPECT_EQ(mapped.encoding, read.encoding) << name;
        EXPECT_EQ(mapped.opened_content.lines(), read.opened_content.lines()) << name;
        EXPECT_TRUE(mapped.opened_content == read.opened_content) << name;
    }
    // Carriage returns in awkward places: doubled before a line feed, alone, last in the file, or
    // after the last line feed. No literal result is given: the rule held here is that both ways
    // of reading treat them alike.
    for (const char *text : {"a\r\r\nb\r", "\r\n", "\r", "x\r\ny", "é\r\n\r\nà\n\r"}) {
        const std::string path = dir.write("fins.txt", text);
        File read(path, config);
        File mapped(path, config, mappedReading());
        EXPECT_EQ(mapped.opened_content.lines(), read.opened_content.lines()) << text;
    }
    // A record with CR LF line ends, read through the map as the batch tools read it, is
    // copied without its carriage returns and parses as the same record with LF ends.
    {
        const std::string lf = "410001+?......1 \n110002+000000R1 83..08+08433873 \n"
                               "110003+000000R1 32...8+02000000 331.08+00150000 \n"
                               "110004+00000001 32...8+02000000 332.08+00120000 \n";
        std::string crlf;
        // Each line feed becomes CR LF and other characters are copied, so the two records differ
        // by nothing but their line ends.
        for (char c : lf)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        GSI read(dir.write("lf.GSI", lf), config);
        GSI mapped(dir.write("crlf.GSI", crlf), config, mappedReading());
        EXPECT_EQ(mapped.opened_content.lines(), read.opened_content.lines());
        CapturedDiagnostics diags;
        read.parse_niv(diags);
        mapped.parse_niv(diags);
        // Stops the test when no run was found, since the lines below index the first element of
        // the list.
        ASSERT_EQ(mapped.contenu_niv->listeCheminements.size(), 1u);
        EXPECT_EQ(mapped.contenu_niv->listeCheminements[0].portees[0].lectAvt.idPt, "1");
        // Traced from the last line of the record: the point 00000001 loses its leading zeros and
        // becomes "1", and 332.08+00120000 is read in hundred-thousandths, 120000 / 100000 = 1.2.
        // A carriage return left in the text could upset this parsing.
        EXPECT_DOUBLE_EQ(mapped.contenu_niv->listeCheminements[0].portees[0].lectAvt.lectureMire, 1.2);
    }
    // A mapped record parses as a read one, and its lines outlive the file being replaced.
    const std::string record = dir.write("L.GSI", "410001+?......1 \n110002+000000R1 83..08+08433873 \n");
    // This object must stay alive across the replacement below: its map is what is being tested.
    GSI gsi(record, config, mappedReading());
    if constexpr (platform::kWindows) {
        // Windows refuses to replace a file while it is mapped: the writing fails whole.
        EXPECT_ANY_THROW(writeFileAtomically(record, "autre\n"));
        EXPECT_EQ(readAll(record), "410001+?......1 \n110002+000000R1 83..08+08433873 \n");
    } else {
        // The new text is another file renamed onto this name, so the map still holds the old
        // file's content. Writing into the existing file in place would instead show through the
        // map and change the lines compared below.
        writeFileAtomically(record, "autre\n");
    }
    EXPECT_EQ(gsi.opened_content.lines(),
              (std::vector<std::string>{"410001+?......1 \n", "110002+000000R1 83..08+08433873 \n"}));
}

// The cut is made at the first dot, not at the last: "Ligne3.aller.GSI" gives "Ligne3", so
// everything between the first dot and the extension is lost from the name. The path itself is
// kept whole.
TEST(FileNames, NameIsCutAtTheFirstDotAndFolderKeepsItsSlash) {
    TempDir dir;
    Config config(writeConfig(dir));
    File f(dir.write("Ligne3.aller.GSI", "x\n"), config);
    EXPECT_EQ(f.name, "Ligne3");
    EXPECT_EQ(f.dir_path, dir.path() + "/");
    EXPECT_EQ(f.path, dir.file("Ligne3.aller.GSI"));
    File g(dir.write("a.b.c.GSI", ""), config);
    EXPECT_EQ(g.name, "a");
}

// Constructing a File for reading has an effect on the disk: a path that does not exist is
// created. Code that must not leave an empty file behind has to use File::forWriting or check the
// path beforehand.
TEST(FileNames, AMissingFileIsCreatedEmpty) {
    TempDir dir;
    Config config(writeConfig(dir));
    File f(dir.file("nouveau.obs"), config);
    EXPECT_TRUE(fileExists(dir.file("nouveau.obs")));
    EXPECT_TRUE(f.opened_content.empty());
}

// With File::forWriting, the contents stay empty even when the file exists, and the name and
// folder still come from the path. An empty opened_content therefore does not mean that the file
// on disk is empty.
TEST(FileNames, AFileObjectForWritingReadsNothingAndCreatesNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string old = dir.write("L1.carnet", "ancien carnet\n");
    Carnet c(old, config, File::forWriting);
    EXPECT_TRUE(c.opened_content.empty());
    EXPECT_TRUE(c.effective_content.empty());
    EXPECT_EQ(c.name, "L1");
    EXPECT_EQ(c.dir_path, dir.path() + "/");
    EXPECT_EQ(readAll(old), "ancien carnet\n"); // replaced only by the writing

    // The writing creates the file, when it succeeds: a failed one leaves nothing behind.
    CapturedDiagnostics run;
    OBS o(dir.file("L1.obs"), config, File::forWriting);
    EXPECT_FALSE(fileExists(dir.file("L1.obs")));
    o.writeObsNiv(dir.file("L1.obs"), run);
    EXPECT_TRUE(fileExists(dir.file("L1.obs")));
    // The construction succeeds although the folder does not exist, because nothing touches the
    // disk yet. The error comes from the writing, which must not create the missing folder either.
    OBS absent(dir.file("absent/L1.obs"), config, File::forWriting);
    EXPECT_THROW(absent.writeObsNiv(dir.file("absent/L1.obs"), run), FileError);
    EXPECT_FALSE(fileExists(dir.file("absent")));
}

// Both functions work on the text of the path alone, and these paths need not exist. Only dots
// after the last slash count: "dossier.v2/L1" keeps its folder whole and gives "L1". A name that
// starts with a dot gives an empty name, and a path without a slash an empty folder.
TEST(FileNames, NamesOfTheFilesWrittenBesideAPath) {
    const struct {
        const char *path, *name, *folder;
    } cases[] = {
        {"/d/Ligne3.aller.GSI", "Ligne3", "/d/"},
        {"site.day1.GSI", "site", ""},
        {"a/b/.GSI", "", "a/b/"},
        {"dossier.v2/L1", "L1", "dossier.v2/"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(File::baseNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(File::folderOf(c.path), c.folder) << c.path;
    }
}

// A folder, a device or a named pipe cannot be read as a text file: a clear refusal, never
// an endless wait (a pipe without writer) or an endless read (/dev/zero).
TEST(FileNames, OnlyRegularFilesAreRead) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows makes no named pipe in a folder, nor a link to /dev/zero";
#else
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string pipe = dir.file("tube.GSI");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("dossier.GSI"));
    std::filesystem::create_symlink("/dev/zero", dir.file("zero.GSI"));
    const std::pair<std::string, const char *> cases[] = {
        {pipe, "ce n'est pas un fichier ordinaire"},
        {dir.file("zero.GSI"), "ce n'est pas un fichier ordinaire"},
        {dir.file("dossier.GSI"), "c'est un dossier"},
    };
    // Each path is tried with both ways of reading, since each must refuse before it opens a pipe
    // or reads a device without end.
    for (const auto &[path, why] : cases)
        for (bool mapped : {false, true}) {
            try {
                // The object lives only for its own declaration: the refusal has to come from the
                // constructor, not from a later use of the lines.
                if (mapped)
                    GSI gsi(path, config, mappedReading());
                else
                    GSI gsi(path, config);
                ADD_FAILURE() << path << " was read";
            } catch (const FileError &e) {
                // what() is the full sentence shown to the user, with the path, while reason() is
                // only the part after the colon. Both are compared exactly, so a change of wording
                // must be made here too.
                EXPECT_EQ(std::string(e.what()), "Impossible de lire le fichier " + path + " : " + why);
                EXPECT_EQ(e.reason(), why);
            }
        }
    EXPECT_THROW(requireRegularFile(pipe), FileError);
    try {
        // Unlike the construction of a File, this check refuses a missing path and does not create
        // it, as the fileExists below confirms. An empty regular file passes.
        requireRegularFile(dir.file("absent.GSI"));
        ADD_FAILURE() << "a missing file passed";
    } catch (const FileError &e) {
        EXPECT_EQ(e.reason(), "fichier introuvable");
    }
    EXPECT_FALSE(fileExists(dir.file("absent.GSI")));
    EXPECT_NO_THROW(requireRegularFile(dir.write("r.GSI", "")));
#endif
}

// A missing file is normally created, but here its folder is missing too, so the creation fails.
// The constructor must throw FileError instead of giving an object with no lines, which would look
// like an empty file.
TEST(FileNames, AFileThatCannotBeCreatedFailsTheConstruction) {
    TempDir dir;
    Config config(writeConfig(dir));
    EXPECT_THROW(File(dir.file("absent/dossier.GSI"), config), FileError);
}

// Each line keeps its line feed, so joining the lines gives the text back. "a\n\n  b" makes three
// lines: "a\n", "\n" and "  b". An empty text makes none, and equals a default TextLines.
TEST(TextLines, CutAfterEveryLineFeedAndComparedLineByLine) {
    const TextLines t = TextLines::fromText("a\n\n  b");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0], "a\n");
    EXPECT_EQ(t[1], "\n");
    EXPECT_EQ(t[2], "  b"); // the last line keeps having no line end
    EXPECT_EQ(t.text(), "a\n\n  b");
    EXPECT_TRUE(t == (std::vector<std::string>{"a\n", "\n", "  b"}));
    EXPECT_TRUE(t == TextLines({"a\n", "\n", "  b"}));
    // The same text cut at other places is other lines: the editor cuts at more line ends.
    EXPECT_FALSE(TextLines({"a\vb\n"}) == TextLines({"a\v", "b\n"}));
    EXPECT_FALSE(t == (std::vector<std::string>{"a\n", "\n"}));
    EXPECT_TRUE(TextLines::fromText("").empty());
    EXPECT_TRUE(TextLines() == TextLines::fromText(""));
    std::vector<std::string> walked;
    for (std::string_view line : t)
        walked.emplace_back(line);
    EXPECT_EQ(walked, t.lines());
}

// Two different rules apply. At load, a line of blanks and tabs is dropped like an empty one;
// after setCurrentContent, only a line that is exactly one line feed is dropped, so "   \n" stays.
TEST(EffectiveContent, RecordsDropBlankLinesAtLoadButKeepThemAfterAnEdit) {
    TempDir dir;
    Config config(writeConfig(dir));
    GSI gsi(dir.write("r.GSI", "a\n\n   \t\nb\n"), config);
    EXPECT_EQ(gsi.effective_content.lines(), (std::vector<std::string>{"a\n", "b\n"}));
    // The index counts kept lines from 0, while the number counts lines of the full content from
    // 1: the kept lines are the first and the fourth, so index 1 gives 4.
    EXPECT_EQ(gsi.effective_content.lineNumber(1), 4);

    gsi.setCurrentContent(std::vector<std::string>{"a\n", "\n", "   \n", "b"});
    EXPECT_EQ(gsi.effective_content.lines(), (std::vector<std::string>{"a\n", "   \n", "b"}));
    EXPECT_EQ(gsi.effective_content.lineNumber(2), 4);
}

TEST(EffectiveContent, RecordsReadThroughAMapKeepTheSameLines) {
    // The look over a mapped record counts its first lines that open on a character; the
    // lines kept must be those a line-by-line filter keeps, wherever the first blank, tab or
    // empty line stands: first, in either half of a record the look cuts in two, or nowhere.
    TempDir dir;
    Config config(writeConfig(dir));
    std::string big;
    while (big.size() < (std::size_t(9) << 20))
        big += "110003+000000R1 32...8+00884373 331.08+00329768 \n";
    const std::size_t lines = big.size() / 49;
    const auto atLine = [&](std::size_t k) { return k * 49; };
    std::vector<std::pair<std::string, std::string>> records = {
        {"small", "a\n\n   \t\nb\n"},
        {"firstBlank", "\n a\nb\n"},
        {"tabFirst", "\tb\nc\n\n"},
        {"crlf", "a\r\n\r\n b\r\nc\r\n"},
        {"noBlank", "a\nb\nc"},
        {"bigNone", big},
        {"bigFirstHalf", std::string(big).insert(atLine(lines / 4), "\n")},
        {"bigSecondHalf", std::string(big).insert(atLine(3 * lines / 4), "  \n")},
        {"bigBlankOpening", std::string(big).insert(atLine(3 * lines / 4), " x\n")},
    };
    for (const auto &[name, text] : records) {
        const std::string path = dir.write(name + ".GSI", text);
        GSI read(path, config);
        GSI mapped(path, config, mappedReading());
        // Counts the leading lines of the plain read that do not start with a blank, a tab or a
        // line end. "small" gives 1, "firstBlank" 0 and "noBlank" 3; bigFirstHalf stops at 48149,
        // although many good lines follow.
        std::size_t opening = 0;
        const std::vector<std::string> all = read.opened_content.lines();
        while (opening < all.size() && !all[opening].empty() && std::string(" \t\r\n").find(all[opening][0]) == std::string::npos)
            ++opening;
        EXPECT_EQ(mapped.opened_content.openingOnCharacter(), opening) << name;
        EXPECT_EQ(mapped.effective_content.size(), read.effective_content.size()) << name;
        EXPECT_TRUE(mapped.effective_content.lines() == read.effective_content.lines()) << name;
    }
}

// The tools read an observation file as its editor holds it, saved or not: its lines that
// are not exactly one line feed.
TEST(EffectiveContent, ObservationFilesFollowTheEditorsLines) {
    // Here the rule is the same at load and after an edit: only "\n" is left out, and "  \n" is
    // kept. Leaving it out touches effective_content alone; current_content still has all three
    // lines.
    TempDir dir;
    Config config(writeConfig(dir));
    OBS obs(dir.write("o.obs", "l1\n\nl2\n"), config);
    EXPECT_EQ(obs.effective_content.lines(), (std::vector<std::string>{"l1\n", "l2\n"}));
    obs.setCurrentContent(std::vector<std::string>{"autre\n", "\n", "  \n"});
    EXPECT_EQ(obs.effective_content.lines(), (std::vector<std::string>{"autre\n", "  \n"}));
    EXPECT_EQ(obs.current_content.lines(), (std::vector<std::string>{"autre\n", "\n", "  \n"}));
}

TEST(AtomicFile, AFailedWriteLeavesTheOldFileInPlace) {
    TempDir dir;
    const std::string p = dir.write("carnet.carnet", "ancien contenu\n");
    {
        // The inner block matters: the destructor runs at its end, and it is the destructor that
        // must drop the uncommitted text before the folder is looked at.
        AtomicFile f(p);
        f.write("nouveau contenu partiel");
        // no commit: the writer failed half-way
    }
    EXPECT_EQ(readAll(p), "ancien contenu\n");
    // Counts every entry in the folder, hidden ones included, so a leftover scratch file would
    // make this 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    writeFileAtomically(p, "nouveau\n");
    EXPECT_EQ(readAll(p), "nouveau\n");
}

TEST(AtomicFile, SmallAndLargeFilesAreReplacedWholeKeepingTheirPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no permission bits: its read-only mark is tested in PlatformTest";
#else
    // A large file being replaced is let go by another thread after the rename: the new
    // content must be in place at once, with the old permissions and no file left beside it.
    for (const std::size_t oldSize : {std::size_t(10), std::size_t(16) << 20, std::size_t(40) << 20}) {
        TempDir dir;
        const std::string p = dir.write("levé.carnet", std::string(oldSize, 'a'));
        ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
        const std::string fresh = "nouveau " + std::to_string(oldSize) + "\n";
        writeFileAtomically(p, fresh);
        EXPECT_EQ(readAll(p), fresh) << oldSize;
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask drops the file type from st_mode and keeps the permission bits alone. The new
        // file takes the place of the old one, so its mode has to be carried over on purpose.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << oldSize;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << oldSize;
        // Replaced again at once: the file just written is the one replaced.
        writeFileAtomically(p, "encore\n");
        EXPECT_EQ(readAll(p), "encore\n") << oldSize;
    }
#endif
}

TEST(AtomicFile, AFileMarkedReadOnlyIsRefusedAndAWritableOneKeepsItsMode) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows has no permission bits: its read-only mark is tested in PlatformTest";
#else
    // The rename needs only the folder's permission: the file's own mode decides.
    const struct {
        ::mode_t mode;
        // The owner's write bit decides: 0444, 0400 and 0555 lack it and are refused, while 0200
        // has it and is accepted although its owner cannot read it.
        bool refused;
    } cases[] = {{0444, true}, {0400, true}, {0555, true}, {0644, false}, {0600, false}, {0664, false}, {0200, false}};
    for (const auto &c : cases) {
        TempDir dir;
        const std::string p = dir.write("ligne1.carnet", "ancien\n");
        ASSERT_EQ(::chmod(p.c_str(), c.mode), 0);
        if (c.refused) {
            try {
                writeFileAtomically(p, "nouveau\n");
                ADD_FAILURE() << std::oct << c.mode << " replaced";
            } catch (const FileError &e) {
                EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what(); // names the file
                // Root passes the system's permission checks, so the mode has to be looked at
                // apart from them, and the reason is then worded differently. The test expects the
                // wording that fits the user running it.
                EXPECT_EQ(e.reason(), ::geteuid() == 0 ? "fichier en lecture seule" : "permission refusée");
            }
            ::chmod(p.c_str(), 0644);
            EXPECT_EQ(readAll(p), "ancien\n") << std::oct << c.mode;
        } else {
            writeFileAtomically(p, "nouveau\n");
            ::chmod(p.c_str(), c.mode | 0400);
            // For mode 0200 this reading works only because the chmod above added the owner's read
            // bit.
            EXPECT_EQ(readAll(p), "nouveau\n") << std::oct << c.mode;
        }
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        if (!c.refused) {
            EXPECT_EQ(st.st_mode & 07777, c.mode | 0400) << std::oct << c.mode;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << std::oct << c.mode;
    }
#endif
}

TEST(AtomicFile, TextsLongerThanOnePieceOfWritingArriveWholeAndInOrder) {
    // The text goes to the system in pieces of a few hundred kilobytes: every byte must land
    // once and in its place, whether the text comes in one call or in calls across the edges.
    const auto text = [](std::size_t n) {
        std::string t(n, '\0');
        // The first term alone repeats every 90 bytes; i / 4093 shifts the pattern by one every
        // 4093 bytes, so pieces swapped, lost or written twice show up. The result stays between
        // '!' and 'z': i = 1 gives 131 % 90 = 41, which is 'J'.
        for (std::size_t i = 0; i < n; ++i)
            t[i] = static_cast<char>('!' + (i * 131 + i / 4093) % 90);
        return t;
    };
    // One byte below 256 KiB, exactly 256 KiB, one above, then a text of several pieces with an
    // uneven end.
    for (const std::size_t n : {std::size_t(256 << 10) - 1, std::size_t(256 << 10), std::size_t(256 << 10) + 1,
                                (std::size_t(1) << 20) * 3 + 7}) {
        TempDir dir;
        const std::string whole = text(n);
        const std::string once = dir.file("une.obs");
        writeFileAtomically(once, whole);
        EXPECT_EQ(readAll(once), whole) << n;

        const std::string inCalls = dir.file("morceaux.obs");
        AtomicFile f(inCalls);
        // The step divides none of these sizes, so calls end away from round boundaries. For
        // 262143 bytes they start at 0, 100003 and 200006, and substr shortens the last one to
        // 62137 bytes.
        for (std::size_t at = 0, step = 100003; at < n; at += step)
            f.write(std::string_view(whole).substr(at, step));
        // Without this call the destructor would drop the text and the file would not appear.
        f.commit();
        EXPECT_EQ(readAll(inCalls), whole) << n;
    }
}

TEST(AtomicFile, AnUnwritableFolderIsReported) {
    TempDir dir;
    EXPECT_THROW(writeFileAtomically(dir.file("absent/x.obs"), "x"), FileError);
}

// tm_mon counts from 0 and tm_year from 1900, so 3 is April, written 4. Setting the zone to UTC
// makes the local stamp show the same hour as the universal time given, wherever the test runs.
TEST(LocalStampText, WritesNumbersWithoutLeadingZeros) {
    setTimeZone("UTC");
    std::tm tm {};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 3;
    tm.tm_mday = 3;
    tm.tm_hour = 12;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    EXPECT_EQ(localStampText(universalTime(tm)), "3/4/2026 à 12:5:7");
}

} // namespace

// inexactText is empty when the decoded text can be turned back into the file's own bytes, and
// otherwise says why not. A U+FFFD in the text is no proof of loss: the file may hold that
// character itself, as in the second case, or a stray byte may have been replaced by it, as in the
// last. The strings with NUL bytes are given their lengths, 7 and 11, because a plain literal
// would stop at the first NUL, after "ab".
TEST(FileExactText, BytesThatTheTextCannotGiveBackAreNamed) {
    const struct {
        const char *what;
        std::string bytes;
        const char *reason; // empty: the text gives the bytes back
    } cases[] = {
        {"plain ASCII", "A 1.5\nB 2.5\n", ""},
        {"UTF-8 holding a replacement character itself", "point \xEF\xBF\xBD\n", ""},
        {"Windows-1252 accents", "rep\xe8re \xb0 d\xe9j\xe0\n", ""},
        {"NUL bytes", std::string("ab\0\0cd\n", 7), "il contient des octets nuls"},
        {"NUL bytes in lines ending in CR LF", std::string("ab\0cd\r\nef\r\n", 11), "il contient des octets nuls"},
        {"a stray byte in UTF-8", "r\xc3\xa9p\xc3\xa8re \xff fin \xc3\xa9t\xc3\xa9\n",
         "il contient des octets qui ne sont pas du texte en UTF-8"},
    };
    TempDir dir;
    Config config(writeConfig(dir));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        File file(dir.write("f.obs", c.bytes), config);
        EXPECT_EQ(file.inexactText, c.reason) << file.encoding;
        // Reads the file that the line above has just written under the same name, so the order of
        // the two matters.
        File mapped(dir.file("f.obs"), config, mappedReading());
        // Read through a map only when valid UTF-8: the same answer then.
        if (std::string(c.reason) != "il contient des octets qui ne sont pas du texte en UTF-8") {
            EXPECT_EQ(mapped.inexactText, c.reason);
        }
    }
}
