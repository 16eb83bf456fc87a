#pragma once

#include "Core/AbstractClasses/LevelingFile.h"

#include <optional>
#include <string>

// Leica GSI leveling record (.GSI, .gsi).
class GSI : public LevelingFile {
public:
    GSI(const std::string &path, Config &config);
    GSI(const std::string &path, Config &config, const RunContext &run);
    // Over text already loaded; `helpers` threads may help find the lines that hold a character.
    GSI(const std::string &path, Config &config, TextLines lines, unsigned helpers = 0);

    std::optional<std::string> format; // "GSI8" or "GSI16" once a parse has run

    void set_format_gsi_niv();

protected:
    ContentFileNiv readTraverses(RunContext &run, const TraverseHandOver &handOver) override;
    void refreshEffectiveContent() override;
};
