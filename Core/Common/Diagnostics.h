#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Diagnostic lines of the readers, the writers and the reduction: one French line each, said
// to a sink that the caller hands down. Each line may carry the line of the file it is about,
// as a field: the window leads the user there.

// One diagnostic line as the user sees it in the window.
struct Diagnostic {
    enum class Severity { Information, Warning, Error };
    Severity severity = Severity::Information;
    std::string text;
    std::string file;        // the file being read or reduced when it was said; may be empty
    std::optional<int> line; // line of that file, 1 for the first, when known
};

// "WARNING ..." is a warning, "ERROR ..." or "Erreur ..." an error, anything else information.
Diagnostic::Severity severityOf(std::string_view text);

// Where a step says its diagnostic lines.
class DiagnosticSink {
public:
    // `text` word for word; `line` is the line of the file it is about, when the step knows it.
    virtual void say(std::string_view text, std::optional<int> line = std::nullopt) = 0;

protected:
    ~DiagnosticSink() = default;
};

// Lines kept to be said later, in order: what a part of the work made on a helper thread, or
// a writing thread, said, until the thread that reports to the user reaches that part.
class SaidLines final : public DiagnosticSink {
public:
    struct Line {
        std::string text;
        std::optional<int> line;
    };
    void say(std::string_view text, std::optional<int> line = std::nullopt) override {
        lines_.push_back({std::string(text), line ? line : line_});
    }
    // The line of the file that the lines said from now on are about, when they name none.
    void setLine(std::optional<int> line) { line_ = line; }
    bool empty() const { return lines_.empty(); }
    const std::vector<Line> &lines() const { return lines_; }
    // The lines kept so far, handed over; the sink goes on empty, about the same line.
    SaidLines take() {
        SaidLines taken;
        taken.lines_ = std::exchange(lines_, {});
        return taken;
    }
    // Says the lines kept to `sink`, in order.
    void sayTo(DiagnosticSink &sink) const {
        for (const Line &l : lines_)
            sink.say(l.text, l.line);
    }
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    std::optional<int> line_;
};

// Says to another sink, giving the lines that name no line of the file the line set last:
// what a reader says while it takes one line of a file is about that line.
class LineSink final : public DiagnosticSink {
public:
    explicit LineSink(DiagnosticSink &to, std::optional<int> line = std::nullopt) : to_(to), line_(line) {}
    void say(std::string_view text, std::optional<int> line = std::nullopt) override {
        to_.say(text, line ? line : line_);
    }
    void setLine(std::optional<int> line) { line_ = line; }

private:
    DiagnosticSink &to_;
    std::optional<int> line_;
};

// What one command has to tell the user: its diagnostic lines, each with its file and line,
// and the files it wrote. A damaged record can say something on every one of its million
// lines: at most `keep` lines are kept, the others only counted.
class DiagnosticCollector {
public:
    explicit DiagnosticCollector(std::size_t keep = 2000) : keep_(keep) {}

    void add(Diagnostic diagnostic);
    // A file the command wrote.
    void addWritten(std::string path) { written_.push_back(std::move(path)); }
    // The command read a file: it has news even when it said nothing.
    void touch() { touched_ = true; }

    const std::vector<Diagnostic> &diagnostics() const { return kept_; }
    const std::vector<std::string> &writtenFiles() const { return written_; }
    std::size_t warningCount() const { return warnings_; }
    std::size_t errorCount() const { return errors_; }
    // Lines said but not kept.
    std::size_t droppedCount() const { return dropped_; }
    // Whether the command read a file, wrote one or said anything.
    bool hasNews() const { return touched_ || !kept_.empty() || dropped_ > 0 || !written_.empty(); }

private:
    std::size_t keep_;
    std::vector<Diagnostic> kept_;
    std::vector<std::string> written_;
    std::size_t warnings_ = 0;
    std::size_t errors_ = 0;
    std::size_t dropped_ = 0;
    bool touched_ = false;
};
