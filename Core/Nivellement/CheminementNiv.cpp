#include "Core/Nivellement/CheminementNiv.h"

#include "Core/Common/Diagnostics.h"
#include "Core/Common/Text.h"

#include <charconv>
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
void warnIncompleteSpan(const PorteeNiv &S, int numero, const std::optional<std::string> &start) {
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
    diag(fmt::format("WARNING ! {}ortée arrière {} et avant {} ignorée ({}) : sa dénivelée manque", traverse,
                     pointText(S.lectArr.idPt ? S.lectArr.idPt : S.lectArr2->idPt),
                     pointText(S.lectAvt.idPt ? S.lectAvt.idPt : S.lectAvt2->idPt), missing));
}

} // namespace

bool iscrap(const ordered_json &tab_config_niv, const std::optional<std::string> &idPt) {
    return CrapIntervals::fromTable(tab_config_niv).contains(idPt);
}

std::vector<Denivelee> CheminementNiv::calculDN(const ordered_json &tab_config_niv, bool suppr_crapauds,
                                                int numero) const {
    std::vector<Denivelee> R;
    if (portees.empty()) {
        diag("ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !");
        return R;
    }
    const DNSettings s = DNSettings::fromTable(tab_config_niv);
    const std::string rayonne = nivText(tab_config_niv, "rayonne");
    const bool fromLastBacksight = rayonne == "FromLastBacksight";
    const bool fromLastSight = rayonne == "FromLastSight";
    const CrapIntervals crap = suppr_crapauds ? CrapIntervals::fromTable(tab_config_niv) : CrapIntervals();
    if (!suppr_crapauds) {
        // Every leg is kept: at most one per span and radiated sight, two for a double-run
        // span reduced as two height differences.
        const bool twoPerDoubleRun = s.deniveleeRaar == "2deniv";
        std::size_t legs = 0;
        for (const PorteeNiv &S : portees)
            legs += (twoPerDoubleRun && S.type == "RAAR" ? 2 : 1) + S.lectInt.size();
        R.reserve(legs);
    }

    // P: forward chain since the last real point; Q: back halves under "2deniv".
    // Both are kept as running sums, so a merge costs the same whatever their length.
    DeniveleeChain P, Q;
    const auto merge = [&](const DeniveleeChain &chain) {
        return chain.merge(s.methodeSigma, s.verbose, s.nbDec_dist, s.ref_stdv);
    };
    // Reducing the pair (a, b): setDNwithPortee on the "RA" span that from_2lect builds on
    // them, which comes down to these two steps (done here without copying the readings).
    const auto reducePair = [&](const ObservationNiv &a, const ObservationNiv &b) {
        Denivelee leg;
        leg.setDNspecificRA(a, b);
        leg.setDNcommon(a.idPt, b.idPt, s.verbose, s.nbDec_dist, s.methodeSigma, s.ref_stdv);
        return leg;
    };
    // A leg ending on `end`: into R, or onto P, which is merged into R at a real point.
    const auto takeLeg = [&](Denivelee leg, const std::optional<std::string> &end) {
        if (!suppr_crapauds) {
            R.push_back(std::move(leg));
            return;
        }
        P.add(leg);
        if (!crap.contains(end)) {
            R.push_back(merge(P));
            P.clear();
        }
    };

    for (const PorteeNiv &S : portees) {
        if (S.isCollim())
            continue;
        if (!S.checkifvalid()) {
            warnIncompleteSpan(S, numero, portees.front().lectArr.idPt);
            continue;
        }

        if (!S.lectInt.empty()) {
            const ObservationNiv *previous = nullptr;
            for (const ObservationNiv &reading : S.lectInt) {
                if (!reading.isFilled())
                    continue;
                if (fromLastBacksight) {
                    Denivelee leg = reducePair(S.lectArr, reading);
                    if (!suppr_crapauds) {
                        R.push_back(std::move(leg));
                    } else if (!crap.contains(reading.idPt)) {
                        // The radiated point hangs on the chain leading to the backsight;
                        // the chain itself runs on.
                        DeniveleeChain withLeg = P;
                        withLeg.add(leg);
                        R.push_back(merge(withLeg));
                    }
                } else if (fromLastSight) {
                    takeLeg(reducePair(previous ? *previous : S.lectArr, reading), reading.idPt);
                } else {
                    diag(kUnknownRayonne);
                }
                previous = &reading;
            }
            if (fromLastSight) {
                takeLeg(reducePair(previous ? *previous : S.lectArr, S.lectAvt), S.lectAvt.idPt);
            } else if (fromLastBacksight) {
                takeLeg(reducePair(S.lectArr, S.lectAvt), S.lectAvt.idPt);
            } else {
                diag(kUnknownRayonne);
            }
            continue;
        }

        Denivelee D;
        std::optional<Denivelee> D2 = D.setDNwithPortee(S, s);
        // A span of a type the reduction does not know leaves D unfilled (its diagnostic
        // line is written): it yields nothing rather than a height difference without value.
        if (!D.value)
            continue;
        if (!suppr_crapauds) {
            R.push_back(std::move(D));
            if (D2) {
                D2->retourne();
                R.push_back(std::move(*D2));
            }
        } else if (crap.contains(S.lectAvt.idPt)) {
            P.add(D);
            if (D2)
                Q.add(*D2);
        } else {
            P.add(D);
            R.push_back(merge(P));
            P.clear();
            if (D2) {
                Q.add(*D2);
                Denivelee back = merge(Q);
                back.retourne();
                R.push_back(std::move(back));
                Q.clear();
            }
        }
    }

    // Pending chains: two or more are merged, a single one is dropped.
    if (P.size() >= 2)
        R.push_back(merge(P));
    if (Q.size() >= 2) {
        Denivelee back = merge(Q);
        back.retourne();
        R.push_back(std::move(back));
    }
    return R;
}

CheminementNiv CheminementNiv::takeSpans() {
    CheminementNiv done;
    done.type = std::move(type);
    done.portees.reserve(portees.size());
    for (PorteeNiv &p : portees)
        done.portees.push_back(std::move(p));
    portees.clear();
    type = "RA";
    return done;
}

DNTable ContentFileNiv::provideDNdict(const ordered_json &tab_config_niv, bool suppr_crapauds) const {
    DNTable table;
    int number = 0;
    // Traverses counted as the field book numbers its "Cheminement n°" sections: those with
    // spans that are not collimations.
    int inFieldBook = 0;
    for (const CheminementNiv &c : listeCheminements) {
        if (!c.portees.empty() && !c.portees.front().isCollim())
            ++inFieldBook;
        std::vector<Denivelee> dns = c.calculDN(tab_config_niv, suppr_crapauds, inFieldBook);
        if (!dns.empty())
            table.emplace(++number, std::move(dns));
    }
    return table;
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
