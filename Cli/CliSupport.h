#pragma once

#include "ConfigFile/Config.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// What every subcommand of orvane-cli shares: the usage text, usage errors, the settings
// file, and the run over its sources.

// The text of "orvane-cli --help".
extern const char *const kUsage;

// Prints the message and the usage text on standard error; gives the exit status 2.
int usageError(const std::string &message);

// The settings file at `path` (--config), or else the one the program uses (see
// settingsFileToUse); nothing, after its message on standard error, when it cannot be read.
std::optional<Config> loadConfig(const std::optional<std::string> &path);

// Runs `one` on every source; a failing source does not stop the others. Exit status 0 when
// every source succeeded, 1 otherwise.
int forEachSource(const std::vector<std::string> &sources, const std::function<bool(const std::string &)> &one);
