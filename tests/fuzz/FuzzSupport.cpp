/*
 * Gives the harnesses one private folder with a copy of the shipped settings, made at the first
 * call that needs it and shared for the whole process. Inputs written under the same name replace
 * each other there.
 */
#include "FuzzSupport.h"

#include "Core/Commands/FileFormats.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <streambuf>
#include <unistd.h>

namespace fuzz {

namespace {

struct Workspace {
    std::string dir;
    std::unique_ptr<Config> settings;

    Workspace() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-fuzz-XXXXXX";
        // mkdtemp writes the real name over the X's in place, so pattern is the folder's path only
        // after this call.
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        std::filesystem::create_directories(dir + "/ConfigFile");
        std::filesystem::copy_file(ORVANE_SOURCE_DIR "/ConfigFile/config.json", dir + "/ConfigFile/config.json");
        settings = std::make_unique<Config>(dir + "/ConfigFile/config.json");
    }
    // Not run after an abort, so the input that caused it stays in the folder. The error code
    // keeps a failed removal from throwing.
    ~Workspace() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
};

Workspace &workspace() {
    static Workspace w;
    return w;
}

} // namespace

Config &config() {
    return *workspace().settings;
}

std::string path(const std::string &name) {
    return workspace().dir + "/" + name;
}

std::string writeInput(const std::string &name, const std::uint8_t *data, std::size_t size) {
    const std::string p = path(name);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
    return p;
}

std::unique_ptr<File> open(const std::string &formatKey, const std::string &filePath) {
    return makeFileObject(formatKey, filePath, config());
}

// Each call destroys the run before it, and parses() makes such a call: a reference kept from
// earlier must not be used after it.
RunContext &run() {
    // The diagnostic lines are kept by a run of the harness, printed nowhere: millions of runs
    // would print millions of warnings. A new run for each input keeps its memory small.
    static std::unique_ptr<RunContext> current;
    current = std::make_unique<RunContext>(nullptr, 100);
    return *current;
}

bool parses(File &file) {
    try {
        file.parse_niv(run());
        return true;
    } catch (const ValueError &) {
        return false;
    }
}

} // namespace fuzz
