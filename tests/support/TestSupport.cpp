#include "support/TestSupport.h"

#include "Core/Common/FileSystem.h"
#include "Core/Common/Parallel.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "orvane-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const {
    const std::string p = file(name);
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary);
    out << bytes;
    return p;
}

std::string readAll(const std::string &path) {
    return readFileBytes(path);
}

std::string fixturePath(const std::string &name) {
    return std::string(ORVANE_FIXTURES_DIR) + "/" + name;
}

ordered_json nivTable(const ordered_json &overrides) {
    Config shipped(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json");
    ordered_json niv = shipped.niv();
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        niv[it.key()] = it.value();
    return niv;
}

std::string writeConfig(const TempDir &dir, const ordered_json &nivOverrides) {
    ordered_json root = ordered_json::object();
    root["niv"] = nivTable(nivOverrides);
    return dir.write("ConfigFile/config.json", root.dump(4, ' ', false));
}

std::vector<std::string> CapturedDiagnostics::lines() const {
    std::vector<std::string> out;
    std::istringstream in(stream_.str());
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

HelperThreads::HelperThreads(unsigned count) {
    parallel::setHelperCount(count);
}

HelperThreads::~HelperThreads() {
    parallel::setHelperCount(std::nullopt);
}
