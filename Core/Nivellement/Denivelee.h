#pragma once

#include "ConfigFile/Config.h"
#include "Core/Common/Diagnostics.h"
#include "Core/Common/Number.h"
#include "Core/Nivellement/ObservationNiv.h"
#include "Core/Nivellement/PorteeNiv.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

// The five settings of the `niv` table that the height differences read, looked up once.
struct DNSettings {
    std::string methodeSigma; // "obs", "dist" or "nbPortees"
    bool verbose = false;
    int nbDec_dist = 0;
    double ref_stdv = 0; // millimetres; stored whole (1) or decimal (1.0)
    std::string deniveleeRaar; // "2deniv", "1deniv" or "1denivSigma1"

    static DNSettings fromTable(const ordered_json &tab_config_niv);
};

// One height difference between two points, with its standard deviation and distances.
class Denivelee {
public:
    std::optional<std::string> origin; // backsight point
    std::optional<std::string> target; // foresight point
    std::optional<double> value;       // height of target minus height of origin, metres
    double sigma = 0.0;                // metres
    double emq = 0.0;                  // propagated from the readings' own deviations, metres
    std::optional<std::string> comment;
    bool toComment = false; // stood commented out in an observation file
    bool active = true;     // false when an observation line carries a negative sigma
    double distTotale = 0;  // back plus fore sight lengths, metres
    double dDist = 0;       // back minus fore sight lengths, metres
    Number nbPortees;       // spans the value covers; 0.5 for a double-run mean
    double emqMaxLectures = 0;
    std::string type;                // "RA", "RAAR", "" (merge), "AR" (reversed back half)
    std::optional<double> dist;      // distance read back from an observation-line comment

    const std::optional<std::string> &getOrigin() const { return origin; }
    const std::optional<std::string> &getTarget() const { return target; }
    const std::optional<double> &getValue() const { return value; }
    double getSigma() const { return sigma; }
    void setOrigin(std::optional<std::string> v) { origin = std::move(v); }
    void setTarget(std::optional<std::string> v) { target = std::move(v); }
    void setValue(std::optional<double> v) { value = v; }
    void setSigma(double v) { sigma = v; }

    // Elementary computations.
    void calculValueRA(const ObservationNiv &arr, const ObservationNiv &avt);
    void calculValueRAAR(const ObservationNiv &arr, const ObservationNiv &avt, const ObservationNiv &avt2,
                         const ObservationNiv &arr2);
    static double calculSigmaRA(double s1, double s2);
    static double calculSigmaMoyIndep(double sArr, double sAvt, double sAvt2, double sArr2);
    static double calculSigmaMoyCorrelee(double sArr, double sAvt, double sAvt2, double sArr2);
    void calculDistEtDDistRA(double distArr, double distAvt);
    void calculDistEtDDistRAAR(double distArr, double distAvt, double distAvt2, double distArr2);
    void calculSigmaObs(double emqValue);
    void calculSigmaDist(double refStdv, double totalDist);
    void calculSigmaNbPortees(double refStdv, double nbSpans);

    // Composite computations.
    void setDNspecificRA(const ObservationNiv &arr, const ObservationNiv &avt);
    // An unknown sigma method is said to `out`.
    void setDNcommon(const std::optional<std::string> &idArr, const std::optional<std::string> &idAvt,
                     bool verbose, int nbDec_dist, const std::string &methodeSigma, double ref_stdv,
                     DiagnosticSink &out);
    // Fills this height difference from a span; returns the back half of an "RAAR" span
    // under "2deniv" (in the same direction as the forward half), nothing otherwise. A span
    // of a type it does not know is said to `out`.
    std::optional<Denivelee> setDNwithPortee(const PorteeNiv &portee, const ordered_json &tab_config_niv,
                                             DiagnosticSink &out);
    std::optional<Denivelee> setDNwithPortee(const PorteeNiv &portee, const DNSettings &settings,
                                             DiagnosticSink &out);
    // Fills this height difference as the merge of a chain; false for an empty chain.
    bool setDNwithDNs(const std::vector<Denivelee> &chain, const std::string &methodeSigma, bool verbose,
                      int nbDec_dist, double ref_stdv, DiagnosticSink &out);
    // Reverses in place: the back half of a double-run span, from foresight back to backsight.
    void retourne();

    // Every field equal (a value that is not a number equals nothing).
    bool operator==(const Denivelee &o) const = default;
};

// A chain of height differences being merged, kept as running sums in chain order, so that
// adding one element and merging cost the same whatever the length of the chain. Its merge
// is exactly setDNwithDNs over the same elements in the same order.
class DeniveleeChain {
public:
    void add(const Denivelee &dn);
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear() { *this = DeniveleeChain(); }

    // Fills `dn` as the merge of the chain (setDNwithDNs, Algorithm 3); false when empty.
    bool fill(Denivelee &dn, const std::string &methodeSigma, bool verbose, int nbDec_dist, double ref_stdv,
              DiagnosticSink &out) const;
    // The merge on a new height difference; the chain must not be empty.
    Denivelee merge(const std::string &methodeSigma, bool verbose, int nbDec_dist, double ref_stdv,
                    DiagnosticSink &out) const;

private:
    std::size_t count_ = 0;
    std::optional<std::string> origin_, target_;
    std::string firstType_;
    double value_ = 0.0, sumSquares_ = 0.0, distTotale_ = 0.0, dDist_ = 0.0;
    Number nbPortees_;
    double emqMax_ = -std::numeric_limits<double>::infinity(); // largest of the elements'
};
