/*
 * Holds the one listener that progress reports of the process reach.
 */
#include "Core/Common/Progress.h"

#include <utility>

namespace progress_detail {
ProgressListener listener;
}

void setProgressListener(ProgressListener listener) {
    progress_detail::listener = std::move(listener);
}
