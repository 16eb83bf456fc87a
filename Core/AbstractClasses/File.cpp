#include "Core/AbstractClasses/File.h"

#include "Core/Common/Encoding.h"
#include "Core/Common/FileSystem.h"

#include <algorithm>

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
    std::string &t = decoded.text;
    // CR LF and lone CR become "\n", in place.
    if (t.find('\r') != std::string::npos) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < t.size(); ++r) {
            if (t[r] == '\r') {
                t[w++] = '\n';
                if (r + 1 < t.size() && t[r + 1] == '\n')
                    ++r;
            } else {
                t[w++] = t[r];
            }
        }
        t.resize(w);
    }
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')) + 1);
    std::size_t start = 0;
    while (start < t.size()) {
        const std::size_t nl = t.find('\n', start);
        const std::size_t stop = nl == std::string::npos ? t.size() : nl + 1;
        lines.emplace_back(t, start, stop - start);
        start = stop;
    }
    return lines;
}

void File::setCurrentContent(TextLines lines) {
    current_content = std::move(lines);
    refreshEffectiveContent();
}

bool File::holdsCharacter(const std::string &line) {
    return line.find_first_not_of(" \t\n") != std::string::npos;
}
