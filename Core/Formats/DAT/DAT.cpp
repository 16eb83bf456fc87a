#include "Core/Formats/DAT/DAT.h"

#include "Core/Common/Diagnostics.h"

DAT::DAT(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, holdsCharacter);
}

void DAT::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void DAT::parse() { diag("Non implémenté"); }
void DAT::parse_niv() {}
std::string DAT::to_carnet_niv() { return {}; }
