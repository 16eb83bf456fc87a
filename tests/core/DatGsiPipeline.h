#pragma once

// A record taken through the whole leveling road, as the "Convertir" command with "obs"
// does it: record -> field book -> observation file, then the observation file read back.

#include "Core/Commands/LevelingCommands.h"
#include "Core/Formats/OBS/OBS.h"
#include "support/TestSupport.h"

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace pipeline {

struct Converted {
    std::string carnetText; // time stamps and the temporary folder masked
    std::string obsText;
    DNTable table; // the observation file as read back
    std::vector<std::string> diags;
    std::vector<std::string> notices; // what the record's parse asked to show the user
    std::optional<std::string> refusal; // why no field book was written, when none was
};

// The text with the temporary folder written <dir> and every time-stamp line replaced
// by its first words.
inline std::string masked(const std::string &text, const std::string &dir) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const std::size_t stamp = line.find("fichier créé le");
        if (stamp != std::string::npos)
            line = line.substr(0, stamp) + "fichier créé le <date>";
        for (std::size_t at; (at = line.find(dir)) != std::string::npos;)
            line.replace(at, dir.size(), "<dir>");
        // A heading's path has the system's separators (backslashes on Windows).
        const std::string native = systemPath(dir);
        for (std::size_t at; (at = line.find(native)) != std::string::npos;) {
            const std::string_view mark = "<dir>";
            line.replace(at, native.size(), mark);
            for (std::size_t k = at + mark.size(); k < line.size() && line[k] != ' '; ++k)
                if (line[k] == '\\')
                    line[k] = '/';
        }
        out += line + "\n";
    }
    return out;
}

// `format` is "GSI" or "DAT"; `removal` forces the removal of turning points.
inline Converted convert(const TempDir &dir, Config &config, const std::string &recordPath,
                         const std::string &format, bool removal = false) {
    Converted c;
    CapturedDiagnostics diags;
    const CommandOutcome done =
        ::convert(loadSource(recordPath, format, config, diags), {"carnet", "obs"}, removal, config, diags);
    if (!done.steps.empty())
        c.notices = done.steps.front().notices;
    if (done.refusal) {
        c.refusal = done.refusal->text;
        c.diags = diags.lines();
        return c;
    }
    const std::string carnetPath = done.written.at(0);
    const std::string obsPath = done.written.at(1);
    OBS obs(obsPath, config);
    obs.parse_niv(diags);
    c.table = obs.contenu_niv.value_or(DNTable{});
    c.carnetText = masked(readAll(carnetPath), dir.path());
    c.obsText = masked(readAll(obsPath), dir.path());
    c.diags = diags.lines();
    return c;
}

} // namespace pipeline
