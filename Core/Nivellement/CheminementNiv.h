#pragma once

#include "ConfigFile/Config.h"
#include "Core/Common/RunContext.h"
#include "Core/Nivellement/Denivelee.h"
#include "Core/Nivellement/PorteeNiv.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// An altitude the level wrote for a point of a traverse, as a field book shows it: the start
// altitude of a span, or the altitude written after one of its intermediate sights or after
// its foresight. Kept by the field book reader when asked, to check the reduction against
// the level's own heights.
struct LevelHeight {
    enum class After : unsigned char { Start, Intermediate, Foresight };
    std::size_t span = 0; // index of its span in the traverse
    After after = After::Start;
    int decimals = 5;     // decimals of the altitude as written
    int line = 0;         // field-book line of the sight it follows (of the altitude for a start)
    std::string point;
    double altitude = 0;  // metres
};

// One traverse: the spans levelled from one known point to another.
class CheminementNiv {
public:
    std::string type = "RA"; // as the source declares it
    std::vector<PorteeNiv> portees;
    // The level's altitudes, in the order of the field book, when its reader keeps them.
    std::vector<LevelHeight> levelHeights;
    // With them, the field-book line of each span's last sight, so that what is said of the
    // span's height difference leads to it.
    std::vector<int> spanLines;

    const std::vector<PorteeNiv> &getPortees() const { return portees; }
    std::vector<PorteeNiv> &getPortees() { return portees; }
    void setPortees(std::vector<PorteeNiv> p) { portees = std::move(p); }
    void addPortee(PorteeNiv &&p) { portees.push_back(std::move(p)); }
    void addPortee(const PorteeNiv &p) { portees.push_back(p); }
    std::size_t getNbPortees() const { return portees.size(); }

    // This traverse as it stands, its spans in a list of their exact size; this one becomes
    // a new traverse ("RA", no spans) that keeps the room of its list. Readers gather the
    // spans of each traverse in one list reused from traverse to traverse, so a record's
    // spans are moved once and take no spare room. A list of 64 MB or more is handed over
    // as it is (its unwritten room holds no memory) and this one starts a new list.
    CheminementNiv takeSpans();

    // The ordered height differences of the traverse; turning points merged away when
    // `suppr_crapauds` is true. Never modifies the traverse. A span lacking one of its
    // readings yields nothing and is named in a WARNING line, said to `out`, with the
    // traverse's rank `numero` among the traverses of its field book when it is given (not 0).
    std::vector<Denivelee> calculDN(const ordered_json &tab_config_niv, bool suppr_crapauds, DiagnosticSink &out,
                                    int numero = 0) const;
};

// Traverse number (1, 2, ...) to its non-empty ordered list of height differences.
using DNTable = std::map<int, std::vector<Denivelee>>;

// The reduction of traverses into height differences, fed one span at a time: each height
// difference goes to the sink as soon as it is known, in the order calculDN lists them, and
// the diagnostic lines are said to `out` at the same moments. Between spans only the pending
// chains are kept (as running sums), so a traverse of a million spans costs no list of its
// height differences. The settings are read at the first span.
class DNReducer {
public:
    using Sink = std::function<void(Denivelee &&)>;

    DNReducer(const ordered_json &tab_config_niv, bool suppr_crapauds, Sink sink, DiagnosticSink &out);
    ~DNReducer();
    DNReducer(const DNReducer &) = delete;
    DNReducer &operator=(const DNReducer &) = delete;

    // A new traverse; `numero` is its rank among the traverses of its field book for the
    // WARNING lines (0: not given).
    void beginTraverse(int numero = 0);
    void addSpan(const PorteeNiv &span);
    // The pending chains: two or more are merged, a single one is dropped. A traverse that
    // had no span is named in an ERROR line.
    void endTraverse();
    // One whole traverse: beginTraverse, each span, endTraverse.
    void reduce(const CheminementNiv &traverse, int numero = 0);
    // What it says goes to `out` from now on.
    void sayTo(DiagnosticSink &out) { out_ = &out; }
    // Where what it says goes now.
    DiagnosticSink &said() const { return *out_; }

private:
    struct Settings;
    void give(Denivelee &&dn);
    Denivelee merge(const DeniveleeChain &chain) const;
    void takeLeg(Denivelee leg, const std::optional<std::string> &end);

    const ordered_json &tab_;
    bool suppr_;
    Sink sink_;
    DiagnosticSink *out_;
    std::unique_ptr<const Settings> settings_; // read at the first span
    // The traverse under way.
    int numero_ = 0;
    std::size_t spans_ = 0;
    std::optional<std::string> start_; // backsight of its first span
    // P: forward chain since the last real point; Q: back halves under "2deniv".
    DeniveleeChain P_, Q_;
};

// The numbers of the traverses that yield height differences: a traverse takes the next
// number when its first height difference comes.
class TraverseNumbers {
public:
    // The number of the traverse under way, taken at its first height difference.
    int take() {
        if (!numbered_) {
            numbered_ = true;
            ++last_;
        }
        return last_;
    }
    void endTraverse() { numbered_ = false; }
    // The last number taken; `count` more traverses numbered in one go after it.
    int last() const { return last_; }
    void skip(int count) { last_ += count; }

private:
    int last_ = 0;
    bool numbered_ = false;
};

// The leveling content of one file.
class ContentFileNiv {
public:
    std::vector<CheminementNiv> listeCheminements;

    const std::vector<CheminementNiv> &getListeCheminements() const { return listeCheminements; }
    std::vector<CheminementNiv> &getListeCheminements() { return listeCheminements; }
    void addCheminement(CheminementNiv c) { listeCheminements.push_back(std::move(c)); }

    // Numbers only the traverses that yield height differences; says the reduction's lines
    // to `out`.
    DNTable provideDNdict(const ordered_json &tab_config_niv, bool suppr_crapauds, DiagnosticSink &out) const;

    // The height differences of provideDNdict, with their traverse's number, handed to
    // `sink` one at a time as soon as each is known, without gathering any table. The
    // reduction's lines are said to `run`, to which the spans reduced are reported as the
    // progress of the writing when `reportProgress` is true.
    void reduceDN(const ordered_json &tab_config_niv, bool suppr_crapauds,
                  const std::function<void(int number, Denivelee &&dn)> &sink, RunContext &run,
                  bool reportProgress = false) const;
};

// The traverses of a content cut into parts for reducing them on every core: runs of
// consecutive whole traverses, a run ending once it holds kSpansPerPart spans; a traverse of
// kSpansPerPart spans or more is a part of its own, so a part of several traverses holds
// fewer than 2 × kSpansPerPart spans. Reducing the parts one after the other gives what
// reduceDN gives in one walk: the same height differences in the same order, the same lines
// said at the same moments; and each part can be reduced on its own, on any thread, with a
// reducer of its own.
class DNParts {
public:
    static constexpr std::size_t kSpansPerPart = 4096;

    explicit DNParts(const ContentFileNiv &content);

    std::size_t size() const { return parts_.size() - 1; }
    // Spans of the content; spans of the parts before part i; spans of part i.
    std::size_t totalSpans() const { return parts_.back().firstSpan; }
    std::size_t firstSpan(std::size_t i) const { return parts_[i].firstSpan; }
    std::size_t spans(std::size_t i) const { return parts_[i + 1].firstSpan - parts_[i].firstSpan; }

    // Reduces the traverses of part i with `reducer`, calling `traverseEnd` after each one.
    // When `progress` is given, the spans reduced are reported to it as the progress of the
    // writing, as reduceDN reports them (every 4096 spans of the whole content).
    void reduce(std::size_t i, DNReducer &reducer, const std::function<void()> &traverseEnd,
                RunContext *progress = nullptr) const;

private:
    struct Part {
        std::size_t firstTraverse = 0;
        std::size_t firstSpan = 0; // spans of the traverses before
        int inFieldBook = 0;       // traverses before counted as the field book numbers them
    };
    const ContentFileNiv &content_;
    std::vector<Part> parts_; // and one past the last, where the content ends
};

// Where a reader puts each traverse it has assembled when it does not keep them: a record's
// traverses handed on in order as they come (to be written while the record is read), so
// that no model of the whole record is held. It takes the spans of the traverse (never
// empty) and leaves it a new traverse ("RA", no spans), as takeSpans does.
using TraverseHandOver = std::function<void(CheminementNiv &)>;

// The traverses a reader has assembled, in order: kept in a content, or each handed over
// as it comes when a hand-over is given.
class TraverseOutlet {
public:
    explicit TraverseOutlet(TraverseHandOver handOver = {}) : handOver_(std::move(handOver)) {}
    // Takes the spans of `traverse`, if it has any, leaving it a new traverse ("RA", no spans).
    void takeSpansOf(CheminementNiv &traverse) {
        if (!handOver_) {
            CheminementNiv done = traverse.takeSpans();
            if (!done.portees.empty())
                content_.addCheminement(std::move(done));
        } else if (traverse.portees.empty()) {
            traverse.type = "RA";
            traverse.levelHeights.clear();
            traverse.spanLines.clear();
        } else {
            handOver_(traverse);
        }
    }
    // The traverses kept (none when they were handed over).
    ContentFileNiv content() { return std::move(content_); }

private:
    TraverseHandOver handOver_;
    ContentFileNiv content_;
};

// Whether the field book numbers the traverse among its "Cheminement n°" sections: it has
// spans and is not a collimation.
bool numberedInFieldBook(const CheminementNiv &c);

// A point whose name is digits only and falls in a configured turning-point interval.
bool iscrap(const ordered_json &tab_config_niv, const std::optional<std::string> &idPt);

// Turnaround points of a loop traverse.
std::vector<std::string> trouvePointsCentraux(const std::vector<Denivelee> &dns);
