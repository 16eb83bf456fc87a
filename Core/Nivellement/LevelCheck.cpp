#include "Core/Nivellement/LevelCheck.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

double LevelCheck::toleranceFor(int decimals) {
    // A power of ten up to 10^22 is exact in a double, so the quotient is the nearest double
    // to 1.5 units of the last decimal; pow(10, -n) is not correctly rounded everywhere.
    double unit = 1.0;
    for (int i = std::clamp(decimals, 0, 12); i > 0; --i)
        unit *= 10.0;
    return 1.5 / unit;
}

void LevelCheck::beginTraverse(const CheminementNiv &traverse, int number) {
    traverse_ = &traverse;
    number_ = number;
    next_ = 0;
    known_end_ = 0;
    mapped_ = 0;
    span_ = 0;
    known_.clear();
    sights_.clear();
}

void LevelCheck::beginSpan(std::size_t index) {
    const std::vector<LevelHeight> &heights = traverse_->levelHeights;
    // Everything written before this span is known from now on, and its start altitude.
    while (next_ < heights.size() && heights[next_].span < index)
        ++next_;
    span_ = index;
    sights_.clear();
    std::size_t k = next_;
    while (k < heights.size() && heights[k].span == index && heights[k].after == LevelHeight::After::Start)
        ++k;
    known_end_ = k;
    for (; k < heights.size() && heights[k].span == index; ++k)
        sights_.push_back(&heights[k]);
}

const LevelHeight *LevelCheck::sightHeight(const std::string &point) const {
    for (auto it = sights_.rbegin(); it != sights_.rend(); ++it)
        if ((*it)->point == point)
            return *it;
    return nullptr;
}

const LevelHeight *LevelCheck::knownHeight(const std::string &point) {
    // The altitude written last before the span: most often one of the last few, the
    // foresight of the span before; the others are looked up in a table filled as needed.
    const std::vector<LevelHeight> &heights = traverse_->levelHeights;
    constexpr std::size_t kRecent = 8;
    for (std::size_t k = known_end_; k > mapped_ && k + kRecent > known_end_; --k)
        if (heights[k - 1].point == point)
            return &heights[k - 1];
    for (; mapped_ < known_end_; ++mapped_)
        known_[heights[mapped_].point] = &heights[mapped_];
    const auto it = known_.find(point);
    return it == known_.end() ? nullptr : it->second;
}

const LevelHeight *LevelCheck::originHeight(const std::string &origin) {
    // An origin that is not the span's backsight is one of its sights (a radiated point
    // taken from the last sight): its own height in this span comes first.
    if (traverse_->portees[span_].lectArr.idPt != origin)
        if (const LevelHeight *sight = sightHeight(origin))
            return sight;
    return knownHeight(origin);
}

void LevelCheck::take(const Denivelee &dn) {
    if (!traverse_ || traverse_->portees.empty() || !dn.origin || !dn.target || !dn.value)
        return;
    const LevelHeight *target = sightHeight(*dn.target);
    const LevelHeight *origin = target ? originHeight(*dn.origin) : nullptr;
    if (!target || !origin) {
        ++withoutHeights_;
        return;
    }
    ++compared_;
    const int decimals = std::min(origin->decimals, target->decimals);
    coarsest_ = std::min(coarsest_, decimals);
    const double tolerance = toleranceFor(decimals);
    const double level = target->altitude - origin->altitude;
    // A hair of slack for the binary fractions of the decimal figures.
    if (std::abs(*dn.value - level) > tolerance * (1 + 1e-9))
        gaps_.push_back({number_, target->line, *dn.origin, *dn.target, *dn.value, level});
}

void LevelCheck::endTraverse() {
    traverse_ = nullptr;
    known_.clear();
    sights_.clear();
}

std::string LevelCheck::summary() const {
    // 1.5 units of the last decimal, in millimetres: 0.015 for altitudes to 5 decimals.
    const int decimals = compared_ > 0 ? std::clamp(coarsest_, 0, 12) : 5;
    std::string tolerance = fmt::format("{:.{}f}", toleranceFor(decimals) * 1000, std::max(decimals - 2, 0));
    std::replace(tolerance.begin(), tolerance.end(), '.', ',');
    std::string text = fmt::format("Contrôle niveau : {} dénivelées sur {} conformes à {} mm près", agreeing(),
                                   compared_, tolerance);
    if (withoutHeights_ > 0)
        text += fmt::format(", {} sans altitude du niveau", withoutHeights_);
    return text;
}

void LevelCheck::report(DiagnosticSink &out) const {
    out.say(summary());
    for (const Gap &gap : gaps_)
        out.say(fmt::format("WARNING ! Contrôle niveau, cheminement n° {}, ligne {} : dénivelée de {} à {} "
                            "observée {:.5f} m, niveau {:.5f} m, écart {:.3f} mm",
                            gap.traverse, gap.line, gap.origin, gap.target, gap.observed, gap.level,
                            (gap.observed - gap.level) * 1000),
                gap.line);
}
