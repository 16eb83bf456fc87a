#include "Core/Formats/Concatenation.h"

#include "Core/Common/FileSystem.h"
#include "Core/Formats/ToolFiles.h"

#include <algorithm>
#include <filesystem>
#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// One name for one file whatever the path that leads to it, so that a file reached through
// "sub/../a.obs" or a link is known as the file it is.
std::string canonicalName(const std::string &path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::path(path), ec);
    return ec ? absoluteNormalPath(path) : p.string();
}

std::string withoutLineEnd(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

std::string folderOf(const File &file) {
    if (file.dir_path.empty())
        return ".";
    return file.dir_path.size() > 1 ? file.dir_path.substr(0, file.dir_path.size() - 1) : file.dir_path;
}

Concatenation::Concatenation(std::string extension) : extension_(std::move(extension)) {}

std::string Concatenation::concatenate(const File &master) {
    counter_ = 1;
    following_ = {canonicalName(master.path)};
    std::string out;
    copyLines(master.current_content.lines(), folderOf(master), master.path, out);
    const std::string path = master.dir_path + master.name + "_concat" + extension_;
    writeFileAtomically(path, out);
    return path;
}

void Concatenation::copyLines(const std::vector<std::string> &lines, const std::string &folder,
                              const std::string &holder, std::string &out) {
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!lines[k].empty() && lines[k][0] == '@')
            read_call_file_line(out, lines[k], folder, holder, static_cast<int>(k) + 1);
        else
            out += lines[k];
    }
}

void Concatenation::read_call_file_line(std::string &out, const std::string &line, const std::string &folder,
                                        const std::string &holder, int lineNumber) {
    const std::size_t end = line.find(extension_, 1);
    if (end == std::string::npos)
        throw ToolError(
            fmt::format("Dans le fichier {}, ligne {} : la ligne d'appel « {} » ne nomme aucun fichier {}.",
                        holder, lineNumber, withoutLineEnd(line), extension_),
            holder, lineNumber);
    const std::string path = folder + "/" + line.substr(1, end - 1) + extension_;
    const std::string stars(23, '*');
    out += fmt::format("\n\n{} fichier numéro {} {}\n* {}\n\n", stars, counter_, stars, path);
    ++counter_;
    concat_sub_file(path, out, holder, lineNumber);
}

void Concatenation::concat_sub_file(const std::string &path, std::string &out, const std::string &holder,
                                    int lineNumber) {
    const std::string canonical = canonicalName(path);
    if (std::find(following_.begin(), following_.end(), canonical) != following_.end())
        throw ToolError(
            fmt::format("Dans le fichier {}, ligne {} : le fichier {} s'appelle lui-même, directement ou "
                        "par d'autres fichiers. La concaténation ne finirait pas.",
                        holder, lineNumber, path),
            holder, lineNumber);
    const FollowedFile file =
        readFollowedFile(path, fmt::format("appelé à la ligne {} de {}", lineNumber, holder));
    following_.push_back(canonical);
    const std::size_t slash = path.rfind('/');
    copyLines(linesOfText(file.text), slash == std::string::npos ? "." : path.substr(0, slash), path, out);
    following_.pop_back();
}
