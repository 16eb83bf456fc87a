#include "Core/Formats/OBS/OBS.h"

OBS::OBS(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

std::pair<bool, std::vector<std::string>> OBS::writeObsNiv(const std::string &) { return {}; }
void OBS::parse_niv() {}
