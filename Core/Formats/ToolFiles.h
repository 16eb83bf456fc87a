#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What the tools on observation and coordinate files share: the failure that stops a tool
// with a message for the user, and the reading of a file the tool follows (an included file,
// a coordinate file, a file of points).

// A tool stopped before writing its result: the message names the file, the line or the
// point at fault. The window shows it in its error box; the command-line tool on standard error.
class ToolError : public std::runtime_error {
public:
    explicit ToolError(const std::string &message, std::string file = {}, std::optional<int> line = std::nullopt)
        : std::runtime_error(message), file_(std::move(file)), line_(line) {}
    // The file and line at fault, when the message names one, so that the window can lead there.
    const std::string &file() const { return file_; }
    const std::optional<int> &line() const { return line_; }

private:
    std::string file_;
    std::optional<int> line_;
};

// A file a tool follows (an included observation or coordinate file), read in the encoding
// detected from its bytes; its lines end in "\n" whatever line ends it was written with.
struct FollowedFile {
    std::string text;     // UTF-8
    std::string encoding; // the encoding it was read in
};

// Reads `path` with its detected encoding. Throws ToolError when the file cannot be read
// ("introuvable" when it does not exist) or holds bytes that its encoding cannot decode;
// `calledFrom` says where the file was named, for the message.
FollowedFile readFollowedFile(const std::string &path, const std::string &calledFrom);

// Reads `path` as UTF-8, the platform's encoding, without detection. Throws ToolError when
// it cannot be read or is not valid UTF-8.
std::string readPlatformTextFile(const std::string &path, const std::string &calledFrom);

// The lines of a text, each with its "\n" (a last line may have none).
std::vector<std::string> linesOfText(const std::string &text);
