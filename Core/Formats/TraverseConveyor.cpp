#include "Core/Formats/TraverseConveyor.h"

#include <system_error>
#include <utility>

TraverseConveyor::TraverseConveyor(Consume consume, bool threaded) : consume_(std::move(consume)) {
    if (!threaded)
        return;
    try {
        thread_ = std::thread([this] { run(); });
        threaded_ = true;
    } catch (const std::system_error &) {
        // No thread to be had: each batch is written here, as it is handed over.
    }
}

TraverseConveyor::~TraverseConveyor() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TraverseConveyor::add(CheminementNiv &traverse) {
    ++traverses_;
    batchSpans_ += traverse.portees.size();
    // The spans' list itself goes into the batch; the reader goes on in the list of a
    // traverse written earlier, emptied, with its room: no span is moved, and the memory of
    // the spans stays the same few megabytes from the first traverse to the last.
    CheminementNiv &taken = batch_.emplace_back();
    taken.type.swap(traverse.type);
    taken.portees.swap(traverse.portees);
    taken.levelHeights.swap(traverse.levelHeights);
    taken.spanLines.swap(traverse.spanLines);
    traverse.type = "RA";
    if (!spare_.empty()) {
        traverse.portees.swap(spare_.back());
        spare_.pop_back();
    }
    if (batchSpans_ >= kSpansPerBatch)
        handOver();
}

void TraverseConveyor::handOver() {
    batchSpans_ = 0;
    if (batch_.empty())
        return;
    if (!threaded_) {
        consumeBatch(batch_);
        batch_.clear();
        return;
    }
    std::vector<Batch> written;
    std::unique_lock<std::mutex> lock(m_);
    changed_.wait(lock, [&] { return queue_.size() < kBatchesAhead; });
    queue_.push_back(std::exchange(batch_, Batch()));
    written.swap(written_);
    lock.unlock();
    changed_.notify_all();
    // The spans of the batches written are let go on this thread, which made them, and
    // their lists kept for the next traverses.
    for (Batch &done : written) {
        for (CheminementNiv &traverse : done) {
            traverse.portees.clear();
            if (spare_.size() < kSpareLists)
                spare_.push_back(std::move(traverse.portees));
        }
    }
}

void TraverseConveyor::consumeBatch(Batch &batch) {
    if (done_.error)
        return;
    for (const CheminementNiv &traverse : batch) {
        try {
            consume_(traverse, done_.said);
        } catch (...) {
            done_.error = std::current_exception();
            return;
        }
    }
}

void TraverseConveyor::run() {
    for (;;) {
        Batch batch;
        {
            std::unique_lock<std::mutex> lock(m_);
            changed_.wait(lock, [&] { return stop_ || closed_ || !queue_.empty(); });
            if (stop_ || queue_.empty())
                break;
            batch = std::move(queue_.front());
            queue_.pop_front();
        }
        changed_.notify_all();
        consumeBatch(batch);
        {
            std::lock_guard<std::mutex> lock(m_);
            written_.push_back(std::move(batch));
        }
    }
}

TraverseConveyor::Done TraverseConveyor::finish() {
    handOver();
    if (threaded_) {
        {
            std::lock_guard<std::mutex> lock(m_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    return std::move(done_);
}
