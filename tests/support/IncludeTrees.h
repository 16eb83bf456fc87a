#pragma once

// Trees of observation files joined by include lines, made in a test folder: a chain far
// deeper than a walk on the call stack would bear, and the fixture trees copied whole.

#include "Core/Platform/Platform.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <string>

// The depth of the deep chains: 20,000 files, far beyond what a walk on the call stack bears.
// Under Wine, making a file looks for its name through the whole folder, so a folder of n new
// files costs n² and 20,000 of them take many minutes: the chain is 2,000 files deep there.
inline constexpr int kDeepChain = platform::kWindows ? 2000 : 20000;

// The chain `folder`/c0.obs → c1.obs → … → c`depth`.obs, all in `folder`: file k holds the
// height difference P`k` → P`k+1` and then the include line of the next file; the last one
// holds `last`. Returns the path of c0.obs.
inline std::string writeIncludeChain(const TempDir &dir, const std::string &folder, int depth,
                                     const std::string &last = "4 P_last FIN 0.1 0.001 0 0 0\n") {
    for (int k = 0; k < depth; ++k)
        dir.write(folder + "/c" + std::to_string(k) + ".obs",
                  "4 P" + std::to_string(k) + " P" + std::to_string(k + 1) + " 0.1 0.001 0 0 0\n@c" +
                      std::to_string(k + 1) + ".obs\n");
    dir.write(folder + "/c" + std::to_string(depth) + ".obs", last);
    return dir.file(folder + "/c0.obs");
}

// Copies the fixture folder `name` (under tests/fixtures) into `to`, which must not exist.
inline void copyFixtureTree(const std::string &name, const std::string &to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy(fixturePath(name), to, std::filesystem::copy_options::recursive);
}
