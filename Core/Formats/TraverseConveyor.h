#pragma once

#include "Core/Common/Diagnostics.h"
#include "Core/Nivellement/CheminementNiv.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Whole traverses handed by the reader that assembles them to the step that writes them (a
// field book formatted, an observation file reduced), on another thread, as they come: the
// file is written while it is read, and no model of the whole record is ever held.
//
// What the writing step says (to the sink it is given) is kept, not said: it is said by the
// caller once the reading has ended, after everything the reading said, as when the whole record is read before its
// writing starts. The first error of the writing step stops it (the traverses after it are
// only counted) and is kept for the caller, who raises it only once the reading has succeeded.
// A conveyor dropped before finish() stops its thread and lets the traverses left go.
class TraverseConveyor {
public:
    using Consume = std::function<void(const CheminementNiv &, DiagnosticSink &said)>;

    // The traverses are written on a thread of their own when `threaded` (a helper thread is
    // to be had), on the reading thread otherwise.
    TraverseConveyor(Consume consume, bool threaded);
    ~TraverseConveyor();
    TraverseConveyor(const TraverseConveyor &) = delete;
    TraverseConveyor &operator=(const TraverseConveyor &) = delete;

    // The next traverse of the file, in order: takes its spans (see TraverseHandOver).
    void add(CheminementNiv &traverse);

    struct Done {
        SaidLines said;            // by the writing step, in order
        std::exception_ptr error;                  // its first error, or nothing
    };
    // Waits until every traverse is written; call once, after the last add().
    Done finish();

    // Traverses handed over so far.
    std::size_t traverses() const { return traverses_; }

    // Spans a batch gathers before it is handed to the writing thread: few enough that the
    // spans are still in the processor's caches when that thread takes them.
    static constexpr std::size_t kSpansPerBatch = 1024;
    // Batches handed over and not yet written, at most: about eight megabytes of spans.
    // The writing step is the slower one for stretches of a file: room for many batches
    // lets the reading go on meanwhile instead of waking the writer batch by batch.
    static constexpr std::size_t kBatchesAhead = 16;
    // Lists of spans written, kept for the next traverses to be assembled in.
    static constexpr std::size_t kSpareLists = 256;

private:
    using Batch = std::vector<CheminementNiv>;
    void consumeBatch(Batch &batch);
    void handOver();
    void run();

    Consume consume_;
    std::size_t traverses_ = 0;
    Batch batch_; // being gathered
    std::size_t batchSpans_ = 0;
    std::vector<std::vector<PorteeNiv>> spare_;
    Done done_;   // written by the writing thread until it ends

    bool threaded_ = false;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable changed_;
    std::deque<Batch> queue_;
    std::vector<Batch> written_; // by the writing thread, to be let go by the reading one
    bool closed_ = false; // no batch comes any more
    bool stop_ = false;   // drop what is left
};
