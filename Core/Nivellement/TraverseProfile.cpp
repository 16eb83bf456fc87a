#include "Core/Nivellement/TraverseProfile.h"

#include "Core/Formats/OBS/ClosureCheck.h"
#include "Core/Formats/OBS/LigneObs.h"

#include <algorithm>
#include <cmath>

namespace {

// Says nothing: the comments a merge writes with `verbose` are not shown in a profile.
class Silent final : public DiagnosticSink {
public:
    void say(std::string_view, std::optional<int>) override {}
};

// The level's altitudes of one traverse, taken span after span in the field book's order.
class LevelHeights {
public:
    explicit LevelHeights(const std::vector<LevelHeight> &heights) : heights_(heights) {}

    // The altitudes written in span `span`: the start, then those after its sights.
    void beginSpan(std::size_t span) {
        while (next_ < heights_.size() && heights_[next_].span < span)
            ++next_;
        used_.clear();
        span_ = span;
    }
    // The first altitude of `point` written after a sight of kind `after` in the span, not
    // taken yet.
    std::optional<double> take(const std::string &point, LevelHeight::After after) {
        for (std::size_t k = next_; k < heights_.size() && heights_[k].span == span_; ++k) {
            const LevelHeight &h = heights_[k];
            if (h.after == after && h.point == point && std::find(used_.begin(), used_.end(), k) == used_.end()) {
                used_.push_back(k);
                return h.altitude;
            }
        }
        return std::nullopt;
    }

private:
    const std::vector<LevelHeight> &heights_;
    std::size_t next_ = 0;
    std::size_t span_ = 0;
    std::vector<std::size_t> used_; // within the span: a few sights at most
};

// Puts the profile's heights on the traverse's first known altitude: the level's altitude
// of the first point that has one carries the whole line; without any, the start is at 0.
void placeOnFirstKnownAltitude(TraverseProfile &t) {
    for (const ProfilePoint &p : t.points) {
        if (!p.levelAltitude)
            continue;
        const double shift = *p.levelAltitude - p.height;
        for (ProfilePoint &q : t.points)
            q.height += shift;
        return;
    }
}

// The level's difference of the traverse: its altitude of the end minus that of the start.
void takeLevelDifference(TraverseProfile &t) {
    const ProfilePoint *first = nullptr, *last = nullptr;
    for (const ProfilePoint &p : t.points)
        if (p.onLine()) {
            if (!first)
                first = &p;
            last = &p;
        }
    if (first && last && first != last && first->levelAltitude && last->levelAltitude)
        t.levelDifference = *last->levelAltitude - *first->levelAltitude;
}

// The last point on the line is the traverse's end.
void markEnd(TraverseProfile &t) {
    for (auto it = t.points.rbegin(); it != t.points.rend(); ++it)
        if (it->onLine()) {
            if (it != t.points.rend() - 1)
                it->kind = ProfilePoint::Kind::End;
            return;
        }
}

// Traverses that level the same section, paired as the closure check pairs determinations.
std::vector<TraversePair> pairTraverses(const std::vector<TraverseProfile> &traverses) {
    DNTable table;
    std::map<const Denivelee *, std::size_t> indexOf;
    for (std::size_t i = 0; i < traverses.size(); ++i)
        table[static_cast<int>(i) + 1].push_back(traverses[i].whole);
    for (const auto &[number, dns] : table)
        indexOf[&dns.front()] = static_cast<std::size_t>(number - 1);
    std::vector<TraversePair> pairs;
    for (const Section &section : gatherSections(table)) {
        const auto &m = section.members;
        for (std::size_t i = 0; i + 1 < m.size(); ++i)
            for (std::size_t j = i + 1; j < m.size(); ++j) {
                const PairClosure c = pairClosure(*m[i].dn, *m[j].dn, closureOf(m[i], m[j]));
                pairs.push_back({indexOf.at(m[i].dn), indexOf.at(m[j].dn), m[i].sense == m[j].sense, c.closureMm,
                                 c.sigmaMm, c.toleranceMm, c.grade});
            }
    }
    return pairs;
}

// Builds the profile of one field-book traverse from the height differences the reducer
// gives span after span.
class FieldBookTraverse {
public:
    FieldBookTraverse(const CheminementNiv &chem, const ordered_json &niv, const DNSettings &settings)
        : chem_(chem), niv_(niv), settings_(settings), heights_(chem.levelHeights) {}

    // The height differences of span `index`, as the reducer gave them (back halves left out).
    void take(std::size_t index, const std::vector<Denivelee> &dns) {
        const PorteeNiv &span = chem_.portees[index];
        heights_.beginSpan(index);
        if (dns.empty()) {
            ++t_.skipped;
            return;
        }
        if (t_.points.empty())
            t_.points.push_back({*span.lectArr.idPt, ProfilePoint::Kind::Start, 0, 0,
                                 startAltitude(*span.lectArr.idPt, index), span.lectArr.line});
        ++t_.spans;
        const std::string &back = *span.lectArr.idPt;
        const double backHeight = height_;
        // Heights of the span's sights so far, for the legs that start from one of them.
        std::vector<std::pair<std::string, double>> sights;
        const auto originHeight = [&](const Denivelee &dn) {
            if (dn.origin && *dn.origin != back)
                for (auto it = sights.rbegin(); it != sights.rend(); ++it)
                    if (it->first == *dn.origin)
                        return it->second;
            return backHeight;
        };
        // The intermediate readings that yield a leg, in order; the last leg is the foresight's.
        std::vector<const ObservationNiv *> radiated;
        for (const ObservationNiv &obs : span.lectInt)
            if (obs.isFilled())
                radiated.push_back(&obs);
        const bool oneLegEach = dns.size() == radiated.size() + 1;
        for (std::size_t k = 0; oneLegEach && k < radiated.size(); ++k) {
            const ObservationNiv &obs = *radiated[k];
            const double h = originHeight(dns[k]) + dns[k].value.value_or(NAN);
            sights.emplace_back(*obs.idPt, h);
            t_.points.push_back({*obs.idPt, ProfilePoint::Kind::Intermediate,
                                 distance_ + span.lectArr.distance + obs.distance, h,
                                 heights_.take(*obs.idPt, LevelHeight::After::Intermediate), obs.line});
        }
        const Denivelee &last = dns.back();
        // The legs that carry the line from the backsight to the foresight.
        std::vector<const Denivelee *> path{&last};
        for (std::optional<std::string> from = last.origin; from && *from != back;) {
            const auto leg = std::find_if(dns.rbegin() + 1, dns.rend(),
                                          [&](const Denivelee &d) { return d.target == from; });
            if (leg == dns.rend())
                break;
            path.push_back(&*leg);
            from = leg->origin;
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it)
            line_.add(**it);
        height_ = originHeight(last) + last.value.value_or(NAN);
        Denivelee lengths;
        if (span.type == "RAAR" && span.hasAllFourReadings() && span.lectInt.empty())
            lengths.calculDistEtDDistRAAR(span.lectArr.distance, span.lectAvt.distance, span.lectAvt2->distance,
                                          span.lectArr2->distance);
        else
            lengths.calculDistEtDDistRA(span.lectArr.distance, span.lectAvt.distance);
        distance_ += lengths.distTotale;
        const std::string &fore = *span.lectAvt.idPt;
        t_.points.push_back({fore, iscrap(niv_, fore) ? ProfilePoint::Kind::Turning : ProfilePoint::Kind::Benchmark,
                             distance_, height_, heights_.take(fore, LevelHeight::After::Foresight),
                             span.lectAvt.line});
    }

    // The traverse's profile; nothing when no span yielded a height difference.
    std::optional<TraverseProfile> finish(int number) {
        if (t_.points.empty())
            return std::nullopt;
        t_.number = number;
        t_.type = chem_.type;
        t_.length = distance_;
        t_.heightDifference = height_;
        Silent silent;
        t_.whole = line_.merge(settings_.methodeSigma, false, settings_.nbDec_dist, settings_.ref_stdv, silent);
        markEnd(t_);
        takeLevelDifference(t_);
        placeOnFirstKnownAltitude(t_);
        return std::move(t_);
    }

private:
    // The start altitude the level wrote for `point`, at the first span that yields a height
    // difference or before it.
    std::optional<double> startAltitude(const std::string &point, std::size_t span) const {
        for (const LevelHeight &h : chem_.levelHeights) {
            if (h.span > span)
                break;
            if (h.after == LevelHeight::After::Start && h.point == point)
                return h.altitude;
        }
        return std::nullopt;
    }

    const CheminementNiv &chem_;
    const ordered_json &niv_;
    const DNSettings &settings_;
    LevelHeights heights_;
    TraverseProfile t_;
    double height_ = 0;   // of the last foresight point, from the start
    double distance_ = 0; // covered up to it
    DeniveleeChain line_; // the legs from start to end
};

} // namespace

const std::string &TraverseProfile::end() const {
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        if (it->onLine())
            return it->point;
    return points.front().point;
}

std::size_t LineProfile::points() const {
    std::size_t n = 0;
    for (const TraverseProfile &t : traverses)
        n += t.points.size();
    return n;
}

LineProfile profileOfFieldBook(const ContentFileNiv &content, const ordered_json &tab_config_niv,
                               DiagnosticSink &out) {
    LineProfile profile;
    const DNSettings settings = DNSettings::fromTable(tab_config_niv);
    std::vector<Denivelee> dns; // of the span under way
    DNReducer reducer(
        tab_config_niv, false,
        [&](Denivelee &&dn) {
            if (dn.type != "AR")
                dns.push_back(std::move(dn));
        },
        out);
    int inFieldBook = 0;
    for (const CheminementNiv &chem : content.listeCheminements) {
        if (!numberedInFieldBook(chem))
            continue;
        ++inFieldBook;
        FieldBookTraverse traverse(chem, tab_config_niv, settings);
        reducer.beginTraverse(inFieldBook);
        for (std::size_t s = 0; s < chem.portees.size(); ++s) {
            dns.clear();
            reducer.addSpan(chem.portees[s]);
            traverse.take(s, dns);
        }
        reducer.endTraverse();
        if (std::optional<TraverseProfile> t = traverse.finish(inFieldBook))
            profile.traverses.push_back(std::move(*t));
    }
    profile.pairs = pairTraverses(profile.traverses);
    return profile;
}

LineProfile profileOfObservations(const DNTable &table, const std::map<int, std::vector<int>> &lines) {
    LineProfile profile;
    for (const auto &[number, dns] : table) {
        const auto lineList = lines.find(number);
        const auto lineOf = [&](std::size_t k) {
            return lineList != lines.end() && k < lineList->second.size() ? lineList->second[k] : 0;
        };
        TraverseProfile t;
        t.number = number;
        // The sighting distances the comments carry, when they carry any.
        std::vector<std::optional<double>> lengths(dns.size());
        bool anyDistance = false;
        for (std::size_t k = 0; k < dns.size(); ++k)
            if (!dns[k].toComment && dns[k].comment) {
                lengths[k] = totalDistanceInComment(*dns[k].comment);
                anyDistance = anyDistance || (lengths[k] && *lengths[k] > 0);
            }
        t.metricDistances = anyDistance;
        double height = 0, distance = 0;
        DeniveleeChain line;
        const Denivelee *previous = nullptr;
        for (std::size_t k = 0; k < dns.size(); ++k) {
            const Denivelee &dn = dns[k];
            if (dn.toComment || !dn.origin || !dn.target || !dn.value)
                continue;
            // The back half of a double-run span comes right after its forward half.
            if (previous && dn.origin == previous->target && dn.target == previous->origin)
                continue;
            if (t.points.empty())
                t.points.push_back({*dn.origin, ProfilePoint::Kind::Start, 0, 0, std::nullopt, lineOf(k)});
            height += *dn.value;
            distance += anyDistance ? lengths[k].value_or(0) : 1.0;
            line.add(dn);
            ++t.spans;
            t.points.push_back({*dn.target, ProfilePoint::Kind::Benchmark, distance, height, std::nullopt, lineOf(k)});
            previous = &dn;
        }
        if (t.points.empty())
            continue;
        t.length = anyDistance ? distance : 0;
        t.heightDifference = height;
        // The sigmas of the file's lines, summed as the closure check would find them.
        Silent silent;
        t.whole = line.merge("obs", false, 0, 0, silent);
        markEnd(t);
        profile.traverses.push_back(std::move(t));
    }
    profile.pairs = pairTraverses(profile.traverses);
    return profile;
}

const char *kindLabel(ProfilePoint::Kind kind) {
    switch (kind) {
    case ProfilePoint::Kind::Start:
        return "Départ";
    case ProfilePoint::Kind::Benchmark:
        return "Point";
    case ProfilePoint::Kind::Turning:
        return "Point de passage";
    case ProfilePoint::Kind::Intermediate:
        return "Visée intermédiaire";
    case ProfilePoint::Kind::End:
        return "Arrivée";
    }
    return "";
}
