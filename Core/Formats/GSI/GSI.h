#pragma once

#include "Core/AbstractClasses/File.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <optional>
#include <string>

// Leica GSI leveling record (.GSI, .gsi).
class GSI : public File {
public:
    GSI(const std::string &path, Config &config);

    std::optional<std::string> format; // "GSI8" or "GSI16" once a parse has run
    std::optional<ContentFileNiv> contenu_niv;

    void set_format_gsi_niv();
    void parse_niv() override;
    // The same parse, each traverse handed over as soon as it is assembled rather than kept:
    // no model is left (contenu_niv is emptied).
    void parseHandingOver(const TraverseHandOver &handOver);
    // Writes the field book of the last parse beside the record; returns its path.
    std::string to_carnet_niv();

protected:
    void refreshEffectiveContent() override;
};
