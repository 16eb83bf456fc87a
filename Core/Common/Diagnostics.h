#pragma once

#include <iosfwd>
#include <string_view>

// Diagnostic lines of the readers and the reduction: one French line each, on standard
// output by default. Tests and tools may point them elsewhere for a while.
void diag(std::string_view line);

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
