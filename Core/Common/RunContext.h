#pragma once

#include "Core/Common/Diagnostics.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The run of one command, handed down to every step it calls: where the diagnostic lines go
// (written word for word on a stream, the command-line tool's standard output or the
// window's, and kept with their file and line for the window), how far the long steps have
// gone, whether the user asked to stop, how many threads may help, and how files are read.
// Two runs never see each other's lines; nothing here is shared by the whole process.

// How far a long step has gone through the lines of a file: reading a record or a field book,
// writing a field book or an observation file.
enum class ProgressStage { Reading, Writing };

// How a command reads a file from disk. A batch tool, which holds a file for one step only,
// may read it through a read-only map of the file (its pages are the system's cached ones,
// not a copy); the window, whose tabs keep their files for as long as they are open, reads
// them into memory.
enum class FileReading { InMemory, Mapped };

// The user asked to stop the command: thrown at the next report of progress. Nothing
// half-written is left, since every file is written beside its destination and renamed over
// it only once complete.
class CommandCancelled : public std::runtime_error {
public:
    CommandCancelled() : std::runtime_error("Commande annulée") {}
};

class RunContext : public DiagnosticSink {
public:
    // Lines said are written to `echo` (none: only kept), each followed by a line feed.
    explicit RunContext(std::ostream *echo = nullptr, std::size_t keep = 2000);
    // Tests and the fuzzing harnesses keep what is said in contexts of their own kinds.
    virtual ~RunContext() = default;
    RunContext(const RunContext &) = delete;
    RunContext &operator=(const RunContext &) = delete;

    // --- What the command says.
    void say(std::string_view text, std::optional<int> line = std::nullopt) override;
    // Lines said from now on are about the file at `path` (the file the command reads next).
    void setSource(std::string path);
    const std::string &source() const { return source_; }
    // A line for the user that is not written on the stream (a parse failure shown in its
    // own box).
    void note(Diagnostic diagnostic) { collected_.add(std::move(diagnostic)); }
    DiagnosticCollector &collected() { return collected_; }
    const DiagnosticCollector &collected() const { return collected_; }

    // --- Threads that help the calling one: by default the cores of the machine less one
    // (none on a machine with one core); 0 runs everything on the calling thread, which
    // gives what the helpers give.
    unsigned helpers() const { return helpers_; }
    void setHelpers(unsigned count) { helpers_ = count; }
    static unsigned defaultHelpers();

    // --- How files are read from disk.
    FileReading reading() const { return reading_; }
    void setReading(FileReading reading) { reading_ = reading; }

    // --- Progress, reported on the thread that runs the command. A report also ends the
    // command with CommandCancelled once the user has asked to stop.
    using ProgressListener = std::function<void(ProgressStage stage, std::size_t done, std::size_t total)>;
    void setProgressListener(ProgressListener listener) { listener_ = std::move(listener); }
    // `done` of `total` units (lines, traverses) handled.
    void progress(ProgressStage stage, std::size_t done, std::size_t total) {
        if (listener_)
            listener_(stage, done, total);
        if (cancelled_.load(std::memory_order_relaxed)) [[unlikely]]
            throw CommandCancelled();
    }
    // How many of the `total` bytes of a file have been loaded from disk: reported as
    // reading; a loading is not cancelled, so this may be said on a run seen as constant.
    void reportLoading(std::size_t done, std::size_t total) const {
        if (listener_)
            listener_(ProgressStage::Reading, done, total);
    }
    // The same every 4096 units, and at no other time: callers report every unit.
    void progressEvery(ProgressStage stage, std::size_t done, std::size_t total) {
        if ((done & 4095) == 0)
            progress(stage, done, total);
    }

    // --- Cancellation: asked from any thread, seen at the next report of progress.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return cancelled_.load(std::memory_order_relaxed); }

private:
    std::ostream *echo_;
    DiagnosticCollector collected_;
    std::string source_;
    unsigned helpers_;
    FileReading reading_ = FileReading::InMemory;
    ProgressListener listener_;
    std::atomic<bool> cancelled_{false};
};
