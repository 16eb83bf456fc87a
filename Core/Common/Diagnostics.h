#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Diagnostic lines of the readers and the reduction: one French line each, on standard
// output by default. Tests and tools may point them elsewhere for a while.
void diag(std::string_view line);
// The same line, for a reader that knows the line of the file it is about. What goes to the
// stream is exactly `line`; the number only helps the window to show that line.
void diag(std::string_view line, int lineNumber);

std::ostream &diagnosticStream();

// Sends the diagnostic lines to `stream` for as long as it lives.
class DiagnosticRedirect {
public:
    explicit DiagnosticRedirect(std::ostream &stream);
    ~DiagnosticRedirect();
    DiagnosticRedirect(const DiagnosticRedirect &) = delete;
    DiagnosticRedirect &operator=(const DiagnosticRedirect &) = delete;

private:
    std::ostream *previous_;
};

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
// The line number a diagnostic names ("ligne 12", "Ligne 12"), when it names one.
std::optional<int> lineNumberIn(std::string_view text);

// Collects what one command has to tell the user, for as long as it lives: its diagnostic
// lines, tagged with the file being read, and the files it wrote. The lines still go to
// the diagnostic stream word for word. Collectors may nest; each one sees every line said
// while it lives.
class DiagnosticCollector {
public:
    // Keeps at most `keep` lines in memory (a damaged record can say something on every
    // one of its million lines); the others are only counted.
    explicit DiagnosticCollector(std::size_t keep = 2000);
    ~DiagnosticCollector();
    DiagnosticCollector(const DiagnosticCollector &) = delete;
    DiagnosticCollector &operator=(const DiagnosticCollector &) = delete;

    // Lines said from now on belong to `path` (the file the command reads next).
    void setSource(const std::string &path);
    // A line for the user that is not written on the diagnostic stream (a parse failure
    // already shown in its own box).
    void add(Diagnostic diagnostic);

    const std::vector<Diagnostic> &diagnostics() const { return kept_; }
    const std::vector<std::string> &writtenFiles() const { return written_; }
    std::size_t warningCount() const { return warnings_; }
    std::size_t errorCount() const { return errors_; }
    // Lines said but not kept.
    std::size_t droppedCount() const { return dropped_; }
    // Whether the command read a file, wrote one or said anything.
    bool hasNews() const { return touched_ || !kept_.empty() || dropped_ > 0 || !written_.empty(); }

private:
    friend void collectDiagnostic(std::string_view, std::optional<int>);
    friend void noteFileWritten(const std::string &);
    friend void noteDiagnostic(Diagnostic);
    friend void setDiagnosticSource(const std::string &);
    void take(std::string_view text, std::optional<int> line);

    std::size_t keep_;
    std::vector<Diagnostic> kept_;
    std::vector<std::string> written_;
    std::string source_;
    std::size_t warnings_ = 0;
    std::size_t errors_ = 0;
    std::size_t dropped_ = 0;
    bool touched_ = false;
    DiagnosticCollector *previous_;
};

// Lines said from now on belong to `path`, for every collector alive.
void setDiagnosticSource(const std::string &path);
// A line for the user that is not written on the diagnostic stream (a parse failure shown
// in its own box); every collector alive records it.
void noteDiagnostic(Diagnostic diagnostic);
// A file was written at `path`; every collector alive records it.
void noteFileWritten(const std::string &path);
