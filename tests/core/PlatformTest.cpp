// What differs between Linux and Windows, run on both (the Windows build runs under Wine):
// the line break of written text, the default encoding and the encodings the system converts,
// paths with a drive letter, backslashes and accented folder names, the read-only mark.
#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Encoding.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// `path` as a user of the system would type it: on Windows with backslashes (Wine shows the
// Linux tree as drive Z:), elsewhere as it is.
std::string nativePath(const std::string &path) {
    return systemPath(absoluteNormalPath(path));
}

} // namespace

TEST(Platform, WrittenTextEndsItsLinesWithThePlatformsLineBreakAndCopiesKeepTheirBytes) {
    TempDir dir;
    const std::string path = dir.file("ligne.obs");
    const struct {
        AtomicFile::LineBreaks breaks;
        const char *text;
        const char *onLinux;
        const char *onWindows;
    } cases[] = {
        {AtomicFile::LineBreaks::Platform, "4 A B\n4 B C\n", "4 A B\n4 B C\n", "4 A B\r\n4 B C\r\n"},
        {AtomicFile::LineBreaks::Platform, "sans fin de ligne", "sans fin de ligne", "sans fin de ligne"},
        {AtomicFile::LineBreaks::Platform, "\n\n", "\n\n", "\r\n\r\n"},
        // A copy of a file's bytes (the backup of a field book) keeps them as they are.
        {AtomicFile::LineBreaks::AsGiven, "a\r\nb\nc\r", "a\r\nb\nc\r", "a\r\nb\nc\r"},
    };
    for (const auto &c : cases) {
        writeFileAtomically(path, c.text, c.breaks);
        EXPECT_EQ(readFileBytes(path), platform::kWindows ? c.onWindows : c.onLinux) << c.text;
    }
    // Written in blocks as a field book is: a line break cut by no block.
    AtomicFile file(path);
    BlockWriter out(file);
    std::string expected;
    for (int i = 0; i < 50000; ++i) {
        out.add("1001           1.23456\n");
        expected += "1001           1.23456";
        expected += platform::kLineBreak;
    }
    out.flush();
    file.commit();
    EXPECT_TRUE(readFileBytes(path) == expected);
}

TEST(Platform, TheDefaultEncodingIsTheSystemsAndConvertsBothWays) {
    const std::string encoding = platform::defaultEncoding();
    if constexpr (platform::kWindows)
        EXPECT_TRUE(encoding == "UTF-8" || encoding.rfind("WINDOWS-", 0) == 0) << encoding;
    else
        EXPECT_EQ(encoding, "UTF-8");
    // Letters of the surveyors' point names, through the default encoding and back.
    const std::string names = "Borne Relevé n°3 à Évreux";
    EXPECT_EQ(decodeWith(encodeTo(names, encoding), encoding), names) << encoding;

    // The same bytes decode alike on both systems (iconv on Linux, the code pages of Windows).
    const struct {
        const char *encoding;
        std::string bytes;
        const char *utf8;
    } cases[] = {
        {"WINDOWS-1252", "Relev\xE9 \x80 \x9C", "Relevé € œ"},
        {"ISO-8859-15", "\xA4 \xE9", "€ é"},
        {"ISO-8859-1", "\xE0 \xFF", "à ÿ"},
        {"UTF-16LE", std::string("R\0\xE9\0\n\0", 6), "Ré\n"},
        {"UTF-16BE", std::string("\0R\0\xE9\0\n", 6), "Ré\n"},
        {"UTF-32LE", std::string("\xAC\x20\0\0", 4), "€"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(decodeWith(c.bytes, c.encoding), c.utf8) << c.encoding;
        EXPECT_EQ(encodeTo(c.utf8, c.encoding), c.bytes) << c.encoding;
    }
    // A character the encoding cannot hold becomes "?".
    EXPECT_EQ(encodeTo("point Ω", "WINDOWS-1252"), "point ?");
    // A text detected as Windows-1252 reads the same on both systems.
    const DecodedText detected = decodeText("Rep\xE8re \xE9tabli sous l'\xE9glise\n");
    EXPECT_EQ(detected.encoding, "WINDOWS-1252");
    EXPECT_EQ(detected.text, "Repère établi sous l'église\n");
}

TEST(Platform, NamesAndFoldersOfPathsAreCutAtTheSystemsSeparators) {
    const struct {
        const char *path;
        const char *name;
        const char *folder;
        bool windowsOnly;
    } cases[] = {
        {"/home/u/Relevés/jour 1.GSI", "jour 1", "/home/u/Relevés/", false},
        {"C:\\Relevés\\jour 1.GSI", "jour 1", "C:\\Relevés\\", true},
        {"D:/Chantier\\été/L3.aller.carnet", "L3", "D:/Chantier\\été/", true},
        {"C:L1.dat", "C:L1", "", false},
    };
    for (const auto &c : cases) {
        if (c.windowsOnly && !platform::kWindows) {
            // A backslash is a letter of a Linux file name: the folder ends at the last "/".
            const std::string path = c.path;
            EXPECT_EQ(File::folderOf(path), path.substr(0, path.rfind('/') + 1)) << path;
            continue;
        }
        EXPECT_EQ(File::baseNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(File::folderOf(c.path), c.folder) << c.path;
    }
}

TEST(Platform, ARecordInAnAccentedFolderIsReadAndConvertedBesideIt) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string folder = dir.file("Relevés été 2026");
    ASSERT_TRUE(platform::makeFolder(folder, false));
    const std::string record = readFileBytes(fixturePath("gsi/single_run_intermediate.gsi"));
    // Named as the user would: a drive letter and backslashes on Windows.
    const std::string path = nativePath(folder + "/Ligne Sud.gsi");
    writeFileAtomically(path, record, AtomicFile::LineBreaks::AsGiven);
    EXPECT_TRUE(fileExists(folder + "/Ligne Sud.gsi"));
    if constexpr (platform::kWindows) {
        EXPECT_EQ(path.substr(1, 2), ":\\") << path;
    }

    for (const FileReading reading : {FileReading::Mapped, FileReading::InMemory}) {
        RunContext run;
        run.setReading(reading);
        const File file(path, config, run);
        EXPECT_EQ(file.name, "Ligne Sud");
        EXPECT_EQ(file.dir_path, nativePath(folder) + (platform::kWindows ? "\\" : "/"));
        EXPECT_FALSE(file.opened_content.empty());
    }

    const CommandOutcome r = convert(loadSource(path, "GSI", config, said), {"carnet", "obs"}, false, config, said);
    ASSERT_TRUE(r.succeeded());
    ASSERT_EQ(r.written.size(), 2u);
    for (const std::string &written : r.written) {
        EXPECT_EQ(written.rfind(nativePath(folder), 0), 0u) << written; // beside the record
        const std::string bytes = readFileBytes(written);
        EXPECT_NE(bytes.find(platform::kWindows ? "\r\n" : "\n"), std::string::npos);
        if constexpr (platform::kWindows) {
            EXPECT_EQ(bytes.find("\r\r"), std::string::npos);
        }
    }
    // The field book's heading names the record's folder as the system writes it.
    EXPECT_NE(readAll(r.written[0]).find("### " + nativePath(folder)), std::string::npos);
    // Nothing left beside them but the record and the two files.
    EXPECT_EQ(namesInFolder(folder).size(), 3u);
}

TEST(Platform, AFileMarkedReadOnlyIsRefusedAndKept) {
    TempDir dir;
    const std::string path = dir.write("Ligne1.carnet", "ancien\n");
    fs::permissions(platform::pathOf(path), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    try {
        writeFileAtomically(path, "nouveau\n");
        ADD_FAILURE() << "replaced";
    } catch (const FileError &e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        // Root may write any file: the mark itself refuses it.
        EXPECT_TRUE(e.reason() == "fichier en lecture seule" || e.reason() == "permission refusée") << e.reason();
        if constexpr (platform::kWindows) {
            EXPECT_EQ(e.reason(), "fichier en lecture seule");
        }
    }
    fs::permissions(platform::pathOf(path), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(readFileBytes(path), "ancien\n");
    EXPECT_EQ(namesInFolder(dir.path()).size(), 1u);
}
