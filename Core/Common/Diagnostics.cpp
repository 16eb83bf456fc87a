/*
 * Sorts diagnostic lines by the word they begin with, and counts them while keeping a limited
 * number.
 */
#include "Core/Common/Diagnostics.h"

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

void DiagnosticCollector::add(Diagnostic diagnostic) {
    if (diagnostic.severity == Diagnostic::Severity::Warning)
        ++warnings_;
    else if (diagnostic.severity == Diagnostic::Severity::Error)
        ++errors_;
    // The severity is counted first, kept or not: with `keep_` at 2, three warnings give 2 kept, 1
    // dropped and a warning count of 3.
    if (kept_.size() < keep_)
        kept_.push_back(std::move(diagnostic));
    else
        ++dropped_;
}
