#pragma once

#include <cstddef>
#include <functional>

// How far a long step has gone through the lines of a file: reading a record or a field book,
// writing a field book or an observation file. The window shows it while a command works; the
// command-line tool listens to nothing, and then a report costs one test.
enum class ProgressStage { Reading, Writing };

using ProgressListener = std::function<void(ProgressStage stage, std::size_t done, std::size_t total)>;

// The listener of the reports from now on; an empty one stops listening.
void setProgressListener(ProgressListener listener);

namespace progress_detail {
extern ProgressListener listener;
}

// `done` of `total` units (lines, traverses) handled. Callers report every few thousand units.
inline void reportProgress(ProgressStage stage, std::size_t done, std::size_t total) {
    if (progress_detail::listener)
        progress_detail::listener(stage, done, total);
}

// Reports every 4096 units, and at no other time.
inline void reportProgressEvery(ProgressStage stage, std::size_t done, std::size_t total) {
    if ((done & 4095) == 0)
        reportProgress(stage, done, total);
}
