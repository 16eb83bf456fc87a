#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

// Observation file (.obs); also the object of the .AR and .dn report tabs.
class OBS : public File {
public:
    OBS(const std::string &path, Config &config);
    // Made only to write the observation file at `path` (see File::ForWriting).
    OBS(const std::string &path, Config &config, ForWriting);

    DNTable content; // what writeObsNiv writes
    std::vector<std::pair<std::string, std::string>> desabled_lines;
    std::optional<DNTable> contenu_niv; // what parse_niv read

    // Writes `content` as a leveling observation file at `path`. Returns whether some
    // height difference starts and ends on the same point, and those points in order.
    std::pair<bool, std::vector<std::string>> writeObsNiv(const std::string &path);
    void parse_niv() override;
};
