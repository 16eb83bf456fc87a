#include "Core/Formats/GSI/GSIdatablock.h"

#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"

#include <bit>
#include <cstdint>
#include <fmt/format.h>

namespace {

// Information (42 to 49) and remark (71 to 79) words become the comment.
bool isCommentIndex(int code) {
    return (code >= 42 && code <= 49) || (code >= 71 && code <= 79);
}

void unknownCode(const std::string &idx, DiagnosticSink &out) {
    out.say(fmt::format("WARNING : Code {} inconnu ! Mesure non gérée", idx));
}

// The text of a text word of a reading or summary block: 11 gives the point, 42 to 49 and
// 71 to 79 add to the comment, other text words are passed over.
void takeText(int code, std::string_view text, std::optional<std::string> &idPt, std::string &comment) {
    if (code == 11)
        idPt.emplace(text);
    else if (isCommentIndex(code))
        (comment += " - ") += text;
}

// A text word of a reading or summary block (see takeText). False for any other word.
bool takeTextWord(const GSIdataword &w, std::optional<std::string> &idPt, std::string &comment) {
    if (w.kind != GSIdataword::Kind::Text)
        return false;
    if (const std::string *t = w.textData())
        takeText(w.indexCode(), *t, idPt, comment);
    return true;
}

// The figure of number word `code` of a reading block put in the reading; a staff reading
// 333 to 336 is on the point target() names (the line's first word 11). False for a code
// a reading does not use.
template <class Target>
bool takeReadingFigure(int code, const Number &n, ObservationNiv &obs, Target &&target) {
    switch (code) {
    case 32:
        obs.distance = n.toDouble();
        return true;
    case 331:
        obs.typeObs = ReadingKind::Backsight;
        break;
    case 332:
        obs.typeObs = ReadingKind::Foresight;
        break;
    case 333:
    case 334:
        obs.typeObs = ReadingKind::Intermediate;
        obs.idPt = target();
        break;
    case 335:
        obs.typeObs = ReadingKind::B2;
        obs.idPt = target();
        break;
    case 336:
        obs.typeObs = ReadingKind::F2;
        obs.idPt = target();
        break;
    case 390:
        obs.nbMesures = n;
        return true;
    case 391:
        obs.stdDev = n.toDouble();
        return true;
    default:
        return false;
    }
    obs.lectureMire = n.toDouble();
    return true;
}

// The figure of number word `code` of a summary block put in the summary; false for a
// code a summary does not use.
bool takeSummaryFigure(int code, const Number &n, RecapitulatifNiv &recap) {
    if (code == 83)
        recap.alti = n.toDouble();
    else if (code == 573)
        recap.ddist = n;
    else if (code == 574)
        recap.sumdist = n;
    else
        return false;
    return true;
}

// The kind of line a word of index `code` decides, if any: the first deciding word wins.
std::optional<GSIdatablock::BlockType> decidedKind(int code) {
    if (code == 41)
        return GSIdatablock::BlockType::BlockId;
    if (code >= 330 && code <= 336)
        return GSIdatablock::BlockType::NivObs;
    if (code == 83)
        return GSIdatablock::BlockType::NivContext;
    return std::nullopt;
}

// The first space of `text` from `pos` (the size of `text` if none). Words are 16 or 24
// characters: eight bytes are looked at together.
std::size_t nextSpace(std::string_view text, std::size_t pos) {
    while (pos + 8 <= text.size()) {
        // Zero exactly in the bytes that are spaces; the lowest byte flagged below is the
        // first of them (those above it may be flagged wrongly, by the borrow).
        const std::uint64_t x = eightBytesAt(text.data() + pos) ^ (0x20 * kEachByte);
        const std::uint64_t zero = (x - kEachByte) & ~x & (0x80 * kEachByte);
        if (zero != 0)
            return pos + static_cast<std::size_t>(std::countr_zero(zero)) / 8;
        pos += 8;
    }
    while (pos < text.size() && text[pos] != ' ')
        ++pos;
    return pos;
}

// Cuts a block's line to its words: the line end is not part of the last word, even when
// no blank precedes it, and a leading "*" opens a GSI16 block. The data width of its words
// (8 or 16 characters).
std::size_t blockWords(std::string_view &text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '*') {
        text.remove_prefix(1);
        return 16;
    }
    return 8;
}

} // namespace

void GSIdatablock::readGSIDataBlock(std::string_view text, DiagnosticSink &out, int lineNumber) {
    const std::size_t dataWidth = blockWords(text);

    // A run of blanks is one separator: a line padded with blanks makes no empty words.
    // The words of the line before are read over, so that a block reused from line to line
    // keeps its words' room; those left over are dropped at the end.
    target.reset();
    feet = false;
    bool targetFound = false;
    std::size_t count = 0;
    const std::size_t size = text.size();
    std::size_t start = 0;
    for (;;) {
        while (start < size && text[start] == ' ')
            ++start;
        if (start == size)
            break;
        const std::size_t blank = nextSpace(text, start + 1);
        const std::string_view piece = text.substr(start, blank - start);
        GSIdataword &w = count < words.size() ? words[count] : words.emplace_back();
        try {
            w.readGSIDataWord(piece, out, lineNumber, dataWidth);
        } catch (...) {
            words.resize(count);
            throw;
        }
        ++count;
        feet = feet || w.inFeet();
        if (w.indexCode() == 11) {
            if (const std::string *t = w.textData()) {
                if (!fitsColumn(*t)) {
                    words.resize(count);
                    throw badPointName(*t, lineNumber);
                }
                if (!targetFound)
                    target = *t;
            }
            targetFound = true;
        }
        start = blank;
    }
    words.resize(count);
}

bool GSIdatablock::readPlainLine(std::string_view text, PlainLine &out) {
    const std::size_t dataWidth = blockWords(text);
    out.type = BlockType::Unknown;
    out.count = 0;
    out.target = -1;
    const std::size_t size = text.size();
    for (std::size_t start = 0;;) {
        while (start < size && text[start] == ' ')
            ++start;
        if (start == size)
            return true;
        if (out.count == PlainLine::kMaxWords)
            return false;
        const std::size_t blank = nextSpace(text, start + 1);
        GSIdataword::Plain &w = out.words[out.count];
        if (!GSIdataword::readPlain(text.substr(start, blank - start), dataWidth, w))
            return false;
        if (w.code == 11 && w.kind == GSIdataword::Kind::Text) {
            if (!fitsColumn(w.text))
                return false;
            if (out.target < 0)
                out.target = static_cast<int>(out.count);
        }
        if (out.type == BlockType::Unknown)
            out.type = decidedKind(w.code).value_or(BlockType::Unknown);
        ++out.count;
        start = blank;
    }
}

bool GSIdatablock::plainObservation(const PlainLine &line, ObservationNiv &obs) {
    const auto target = [&]() -> std::optional<std::string> {
        if (line.target < 0)
            return std::nullopt;
        return std::string(line.words[line.target].text);
    };
    for (std::size_t k = 0; k < line.count; ++k) {
        const GSIdataword::Plain &w = line.words[k];
        if (w.kind == GSIdataword::Kind::Text)
            takeText(w.code, w.text, obs.idPt, obs.comment);
        else if (!takeReadingFigure(w.code, w.number, obs, target))
            return false;
    }
    return obs.idPt.has_value();
}

bool GSIdatablock::plainSummary(const PlainLine &line, RecapitulatifNiv &recap) {
    for (std::size_t k = 0; k < line.count; ++k) {
        const GSIdataword::Plain &w = line.words[k];
        if (w.kind == GSIdataword::Kind::Text)
            takeText(w.code, w.text, recap.idPt, recap.comment);
        else if (!takeSummaryFigure(w.code, w.number, recap))
            return false;
    }
    return recap.idPt.has_value();
}

GSIdatablock::BlockType GSIdatablock::blockType() const {
    for (const GSIdataword &w : words)
        if (const std::optional<BlockType> kind = decidedKind(w.indexCode()))
            return *kind;
    return BlockType::Unknown;
}

std::string GSIdatablock::findTypeBlock() const {
    switch (blockType()) {
    case BlockType::BlockId:
        return "block_id";
    case BlockType::NivObs:
        return "niv_obs";
    case BlockType::NivContext:
        return "niv_context";
    default:
        return "unknown";
    }
}

ObservationNiv GSIdatablock::parseToObservationNiv(DiagnosticSink &out) const {
    ObservationNiv obs;
    parseToObservationNiv(obs, out);
    return obs;
}

void GSIdatablock::parseToObservationNiv(ObservationNiv &obs, DiagnosticSink &out) const {
    for (const GSIdataword &w : words) {
        if (takeTextWord(w, obs.idPt, obs.comment))
            continue;
        const Number *n = w.numberData();
        if (!n || !takeReadingFigure(w.indexCode(), *n, obs, [&] { return target; }))
            unknownCode(w.index(), out);
    }
    if (!obs.idPt)
        out.say("WARNING : Il manque un numéro de point!!");
}

RecapitulatifNiv GSIdatablock::parseToRecapitulatifNiv(DiagnosticSink &out) const {
    RecapitulatifNiv recap;
    parseToRecapitulatifNiv(recap, out);
    return recap;
}

void GSIdatablock::parseToRecapitulatifNiv(RecapitulatifNiv &recap, DiagnosticSink &out) const {
    for (const GSIdataword &w : words) {
        if (takeTextWord(w, recap.idPt, recap.comment))
            continue;
        const Number *n = w.numberData();
        if (!n || !takeSummaryFigure(w.indexCode(), *n, recap))
            unknownCode(w.index(), out);
    }
    if (!recap.idPt)
        out.say("WARNING : Il manque un numéro de point!!");
}
