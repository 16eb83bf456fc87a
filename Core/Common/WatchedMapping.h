#pragma once

#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"

#include <cstddef>
#include <string>

// A read-only map of a file that another program may shrink or rewrite while it is read (a
// record copied again over itself, a network share that drops). Reading a page that is no
// longer in the file raises SIGBUS, which would end the process without a word. While a map
// is watched, such a fault puts zero bytes in place of the rest of the map and marks it: the
// reader goes on over those zeros, and the command asks `changed()` before it says or writes
// anything of what it read. The size and time of change of the file are compared too, for a
// file rewritten in place without shrinking. On systems without that signal, only the
// comparison is made (Windows refuses to shrink a file while it is mapped).
class WatchedMapping {
public:
    // Watches the `size` bytes mapped at `begin` from the file open on `fd`, which the
    // watch keeps and closes. The map itself is the caller's: stop watching before unmapping.
    WatchedMapping(const char *begin, std::size_t size, int fd);
    ~WatchedMapping();
    WatchedMapping(const WatchedMapping &) = delete;
    WatchedMapping &operator=(const WatchedMapping &) = delete;

    // True once a page of the map has vanished, or the file's size or time of change differs
    // from what it was when the watch began.
    bool changed() const;

private:
    int slot_ = -1; // in the table the fault handler looks at; -1 when it is full
    int fd_;
    FileState state_;
};
