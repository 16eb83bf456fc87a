/*
 * Holds the helper count for the whole process and, for each thread, the innermost live
 * DiagnosticCapture. Captures nest as a stack through previous_, so they must end in reverse
 * order, on the thread that made them. Lines kept by one can be said again later with sayCaptured.
 */
#include "Core/Common/Parallel.h"

#include "Core/Common/Diagnostics.h"

#include <atomic>

namespace {

// Helper threads asked for; -1 for the default.
std::atomic<int> g_helpers{-1};
thread_local DiagnosticCapture *t_capture = nullptr;

} // namespace

namespace parallel {

unsigned helperCount() {
    const int asked = g_helpers.load(std::memory_order_relaxed);
    if (asked >= 0)
        return static_cast<unsigned>(asked);
    const unsigned cores = std::thread::hardware_concurrency();
    // The core count is 0 when unknown; the test keeps the unsigned subtraction from wrapping. 8
    // cores give 7 helpers.
    return cores > 1 ? cores - 1 : 0;
}

void setHelperCount(std::optional<unsigned> count) {
    g_helpers.store(count ? static_cast<int>(*count) : -1, std::memory_order_relaxed);
}

} // namespace parallel

DiagnosticCapture::DiagnosticCapture() : previous_(t_capture) {
    t_capture = this;
}

DiagnosticCapture::~DiagnosticCapture() {
    t_capture = previous_;
}

bool DiagnosticCapture::keep(std::string_view text, std::optional<int> lineNumber) {
    if (!t_capture)
        return false;
    t_capture->lines_.push_back({std::string(text), lineNumber});
    return true;
}

void sayCaptured(const std::vector<DiagnosticCapture::Line> &lines) {
    for (const DiagnosticCapture::Line &l : lines) {
        if (l.lineNumber)
            diag(l.text, *l.lineNumber);
        else
            diag(l.text);
    }
}
