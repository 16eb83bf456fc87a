#pragma once

#include "ConfigFile/Config.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Lines of text, each with its line end, shared without copying: a file's loaded lines
// and its current lines are the same list until the editor hands new ones.
class TextLines {
public:
    TextLines() : p_(std::make_shared<const std::vector<std::string>>()) {}
    TextLines(std::vector<std::string> lines) // NOLINT: a list of lines is a TextLines
        : p_(std::make_shared<const std::vector<std::string>>(std::move(lines))) {}

    const std::vector<std::string> &lines() const { return *p_; }
    std::size_t size() const { return p_->size(); }
    bool empty() const { return p_->empty(); }
    const std::string &operator[](std::size_t i) const { return (*p_)[i]; }
    auto begin() const { return p_->begin(); }
    auto end() const { return p_->end(); }
    bool operator==(const TextLines &o) const { return p_ == o.p_ || *p_ == *o.p_; }
    bool operator==(const std::vector<std::string> &o) const { return *p_ == o; }

private:
    std::shared_ptr<const std::vector<std::string>> p_;
};

// The lines a parse walks: some of a file's lines, in order, each with its line number.
class EffectiveContent {
public:
    EffectiveContent() = default;
    // Keeps the lines of `source` for which keep(line) is true.
    template <class Keep> static EffectiveContent filter(const TextLines &source, Keep keep) {
        EffectiveContent e;
        e.source_ = source;
        for (std::size_t i = 0; i < source.size(); ++i)
            if (keep(source[i]))
                e.index_.push_back(i);
        return e;
    }

    std::size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    const std::string &operator[](std::size_t k) const { return source_[index_[k]]; }
    // Line number of the k-th kept line in its file, counting from 1.
    int lineNumber(std::size_t k) const { return static_cast<int>(index_[k]) + 1; }
    // The kept lines as a list (a copy).
    std::vector<std::string> lines() const;

private:
    TextLines source_;
    std::vector<std::size_t> index_;
};

// Line label to that line's error texts, in insertion order.
using ErrorsMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Common base of every file object: path and names, lines as loaded and as edited,
// the settings store, the errors map.
class File {
public:
    // Creates the file empty when it does not exist, then loads its lines with their
    // detected encoding. Throws FileError when the file cannot be created or read.
    File(const std::string &path, Config &config);
    virtual ~File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    std::string name;     // file name cut at its first "."
    std::string dir_path; // folder, with a final "/"
    std::string path;     // as given
    TextLines opened_content;
    TextLines current_content;
    Config *config;
    ErrorsMap errors;
    EffectiveContent effective_content;
    std::string encoding; // the encoding the file was read in
    // Messages of the last parse that the user must see (not only on standard output),
    // such as a record from which nothing could be read.
    std::vector<std::string> notices;

    // Reads the file at `path`: encoding detected, CR LF and lone CR read as "\n",
    // each line keeping its "\n".
    std::vector<std::string> getcontent();

    // Reads the current lines into the leveling model; throws ValueError on a bad value.
    virtual void parse_niv() {}
    virtual void parse() {}

    // The editor's lines become the current lines (see refreshEffectiveContent).
    void setCurrentContent(TextLines lines);

protected:
    // Called after the current lines were replaced by the editor's. Record and field book
    // classes recompute the lines they parse; observation and coordinate files keep theirs.
    virtual void refreshEffectiveContent() {}

    // The lines that still hold a character once blanks, tabs and line ends are removed.
    static bool holdsCharacter(const std::string &line);
    // The lines that are not exactly one line feed.
    static bool isNotBareLineFeed(const std::string &line) { return line != "\n"; }
};
