#pragma once

// What every harness shares: a settings store, a folder for the files a run writes, and
// the reading of one input as a file of the program.
#include "ConfigFile/Config.h"
#include "Core/AbstractClasses/File.h"
#include "Core/Common/RunContext.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace fuzz {

// The shipped settings, read once from a private folder that also holds the files of the runs.
Config &config();

// Full path of `name` in that folder.
std::string path(const std::string &name);

// Writes the input bytes to `name` in the folder and returns its path.
std::string writeInput(const std::string &name, const std::uint8_t *data, std::size_t size);

// Parses the file object. False when the parse stopped with a value error (a message for the
// user: the expected end for bad input); anything else escapes and stops the fuzzer.
bool parses(File &file);

// A fresh run for one input: its lines kept a few at a time, printed nowhere.
RunContext &run();

// The file object of `formatKey` for `filePath`.
std::unique_ptr<File> open(const std::string &formatKey, const std::string &filePath);

} // namespace fuzz
