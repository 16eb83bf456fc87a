#include "Core/Formats/GSI/GSI.h"

GSI::GSI(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, holdsCharacter);
}

void GSI::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void GSI::set_format_gsi_niv() {}
void GSI::parse_niv() {}
std::string GSI::to_carnet_niv() { return {}; }
