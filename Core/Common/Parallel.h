#pragma once

#include "Core/Common/Diagnostics.h"

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Work cut into numbered parts (blocks of lines of a file, runs of spans to format) that are
// made on every core of the machine and used one after the other, in their order, on the
// calling thread. What the user sees is exactly what a single thread would give: the
// diagnostic lines a part says come out just before that part is used, and the first part
// (in order) that fails stops the work with its own error, after the lines said before it.

// Texts (or other buffers with a clear()) handed from the threads that make the parts to the
// one that uses them, and back: the room of a buffer used is used again for a later part
// rather than asked anew (and cleared by the system) for every part.
template <class Buffer> class BufferPool {
public:
    // A buffer used before, emptied, or a new one.
    Buffer take() {
        std::lock_guard<std::mutex> lock(m_);
        if (free_.empty())
            return Buffer();
        Buffer buffer = std::move(free_.back());
        free_.pop_back();
        return buffer;
    }
    void give(Buffer &&buffer) {
        buffer.clear();
        std::lock_guard<std::mutex> lock(m_);
        free_.push_back(std::move(buffer));
    }

private:
    std::mutex m_;
    std::vector<Buffer> free_;
};

// Makes parts 0 … parts-1 with `make(i, said)` (returns the part and says its diagnostic
// lines to `said`, a DiagnosticSink; may run on any thread, so it must touch nothing shared that another part
// changes) and hands each one, in order, to `use(part, i)` on the calling thread, after
// saying to `out` what its making said. At most `ahead` parts are made before they are used,
// which bounds the memory held. The calling thread makes a part itself whenever the next one
// to use is not yet started, so the work spreads over the calling thread and `helpers`
// threads. Without helper threads, or for a single part, it is a plain loop.
template <class Part, class Make, class Use>
void runInOrder(unsigned helpers, DiagnosticSink &out, std::size_t parts, Make &&make, Use &&use,
                std::size_t ahead = 8) {
    if (parts <= 1)
        helpers = 0;
    if (helpers == 0) {
        for (std::size_t i = 0; i < parts; ++i)
            use(make(i, out), i);
        return;
    }

    struct Slot {
        std::optional<Part> part;
        SaidLines said;
        std::exception_ptr error;
        bool ready = false;
    };
    // Slots are reused round-robin: part i lives in slot i % window until it is used.
    const std::size_t window = ahead < 2 ? 2 : ahead;
    std::vector<Slot> ring(window); // not "slots": a macro wherever Qt is included
    std::mutex m;
    std::condition_variable changed;
    std::size_t next = 0;     // first part nobody has started
    std::size_t usedUpTo = 0; // parts before it are used (their slots are free)
    bool stop = false;

    // Makes part i into its slot, catching what it says and how it fails.
    const auto makeInto = [&](std::size_t i) {
        Slot made;
        try {
            made.part.emplace(make(i, static_cast<DiagnosticSink &>(made.said)));
        } catch (...) {
            made.error = std::current_exception();
        }
        made.ready = true;
        std::lock_guard<std::mutex> lock(m);
        ring[i % window] = std::move(made);
        changed.notify_all();
    };

    const auto helper = [&] {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            changed.wait(lock, [&] { return stop || next >= parts || next < usedUpTo + window; });
            if (stop || next >= parts)
                return;
            const std::size_t i = next++;
            lock.unlock();
            makeInto(i);
            lock.lock();
        }
    };

    std::vector<std::thread> threads;
    // Stops and joins the helpers however this function ends (a part's error, an error of use).
    struct Joiner {
        std::vector<std::thread> &threads;
        std::mutex &m;
        std::condition_variable &changed;
        bool &stop;
        ~Joiner() {
            {
                std::lock_guard<std::mutex> lock(m);
                stop = true;
            }
            changed.notify_all();
            for (std::thread &t : threads)
                t.join();
        }
    } joiner{threads, m, changed, stop};
    threads.reserve(helpers);
    for (unsigned h = 0; h < helpers; ++h)
        threads.emplace_back(helper);

    for (std::size_t i = 0; i < parts; ++i) {
        // Part i is made here when nobody has started it; while a helper is making it, this
        // thread makes the next parts nobody has started rather than wait.
        for (;;) {
            std::size_t mine = 0;
            {
                std::unique_lock<std::mutex> lock(m);
                const auto canStart = [&] { return next < parts && next < usedUpTo + window; };
                changed.wait(lock, [&] { return next == i || ring[i % window].ready || canStart(); });
                if (next != i && ring[i % window].ready)
                    break;
                mine = next++;
            }
            makeInto(mine);
            if (mine == i)
                break;
        }
        Slot slot;
        {
            std::lock_guard<std::mutex> lock(m);
            slot = std::move(ring[i % window]);
            ring[i % window] = Slot();
        }
        slot.said.sayTo(out);
        if (slot.error)
            std::rethrow_exception(slot.error);
        use(std::move(*slot.part), i);
        {
            std::lock_guard<std::mutex> lock(m);
            usedUpTo = i + 1;
        }
        changed.notify_all();
    }
}
