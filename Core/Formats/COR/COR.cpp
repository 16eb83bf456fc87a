#include "Core/Formats/COR/COR.h"

COR::COR(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}
