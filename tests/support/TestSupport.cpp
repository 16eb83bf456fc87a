/*
 * Gives the tests their surroundings: temporary folders that go away with their object, fixture
 * and settings files, text cut into lines, captured output and ready-made values. TempDir::write()
 * returns a full path, which the loading and converting helpers can take as it is. fixture() reads
 * through readAll(), so a fixture's text has the same line ends on Windows as elsewhere. Some
 * state outlives a call: the TZ variable, the buffer of std::cout while a CapturedStdout lives,
 * and the one run shared by the callers of mappedReading().
 */
#include "support/TestSupport.h"

#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <stdexcept>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

// A folder of its own under `parent`, named "orvane-test-" and six random characters.
static std::string madeTempDir(const fs::path &parent) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread, seeded on its first use, so threads making folders at once need no
    // lock.
    thread_local std::mt19937 pick{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "orvane-test-";
        // `sizeof letters` counts the zero that ends the string: 37 - 1 gives an index from 0 to
        // 35, and no name can hold a NUL.
        for (int k = 0; k < 6; ++k)
            name += letters[pick() % (sizeof letters - 1)];
        std::error_code ec;
        const fs::path folder = parent / name;
        // create_directory() returns false without an error when the name is taken, so a folder is
        // never shared: the next attempt draws another name. A parent that cannot be written fails
        // all 100 attempts and ends in the throw.
        if (fs::create_directory(folder, ec) && !ec) {
            fs::permissions(folder, fs::perms::owner_all, ec);
            // Written with "/" on every system, as the paths the tests build from it.
            return folder.generic_string();
        }
    }
    throw std::runtime_error("no temporary folder could be made");
}

TempDir::TempDir() : path_(madeTempDir(fs::temp_directory_path())) {}

TempDir::TempDir(InMemory) {
    std::error_code ec;
#ifdef _WIN32
    const bool memory = false;
#else
    // The error code keeps a missing /dev/shm from throwing. Making entries in a folder needs both
    // the right to write and the right to enter it; without them the usual temporary folder
    // serves.
    const bool memory = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK | X_OK) == 0;
#endif
    path_ = madeTempDir(memory ? fs::path("/dev/shm") : fs::temp_directory_path());
}

TempDir::~TempDir() {
    // A destructor that throws ends the program, so a folder that cannot be removed is passed over
    // in silence.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::write(const std::string &name, const std::string &bytes) const {
    const std::string p = file(name);
    // `name` may hold folders, as in "ConfigFile/config.json": they are made first, since opening
    // a stream makes none.
    fs::create_directories(platform::pathOf(p).parent_path());
    // Binary, so that Windows does not turn "\n" into "\r\n" and the file holds exactly `bytes`.
    std::ofstream out(platform::pathOf(p), std::ios::binary);
    out << bytes;
    return p;
}

std::string readAll(const std::string &path) {
    std::string bytes = readFileBytes(path);
    // A text file written on Windows ends its lines in CR LF (tested on its own): read back
    // with "\n", as the tests expect the text.
    if constexpr (platform::kWindows) {
        // Squeezed in place: `w` never passes `r`, so no byte is overwritten before it is read.
        // "a\r\nb" goes from 4 bytes to 3, while a "\r" without "\n" after it stays.
        std::size_t w = 0;
        for (std::size_t r = 0; r < bytes.size(); ++r)
            if (!(bytes[r] == '\r' && r + 1 < bytes.size() && bytes[r + 1] == '\n'))
                bytes[w++] = bytes[r];
        bytes.resize(w);
    }
    return bytes;
}

std::string systemPath(std::string path) {
    if constexpr (platform::kWindows)
        std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

void setTimeZone(const char *value) {
#ifdef _WIN32
    ::_putenv_s("TZ", value);
    ::_tzset();
#else
    // An empty TZ would mean universal time to the C library; removing the variable gives back the
    // zone of the system.
    if (*value)
        ::setenv("TZ", value, 1);
    else
        ::unsetenv("TZ");
    ::tzset();
#endif
}

std::time_t universalTime(std::tm tm) {
#ifdef _WIN32
    // The call may normalise the fields of `tm`; it is a copy, so the caller's value is untouched.
    return ::_mkgmtime(&tm);
#else
    return ::timegm(&tm);
#endif
}

std::vector<std::string> namesInFolder(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(platform::pathOf(folder)))
        names.push_back(platform::textOf(entry.path().filename()));
    // A directory iterator promises no order; sorting lets a test compare the whole list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string fixturePath(const std::string &name) {
    return std::string(ORVANE_FIXTURES_DIR) + "/" + name;
}

std::string fixture(const std::string &name) {
    return readAll(fixturePath(name));
}

std::vector<std::string> linesWithEnds(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // "a\nb" gives "a\n" and "b"; "a\n" gives one line, and an empty text gives none.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl + 1 - start));
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines = linesWithEnds(text);
    for (std::string &line : lines) {
        // "\n" goes before "\r", as "\r" is last only once "\n" is gone.
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }
    return lines;
}

bool hasLineContaining(const std::vector<std::string> &lines, const std::string &part) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &l) { return l.find(part) != l.npos; });
}

ordered_json nivTable(const ordered_json &overrides) {
    Config shipped(std::string(ORVANE_SOURCE_DIR) + "/ConfigFile/config.json");
    ordered_json niv = shipped.niv();
    // A member is replaced whole: an override that is an object is not merged with the shipped
    // one, and a new key is added.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        niv[it.key()] = it.value();
    return niv;
}

std::string writeConfig(const TempDir &dir, const ordered_json &nivOverrides) {
    ordered_json root = ordered_json::object();
    root["niv"] = nivTable(nivOverrides);
    return dir.write("ConfigFile/config.json", root.dump(4, ' ', false));
}

// rdbuf() returns the buffer it replaces, so `stream_` must be declared before `previous_`.
// Captures that overlap must end in the reverse order of their start.
CapturedStdout::CapturedStdout() : previous_(std::cout.rdbuf(stream_.rdbuf())) {}

CapturedStdout::~CapturedStdout() {
    // Done before `stream_` is destroyed, or std::cout would write into a dead buffer.
    std::cout.rdbuf(previous_);
}

std::vector<std::string> CapturedStdout::lines() const {
    return linesOf(stream_.str());
}

std::vector<std::string> CapturedDiagnostics::lines() const {
    std::vector<std::string> out;
    std::istringstream in(stream_.str());
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

const RunContext &mappedReading() {
    static RunContext run;
    // The static is set up once, even with several threads, so the reading mode is in place before
    // the first caller gets the run.
    static const bool set = (run.setReading(FileReading::Mapped), true);
    (void)set;
    return run;
}

std::string writtenFieldBook(const std::string &recordPath, Config &config, RunContext &run) {
    const std::string format = formatOfPath(recordPath).value_or("");
    const CommandOutcome done = convert(loadSource(recordPath, format, config, run), {"carnet"}, false, config, run);
    // front() on an empty list is undefined; the exception stops the test with the record's path
    // instead.
    if (done.written.empty())
        throw std::runtime_error("aucun carnet écrit depuis " + recordPath);
    return done.written.front();
}

Denivelee denivelee(const DeniveleeFields &f) {
    Denivelee d;
    d.origin = f.from;
    d.target = f.to;
    d.value = f.value;
    d.sigma = f.sigma;
    d.distTotale = f.dist;
    d.dDist = f.dDist;
    d.nbPortees = f.count;
    d.emqMaxLectures = f.emqMax;
    d.type = f.type;
    d.comment = f.comment;
    return d;
}
