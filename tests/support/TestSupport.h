#pragma once

#include "ConfigFile/Config.h"
#include "Core/Common/RunContext.h"
#include "Core/Nivellement/Denivelee.h"

#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    // The same in a folder kept in memory when the system has one (/dev/shm), for trees of
    // tens of thousands of files: on a disk that discards the blocks it frees, removing them
    // takes a minute.
    struct InMemory {};
    explicit TempDir(InMemory);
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
// `path` as the program writes a normalised absolute path in a file's heading: with
// backslashes on Windows, as it is on Linux.
std::string systemPath(std::string path);

// Sets the variable TZ (unset for an empty `value`), and the C library's time zone with it.
void setTimeZone(const char *value);
// The moment of the universal date and time `tm`.
std::time_t universalTime(std::tm tm);
// The names of the entries of `folder`, without their folder, sorted.
std::vector<std::string> namesInFolder(const std::string &folder);
std::string fixturePath(const std::string &name);
// The bytes of the fixture `name` (a path under tests/fixtures).
std::string fixture(const std::string &name);

// The lines of `text`, each with its "\n" (a last line without one stays without).
std::vector<std::string> linesWithEnds(const std::string &text);
// The lines of `text` without their line ends ("\n" or "\r\n"); nothing after a last "\n".
std::vector<std::string> linesOf(const std::string &text);
// Whether one of `lines` holds `part`.
bool hasLineContaining(const std::vector<std::string> &lines, const std::string &part);

// The settings shipped with the program, with some members changed, written into `dir`
// as ConfigFile/config.json. Returns the settings file path.
std::string writeConfig(const TempDir &dir, const ordered_json &nivOverrides = ordered_json::object());

// A leveling settings table: the shipped defaults with `overrides` applied.
ordered_json nivTable(const ordered_json &overrides = ordered_json::object());

// The field book that the conversion writes from the record at `recordPath` (GSI or DAT,
// by its extension), saying to `run` what it says; the field book's path. Fails the test
// when none was written.
std::string writtenFieldBook(const std::string &recordPath, Config &config, RunContext &run);

// The fields of a height difference that a test sets; the others keep their defaults.
// Written with their names: denivelee({.from = "A", .to = "B", .value = 0.12345}).
struct DeniveleeFields {
    std::optional<std::string> from, to;
    std::optional<double> value;
    double sigma = 0;
    double dist = 0;  // distTotale, metres
    double dDist = 0;
    Number count = Number::whole(0); // nbPortees
    double emqMax = 0;
    std::string type;
    std::optional<std::string> comment;
};
Denivelee denivelee(const DeniveleeFields &f);

// How the command-line tool reads files: through a read-only map of the file.
const RunContext &mappedReading();

// What is written on standard output while it lives, as the window writes its diagnostic
// lines there.
class CapturedStdout {
public:
    CapturedStdout();
    ~CapturedStdout();
    CapturedStdout(const CapturedStdout &) = delete;
    CapturedStdout &operator=(const CapturedStdout &) = delete;
    std::string text() const { return stream_.str(); }
    std::vector<std::string> lines() const;

private:
    std::ostringstream stream_;
    std::streambuf *previous_;
};

// The run of a test: the lines said are kept word for word as the tool would print them
// (text(), lines()) and as values with their file and line (collected()). Helper threads as
// on the machine unless set (setHelpers(0): everything on the calling thread).
class CapturedDiagnostics : public RunContext {
public:
    CapturedDiagnostics() : RunContext(&stream_, 10'000'000) {}
    explicit CapturedDiagnostics(unsigned helpers) : CapturedDiagnostics() { setHelpers(helpers); }
    std::string text() const { return stream_.str(); }
    std::vector<std::string> lines() const;

private:
    std::ostringstream stream_;
};
