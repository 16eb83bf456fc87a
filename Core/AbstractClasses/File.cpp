#include "Core/AbstractClasses/File.h"

#include "Core/Common/Encoding.h"
#include "Core/Common/FileSystem.h"

std::vector<std::string> EffectiveContent::lines() const {
    std::vector<std::string> out;
    out.reserve(index_.size());
    for (std::size_t i : index_)
        out.push_back(source_[i]);
    return out;
}

File::File(const std::string &p, Config &store) : config(&store) {
    if (!fileExists(p))
        createEmptyFile(p);
    const std::size_t slash = p.rfind('/');
    const std::string fileName = slash == std::string::npos ? p : p.substr(slash + 1);
    name = fileName.substr(0, fileName.find('.'));
    dir_path = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    path = p;
    opened_content = TextLines(getcontent());
    current_content = opened_content;
}

std::vector<std::string> File::getcontent() {
    DecodedText decoded = decodeText(readFileBytes(path));
    encoding = decoded.encoding;
    const std::string &t = decoded.text;
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n')
                ++i;
            line += '\n';
            lines.push_back(std::move(line));
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

void File::setCurrentContent(TextLines lines) {
    current_content = std::move(lines);
    refreshEffectiveContent();
}

bool File::holdsCharacter(const std::string &line) {
    return line.find_first_not_of(" \t\n") != std::string::npos;
}
