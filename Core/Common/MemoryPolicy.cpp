#include "Core/Common/MemoryPolicy.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <climits>
#include <cstdlib>
#include <malloc.h>

void useBatchMemoryPolicy(std::size_t heapBytes) {
    // Every block from the heap, none mapped on its own (a mapped block is given back when
    // freed), and no trimming of the heap's top.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    if (heapBytes == 0)
        return;
    heapBytes = heapBytes > static_cast<std::size_t>(INT_MAX) ? static_cast<std::size_t>(INT_MAX) : heapBytes;
    // One growth of the heap by `heapBytes`: the C library asks the system for the block
    // and this padding at once; the block goes back to the heap's free top. Its pages are
    // faulted in 4 KiB at a time as the steps use them: on the virtual machines measured,
    // faulting 2 MiB pages in cost three to four times the system time of small pages.
    mallopt(M_TOP_PAD, static_cast<int>(heapBytes));
    void *volatile block = std::malloc(1 << 20);
    if (block)
        *static_cast<volatile char *>(block) = 0;
    std::free(block);
    mallopt(M_TOP_PAD, 64 << 20);
}

#else

void useBatchMemoryPolicy(std::size_t) {}

#endif
