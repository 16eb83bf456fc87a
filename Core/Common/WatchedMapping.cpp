/*
 * Joins two signs of a change: a lost page, and a file state differing from the one taken at
 * construction.
 */
#include "Core/Common/WatchedMapping.h"

#include "Core/Common/FileSystem.h"
#include "Core/Platform/Platform.h"

WatchedMapping::WatchedMapping(const char *begin, std::size_t size, int fd)
    : slot_(platform::watchMapping(begin, size)), fd_(fd), state_(fileStateOf(fd)) {}

WatchedMapping::~WatchedMapping() {
    if (slot_ >= 0)
        platform::unwatchMapping(slot_);
    platform::closeFile(fd_);
}

bool WatchedMapping::changed() const {
    if (slot_ >= 0 && platform::mappingLost(slot_))
        return true;
    const FileState now = fileStateOf(fd_);
    // A negative size counts as a change, even if the first state had one too.
    return now.size < 0 || now != state_;
}
