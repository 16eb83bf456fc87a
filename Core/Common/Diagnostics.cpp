#include "Core/Common/Diagnostics.h"
#include "Core/Common/Parallel.h"

#include <cctype>
#include <iostream>

static std::ostream *g_stream = &std::cout;
static DiagnosticCollector *g_collector = nullptr;

void collectDiagnostic(std::string_view text, std::optional<int> line) {
    for (DiagnosticCollector *c = g_collector; c; c = c->previous_)
        c->take(text, line);
}

void diag(std::string_view line) {
    if (DiagnosticCapture::keep(line, std::nullopt))
        return;
    *g_stream << line << '\n';
    if (g_collector)
        collectDiagnostic(line, lineNumberIn(line));
}

void diag(std::string_view line, int lineNumber) {
    if (DiagnosticCapture::keep(line, lineNumber))
        return;
    *g_stream << line << '\n';
    if (g_collector)
        collectDiagnostic(line, lineNumber);
}

std::ostream &diagnosticStream() {
    return *g_stream;
}

DiagnosticRedirect::DiagnosticRedirect(std::ostream &stream) : previous_(g_stream) {
    g_stream = &stream;
}

DiagnosticRedirect::~DiagnosticRedirect() {
    g_stream = previous_;
}

static bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

Diagnostic::Severity severityOf(std::string_view text) {
    if (startsWith(text, "WARNING"))
        return Diagnostic::Severity::Warning;
    if (startsWith(text, "ERROR") || startsWith(text, "Erreur"))
        return Diagnostic::Severity::Error;
    return Diagnostic::Severity::Information;
}

std::optional<int> lineNumberIn(std::string_view text) {
    for (std::size_t at = 0; (at = text.find("igne ", at)) != std::string_view::npos; ++at) {
        if (at == 0 || (text[at - 1] != 'l' && text[at - 1] != 'L'))
            continue;
        // A word of its own: "ligne" not ending a longer word ("aligne 3").
        if (at >= 2 && std::isalpha(static_cast<unsigned char>(text[at - 2])))
            continue;
        std::size_t i = at + 5;
        long value = 0;
        std::size_t digits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10) {
            value = value * 10 + (text[i] - '0');
            ++i;
            ++digits;
        }
        // "ligne 12" but not "ligne 12.5" nor "ligne 12a": a line number stands alone.
        const bool decimal =
            i + 1 < text.size() && text[i] == '.' && std::isdigit(static_cast<unsigned char>(text[i + 1]));
        const bool alone =
            i == text.size() || (!std::isalnum(static_cast<unsigned char>(text[i])) && !decimal);
        if (digits > 0 && digits < 10 && value > 0 && alone)
            return static_cast<int>(value);
    }
    return std::nullopt;
}

DiagnosticCollector::DiagnosticCollector(std::size_t keep) : keep_(keep), previous_(g_collector) {
    g_collector = this;
}

DiagnosticCollector::~DiagnosticCollector() {
    // Collectors end in the reverse order of their start (they live on the stack).
    g_collector = previous_;
}

void DiagnosticCollector::setSource(const std::string &path) {
    source_ = path;
    touched_ = true;
}

void DiagnosticCollector::add(Diagnostic diagnostic) {
    if (diagnostic.severity == Diagnostic::Severity::Warning)
        ++warnings_;
    else if (diagnostic.severity == Diagnostic::Severity::Error)
        ++errors_;
    if (kept_.size() < keep_)
        kept_.push_back(std::move(diagnostic));
    else
        ++dropped_;
}

void DiagnosticCollector::take(std::string_view text, std::optional<int> line) {
    add(Diagnostic{severityOf(text), std::string(text), source_, line});
}

void setDiagnosticSource(const std::string &path) {
    for (DiagnosticCollector *c = g_collector; c; c = c->previous_)
        c->setSource(path);
}

void noteFileWritten(const std::string &path) {
    for (DiagnosticCollector *c = g_collector; c; c = c->previous_)
        c->written_.push_back(path);
}

void noteDiagnostic(Diagnostic diagnostic) {
    for (DiagnosticCollector *c = g_collector; c; c = c->previous_)
        c->add(diagnostic);
}
