#pragma once

#include "ConfigFile/Config.h"
#include "Core/Common/FileSystem.h"
#include "Core/Nivellement/CheminementNiv.h"
#include "Core/Nivellement/Denivelee.h"
#include "Core/Nivellement/LevelCheck.h"

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

// Route of a traverse: first point, the turnaround points of a loop, last point. The last
// point is the target of the last height difference that is not a reversed back half; when
// every one is a reversed back half, the target of the last one. `dns` must not be empty.
std::string routeText(const std::vector<Denivelee> &dns);

// The route of a traverse whose height differences come one at a time: the same text as
// routeText over the whole list, keeping only what the text needs. For a loop that turns
// around nowhere (see trouvePointsCentraux) the middle target of the forward height
// differences is named, so their targets are kept, in one text with their ends, until a
// turnaround shows up.
class TraverseRoute {
public:
    void add(const Denivelee &dn);
    bool empty() const { return count_ == 0; }
    // routeText of the height differences added; at least one must have been.
    std::string text() const;
    void clear();

private:
    std::size_t count_ = 0;
    std::string first_;      // origin of the first height difference
    std::string lastTarget_; // target of the last one
    // The height differences that are not reversed back halves.
    std::size_t forward_ = 0;
    std::optional<std::string> forwardOrigin_, forwardTarget_; // ends of the last of them
    std::string turnarounds_;                                  // "P-" for each turnaround point, in order
    bool turned_ = false;
    std::string targets_;                 // their targets one after another, while none turned
    std::vector<std::size_t> targetEnds_; // where each of them ends in targets_
};

// One traverse of the observation file as its height-difference lines are appended: what
// its closing line needs, its route and distance.
class ObsTraverse {
public:
    // Appends the line of `dn`, and its point to `loops` when it starts and ends on it; its
    // WARNING lines go to `said` (see LigneObs::appendDN). Throws ValueError (see
    // LigneObs::checkWritable) when the height difference cannot be written, appending nothing.
    void appendLine(std::string &out, const Denivelee &dn, std::vector<std::string> &loops, DiagnosticSink &said);
    // The "* Distance cheminement" line after the last height difference.
    void appendClosing(std::string &out) const;
    // Metres, in the order of the height differences.
    double distance() const { return distance_; }
    void clear();

private:
    TraverseRoute route_;
    double distance_ = 0;
};

// The lines of whole traverses formatted away from the writer, on any thread, to be written
// in their order by ObsNivWriter::write, which numbers them. A traverse starts with its first
// height difference: a traverse that yields none is not there. The first height difference
// that cannot be written is kept as the refusal; nothing is formatted after it.
class ObsTraverseLines {
public:
    // A height difference of the traverse under way, which starts with it when none is; the
    // WARNING lines of its line go to `said`.
    void add(const Denivelee &dn, DiagnosticSink &said);
    // Ends the traverse under way, if any.
    void endTraverse();
    // Traverses started, the one under way included.
    int traverses() const { return started_; }
    // The first height difference that could not be written (ValueError), or nothing.
    std::exception_ptr refusal() const { return refusal_; }
    // Empty again, keeping the room of its text.
    void clear();

private:
    friend class ObsNivWriter;
    struct Ended {
        std::size_t end; // of its lines and closing line in text_
        double distance;
    };
    std::string text_;
    std::vector<Ended> ended_;
    std::vector<std::string> loops_;
    ObsTraverse current_;
    bool open_ = false;
    int started_ = 0;
    std::exception_ptr refusal_;
};

// The leveling observation file written as its height differences come: the heading lines,
// each traverse under its "* Cheminement n°" line with its route and distance after its last
// height difference, and the distance of the file; the traverses come one height difference
// at a time (add) or formatted beforehand (write). Nothing replaces the file at `path`
// before finish(); a writer dropped before leaves it as it was.
class ObsNivWriter {
public:
    // Opens the file and writes its heading lines with the settings `niv`; throws FileError.
    ObsNivWriter(const std::string &path, const ordered_json &niv);

    // A height difference of traverse `number`. A number other than the previous one's ends
    // that traverse and starts this one. The WARNING lines of its line go to `said`. Throws
    // ValueError (see LigneObs::checkWritable) when the height difference cannot be written;
    // the writer is then to be dropped.
    void add(int number, const Denivelee &dn, DiagnosticSink &said);

    // The ended traverses of `lines`, numbered from `firstNumber` on, after the traverse
    // being written, which they end; their loop points follow the earlier ones.
    void write(const ObsTraverseLines &lines, int firstNumber);

    // Ends the last traverse, writes the distance of the file when `fileDistance`, and
    // replaces the file at `path`; throws FileError.
    void finish(bool fileDistance);

    // Traverses started so far.
    int traverses() const { return traverses_; }
    // Whether some height difference starts and ends on the same point.
    bool loopFound() const { return !loops_.empty(); }
    // Those points, in file order.
    std::vector<std::string> takeLoops() { return std::move(loops_); }

private:
    void heading(int number);
    void endTraverse();

    std::string path_;
    AtomicFile file_;
    BlockWriter out_;
    std::optional<int> current_; // traverse being written
    int traverses_ = 0;
    ObsTraverse traverse_;    // being written
    double fileDistance_ = 0; // of the traverses ended, metres
    std::vector<std::string> loops_;
};

// The observation file of a field book written as its height differences come, with the
// traverses numbered as the reduction gives them: whole traverses reduced at once (add, as
// TraverseConveyor hands them over), height differences reduced on this thread (reducer),
// or the lines of whole traverses formatted beforehand on any thread (write). A refusal of
// the writer (a file that cannot be opened or written, a height difference that cannot be
// written) stops the writing, not the reduction: every line the reduction has to say is
// said, and finish() throws the refusal, the file left as it was.
class TraverseObsWriter {
public:
    // What the reduction says goes to `out`.
    TraverseObsWriter(const std::string &path, const ordered_json &niv, bool suppr_crapauds, DiagnosticSink &out);

    // Reduces the next traverse of the field book into the file, saying what the reduction
    // says to `said`; throws nothing. Its height differences are held against the level's
    // altitudes it keeps when the check is on.
    void add(const CheminementNiv &traverse, DiagnosticSink &said);
    // Holds the height differences of the traverses added from now on against the level's
    // own heights (see LevelCheck); their readers must keep them.
    void checkLevelHeights() { checking_ = true; }
    // The check of the traverses added, when it is on.
    const LevelCheck *levelCheck() const { return checking_ ? &check_ : nullptr; }
    // The reducer whose height differences go into the file, and the end of each traverse
    // it reduces, for traverses numbered by the caller (see DNParts::reduce).
    DNReducer &reducer() { return reducer_; }
    void endTraverse() { numbers_.endTraverse(); }
    // The ended traverses of `lines`, numbered after those written so far; throws nothing.
    void write(const ObsTraverseLines &lines);
    // Replaces the file at `path`, or throws the refusal. Returns the points on which a
    // height difference starts and ends, in file order.
    std::vector<std::string> finish();

private:
    void give(const Denivelee &dn);
    void refuse();

    std::optional<ObsNivWriter> writer_;
    std::exception_ptr refusal_;
    DNReducer reducer_;
    TraverseNumbers numbers_;
    int inFieldBook_ = 0; // traverses numbered by the field book so far, for add()
    bool checking_ = false;
    bool inTraverse_ = false; // add() under way: its height differences go to the check
    int spanLine_ = 0;        // field-book line of the span being reduced (0: unknown)
    LevelCheck check_;
};
