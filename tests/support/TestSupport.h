#pragma once

#include "ConfigFile/Config.h"

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Core/Common/Diagnostics.h"

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // Full path of `name` inside the folder.
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes `bytes` into `name` inside the folder and returns its full path.
    std::string write(const std::string &name, const std::string &bytes) const;

private:
    std::string path_;
};

std::string readAll(const std::string &path);
std::string fixturePath(const std::string &name);

// The settings shipped with the program, with some members changed, written into `dir`
// as ConfigFile/config.json. Returns the settings file path.
std::string writeConfig(const TempDir &dir, const ordered_json &nivOverrides = ordered_json::object());

// A leveling settings table: the shipped defaults with `overrides` applied.
ordered_json nivTable(const ordered_json &overrides = ordered_json::object());

// Collects the diagnostic lines written while it lives.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() : redirect_(stream_) {}
    std::string text() const { return stream_.str(); }
    std::vector<std::string> lines() const;

private:
    std::ostringstream stream_;
    DiagnosticRedirect redirect_;
};

// Sets the number of threads that help the calling one in the readers and writers (see
// parallel::setHelperCount) for as long as it lives; then back to the machine's default.
class HelperThreads {
public:
    explicit HelperThreads(unsigned count);
    ~HelperThreads();
    HelperThreads(const HelperThreads &) = delete;
    HelperThreads &operator=(const HelperThreads &) = delete;
};
