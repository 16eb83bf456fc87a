#pragma once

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

namespace parallel {

// Threads that help the calling one: by default the cores of the machine less one (none on
// a machine with one core).
unsigned helperCount();
// Sets that number (0: everything on the calling thread, as tests do to compare with the
// single-threaded result); nothing goes back to the default.
void setHelperCount(std::optional<unsigned> count);

} // namespace parallel

// Keeps the diagnostic lines said on this thread while it lives instead of saying them, so
// that they can be said later, in order, on the thread that reports to the user.
class DiagnosticCapture {
public:
    DiagnosticCapture();
    ~DiagnosticCapture();
    DiagnosticCapture(const DiagnosticCapture &) = delete;
    DiagnosticCapture &operator=(const DiagnosticCapture &) = delete;

    struct Line {
        std::string text;
        std::optional<int> lineNumber;
    };
    // The lines kept so far, handed over; the capture goes on.
    std::vector<Line> take() { return std::exchange(lines_, {}); }

    // Called by diag(): false when no capture is active on this thread.
    static bool keep(std::string_view text, std::optional<int> lineNumber);

private:
    std::vector<Line> lines_;
    DiagnosticCapture *previous_;
};

// Says captured lines on the calling thread, in order.
void sayCaptured(const std::vector<DiagnosticCapture::Line> &lines);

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

// Makes parts 0 … parts-1 with `make(i)` (returns the part; may run on any thread, so it
// must touch nothing shared that another part changes) and hands each one, in order, to
// `use(part, i)` on the calling thread. At most `ahead` parts are made before they are
// used, which bounds the memory held. The calling thread makes a part itself whenever the
// next one to use is not yet started, so the work spreads over every core, the caller's
// included. Without helper threads, or for a single part, it is a plain loop.
template <class Part, class Make, class Use>
void runInOrder(std::size_t parts, Make &&make, Use &&use, std::size_t ahead = 8) {
    const unsigned helpers = parts > 1 ? parallel::helperCount() : 0;
    if (helpers == 0) {
        for (std::size_t i = 0; i < parts; ++i)
            use(make(i), i);
        return;
    }

    struct Slot {
        std::optional<Part> part;
        std::vector<DiagnosticCapture::Line> said;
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
        {
            DiagnosticCapture capture;
            try {
                made.part.emplace(make(i));
            } catch (...) {
                made.error = std::current_exception();
            }
            made.said = capture.take();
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
        sayCaptured(slot.said);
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
