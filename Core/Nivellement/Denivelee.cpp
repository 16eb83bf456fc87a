/*
 * Reduces levelling spans to height differences and merges chains of them into one. A span enters
 * through setDNwithPortee, which picks the computation from the span's type and the settings, then
 * passes to setDNcommon for the end points, the comment and the final sigma. Values, distances,
 * emq and the span count must be set before setDNcommon, which reads them. DeniveleeChain takes
 * finished height differences as running sums and fill turns the sums into one result;
 * setDNwithDNs is the same merge over a list.
 */
#include "Core/Nivellement/Denivelee.h"

#include "Core/Common/Text.h"
#include "Core/Platform/Platform.h"

#include <cmath>

namespace {

const char *const kUnknownSigmaMethod = "ERROR ! La méthode de calcul de l'incertitude demandée n'existe pas.";

// The larger of the two, the first one kept unless the second is greater (so a first
// value that is not a number stays, a second one is passed over).
double larger(double a, double b) {
    return b > a ? b : a;
}

// Byte length of the first `n` characters of a UTF-8 text (the whole text when shorter).
std::size_t utf8Prefix(const std::string &s, std::size_t n) {
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < n && i < s.size(); ++chars) {
        // One step takes the lead byte, then the loop below takes its continuation bytes
        // (10xxxxxx), so a character is never cut: for "éa" and n = 1 the result is 2. The result
        // never exceeds the size of the text.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
    }
    return i;
}

} // namespace

DNSettings DNSettings::fromTable(const ordered_json &tab_config_niv) {
    DNSettings s;
    s.methodeSigma = nivText(tab_config_niv, "methodeSigma");
    s.verbose = nivBool(tab_config_niv, "verbose");
    s.nbDec_dist = static_cast<int>(nivWhole(tab_config_niv, "nbDec_dist"));
    s.ref_stdv = nivNumber(tab_config_niv, "ref_stdv");
    s.deniveleeRaar = nivText(tab_config_niv, "deniveleeRaar");
    return s;
}

// --- Elementary computations.

void Denivelee::calculValueRA(const ObservationNiv &arr, const ObservationNiv &avt) {
    value = arr.lectureMire - avt.lectureMire;
}

// Mean of the two runs, each back minus fore: readings 1.500 and 1.200, then 1.502 and 1.201, give
// (0.300 + 0.301) / 2 = 0.3005.
void Denivelee::calculValueRAAR(const ObservationNiv &arr, const ObservationNiv &avt, const ObservationNiv &avt2,
                                const ObservationNiv &arr2) {
    value = (arr.lectureMire - avt.lectureMire + arr2.lectureMire - avt2.lectureMire) / 2;
}

double Denivelee::calculSigmaRA(double s1, double s2) {
    return std::sqrt(s1 * s1 + s2 * s2);
}

// The four readings count as independent, so the mean gains precision: four deviations of 0.1 mm
// give 0.5 × 0.2 = 0.1 mm.
double Denivelee::calculSigmaMoyIndep(double sArr, double sAvt, double sAvt2, double sArr2) {
    return 0.5 * std::sqrt(sArr * sArr + sAvt * sAvt + sAvt2 * sAvt2 + sArr2 * sArr2);
}

// Each run is propagated on its own and the two results are averaged without any gain from
// repetition: four deviations of 0.1 mm give 0.14 mm, as for a single run.
double Denivelee::calculSigmaMoyCorrelee(double sArr, double sAvt, double sAvt2, double sArr2) {
    return 0.5 * (std::sqrt(sArr * sArr + sAvt * sAvt) + std::sqrt(sArr2 * sArr2 + sAvt2 * sAvt2));
}

void Denivelee::calculDistEtDDistRA(double distArr, double distAvt) {
    distTotale = distArr + distAvt;
    dDist = distArr - distAvt;
}

// Each side is averaged over the two runs first, so the total stays the length of one pass: back
// sights 30 and 32, fore sights 29 and 29 give 31 + 29 = 60 and a difference of 2.
void Denivelee::calculDistEtDDistRAAR(double distArr, double distAvt, double distAvt2, double distArr2) {
    const double mArr = (distArr + distArr2) / 2;
    const double mAvt = (distAvt + distAvt2) / 2;
    distTotale = mArr + mAvt;
    dDist = mArr - mAvt;
}

void Denivelee::calculSigmaObs(double emqValue) {
    sigma = emqValue;
}

void Denivelee::calculSigmaDist(double refStdv, double totalDist) {
    // refStdv is in millimetres for one kilometre; 0.001 brings it to metres and the division by
    // 1000 turns metres into kilometres. With refStdv 1 and 250 m, sigma is 0.001 × 0.5 = 0.0005
    // m.
    sigma = 0.001 * refStdv * std::sqrt(totalDist / 1000);
}

void Denivelee::calculSigmaNbPortees(double refStdv, double nbSpans) {
    sigma = 0.001 * refStdv * std::sqrt(nbSpans);
}

// --- Composite computations.

void Denivelee::setDNspecificRA(const ObservationNiv &arr, const ObservationNiv &avt) {
    type = "RA";
    calculValueRA(arr, avt);
    calculDistEtDDistRA(arr.distance, avt.distance);
    emq = calculSigmaRA(arr.stdDev, avt.stdDev);
    emqMaxLectures = larger(arr.stdDev, avt.stdDev);
    nbPortees = Number::whole(1);
}

void Denivelee::setDNcommon(const std::optional<std::string> &idArr, const std::optional<std::string> &idAvt,
                            bool verbose, int nbDec_dist, const std::string &methodeSigma, double ref_stdv,
                            DiagnosticSink &out) {
    origin = idArr;
    target = idAvt;
    if (verbose) {
        // Built in a buffer kept from call to call, then copied at its exact size: a table
        // of a million height differences holds a million of these comments.
        std::optional<std::string> own;
        std::string &c = platform::keptByThread(own, [] {});
        c.clear();
        c += type;
        c += " - Total Dist : ";
        appendFixed(c, distTotale, nbDec_dist);
        c += "m ; dDist : ";
        appendFixed(c, dDist, nbDec_dist);
        c += "m";
        // Under "obs" the largest reading deviation is left out of the comment, whereas the
        // comment of a merged chain carries it whatever the method.
        if (methodeSigma != "obs") {
            c += " ; EMQmax : ";
            appendFixed(c, emqMaxLectures * 1000, 2);
            c += "mm ";
        }
        comment = c;
    }
    // An unknown method leaves sigma as it was, 0 on a new height difference, and the calculation
    // goes on.
    if (methodeSigma == "obs")
        calculSigmaObs(emq);
    else if (methodeSigma == "dist")
        calculSigmaDist(ref_stdv, distTotale);
    else if (methodeSigma == "nbPortees")
        calculSigmaNbPortees(ref_stdv, nbPortees.toDouble());
    else
        out.say(kUnknownSigmaMethod);
}

std::optional<Denivelee> Denivelee::setDNwithPortee(const PorteeNiv &portee, const ordered_json &tab_config_niv,
                                                    DiagnosticSink &out) {
    return setDNwithPortee(portee, DNSettings::fromTable(tab_config_niv), out);
}

std::optional<Denivelee> Denivelee::setDNwithPortee(const PorteeNiv &portee, const DNSettings &s,
                                                    DiagnosticSink &out) {
    std::optional<Denivelee> second;
    const ObservationNiv &arr = portee.lectArr, &avt = portee.lectAvt;
    if (portee.type == "RA") {
        setDNspecificRA(arr, avt);
    } else if (portee.type == "RAAR") {
        const ObservationNiv &avt2 = portee.lectAvt2, &arr2 = portee.lectArr2;
        // The substring test lets "1deniv" and "1denivSigma1" share the mean value and distances;
        // only emq and the span count differ below.
        if (s.deniveleeRaar.find("1deniv") != std::string::npos) {
            type = "RAAR";
            calculValueRAAR(arr, avt, avt2, arr2);
            calculDistEtDDistRAAR(arr.distance, avt.distance, avt2.distance, arr2.distance);
            if (s.deniveleeRaar == "1deniv") {
                emq = calculSigmaMoyIndep(arr.stdDev, avt.stdDev, avt2.stdDev, arr2.stdDev);
                // Half a span makes "nbPortees" give refStdv × √0.5, the deviation of a mean of
                // two independent runs; the correlated case counts 1 and gets no such reduction.
                nbPortees = Number::decimal(0.5);
            } else if (s.deniveleeRaar == "1denivSigma1") {
                emq = calculSigmaMoyCorrelee(arr.stdDev, avt.stdDev, avt2.stdDev, arr2.stdDev);
                nbPortees = Number::whole(1);
            }
            emqMaxLectures = larger(larger(larger(arr.stdDev, avt.stdDev), avt2.stdDev), arr2.stdDev);
        } else if (s.deniveleeRaar == "2deniv") {
            setDNspecificRA(arr, avt);
            second.emplace();
            second->setDNspecificRA(arr2, avt2);
            // The back half is completed before the forward one, so its diagnostic line, if any,
            // comes first. It still runs from backsight to foresight; reversing it is left to
            // retourne.
            second->setDNcommon(arr2.idPt, avt2.idPt, s.verbose, s.nbDec_dist, s.methodeSigma, s.ref_stdv, out);
        }
    } else {
        out.say("Type de portée " + portee.type + " non géré.");
        return std::nullopt;
    }
    setDNcommon(arr.idPt, avt.idPt, s.verbose, s.nbDec_dist, s.methodeSigma, s.ref_stdv, out);
    return second;
}

bool Denivelee::setDNwithDNs(const std::vector<Denivelee> &chain, const std::string &methodeSigma, bool verbose,
                             int nbDec_dist, double ref_stdv, DiagnosticSink &out) {
    DeniveleeChain c;
    for (const Denivelee &dn : chain)
        c.add(dn);
    return c.fill(*this, methodeSigma, verbose, nbDec_dist, ref_stdv, out);
}

void Denivelee::retourne() {
    std::swap(origin, target);
    if (value)
        value = -*value;
    // Back and fore sights trade places with the direction, so their difference changes sign,
    // while the total length and sigma do not depend on it.
    dDist = -dDist;
    if (comment)
        comment = "AR" + comment->substr(utf8Prefix(*comment, 2));
    type = "AR";
}

// --- Merging a chain.

void DeniveleeChain::add(const Denivelee &dn) {
    if (count_ == 0) {
        origin_ = dn.origin;
        firstType_ = dn.type;
    }
    // Overwritten by each element, so the chain ends at the last target; elements must therefore
    // come in the order they are travelled.
    target_ = dn.target;
    ++count_;
    value_ += dn.value.value_or(0.0);
    // Variances add up, and fill takes the root: sigmas of 3 mm and 4 mm merge to 5 mm.
    sumSquares_ += dn.sigma * dn.sigma;
    distTotale_ += dn.distTotale;
    dDist_ += dn.dDist;
    nbPortees_ += dn.nbPortees;
    emqMax_ = larger(emqMax_, dn.emqMaxLectures);
}

bool DeniveleeChain::fill(Denivelee &dn, const std::string &methodeSigma, bool verbose, int nbDec_dist,
                          double ref_stdv, DiagnosticSink &out) const {
    if (count_ == 0)
        return false;
    dn.origin = origin_;
    dn.target = target_;
    dn.value = value_;
    dn.sigma = std::sqrt(sumSquares_);
    dn.distTotale = distTotale_;
    dn.dDist = dDist_;
    dn.nbPortees = nbPortees_;
    // The value already in dn takes part in the maximum, so a reused dn can keep a larger one of
    // its own.
    dn.emqMaxLectures = larger(dn.emqMaxLectures, emqMax_);
    if (verbose) {
        std::string c;
        c.reserve(100);
        c += firstType_;
        c += " - Portées : ";
        c += nbPortees_.text();
        c += " ; Total Dist : ";
        appendFixed(c, distTotale_, nbDec_dist);
        c += "m ; dDist : ";
        appendFixed(c, dDist_, nbDec_dist);
        c += "m ; EMQmax : ";
        appendFixed(c, dn.emqMaxLectures * 1000, 2);
        c += "mm ";
        dn.comment = std::move(c);
    }
    // These two methods replace the propagated sigma with one drawn from the chain's totals; "obs"
    // keeps the root of the summed squares.
    if (methodeSigma == "dist")
        dn.calculSigmaDist(ref_stdv, distTotale_);
    else if (methodeSigma == "nbPortees")
        dn.calculSigmaNbPortees(ref_stdv, nbPortees_.toDouble());
    else if (methodeSigma != "obs")
        out.say(kUnknownSigmaMethod);
    return true;
}

Denivelee DeniveleeChain::merge(const std::string &methodeSigma, bool verbose, int nbDec_dist,
                                double ref_stdv, DiagnosticSink &out) const {
    Denivelee dn;
    fill(dn, methodeSigma, verbose, nbDec_dist, ref_stdv, out);
    return dn;
}
