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
    bool feet = false;                 // a length of the line was given in feet (now metres)

    // Reads the words of `line`, separated by runs of blanks. A leading "*" opens a GSI16
    // block, whose words carry 16 characters of data (8 otherwise); it is dropped first.
    // `lineNumber` names the line in a value error, which also stops a point name that
    // could not stand in a column of the field book.
    void readGSIDataBlock(std::string_view line, DiagnosticSink &out, int lineNumber = 0);
    const std::vector<GSIdataword> &getWordsList() const { return words; }

    // "block_id", "niv_obs", "niv_context" or "unknown": the first deciding word wins.
    std::string findTypeBlock() const;
    enum class BlockType { BlockId, NivObs, NivContext, Unknown };
    BlockType blockType() const; // the same, as a number

    // A line as levels write it, every word of it plain (see GSIdataword::readPlain), read
    // without word objects: most lines of a record.
    struct PlainLine {
        static constexpr std::size_t kMaxWords = 16;
        BlockType type = BlockType::Unknown;
        std::size_t count = 0;
        GSIdataword::Plain words[kMaxWords];
        int target = -1; // the first word 11, as `target` names it
    };
    // Reads `line` into `out` as readGSIDataBlock and blockType() read it, when every word is
    // plain and no point name would stop the reading; false for any other line, which only
    // readGSIDataBlock reads.
    static bool readPlainLine(std::string_view line, PlainLine &out);
    // The reading or summary of such a line, made as parseToObservationNiv and
    // parseToRecapitulatifNiv make them, into one just made empty; false when they would
    // say something (a word they do not use, a missing point), the object then in any state.
    static bool plainObservation(const PlainLine &line, ObservationNiv &obs);
    static bool plainSummary(const PlainLine &line, RecapitulatifNiv &recap);

    ObservationNiv parseToObservationNiv(DiagnosticSink &out) const;
    RecapitulatifNiv parseToRecapitulatifNiv(DiagnosticSink &out) const;
    // The same, made in a reading or summary just made empty (a reader's item, in place).
    void parseToObservationNiv(ObservationNiv &obs, DiagnosticSink &out) const;
    void parseToRecapitulatifNiv(RecapitulatifNiv &recap, DiagnosticSink &out) const;
};
