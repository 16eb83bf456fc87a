#pragma once

// Shared by the tests of the tools on observation and coordinate files: observation lines
// written from a few words, an observation file parsed from a folder, and the columns of a
// report row.

#include "Core/Common/Text.h"
#include "Core/Formats/OBS/OBS.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <vector>

// A height-difference line "4 origin target value sigma 0 0 0 [* comment]" with single blanks.
inline std::string obsLine(const std::string &origin, const std::string &target, const std::string &value,
                           const std::string &sigma, const std::string &comment = "") {
    std::string line = "4 " + origin + " " + target + " " + value + " " + sigma + " 0 0 0";
    if (!comment.empty())
        line += " * " + comment;
    return line + "\n";
}

// An observation file written into a test folder with its settings, loaded and parsed.
struct ObsInFolder {
    TempDir dir;
    std::unique_ptr<Config> config;
    std::unique_ptr<OBS> obs;
    CapturedDiagnostics run; // what the reading and the tools said

    explicit ObsInFolder(const std::string &text, const ordered_json &nivOverrides = ordered_json::object(),
                         const std::string &name = "ligne.obs") {
        config = std::make_unique<Config>(writeConfig(dir, nivOverrides));
        obs = std::make_unique<OBS>(dir.write(name, text), *config);
        obs->parse_niv(run);
    }
};

// The fields of a report row written in columns of 15 characters, each without its
// padding; blank columns at the end of the row are left out.
inline std::vector<std::string> columns(std::string row) {
    if (!row.empty() && row.back() == '\n')
        row.pop_back();
    std::vector<std::string> out;
    for (std::size_t at = 0; at < row.size(); at += 15) {
        std::string field = row.substr(at, 15);
        while (!field.empty() && field.back() == ' ')
            field.pop_back();
        out.push_back(field);
    }
    while (!out.empty() && out.back().empty())
        out.pop_back();
    return out;
}

// The lines of a written report, without their line breaks.
inline std::vector<std::string> reportLines(const std::string &path) {
    std::vector<std::string> lines = splitOn(readAll(path), '\n');
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}
