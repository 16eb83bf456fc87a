#include "Core/Formats/Carnet/Carnet.h"

Carnet::Carnet(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void Carnet::refreshEffectiveContent() {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

void Carnet::parse_niv() {}
void Carnet::writeCarnetNiv(const std::string &) {}
ObsWriteResult Carnet::to_obs_niv(bool) { return {}; }
std::string Carnet::to_gsi_niv() { return {}; }
std::string Carnet::to_dat_niv() { return {}; }
