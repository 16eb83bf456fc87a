#pragma once

#include "ConfigFile/Config.h"
#include "Core/Common/RunContext.h"
#include "Core/Common/WatchedMapping.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

// Lines of text, each with its line end, held as one text and the offsets where its lines
// start, shared without copying: a file's loaded lines and its current lines are the same
// text until the editor hands new ones. A record of a million spans is one allocation, not
// four million.
class TextLines {
public:
    TextLines();
    TextLines(const std::vector<std::string> &lines); // NOLINT: a list of lines is a TextLines
    TextLines(std::initializer_list<std::string> lines) : TextLines(std::vector<std::string>(lines)) {}
    // The lines of `text`, cut after every "\n"; a last line without "\n" stays without one.
    static TextLines fromText(std::string text);
    // The same over `size` bytes mapped from a file at `mapped`, unmapped with the last copy.
    static TextLines fromMapping(const char *mapped, std::size_t size);
    // The same over `size` bytes at `text`, in memory of their own mapped without a file at
    // `region` (`regionSize` bytes, unmapped with the last copy): the text of a file read
    // into memory. `starts` as below.
    static TextLines fromOwnedMapping(const char *region, std::size_t regionSize, const char *text,
                                      std::size_t size, std::vector<std::size_t> starts,
                                      std::size_t openingOnCharacter = 0);
    // The same when the offsets where its lines start are already known (see TextLines's
    // `starts`: one per line, then the size), and, when the look that found them counted
    // them, how many of the first lines open on a character (see openingOnCharacter).
    // `watch`, when given, watches the map of the file at `origin` (see requireUnchanged).
    static TextLines fromMapping(const char *mapped, std::size_t size, std::vector<std::size_t> starts,
                                 std::size_t openingOnCharacter = 0, std::unique_ptr<WatchedMapping> watch = nullptr,
                                 std::string origin = {});
    // The same over the first `size` bytes of `buffer`.
    static TextLines fromBuffer(std::unique_ptr<char[]> buffer, std::size_t size);
    // The lines of `size` bytes mapped from a file at `mapped` whose lines end in CR LF (or
    // some in LF), with no carriage return anywhere else: `starts` cut them after each "\n".
    // They read with "\n" line ends, as if the carriage returns were not there. Readers take
    // them a block at a time through `line` and EffectiveContent::cut, which copy only the
    // lines asked for; any other look at them (operator[], text, lines) goes through a copy
    // of the whole text without carriage returns, made at the first such look.
    // `helpers` threads may help make that copy.
    static TextLines fromCrLfMapping(const char *mapped, std::size_t size, std::vector<std::size_t> starts,
                                     std::size_t openingOnCharacter = 0, unsigned helpers = 0,
                                     std::unique_ptr<WatchedMapping> watch = nullptr, std::string origin = {});

    // Throws FileError (changedWhileReading) when the lines are mapped from a file that has
    // shrunk or been rewritten since it was mapped: what was read from it may be zeros or
    // another file's text. Nothing for lines held in memory. Cheap enough for every block of
    // lines a reader takes.
    void requireUnchanged() const;

    // The lines as a list (a copy).
    std::vector<std::string> lines() const;
    // Tells the system that the mapped file's bytes before line `i` are read for now: a
    // reader walking a record of hundreds of megabytes once keeps only the part it is at.
    // They stay readable (read again from the file if asked for). Nothing for lines that
    // are not mapped.
    void releaseBefore(std::size_t i) const;
    // Every line one after the other.
    std::string_view text() const { return p_->crlf ? withoutCr().text() : p_->view; }
    std::size_t size() const { return p_->starts.size() - 1; }
    // The first lines, as far as they are known, that open on a character other than a
    // blank, a tab, CR or LF: so many lines that hold a character without being looked at
    // again. Counted by the look over a mapped file; 0 for other lines.
    std::size_t openingOnCharacter() const { return p_->openingOnCharacter; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const {
        if (p_->crlf) [[unlikely]]
            return withoutCr()[i];
        return stored(i);
    }
    // Line i: a view into the lines, or, for lines stored with CR LF ends, its copy with a
    // "\n" line end in `room` (valid until `room` changes).
    std::string_view line(std::size_t i, std::string &room) const {
        if (!p_->crlf)
            return stored(i);
        const std::string_view l = stored(i);
        room.resize(l.size());
        room.resize(copyWithoutCr(l, room.data()));
        return room;
    }
    // Line i as stored: with its CR LF line end for lines made by fromCrLfMapping.
    std::string_view storedLine(std::size_t i) const { return stored(i); }
    // Line i without its line end ("\n", or "\r\n" for lines made by fromCrLfMapping): a
    // view of the stored text, nothing copied.
    std::string_view withoutEnd(std::size_t i) const {
        std::string_view l = stored(i);
        if (!l.empty() && l.back() == '\n')
            l.remove_suffix(p_->crlf && l.size() >= 2 && l[l.size() - 2] == '\r' ? 2 : 1);
        return l;
    }
    // Copies a stored line to `to`, a CR LF line end written as "\n"; returns the bytes written.
    static std::size_t copyWithoutCr(std::string_view stored, char *to);
    // True when the lines are stored with their CR LF line ends (see fromCrLfMapping).
    bool storedWithCrLf() const { return p_->crlf; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator(const TextLines *t, std::size_t i) : t_(t), i_(i) {}
        std::string_view operator*() const { return (*t_)[i_]; }
        const_iterator &operator++() {
            ++i_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const const_iterator &o) const { return i_ == o.i_; }

    private:
        const TextLines *t_;
        std::size_t i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    bool operator==(const TextLines &o) const {
        if (p_->crlf || o.p_->crlf)
            return p_ == o.p_ || equalLines(o);
        return p_ == o.p_ || (p_->view == o.p_->view && p_->starts == o.p_->starts);
    }
    bool operator==(const std::vector<std::string> &o) const;

private:
    struct Data {
        std::string text;              // the lines, unless they are mapped from a file
        std::unique_ptr<char[]> owned; // or held in a buffer of their own
        const char *mapped = nullptr;  // the file's bytes, when the lines are mapped
        std::size_t mappedSize = 0;
        bool fromFile = false;         // mapped from a file: bytes read may be given back
        mutable std::size_t released = 0; // mapped bytes given back to the system so far
        std::string_view view;            // the lines, in `text` or in the mapping
        std::vector<std::size_t> starts;  // one per line, then the text's size
        bool crlf = false;                // lines stored with their CR LF line ends
        unsigned helpers = 0;             // threads that may help make their copy without CR
        std::size_t openingOnCharacter = 0; // see openingOnCharacter()
        // For those, the lines without carriage returns, made at the first look that needs them.
        mutable std::once_flag withoutCrOnce;
        mutable std::unique_ptr<TextLines> withoutCrLines;
        std::unique_ptr<WatchedMapping> watch; // of the mapped file, when it is watched
        std::string origin;                    // its path, for the message
        Data() = default;
        Data(const Data &) = delete;
        Data &operator=(const Data &) = delete;
        ~Data();
        void cutLines();
    };
    explicit TextLines(std::shared_ptr<const Data> p) : p_(std::move(p)) {}
    static TextLines mapping(const char *mapped, std::size_t size, std::vector<std::size_t> starts, bool crlf,
                             std::size_t openingOnCharacter, unsigned helpers, std::unique_ptr<WatchedMapping> watch,
                             std::string origin);
    std::string_view stored(std::size_t i) const {
        const std::size_t a = p_->starts[i];
        return p_->view.substr(a, p_->starts[i + 1] - a);
    }
    const TextLines &withoutCr() const;
    bool equalLines(const TextLines &o) const;
    std::shared_ptr<const Data> p_;
};

// What a filter or a reader is shown of each line: the line as TextLines::line gives it, or
// the line without its line end (TextLines::withoutEnd), for one that ignores line ends:
// nothing is then copied for a file read with its CR LF line ends.
enum class LineShown { Whole, WithoutEnd };

// The lines a parse walks: some of a file's lines, in order, each with its line number.
class EffectiveContent {
public:
    EffectiveContent() = default;
    // Keeps the lines of `source` for which keep(line) is true; the first `keptBefore` lines
    // are known to be kept and are not looked at. A record of millions of lines is looked at
    // on two cores when `helpers` allows.
    template <class Keep>
    static EffectiveContent filter(const TextLines &source, Keep keep, LineShown shown = LineShown::Whole,
                                   std::size_t keptBefore = 0, unsigned helpers = 0) {
        EffectiveContent e;
        e.source_ = source;
        const std::size_t n = source.size();
        std::string room;
        const auto kept = [&](std::size_t i) { return keep(shownLine(source, i, shown, room)); };
        std::size_t i = firstNotKept(source, keep, shown, keptBefore, helpers);
        if (i == n) {
            // Every line kept, as in most records: no list of line indexes is needed.
            e.all_ = n;
            return e;
        }
        // Counted first, so the list is made at its size.
        std::size_t count = i;
        for (std::size_t k = i + 1; k < n; ++k)
            count += kept(k) ? 1 : 0;
        e.index_.reserve(count);
        for (std::size_t k = 0; k < i; ++k)
            e.index_.push_back(k);
        for (++i; i < n; ++i)
            if (kept(i))
                e.index_.push_back(i);
        return e;
    }

    // Every line of `source`, none looked at.
    static EffectiveContent every(const TextLines &source) {
        EffectiveContent e;
        e.source_ = source;
        e.all_ = source.size();
        return e;
    }

    std::size_t size() const { return all_ ? all_ : index_.size(); }
    bool empty() const { return size() == 0; }

    // The first line of `source` from line `from` for which keep(line) is false, or its
    // size. A record of millions of lines is looked at in two halves on two cores when
    // `helpers` is not 0 (`keep` touches nothing shared).
    template <class Keep>
    static std::size_t firstNotKept(const TextLines &source, Keep keep, LineShown shown = LineShown::Whole,
                                    std::size_t from = 0, unsigned helpers = 0) {
        const auto firstIn = [&](std::size_t from, std::size_t to) {
            std::string room;
            while (from < to && keep(shownLine(source, from, shown, room)))
                ++from;
            return from;
        };
        const std::size_t n = source.size();
        from = std::min(from, n);
        if (n - from < (std::size_t(1) << 20) || helpers == 0)
            return firstIn(from, n);
        const std::size_t half = from + (n - from) / 2;
        std::size_t second = n;
        std::jthread other;
        try {
            other = std::jthread([&] { second = firstIn(half, n); });
        } catch (const std::system_error &) {
            return firstIn(from, n); // no thread to be had
        }
        const std::size_t first = firstIn(from, half);
        other.join();
        return first < half ? first : second;
    }
    std::string_view operator[](std::size_t k) const { return source_[at(k)]; }
    // The k-th kept line, as TextLines::line gives it.
    std::string_view line(std::size_t k, std::string &room) const { return source_.line(at(k), room); }
    // The kept lines [from, to) into `out`, shown as `shown` says, those copied held in
    // `room`: a reader's block of lines, copied only when the file's lines end in CR LF and
    // are shown whole.
    void cut(std::size_t from, std::size_t to, std::string &room, std::vector<std::string_view> &out,
             LineShown shown = LineShown::Whole) const;
    // Line number of the k-th kept line in its file, counting from 1.
    int lineNumber(std::size_t k) const { return static_cast<int>(at(k)) + 1; }
    // The kept lines as a list (a copy).
    std::vector<std::string> lines() const;
    // See TextLines::requireUnchanged.
    void requireUnchanged() const { source_.requireUnchanged(); }
    // See TextLines::releaseBefore: the file's bytes before the k-th kept line.
    void releaseBefore(std::size_t k) const { source_.releaseBefore(k < size() ? at(k) : source_.size()); }

private:
    static std::string_view shownLine(const TextLines &source, std::size_t i, LineShown shown, std::string &room) {
        return shown == LineShown::WithoutEnd ? source.withoutEnd(i) : source.line(i, room);
    }
    std::size_t at(std::size_t k) const { return all_ ? k : index_[k]; }
    TextLines source_;
    std::size_t all_ = 0; // the number of lines when every line of the source is kept
    std::vector<std::size_t> index_;
};

// Line label to that line's error texts, in insertion order.
using ErrorsMap = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Common base of every file object: path and names, lines as loaded and as edited,
// the settings store, the errors map.
class File {
public:
    // Creates the file empty when it does not exist, then loads its lines with their
    // detected encoding, into memory. Throws FileError when the file cannot be created or
    // read, or is not a regular file (a folder, a device, a named pipe).
    File(const std::string &path, Config &config);
    // The same, read as `run` says (into memory or through a map of the file, with its
    // helper threads).
    File(const std::string &path, Config &config, const RunContext &run);
    // A file object made only to write the file at `path`: what the file holds now is not
    // read, since the writing replaces it (a field book or observation file written again
    // may be hundreds of megabytes), and nothing is created: the writing creates the file
    // when it succeeds, so a failed writing leaves no empty file behind.
    struct ForWriting {};
    static constexpr ForWriting forWriting{};
    File(const std::string &path, Config &config, ForWriting);
    // A file object over text already loaded, as an editor holds it: `lines` are both the
    // lines as loaded and the current ones; the disk is not touched.
    File(const std::string &path, Config &config, TextLines lines);
    virtual ~File() = default;
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    // The name of the file at `path` cut at its first ".", and its folder with a final "/"
    // (empty for a bare file name): the names of the files written beside it.
    static std::string baseNameOf(const std::string &path);
    static std::string folderOf(const std::string &path);

    std::string name;     // file name cut at its first "."
    std::string dir_path; // folder, with a final "/"
    std::string path;     // as given
    TextLines opened_content;
    TextLines current_content;
    Config *config;
    ErrorsMap errors;
    EffectiveContent effective_content;
    std::string encoding; // the encoding the file was read in
    // Why the text read cannot give the file's bytes back exactly (it holds NUL bytes, or
    // bytes that are no text in the detected encoding); empty when it can. Such a file is not
    // text to edit: the window shows it read-only, so that it is never rewritten by accident.
    std::string inexactText;
    // Messages of the last parse that the user must see (not only on standard output),
    // such as a record from which nothing could be read.
    std::vector<std::string> notices;

    // Reads the file at `path`: encoding detected, CR LF and lone CR read as "\n",
    // each line keeping its "\n". Read into memory, or as `reading` says; how far the
    // reading into memory has gone is reported to `run` when given. A file that changes
    // while it is read is refused (see changedWhileReading).
    TextLines getcontent(FileReading reading = FileReading::InMemory, unsigned helpers = 0,
                         const RunContext *run = nullptr);

    // Reads the current lines into the leveling model; throws ValueError on a bad value.
    // What the reading says goes to `run`, which also tells how far it has gone.
    virtual void parse_niv(RunContext &run) { (void)run; }
    virtual void parse(DiagnosticSink &out) { (void)out; }

    // The editor's lines become the current lines (see refreshEffectiveContent).
    void setCurrentContent(TextLines lines);

protected:
    // Called after the current lines were replaced by the editor's. Record and field book
    // classes recompute the lines they parse; observation and coordinate files keep theirs.
    virtual void refreshEffectiveContent() {}

    // The lines that still hold a character once blanks, tabs and line ends are removed.
    static bool holdsCharacter(std::string_view line);
    // The lines of `lines` that hold a character, as a record's readers walk them: a line
    // holds one or not whatever its line end, and those the look over a mapped file saw open
    // on a character (see TextLines::openingOnCharacter) are not looked at again.
    static EffectiveContent linesHoldingCharacter(const TextLines &lines, unsigned helpers = 0) {
        return EffectiveContent::filter(lines, holdsCharacter, LineShown::WithoutEnd, lines.openingOnCharacter(),
                                        helpers);
    }
    // The lines that are not exactly one line feed.
    static bool isNotBareLineFeed(std::string_view line) { return line != "\n"; }
};
