#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <optional>
#include <string>

// Trimble DiNi level record (.DAT, .dat), M5 line format.
class DAT : public File {
public:
    DAT(const std::string &path, Config &config);

    std::optional<ContentFileNiv> contenu_niv;

    void parse_niv() override;
    // The same parse, each traverse handed over as soon as it is assembled rather than kept:
    // no model is left (contenu_niv is emptied).
    void parseHandingOver(const TraverseHandOver &handOver);
    void parse() override; // writes "Non implémenté"
    // Writes the field book of the last parse beside the record; returns its path.
    std::string to_carnet_niv();

protected:
    void refreshEffectiveContent() override;
};
