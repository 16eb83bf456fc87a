#include "Core/Common/MemoryPolicy.h"

#if defined(__linux__) && defined(__GLIBC__)
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

void useBatchMemoryPolicy(std::size_t heapBytes) {
    // Every block from the heap, none mapped on its own (a mapped block is given back when
    // freed), and no trimming of the heap's top.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    if (heapBytes == 0)
        return;
    heapBytes = heapBytes > static_cast<std::size_t>(INT_MAX) ? static_cast<std::size_t>(INT_MAX) : heapBytes;
    // One growth of the heap by `heapBytes`: the C library asks the system for the block
    // and this padding at once; the block goes back to the heap's free top.
    mallopt(M_TOP_PAD, static_cast<int>(heapBytes));
    char *const before = static_cast<char *>(sbrk(0));
    void *volatile block = std::malloc(1 << 20);
    if (block)
        *static_cast<volatile char *>(block) = 0;
    std::free(block);
    char *const after = static_cast<char *>(sbrk(0));
    mallopt(M_TOP_PAD, 64 << 20);
    if (before == reinterpret_cast<char *>(-1) || after <= before)
        return;
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(before) + huge - 1) & ~(huge - 1);
    const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(after) & ~(huge - 1);
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_HUGEPAGE);
}

#else

void useBatchMemoryPolicy(std::size_t) {}

#endif
