/*
 * Loads text files for the tools and turns read and decoding failures into ToolError messages that
 * name the file. Both readers fetch the raw bytes through readBytes, check that they decode, then
 * unify the line ends. Only readFollowedFile detects an encoding; readPlatformTextFile insists on
 * UTF-8. linesOfText splits on "\n" alone, so it suits text that has been through either reader.
 */
#include "Core/Formats/ToolFiles.h"

#include "Core/Common/Encoding.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"

#include <fmt/format.h>

namespace {

// U+FFFD in UTF-8, the character that stands in for undecodable bytes.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::size_t countReplacements(std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = text.find(kReplacement); at != std::string_view::npos;
         at = text.find(kReplacement, at + kReplacement.size()))
        ++n;
    return n;
}

std::string named(const std::string &path, const std::string &calledFrom) {
    return calledFrom.empty() ? fmt::format("Le fichier {}", path)
                              : fmt::format("Le fichier {} {}", path, calledFrom);
}

std::string readBytes(const std::string &path, const std::string &calledFrom) {
    // Tested first so that a missing file gets its own message; other failures carry the reason
    // from FileError.
    if (!fileExists(path))
        throw ToolError(fmt::format("{} est introuvable.", named(path, calledFrom)));
    try {
        return readFileBytes(path);
    } catch (const FileError &e) {
        throw ToolError(fmt::format("{} ne peut pas être lu : {}.", named(path, calledFrom), e.reason()));
    }
}

// CR LF and lone CR read as "\n", as every file the program loads.
std::string unifiedLineEnds(std::string text) {
    if (text.find('\r') == std::string::npos)
        return text;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            // Skips the LF of a CR LF pair: "a\r\nb\rc" becomes "a\nb\nc".
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace

FollowedFile readFollowedFile(const std::string &path, const std::string &calledFrom) {
    std::string bytes = readBytes(path, calledFrom);
    // A replacement character that the bytes did not already hold is a byte the detected
    // encoding could not read: the file would be copied with letters lost.
    const std::size_t before = isValidUtf8(bytes) ? countReplacements(bytes) : 0;
    // Moves the bytes away, so the count above has to come first.
    DecodedText decoded = decodeText(std::move(bytes));
    // A valid UTF-8 file already holding two replacement characters passes with two and is refused
    // with three; for other bytes the count starts at zero, so a single one refuses the file.
    if (countReplacements(decoded.text) > before)
        throw ToolError(fmt::format("{} ne peut pas être décodé (encodage détecté : {}).",
                                    named(path, calledFrom), decoded.encoding));
    return {unifiedLineEnds(std::move(decoded.text)), decoded.encoding};
}

std::string readPlatformTextFile(const std::string &path, const std::string &calledFrom) {
    std::string bytes = readBytes(path, calledFrom);
    if (!isValidUtf8(bytes))
        throw ToolError(
            fmt::format("{} n'est pas un texte UTF-8 et ne peut pas être décodé.", named(path, calledFrom)));
    return unifiedLineEnds(std::move(bytes));
}

std::vector<std::string> linesOfText(const std::string &text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        // Ending past the newline makes blank lines advance the loop too: "a\n\nb" gives "a\n",
        // "\n" and "b". An empty text gives no lines.
        const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}
