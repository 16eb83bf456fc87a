// orvane-cli profil: the picture of "Profil du cheminement" written without a display, as
// PNG (one chart per traverse, one under the other) or PDF (one page per traverse).

#include "CliTestHelpers.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/ProfileCommands.h"

#include <gtest/gtest.h>

namespace {

// Width and height of a PNG picture from its header; nothing when the bytes are no PNG.
std::optional<std::pair<unsigned, unsigned>> pngSize(const std::string &bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return std::nullopt;
    const auto word = [&](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return std::make_pair(word(16), word(20));
}

// Pages of a PDF file: its "/Type /Page" objects (not "/Pages").
std::size_t pdfPages(const std::string &bytes) {
    std::size_t pages = 0;
    for (std::size_t at = bytes.find("/Type /Page"); at != std::string::npos; at = bytes.find("/Type /Page", at + 1))
        if (bytes.compare(at, 12, "/Type /Pages") != 0)
            ++pages;
    return pages;
}

} // namespace

TEST(CliProfile, WritesThePictureBesideTheSourceOrWhereAsked) {
    struct Case {
        std::string fixture, args, written;
        bool pdf;
        unsigned height; // of the PNG: one chart of 500 pixels per traverse
        std::size_t pages; // of the PDF: one per traverse, and one for the forward/back pairs
    };
    const Case cases[] = {
        {"profile/forward_back.carnet", "", "forward_back_profil.png", false, 1000, 0},
        {"level_check/level_heights.carnet", "--png sortie/profil.png", "sortie/profil.png", false, 1500, 0},
        {"profile/forward_back.carnet", "--pdf ligne.pdf", "ligne.pdf", true, 0, 3},
        {"obs/traverses_and_routes.obs", "--pdf routes.pdf", "routes.pdf", true, 0, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture + " " + c.args);
        TempDir dir;
        writeConfig(dir);
        const std::string name = fileNameOf(c.fixture);
        dir.write(name, readAll(fixturePath(c.fixture)));
        std::filesystem::create_directories(dir.file("sortie"));
        const CliRun r = cli(dir, "profil " + name + " " + c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("écrit : "), std::string::npos);
        EXPECT_EQ(r.err, "");
        const std::string bytes = readAll(dir.file(c.written));
        if (c.pdf) {
            EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
            EXPECT_EQ(pdfPages(bytes), c.pages);
        } else {
            const auto size = pngSize(bytes);
            ASSERT_TRUE(size);
            EXPECT_EQ(*size, std::make_pair(1200u, c.height));
        }
    }
}

// What gives no picture: another kind of file, a missing one, a value that cannot be read,
// a mistyped command line. Nothing is written.
TEST(CliProfile, RefusalsWriteNothing) {
    struct Case {
        std::string args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"profil points.cor", 1, kProfileWrongFormat},
        {"profil absent.carnet", 1, "absent.carnet"},
        {"profil bad.carnet", 1, "Erreurs rencontrées au parsing du fichier"},
        {"profil", 2, "profil demande un carnet ou un fichier d'observations."},
        {"profil bad.carnet --png", 2, "--png demande le chemin du fichier à écrire."},
        {"profil a.carnet b.carnet", 2, "profil demande un seul fichier."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        TempDir dir;
        writeConfig(dir);
        dir.write("points.cor", "A 0 0 100\n");
        dir.write("bad.carnet", readAll(fixturePath("carnet/bad_column.carnet")));
        const std::vector<std::string> before = namesInFolder(dir.path());
        const CliRun r = cli(dir, c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_EQ(namesInFolder(dir.path()), before);
    }
}
