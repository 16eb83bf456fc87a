/*
 * Writes each line at once to the stream, if there is one, and keeps it with its severity and the
 * source current at that moment; a later setSource leaves lines already kept unchanged.
 */
#include "Core/Common/RunContext.h"

#include <ostream>
#include <thread>

RunContext::RunContext(std::ostream *echo, std::size_t keep)
    : echo_(echo), collected_(keep), helpers_(defaultHelpers()) {}

unsigned RunContext::defaultHelpers() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? cores - 1 : 0;
}

void RunContext::say(std::string_view text, std::optional<int> line) {
    if (echo_)
        *echo_ << text << '\n';
    collected_.add(Diagnostic{severityOf(text), std::string(text), source_, line});
}

void RunContext::setSource(std::string path) {
    source_ = std::move(path);
    collected_.touch();
}
