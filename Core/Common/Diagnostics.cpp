#include "Core/Common/Diagnostics.h"

#include <iostream>

static std::ostream *g_stream = &std::cout;

void diag(std::string_view line) {
    *g_stream << line << '\n';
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
