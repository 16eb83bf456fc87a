#pragma once

#include "Core/AbstractClasses/LevelingFile.h"

#include <string>

// Trimble DiNi level record (.DAT, .dat), M5 line format.
class DAT : public LevelingFile {
public:
    DAT(const std::string &path, Config &config);
    DAT(const std::string &path, Config &config, const RunContext &run);
    // Over text already loaded; `helpers` threads may help find the lines that hold a character.
    DAT(const std::string &path, Config &config, TextLines lines, unsigned helpers = 0);

    void parse(DiagnosticSink &out) override; // says "Non implémenté"

protected:
    ContentFileNiv readTraverses(RunContext &run, const TraverseHandOver &handOver) override;
    void refreshEffectiveContent() override;
};
