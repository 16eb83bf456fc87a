#pragma once

#include "Core/Formats/GSI/GSIdataword.h"
#include "Core/Nivellement/ObservationNiv.h"
#include "Core/Nivellement/RecapitulatifNiv.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a GSI record: its words, and the point number the line is about.
class GSIdatablock {
public:
    std::vector<GSIdataword> words;
    std::optional<std::string> target; // data of the first word 11

    // Reads the words of `line`, cut at every single blank. A leading "*" (the GSI16 block
    // opener) is dropped first. `lineNumber` names the line in a value error.
    void readGSIDataBlock(std::string_view line, int lineNumber = 0);
    const std::vector<GSIdataword> &getWordsList() const { return words; }

    // "block_id", "niv_obs", "niv_context" or "unknown": the first deciding word wins.
    std::string findTypeBlock() const;
    enum class BlockType { BlockId, NivObs, NivContext, Unknown };
    BlockType blockType() const; // the same, as a number

    ObservationNiv parseToObservationNiv() const;
    RecapitulatifNiv parseToRecapitulatifNiv() const;
};
