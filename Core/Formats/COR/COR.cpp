/*
 * Builds a coordinate file on the File base, whichever way its text arrives, then filters its
 * lines with isNotBareLineFeed; concatenation is delegated to Concatenation.
 */
#include "Core/Formats/COR/COR.h"

#include "Core/Formats/Concatenation.h"

COR::COR(const std::string &path, Config &config) : File(path, config) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

COR::COR(const std::string &path, Config &config, const RunContext &run) : File(path, config, run) {
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

COR::COR(const std::string &path, Config &config, TextLines lines) : File(path, config, std::move(lines)) {
    // Filters current_content, not the parameter: lines was already moved into the base.
    effective_content = EffectiveContent::filter(current_content, isNotBareLineFeed);
}

std::string COR::concat_from_master_cor() {
    return Concatenation(".cor").concatenate(*this);
}
