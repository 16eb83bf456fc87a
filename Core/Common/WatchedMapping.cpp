#include "Core/Common/WatchedMapping.h"

#include "Core/Common/FileSystem.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unistd.h>

#ifdef __linux__
#include <csignal>
#include <sys/mman.h>
#endif

namespace {

#ifdef __linux__

// The maps being watched, as the fault handler sees them: a slot is in use while `begin` is
// not 0. Plain atomics, so the handler reads them without a lock.
struct Slot {
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> lost{false};
};
constexpr int kSlots = 256;
Slot slots[kSlots];
std::uintptr_t pageSize = 4096;
struct sigaction previous {};

// A page of a watched map is gone: zero bytes in its place and in every later page of the
// map (the file has shrunk: those are gone too), and the map marked. Any other fault is the
// previous handler's, or ends the process as it would have.
void onBusError(int sig, siginfo_t *info, void *context) {
    const auto at = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot &s : slots) {
        const std::uintptr_t begin = s.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = s.end.load(std::memory_order_acquire);
        if (begin == 0 || at < begin || at >= end)
            continue;
        const std::uintptr_t from = at & ~(pageSize - 1);
        void *zeros = ::mmap(reinterpret_cast<void *>(from), end - from, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros != MAP_FAILED) {
            s.lost.store(true, std::memory_order_release);
            return; // the read is made again, over the zeros
        }
        break;
    }
    if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
        previous.sa_handler(sig);
        return;
    }
    // The fault happens again on return, with the system's own handling.
    ::signal(sig, SIG_DFL);
}

void installHandler() {
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous);
    });
}

int watchSlot(const char *begin, std::size_t size) {
    installHandler();
    const auto b = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t e = b + ((size + pageSize - 1) & ~(pageSize - 1));
    for (int i = 0; i < kSlots; ++i) {
        std::uintptr_t free = 0;
        // `end` and `lost` are set while `begin` holds a mark no map can have (1), then `begin`.
        if (!slots[i].begin.compare_exchange_strong(free, 1, std::memory_order_acq_rel))
            continue;
        slots[i].lost.store(false, std::memory_order_relaxed);
        slots[i].end.store(e, std::memory_order_release);
        slots[i].begin.store(b, std::memory_order_release);
        return i;
    }
    return -1;
}

void releaseSlot(int i) {
    slots[i].begin.store(0, std::memory_order_release);
}

bool slotLost(int i) {
    return slots[i].lost.load(std::memory_order_acquire);
}

#else

int watchSlot(const char *, std::size_t) {
    return -1;
}
void releaseSlot(int) {}
bool slotLost(int) {
    return false;
}

#endif

} // namespace

WatchedMapping::WatchedMapping(const char *begin, std::size_t size, int fd)
    : slot_(watchSlot(begin, size)), fd_(fd), state_(fileStateOf(fd)) {}

WatchedMapping::~WatchedMapping() {
    if (slot_ >= 0)
        releaseSlot(slot_);
    ::close(fd_);
}

bool WatchedMapping::changed() const {
    if (slot_ >= 0 && slotLost(slot_))
        return true;
    const FileState now = fileStateOf(fd_);
    return now.size < 0 || now != state_;
}
