#include "Core/AbstractClasses/File.h"

#include "Core/Common/Encoding.h"
#include "Core/Common/FileSystem.h"

#include <algorithm>

TextLines::TextLines() {
    static const std::shared_ptr<const Data> none = std::make_shared<const Data>(Data{{}, {0}});
    p_ = none;
}

TextLines::TextLines(const std::vector<std::string> &lines) {
    auto d = std::make_shared<Data>();
    std::size_t total = 0;
    for (const std::string &l : lines)
        total += l.size();
    d->text.reserve(total);
    d->starts.reserve(lines.size() + 1);
    for (const std::string &l : lines) {
        d->starts.push_back(d->text.size());
        d->text += l;
    }
    d->starts.push_back(d->text.size());
    p_ = std::move(d);
}

TextLines TextLines::fromText(std::string text) {
    auto d = std::make_shared<Data>();
    d->text = std::move(text);
    const std::string &t = d->text;
    d->starts.reserve(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')) + 2);
    std::size_t start = 0;
    while (start < t.size()) {
        d->starts.push_back(start);
        const std::size_t nl = t.find('\n', start);
        start = nl == std::string::npos ? t.size() : nl + 1;
    }
    d->starts.push_back(t.size());
    return TextLines(std::shared_ptr<const Data>(std::move(d)));
}

std::vector<std::string> TextLines::lines() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view l : *this)
        out.emplace_back(l);
    return out;
}

bool TextLines::operator==(const std::vector<std::string> &o) const {
    if (o.size() != size())
        return false;
    for (std::size_t i = 0; i < o.size(); ++i)
        if ((*this)[i] != o[i])
            return false;
    return true;
}

std::vector<std::string> EffectiveContent::lines() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t k = 0; k < size(); ++k)
        out.emplace_back((*this)[k]);
    return out;
}

File::File(const std::string &p, Config &store) : File(p, store, forWriting) {
    opened_content = getcontent();
    current_content = opened_content;
}

File::File(const std::string &p, Config &store, ForWriting) : config(&store) {
    if (!fileExists(p))
        createEmptyFile(p);
    const std::size_t slash = p.rfind('/');
    const std::string fileName = slash == std::string::npos ? p : p.substr(slash + 1);
    name = fileName.substr(0, fileName.find('.'));
    dir_path = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    path = p;
}

TextLines File::getcontent() {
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
    return TextLines::fromText(std::move(t));
}

void File::setCurrentContent(TextLines lines) {
    current_content = std::move(lines);
    refreshEffectiveContent();
}

bool File::holdsCharacter(std::string_view line) {
    return line.find_first_not_of(" \t\n") != std::string_view::npos;
}
