#pragma once

#include "Core/Common/Diagnostics.h"
#include "Core/Common/Number.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

// One word of a Leica GSI block: index area, information characters, unit, sign and data
// (8 characters in GSI8 records, 16 in GSI16 records).
class GSIdataword {
public:
    // How the word was read: its index decides.
    enum class Kind { Unknown, Text, Date, Number };

    std::optional<std::string> wordIndex; // two or three digits once classified (by the readings below)
    std::optional<char> unit;             // number words: the sixth character
    // Text and date words: their text (absent when the word carries none);
    // number words: the signed integer times the unit's coefficient.
    std::variant<std::monostate, std::string, ::Number> data;
    Kind kind = Kind::Unknown;

    // Index to its description; 42 to 49 share one, as do 71 to 79.
    // The coefficients give metres: a length in feet is converted (0.3048 m to the foot).
    static const std::vector<std::pair<std::string, std::string>> dict_word_index;
    static const std::map<char, std::string> dict_units_description;
    static const std::map<char, double> dict_units_coeff;

    // Reads `word`, whose data has `dataWidth` characters (8 in GSI8 blocks, 16 in GSI16
    // ones). Throws ValueError naming the word and `lineNumber` (the line in the file, 0 when
    // unknown) for a number that does not read, a number word cut short, an angle or count
    // unit on a length, or a value that cannot stand for what the word holds.
    // Lengths in feet are converted to metres.
    void readGSIDataWord(std::string_view word, DiagnosticSink &out, int lineNumber = 0, std::size_t dataWidth = 8);

    // A word as levels write it, read without a word object (see readPlain).
    struct Plain {
        int code = -1;             // as indexCode()
        Kind kind = Kind::Unknown; // Text or Number
        std::string_view text;     // a text word's data, its leading zeros dropped
        ::Number number;           // a number word's value
    };
    // Reads `word` into `out` as readGSIDataWord reads it, for a word as levels write it:
    // ASCII, its sign as seventh character followed by at least `dataWidth` characters, a
    // text word without another "+" or a number word of up to 18 digits, whose reading says
    // nothing, throws nothing and finds no length in feet. False for any other word, which
    // only readGSIDataWord reads.
    static bool readPlain(std::string_view word, std::size_t dataWidth, Plain &out);

    // Kind tests on the index read from the word; each normalises `wordIndex`.
    bool testTextDataWord();
    bool testDateDataWord();
    bool testNumberDataWord();

    void readTextDataWord(std::string_view word, DiagnosticSink &out);
    void readDateDataWord(std::string_view word, DiagnosticSink &out);
    void readNumberDataWord(std::string_view word, int lineNumber = 0, std::size_t dataWidth = 8);

    // A number word whose unit is feet (its value converted to metres).
    bool inFeet() const { return kind == Kind::Number && unit && (*unit == '1' || *unit == '7'); }

    const std::string &index() const;
    // The index as a number (11, 331, ...), or -1 when it is not two digits or three digits
    // not starting with 0, so that each number stands for one index.
    int indexCode() const { return code_; }
    // The text of a text or date word, or nullptr.
    const std::string *textData() const { return std::get_if<std::string>(&data); }
    // The value of a number word, or nullptr.
    const ::Number *numberData() const { return std::get_if<::Number>(&data); }

    // The description of an index, or nothing when the table lacks it.
    static std::optional<std::string> description(const std::string &index);

private:
    // indexCode() of `wordIndex`, worked out whenever the word's own readings set the index:
    // a block asks for it several times per word.
    int code_ = -1;
    void setCode();

    // The text after the first "+" up to the next "+" or the end; nothing without "+".
    static std::optional<std::string_view> afterSign(std::string_view word);
};
