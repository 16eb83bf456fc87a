#include "Core/Nivellement/CheminementNiv.h"

#include "Core/Common/Text.h"

#include <charconv>
#include <utility>
#include <fmt/format.h>

namespace {

const char *const kUnknownRayonne = "Méthode de réduction des coups rayonnés inconnue";

// The turning-point intervals of the settings table, looked up once.
struct CrapIntervals {
    long long min1 = 0, max1 = -1;
    bool second = false;
    long long min2 = 0, max2 = -1;

    static CrapIntervals fromTable(const ordered_json &tab) {
        CrapIntervals c;
        c.min1 = nivWhole(tab, "min_crap");
        c.max1 = nivWhole(tab, "max_crap");
        c.second = nivBool(tab, "second_interval");
        if (c.second) {
            c.min2 = nivWhole(tab, "min_crap2");
            c.max2 = nivWhole(tab, "max_crap2");
        }
        return c;
    }

    bool contains(const std::optional<std::string> &idPt) const {
        if (!idPt || idPt->empty())
            return false;
        for (char ch : *idPt)
            if (ch < '0' || ch > '9')
                return false;
        // Leading zeros are read as usual; a value beyond 64 bits lies above every bound.
        long long n = 0;
        const char *first = idPt->data(), *last = first + idPt->size();
        const auto [ptr, ec] = std::from_chars(first, last, n);
        if (ec != std::errc() || ptr != last)
            return false;
        return (min1 <= n && n <= max1) || (second && min2 <= n && n <= max2);
    }
};

bool isCollimName(const std::optional<std::string> &id) {
    return id && (*id == "A1" || *id == "A2" || *id == "B1" || *id == "B2");
}

// A span the reduction cannot use although it is not a collimation span: a reading slot
// left empty (a reading cell emptied by hand in the field book) or a double run whose
// second readings are on other points. Its height difference would be missing from the
// observation file without a word: the surveyor is told which span it is.
void warnIncompleteSpan(const PorteeNiv &S, int numero, const std::optional<std::string> &start,
                        DiagnosticSink &out) {
    if (isCollimName(S.lectArr.idPt) || isCollimName(S.lectAvt.idPt))
        return; // collimation readings never yield a height difference
    std::string missing;
    const auto lacks = [&](const char *what) {
        missing += (missing.empty() ? "pas de " : ", ni de ") + std::string(what);
    };
    if (!S.lectArr.isFilled())
        lacks("visée arrière");
    if (!S.lectAvt.isFilled())
        lacks("visée avant");
    if (S.type == "RAAR") {
        if (!S.lectArr2.isFilled())
            lacks("seconde visée arrière");
        if (!S.lectAvt2.isFilled())
            lacks("seconde visée avant");
        if (missing.empty())
            missing = fmt::format("secondes visées sur {} et {}", pointText(S.lectArr2->idPt),
                                  pointText(S.lectAvt2->idPt));
    }
    // The traverse by its rank among the traverses of the field book and by its first point
    // (a number typed by hand in a heading is not kept by the reader).
    const std::string traverse = numero > 0 ? fmt::format("{}{} cheminement (départ {}) : p", numero,
                                                          numero == 1 ? "er" : "e", pointText(start))
                                            : std::string("P");
    out.say(fmt::format("WARNING ! {}ortée arrière {} et avant {} ignorée ({}) : sa dénivelée manque", traverse,
                     pointText(S.lectArr.idPt ? S.lectArr.idPt : S.lectArr2->idPt),
                     pointText(S.lectAvt.idPt ? S.lectAvt.idPt : S.lectAvt2->idPt), missing));
}

} // namespace

bool iscrap(const ordered_json &tab_config_niv, const std::optional<std::string> &idPt) {
    return CrapIntervals::fromTable(tab_config_niv).contains(idPt);
}

struct DNReducer::Settings {
    DNSettings s;
    bool fromLastBacksight = false;
    bool fromLastSight = false;
    CrapIntervals crap;

    Settings(const ordered_json &tab, bool suppr_crapauds)
        : s(DNSettings::fromTable(tab)) {
        const std::string rayonne = nivText(tab, "rayonne");
        fromLastBacksight = rayonne == "FromLastBacksight";
        fromLastSight = rayonne == "FromLastSight";
        if (suppr_crapauds)
            crap = CrapIntervals::fromTable(tab);
    }
};

DNReducer::DNReducer(const ordered_json &tab_config_niv, bool suppr_crapauds, Sink sink, DiagnosticSink &out)
    : tab_(tab_config_niv), suppr_(suppr_crapauds), sink_(std::move(sink)), out_(&out) {}

DNReducer::~DNReducer() = default;

void DNReducer::beginTraverse(int numero) {
    numero_ = numero;
    spans_ = 0;
    start_.reset();
    P_.clear();
    Q_.clear();
}

void DNReducer::give(Denivelee &&dn) { sink_(std::move(dn)); }

Denivelee DNReducer::merge(const DeniveleeChain &chain) const {
    const DNSettings &s = settings_->s;
    return chain.merge(s.methodeSigma, s.verbose, s.nbDec_dist, s.ref_stdv, *out_);
}

// A leg ending on `end`: out at once, or onto P, which is merged and sent at a real point.
void DNReducer::takeLeg(Denivelee leg, const std::optional<std::string> &end) {
    if (!suppr_) {
        give(std::move(leg));
        return;
    }
    P_.add(leg);
    if (!settings_->crap.contains(end)) {
        give(merge(P_));
        P_.clear();
    }
}

void DNReducer::addSpan(const PorteeNiv &S) {
    if (!settings_)
        settings_ = std::make_unique<const Settings>(tab_, suppr_);
    if (spans_++ == 0)
        start_ = S.lectArr.idPt;
    const Settings &set = *settings_;
    const DNSettings &s = set.s;
    // Reducing the pair (a, b): setDNwithPortee on the "RA" span that from_2lect builds on
    // them, which comes down to these two steps (done here without copying the readings).
    const auto reducePair = [&](const ObservationNiv &a, const ObservationNiv &b) {
        Denivelee leg;
        leg.setDNspecificRA(a, b);
        leg.setDNcommon(a.idPt, b.idPt, s.verbose, s.nbDec_dist, s.methodeSigma, s.ref_stdv, *out_);
        return leg;
    };

    if (S.isCollim())
        return;
    if (!S.checkifvalid()) {
        warnIncompleteSpan(S, numero_, start_, *out_);
        return;
    }

    if (!S.lectInt.empty()) {
        const ObservationNiv *previous = nullptr;
        for (const ObservationNiv &reading : S.lectInt) {
            if (!reading.isFilled())
                continue;
            if (set.fromLastBacksight) {
                Denivelee leg = reducePair(S.lectArr, reading);
                if (!suppr_) {
                    give(std::move(leg));
                } else if (!set.crap.contains(reading.idPt)) {
                    // The radiated point hangs on the chain leading to the backsight;
                    // the chain itself runs on.
                    DeniveleeChain withLeg = P_;
                    withLeg.add(leg);
                    give(merge(withLeg));
                }
            } else if (set.fromLastSight) {
                takeLeg(reducePair(previous ? *previous : S.lectArr, reading), reading.idPt);
            } else {
                out_->say(kUnknownRayonne);
            }
            previous = &reading;
        }
        if (set.fromLastSight) {
            takeLeg(reducePair(previous ? *previous : S.lectArr, S.lectAvt), S.lectAvt.idPt);
        } else if (set.fromLastBacksight) {
            takeLeg(reducePair(S.lectArr, S.lectAvt), S.lectAvt.idPt);
        } else {
            out_->say(kUnknownRayonne);
        }
        return;
    }

    Denivelee D;
    std::optional<Denivelee> D2 = D.setDNwithPortee(S, s, *out_);
    // A span of a type the reduction does not know leaves D unfilled (its diagnostic
    // line is written): it yields nothing rather than a height difference without value.
    if (!D.value)
        return;
    if (!suppr_) {
        give(std::move(D));
        if (D2) {
            D2->retourne();
            give(std::move(*D2));
        }
    } else if (set.crap.contains(S.lectAvt.idPt)) {
        P_.add(D);
        if (D2)
            Q_.add(*D2);
    } else {
        P_.add(D);
        give(merge(P_));
        P_.clear();
        if (D2) {
            Q_.add(*D2);
            Denivelee back = merge(Q_);
            back.retourne();
            give(std::move(back));
            Q_.clear();
        }
    }
}

void DNReducer::endTraverse() {
    if (spans_ == 0) {
        out_->say("ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !");
        return;
    }
    // Pending chains: two or more are merged, a single one is dropped.
    if (P_.size() >= 2)
        give(merge(P_));
    if (Q_.size() >= 2) {
        Denivelee back = merge(Q_);
        back.retourne();
        give(std::move(back));
    }
    P_.clear();
    Q_.clear();
}

void DNReducer::reduce(const CheminementNiv &traverse, int numero) {
    beginTraverse(numero);
    for (const PorteeNiv &S : traverse.portees)
        addSpan(S);
    endTraverse();
}

std::vector<Denivelee> CheminementNiv::calculDN(const ordered_json &tab_config_niv, bool suppr_crapauds,
                                                DiagnosticSink &out, int numero) const {
    std::vector<Denivelee> R;
    if (!portees.empty() && !suppr_crapauds) {
        // Every leg is kept: at most one per span and radiated sight, two for a double-run
        // span reduced as two height differences.
        const bool twoPerDoubleRun = DNSettings::fromTable(tab_config_niv).deniveleeRaar == "2deniv";
        std::size_t legs = 0;
        for (const PorteeNiv &S : portees)
            legs += (twoPerDoubleRun && S.type == "RAAR" ? 2 : 1) + S.lectInt.size();
        R.reserve(legs);
    }
    DNReducer reducer(
        tab_config_niv, suppr_crapauds, [&R](Denivelee &&dn) { R.push_back(std::move(dn)); }, out);
    reducer.reduce(*this, numero);
    return R;
}

CheminementNiv CheminementNiv::takeSpans() {
    // A traverse of tens of thousands of spans is handed over in its own list: its room past
    // the last span was never written, so it holds no memory, and copying it into a list of
    // its size would need the traverse twice for a while.
    constexpr std::size_t kHandedWhole = std::size_t(64) << 20;
    if (portees.capacity() * sizeof(PorteeNiv) >= kHandedWhole)
        return std::exchange(*this, CheminementNiv());
    CheminementNiv done;
    done.type = std::move(type);
    done.portees.reserve(portees.size());
    for (PorteeNiv &p : portees)
        done.portees.push_back(std::move(p));
    portees.clear();
    done.levelHeights = std::move(levelHeights);
    levelHeights.clear();
    done.spanLines = std::move(spanLines);
    spanLines.clear();
    type = "RA";
    return done;
}

bool numberedInFieldBook(const CheminementNiv &c) {
    return !c.portees.empty() && !c.portees.front().isCollim();
}

DNTable ContentFileNiv::provideDNdict(const ordered_json &tab_config_niv, bool suppr_crapauds,
                                      DiagnosticSink &out) const {
    DNTable table;
    int number = 0;
    int inFieldBook = 0;
    for (const CheminementNiv &c : listeCheminements) {
        if (numberedInFieldBook(c))
            ++inFieldBook;
        std::vector<Denivelee> dns = c.calculDN(tab_config_niv, suppr_crapauds, out, inFieldBook);
        if (!dns.empty())
            table.emplace(++number, std::move(dns));
    }
    return table;
}

void ContentFileNiv::reduceDN(const ordered_json &tab_config_niv, bool suppr_crapauds,
                              const std::function<void(int number, Denivelee &&dn)> &sink, RunContext &run,
                              bool reportProgress) const {
    TraverseNumbers numbers;
    DNReducer reducer(
        tab_config_niv, suppr_crapauds, [&](Denivelee &&dn) { sink(numbers.take(), std::move(dn)); }, run);
    const DNParts parts(*this);
    RunContext *progress = reportProgress ? &run : nullptr;
    for (std::size_t i = 0; i < parts.size(); ++i)
        parts.reduce(
            i, reducer, [&] { numbers.endTraverse(); }, progress);
    if (progress)
        progress->progress(ProgressStage::Writing, parts.totalSpans(), parts.totalSpans());
}

DNParts::DNParts(const ContentFileNiv &content) : content_(content) {
    const std::vector<CheminementNiv> &traverses = content.listeCheminements;
    std::size_t spans = 0;
    std::size_t filled = 0; // spans of the part being planned
    int inFieldBook = 0;
    parts_.push_back(Part());
    for (std::size_t c = 0; c < traverses.size(); ++c) {
        const std::size_t n = traverses[c].portees.size();
        if (n >= kSpansPerPart && c > parts_.back().firstTraverse) {
            // A long traverse stands alone: the run before it ends here.
            parts_.push_back({c, spans, inFieldBook});
            filled = 0;
        }
        spans += n;
        filled += n;
        if (numberedInFieldBook(traverses[c]))
            ++inFieldBook;
        if (filled >= kSpansPerPart) {
            parts_.push_back({c + 1, spans, inFieldBook});
            filled = 0;
        }
    }
    if (parts_.back().firstTraverse < traverses.size())
        parts_.push_back({traverses.size(), spans, inFieldBook});
}

void DNParts::reduce(std::size_t i, DNReducer &reducer, const std::function<void()> &traverseEnd,
                     RunContext *progress) const {
    const std::vector<CheminementNiv> &traverses = content_.listeCheminements;
    const std::size_t total = totalSpans();
    std::size_t done = parts_[i].firstSpan;
    int inFieldBook = parts_[i].inFieldBook;
    for (std::size_t c = parts_[i].firstTraverse; c < parts_[i + 1].firstTraverse; ++c) {
        const CheminementNiv &traverse = traverses[c];
        if (numberedInFieldBook(traverse))
            ++inFieldBook;
        reducer.beginTraverse(inFieldBook);
        for (const PorteeNiv &S : traverse.portees) {
            if (progress)
                progress->progressEvery(ProgressStage::Writing, done, total);
            ++done;
            reducer.addSpan(S);
        }
        reducer.endTraverse();
        traverseEnd();
    }
}

std::vector<std::string> trouvePointsCentraux(const std::vector<Denivelee> &dns) {
    std::vector<const Denivelee *> forward;
    for (const Denivelee &dn : dns)
        if (dn.type != "AR")
            forward.push_back(&dn);
    std::vector<std::string> result;
    for (std::size_t i = 0; i + 1 < forward.size(); ++i) {
        const Denivelee &a = *forward[i], &b = *forward[i + 1];
        if (a.origin == b.target && a.target == b.origin)
            result.push_back(a.target.value_or(""));
    }
    if (result.empty() && !forward.empty())
        result.push_back(forward[forward.size() / 2]->target.value_or(""));
    return result;
}
