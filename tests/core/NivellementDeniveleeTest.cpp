// Height differences: elementary and composite computations, sigmas, verbose comments.

#include "Core/Common/Text.h"
#include "core/NivellementTestHelpers.h"
#include "support/TestSupport.h"

#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace nivtest;

namespace {

// Compared whole against the captured lines, so accents and spacing count. The single-span path
// (method "xyz") and the merge path (method "autre") must both say this same sentence.
const char *const kErrorSigma = "ERROR ! La méthode de calcul de l'incertitude demandée n'existe pas.";

// A height difference as the reduction would make it from one "RA" span, what it says said
// to `said`.
Denivelee fromSpan(const PorteeNiv &p, const ordered_json &tab, DiagnosticSink &said) {
    Denivelee dn;
    // An absent return value means the span gave one height difference. A "RAAR" span under
    // "2deniv" returns a second one and would fail here. EXPECT is needed because gtest's ASSERT
    // macros do not compile in a function that returns a value.
    EXPECT_FALSE(dn.setDNwithPortee(p, tab, said).has_value());
    return dn;
}

} // namespace

// Two kinds of emptiness are kept apart: ends, value, comment and `dist` start absent, while the
// other figures start at zero. Later tests lean on this state: a span of unknown type must leave
// an object equal to a new one, and a merge into a new object leaves `type` and `emq` as they are
// here.
TEST(NivellementDenivelee, NewHeightDifferenceHasTheDefaults) {
    Denivelee dn;
    EXPECT_FALSE(dn.getOrigin().has_value());
    EXPECT_FALSE(dn.getTarget().has_value());
    EXPECT_FALSE(dn.getValue().has_value());
    EXPECT_EQ(dn.getSigma(), 0.0);
    EXPECT_EQ(dn.emq, 0.0);
    EXPECT_FALSE(dn.comment.has_value());
    EXPECT_FALSE(dn.toComment);
    EXPECT_TRUE(dn.active);
    EXPECT_EQ(dn.distTotale, 0.0);
    EXPECT_EQ(dn.dDist, 0.0);
    // A whole zero, not a decimal one: the two kinds of count print differently, as
    // MergeCountInShortestForm shows with "3" against "1.0".
    EXPECT_EQ(dn.nbPortees, Number::whole(0));
    EXPECT_EQ(dn.emqMaxLectures, 0.0);
    EXPECT_EQ(dn.type, "");
    EXPECT_FALSE(dn.dist.has_value());
}

// One object goes through the calls in turn, so the expectations also show that each computation
// overwrites the result of the one before and adds nothing to it.
TEST(NivellementDenivelee, ElementaryComputations) {
    Denivelee dn;
    dn.calculValueRA(reading("A", 1.5), reading("B", 0.5));
    EXPECT_EQ(dn.value, 1.0);
    // The third argument is the second foresight and the fourth the second backsight. The runs
    // give 1.5 - 0.5 = 1.0 and 1.6 - 0.7 = 0.9, so the value is their mean, 0.95.
    dn.calculValueRAAR(reading("A", 1.5), reading("B", 0.5), reading("B", 0.7), reading("A", 1.6));
    EXPECT_EQ(dn.value, (1.5 - 0.5 + 1.6 - 0.7) / 2);
    // The two deviations add in squares: √(0.3² + 0.4²) = 0.5 mm, stored in metres.
    EXPECT_EQ(Denivelee::calculSigmaRA(0.0003, 0.0004), 0.0005);
    // With the four deviations taken as independent, the mean of the two runs has √(0.1² + 0.2² +
    // 0.3² + 0.4²) / 2 = √0.30 / 2 = 0.2739 mm. The correlated form below is larger because it
    // averages the deviations of the runs themselves.
    EXPECT_EQ(Denivelee::calculSigmaMoyIndep(0.0001, 0.0002, 0.0003, 0.0004), 0.00027386127875258305);
    EXPECT_EQ(Denivelee::calculSigmaMoyCorrelee(0.0001, 0.0002, 0.0003, 0.0004), 0.0003618033988749895);
    dn.calculDistEtDDistRA(30.0, 31.0);
    EXPECT_EQ(dn.distTotale, 61.0);
    EXPECT_EQ(dn.dDist, -1.0);
    // Both figures are means over the two runs: (30 + 31 + 31.5 + 30.5) / 2 = 61.5 m for the
    // length, and ((30 - 31) + (30.5 - 31.5)) / 2 = -1 m for the backsight minus foresight
    // imbalance.
    dn.calculDistEtDDistRAAR(30.0, 31.0, 31.5, 30.5);
    EXPECT_EQ(dn.distTotale, 61.5);
    EXPECT_EQ(dn.dDist, -1.0);
    dn.calculSigmaObs(0.0007);
    EXPECT_EQ(dn.sigma, 0.0007);
    // The reference is in millimetres per root kilometre and the length in metres: 1 mm × √(100 /
    // 1000) = 0.316 mm.
    dn.calculSigmaDist(1, 100);
    EXPECT_EQ(dn.sigma, 0.00031622776601683794);
    // The reference is multiplied by the root of the span count, which may be a fraction: 2 mm ×
    // √0.5 = 1.414 mm.
    dn.calculSigmaNbPortees(2, 0.5);
    EXPECT_EQ(dn.sigma, 0.0014142135623730952);
    dn.calculSigmaDist(1, -100); // the root of a negative number is carried on
    // Tested with isnan because NaN is not equal to itself, so EXPECT_EQ would fail even on the
    // right result.
    EXPECT_TRUE(std::isnan(dn.sigma));
}

TEST(NivellementDenivelee, RaSpanGivesValueCountAndDistances) {
    CapturedDiagnostics said;
    const ordered_json tab = nivTable({{"methodeSigma", "obs"}, {"verbose", false}});
    PorteeNiv p = spanRA("A", "B", 1.5, 0.5);
    // Both distances are exact in binary, so the sum 59.75 and the difference -0.75 can be
    // compared without a tolerance.
    p.lectArr.distance = 29.5;
    p.lectAvt.distance = 30.25;
    const Denivelee dn = fromSpan(p, tab, said);
    EXPECT_EQ(dn.origin, "A");
    EXPECT_EQ(dn.target, "B");
    EXPECT_EQ(dn.value, 1.0);
    EXPECT_EQ(dn.type, "RA");
    EXPECT_EQ(dn.nbPortees, Number::whole(1));
    EXPECT_EQ(dn.distTotale, 59.75);
    EXPECT_EQ(dn.dDist, -0.75);
    EXPECT_FALSE(dn.comment.has_value());
}

TEST(NivellementDenivelee, SigmaFiguresToFullPrecision) {
    CapturedDiagnostics said;
    struct Case { ordered_json overrides; PorteeNiv span; double sigma; const char *text; };
    PorteeNiv obs = spanRA("A", "B");
    obs.lectArr.stdDev = 0.0003;
    obs.lectAvt.stdDev = 0.0004;
    PorteeNiv hundred = spanRA("A", "B");
    hundred.lectArr.distance = 50;
    hundred.lectAvt.distance = 50;
    // `ref_stdv` comes once as an integer and once as a decimal, and the figure must not depend on
    // which. The "nbPortees" cases differ by the count a "RAAR" span is given: 2 mm × √0.5 = 1.414
    // mm under "1deniv", where it counts for half, and 2 mm × √1 = 2 mm under "1denivSigma1",
    // where it counts for one.
    const Case cases[] = {
        {{{"methodeSigma", "obs"}}, obs, 0.0005, "0.0005"},
        {{{"methodeSigma", "dist"}, {"ref_stdv", 1}}, hundred, 0.00031622776601683794, "0.00031622776601683794"},
        {{{"methodeSigma", "dist"}, {"ref_stdv", 1.0}}, hundred, 0.00031622776601683794, "0.00031622776601683794"},
        {{{"methodeSigma", "nbPortees"}, {"ref_stdv", 2}, {"deniveleeRaar", "1deniv"}}, spanRAAR("A", "B"),
         0.0014142135623730952, "0.0014142135623730952"},
        {{{"methodeSigma", "nbPortees"}, {"ref_stdv", 2.0}, {"deniveleeRaar", "1denivSigma1"}}, spanRAAR("A", "B"),
         0.002, "0.002"},
    };
    for (const auto &c : cases) {
        Denivelee dn;
        // The returned second height difference is not looked at, as none of these cases asks for
        // "2deniv".
        dn.setDNwithPortee(c.span, nivTable(c.overrides), said);
        EXPECT_EQ(dn.sigma, c.sigma) << c.overrides.dump();
        EXPECT_EQ(shortestText(dn.sigma), c.text) << c.overrides.dump();
    }
}

// The whole string is compared: the space that ends the EMQmax part counts, and so does its
// absence when "obs" leaves that part out.
TEST(NivellementDenivelee, VerboseCommentsByteForByte) {
    struct Case {
        const char *method; bool verbose; int nbDec; double dArr, dAvt, sArr, sAvt;
        std::optional<std::string> comment;
    };
    const double nan = std::nan("");
    // EMQmax is the larger of the two deviations, whichever sight has it, printed in millimetres
    // with two decimals whatever `nbDec` says. Distances follow `nbDec`, and exact ties go to the
    // even digit: 1.25 prints as 1.2, 0.75 as 0.8, and -0.5 with no decimals as "-0", sign kept.
    // An unknown method still gets the EMQmax part, and a NaN distance is printed, not refused.
    const Case cases[] = {
        {"dist", true, 2, 29.8, 30.3, 0.00012, 0.0001, "RA - Total Dist : 60.10m ; dDist : -0.50m ; EMQmax : 0.12mm "},
        {"nbPortees", true, 2, 29.8, 30.3, 0.0001, 0.00012, "RA - Total Dist : 60.10m ; dDist : -0.50m ; EMQmax : 0.12mm "},
        {"obs", true, 2, 29.8, 30.3, 0.00012, 0.0001, "RA - Total Dist : 60.10m ; dDist : -0.50m"},
        {"dist", true, 0, 29.8, 30.3, 0.00012, 0.0001, "RA - Total Dist : 60m ; dDist : -0m ; EMQmax : 0.12mm "},
        {"dist", true, 1, 1.0, 0.25, 0.0, 0.0, "RA - Total Dist : 1.2m ; dDist : 0.8m ; EMQmax : 0.00mm "},
        {"dist", true, 5, 30.0, nan, 0.0, 0.0, "RA - Total Dist : nanm ; dDist : nanm ; EMQmax : 0.00mm "},
        {"xyz", true, 3, 10.0, 10.0, 0.0, 0.0, "RA - Total Dist : 20.000m ; dDist : 0.000m ; EMQmax : 0.00mm "},
        {"dist", false, 2, 29.8, 30.3, 0.00012, 0.0001, std::nullopt},
        {"obs", false, 2, 29.8, 30.3, 0.00012, 0.0001, std::nullopt},
    };
    for (const auto &c : cases) {
        PorteeNiv p = spanRA("A", "B");
        p.lectArr.distance = c.dArr;
        p.lectAvt.distance = c.dAvt;
        p.lectArr.stdDev = c.sArr;
        p.lectAvt.stdDev = c.sAvt;
        // A fresh capture for each case, so that the line said for "xyz" cannot reach the cases
        // that expect silence.
        CapturedDiagnostics d;
        const Denivelee dn = fromSpan(p, nivTable({{"methodeSigma", c.method}, {"verbose", c.verbose}, {"nbDec_dist", c.nbDec}}), d);
        EXPECT_EQ(dn.comment, c.comment) << c.method << " " << c.nbDec;
        // Turned into a std::string because `==` between two `const char *` would compare
        // addresses, not characters.
        if (std::string(c.method) == "xyz") {
            EXPECT_EQ(d.lines(), std::vector<std::string>{kErrorSigma});
            EXPECT_EQ(dn.sigma, 0.0); // left unchanged
        } else {
            EXPECT_EQ(d.text(), "");
        }
    }
}

// The literals below rest on the default values of spanRAAR: readings 1.5 and 0.5, then 1.6 and
// 0.6, and deviations from 0.1 to 0.4 mm. Changing that helper shifts nearly every figure here.
TEST(NivellementDenivelee, RaarSpanUnderEachMethod) {
    CapturedDiagnostics said;
    const PorteeNiv p = spanRAAR("A", "B");
    const ordered_json base = {{"methodeSigma", "obs"}, {"verbose", true}, {"nbDec_dist", 2}};

    ordered_json one = base;
    one["deniveleeRaar"] = "1deniv";
    Denivelee dn;
    EXPECT_FALSE(dn.setDNwithPortee(p, nivTable(one), said).has_value());
    EXPECT_EQ(dn.type, "RAAR");
    EXPECT_EQ(dn.origin, "A");
    EXPECT_EQ(dn.target, "B");
    EXPECT_EQ(dn.value, (1.5 - 0.5 + 1.6 - 0.6) / 2);
    // The mean of the two runs' lengths, 61.0 m and 62.0 m; the "2deniv" part below sees them
    // separately.
    EXPECT_EQ(dn.distTotale, 61.5);
    EXPECT_EQ(dn.dDist, -1.0);
    // A mean of two runs counts as half a span, which lowers a sigma drawn from the count by √0.5.
    EXPECT_EQ(dn.nbPortees, Number::decimal(0.5));
    EXPECT_EQ(dn.emq, Denivelee::calculSigmaMoyIndep(0.0001, 0.0002, 0.0003, 0.0004));
    EXPECT_EQ(dn.sigma, dn.emq);
    EXPECT_EQ(dn.emqMaxLectures, 0.0004);
    EXPECT_EQ(dn.comment, "RAAR - Total Dist : 61.50m ; dDist : -1.00m");

    ordered_json sigma1 = base;
    sigma1["deniveleeRaar"] = "1denivSigma1";
    // "dist" is chosen so that the comment carries its EMQmax part. `emq` still comes from the
    // readings' deviations, whatever method sets `sigma`.
    sigma1["methodeSigma"] = "dist";
    Denivelee dn1;
    EXPECT_FALSE(dn1.setDNwithPortee(p, nivTable(sigma1), said).has_value());
    EXPECT_EQ(dn1.type, "RAAR");
    EXPECT_EQ(dn1.nbPortees, Number::whole(1));
    // The mean of the two runs' deviations: (√(0.1² + 0.2²) + √(0.3² + 0.4²)) / 2 mm
    // = (0.2236068 + 0.5) / 2 = 0.3618034 mm.
    EXPECT_DOUBLE_EQ(dn1.emq, 0.0003618033988749895);
    EXPECT_EQ(dn1.comment, "RAAR - Total Dist : 61.50m ; dDist : -1.00m ; EMQmax : 0.40mm ");

    ordered_json two = base;
    two["deniveleeRaar"] = "2deniv";
    Denivelee fwd;
    // Under "2deniv" the object itself takes the first run and the second run comes back as the
    // return value, so a caller that drops the return value loses half of the span.
    const std::optional<Denivelee> back = fwd.setDNwithPortee(p, nivTable(two), said);
    // ASSERT, because the lines below dereference `back`, which is undefined when it is empty.
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(describe(fwd), "A>B RA 1");
    EXPECT_EQ(fwd.value, 1.5 - 0.5);
    EXPECT_EQ(fwd.distTotale, 61.0);
    // √(0.1² + 0.2²) = √0.05 = 0.2236068 mm.
    EXPECT_DOUBLE_EQ(fwd.sigma, 0.00022360679774997898);
    // The second height difference runs in the same direction; the caller reverses it.
    EXPECT_EQ(describe(*back), "A>B RA 1");
    EXPECT_EQ(back->value, 1.6 - 0.6);
    EXPECT_EQ(back->distTotale, 62.0);
    EXPECT_EQ(back->dDist, -1.0);
    EXPECT_EQ(back->emqMaxLectures, 0.0004);
    EXPECT_EQ(back->comment, "RA - Total Dist : 62.00m ; dDist : -1.00m");
}

TEST(NivellementDenivelee, UnknownSpanTypeLeavesTheObjectUnfilled) {
    PorteeNiv p = spanRA("A", "B");
    // Written straight to the field, since setType refuses a text other than "RA" or "RAAR".
    p.type = "XX";
    CapturedDiagnostics d;
    Denivelee dn;
    EXPECT_FALSE(dn.setDNwithPortee(p, nivTable(), d).has_value());
    EXPECT_EQ(d.lines(), std::vector<std::string>{"Type de portée XX non géré."});
    EXPECT_EQ(dn, Denivelee());
}

TEST(NivellementDenivelee, MergeOfAnEmptyListChangesNothing) {
    CapturedDiagnostics said;
    // Filled with values other than the defaults, so that a reset would show as well as a partial
    // merge. The false result is what tells the caller that nothing was merged.
    Denivelee dn = denivelee({.from = "A", .to = "B", .value = 1.0, .sigma = 0.1, .dist = 10, .dDist = 1, .count = Number::whole(1), .emqMax = 0.0001, .type = "RA"});
    const Denivelee before = dn;
    EXPECT_FALSE(dn.setDNwithDNs({}, "obs", true, 2, 1.0, said));
    EXPECT_EQ(dn, before);
}

TEST(NivellementDenivelee, MergeOfOneElementReproducesIt) {
    CapturedDiagnostics said;
    const Denivelee e = denivelee({.from = "A", .to = "B", .value = 0.12345, .sigma = 0.0003, .dist = 61.5, .dDist = -0.25, .count = Number::decimal(0.5), .emqMax = 0.0002, .type = "RAAR"});
    Denivelee m;
    ASSERT_TRUE(m.setDNwithDNs({e}, "obs", false, 2, 1.0, said));
    EXPECT_EQ(m.origin, "A");
    EXPECT_EQ(m.target, "B");
    EXPECT_EQ(m.value, e.value);
    EXPECT_EQ(m.sigma, e.sigma);
    EXPECT_EQ(m.distTotale, e.distTotale);
    EXPECT_EQ(m.dDist, e.dDist);
    EXPECT_EQ(m.nbPortees, e.nbPortees);
    EXPECT_EQ(m.emqMaxLectures, e.emqMaxLectures);
    // The type is not taken over from the element: an empty type marks a merged height difference,
    // which describe() prints as "-".
    EXPECT_EQ(m.type, "");
    EXPECT_EQ(m.emq, 0.0);
    EXPECT_FALSE(m.comment.has_value());
}

TEST(NivellementDenivelee, MergeSumsTheChain) {
    CapturedDiagnostics said;
    const std::vector<Denivelee> chain = {
        denivelee({.from = "A", .to = "101", .value = 0.5, .sigma = 0.0003, .dist = 60.4, .dDist = 0.6, .count = Number::whole(1), .emqMax = 0.0001, .type = "RA"}),
        denivelee({.from = "101", .to = "102", .value = -0.25, .sigma = 0.0004, .dist = 60.2, .dDist = 0.4, .count = Number::whole(1), .emqMax = 0.0004, .type = "RA"}),
        denivelee({.from = "102", .to = "B", .value = 1.0, .sigma = 0.0012, .dist = 59.8, .dDist = 0.2, .count = Number::whole(1), .emqMax = 0.0002, .type = "RA"}),
    };
    Denivelee m;
    ASSERT_TRUE(m.setDNwithDNs(chain, "obs", true, 1, 1.0, said));
    EXPECT_EQ(describe(m), "A>B - 3");
    EXPECT_EQ(m.value, 0.5 + -0.25 + 1.0);
    // √(0.3² + 0.4² + 1.2²) = √1.69 = 1.3 mm.
    EXPECT_DOUBLE_EQ(m.sigma, 0.0013);
    // Written in the order of the chain, because decimal fractions added in another order may
    // differ in the last bit and EXPECT_EQ allows no difference.
    EXPECT_EQ(m.distTotale, 60.4 + 60.2 + 59.8);
    EXPECT_EQ(m.dDist, 0.6 + 0.4 + 0.2);
    // The largest value of the chain, not a sum.
    EXPECT_EQ(m.emqMaxLectures, 0.0004);
    // The EMQmax part is there for every method, "obs" included.
    EXPECT_EQ(m.comment, "RA - Portées : 3 ; Total Dist : 180.4m ; dDist : 1.2m ; EMQmax : 0.40mm ");

    Denivelee d;
    ASSERT_TRUE(d.setDNwithDNs(chain, "dist", false, 1, 1.0, said));
    // 1 mm × √(180.4 m / 1 km) = √0.1804 = 0.4247352 mm.
    EXPECT_DOUBLE_EQ(d.sigma, 0.000424735211631906);
    Denivelee n;
    ASSERT_TRUE(n.setDNwithDNs(chain, "nbPortees", false, 1, 2, said));
    // 2 mm × √3 spans = 3.4641016 mm.
    EXPECT_DOUBLE_EQ(n.sigma, 0.0034641016151377543);

    CapturedDiagnostics diags;
    Denivelee u;
    // An unknown method does not stop a merge: it says the error and falls back on the root of the
    // summed squares, as "obs" does. For a single span the same error leaves `sigma` unchanged.
    ASSERT_TRUE(u.setDNwithDNs(chain, "autre", false, 1, 1.0, diags));
    EXPECT_EQ(u.sigma, m.sigma);
    EXPECT_EQ(diags.lines(), std::vector<std::string>{kErrorSigma});
}

TEST(NivellementDenivelee, MergeKeepsTheLargerOfItsOwnEmqMax) {
    CapturedDiagnostics said;
    Denivelee m;
    // The maximum starts from what the object already holds, 0.003 against 0.001 here, so a merge
    // meant to stand on its own needs a new object.
    m.emqMaxLectures = 0.003;
    ASSERT_TRUE(m.setDNwithDNs({denivelee({.from = "A", .to = "B", .value = 0, .sigma = 0, .dist = 0, .dDist = 0, .count = Number::whole(1), .emqMax = 0.001, .type = "RA"})}, "obs", false, 2, 1, said));
    EXPECT_EQ(m.emqMaxLectures, 0.003);
}

TEST(NivellementDenivelee, MergeCountInShortestForm) {
    CapturedDiagnostics said;
    struct Case { std::vector<Number> counts; const char *text; };
    const Number half = Number::decimal(0.5), one = Number::whole(1);
    // One decimal count is enough to make the sum decimal, even when it comes out whole: 0.5 + 0.5
    // is "1.0", while 1 + 1 + 1 is "3".
    const Case cases[] = {
        {{one, one, one}, "3"},
        {{half, half, half}, "1.5"},
        {{half, half}, "1.0"},
        {{half, half, half, half}, "2.0"},
        {{one, half}, "1.5"},
        {{one}, "1"},
    };
    for (const auto &c : cases) {
        std::vector<Denivelee> chain;
        for (const Number &n : c.counts)
            chain.push_back(denivelee({.from = "A", .to = "B", .value = 0.1, .sigma = 0.001, .dist = 60, .dDist = 0, .count = n, .emqMax = 0.0001, .type = "RAAR"}));
        Denivelee m;
        ASSERT_TRUE(m.setDNwithDNs(chain, "dist", true, 0, 1.0, said));
        EXPECT_EQ(m.nbPortees.text(), c.text);
        EXPECT_EQ(m.comment, fmt::format("RAAR - Portées : {} ; Total Dist : {}m ; dDist : 0m ; EMQmax : 0.10mm ",
                                         c.text, 60 * c.counts.size()));
    }
}

// Two turns restore the ends, the value and `dDist`, but not the type nor the start of the
// comment, which stay at "AR" after the second turn.
TEST(NivellementDenivelee, RetourneTwiceRestores) {
    CapturedDiagnostics said;
    const ordered_json tab = nivTable({{"methodeSigma", "dist"}, {"verbose", true}, {"nbDec_dist", 2}});
    PorteeNiv p = spanRA("A", "B", 1.5, 0.25);
    p.lectArr.distance = 29.8;
    p.lectAvt.distance = 30.3;
    const Denivelee original = fromSpan(p, tab, said);

    Denivelee r = original;
    r.retourne();
    EXPECT_EQ(r.origin, "B");
    EXPECT_EQ(r.target, "A");
    EXPECT_EQ(r.value, -1.25);
    EXPECT_EQ(r.dDist, 0.5);
    EXPECT_EQ(r.type, "AR");
    // `dDist` has become 0.5 but the text still says -0.50m: the comment is not rebuilt, only its
    // first two characters are replaced.
    EXPECT_EQ(r.comment, "AR - Total Dist : 60.10m ; dDist : -0.50m ; EMQmax : 0.10mm ");
    EXPECT_EQ(r.sigma, original.sigma);
    EXPECT_EQ(r.distTotale, original.distTotale);
    EXPECT_EQ(r.nbPortees, original.nbPortees);
    EXPECT_EQ(r.emqMaxLectures, original.emqMaxLectures);

    r.retourne();
    EXPECT_EQ(r.origin, original.origin);
    EXPECT_EQ(r.target, original.target);
    EXPECT_EQ(r.value, original.value);
    EXPECT_EQ(r.dDist, original.dDist);
    EXPECT_EQ(r.type, "AR");
    EXPECT_EQ(r.comment, "AR" + original.comment->substr(2));

    // Without verbose there is no comment, before or after.
    Denivelee quiet = fromSpan(p, nivTable({{"verbose", false}}), said);
    EXPECT_FALSE(quiet.comment.has_value());
    quiet.retourne();
    EXPECT_FALSE(quiet.comment.has_value());
}

TEST(NivellementDenivelee, RetourneReplacesTheFirstTwoCharacters) {
    struct Case { const char *before; const char *after; };
    // Characters are counted, not bytes: in UTF-8 "éé" takes four bytes and all four go. A text
    // shorter than two characters is replaced whole, and "RAAR" becomes "ARAR" because only its
    // first half is touched.
    const Case cases[] = {
        {"RA - Total Dist", "AR - Total Dist"}, {"RAAR - Portées : 1", "ARAR - Portées : 1"},
        {"éé suite", "AR suite"}, {"X", "AR"}, {"", "AR"},
    };
    for (const auto &c : cases) {
        Denivelee dn;
        dn.comment = c.before;
        dn.retourne();
        EXPECT_EQ(dn.comment, c.after);
        // Turning a height difference that has no value leaves it without one; it does not become
        // zero.
        EXPECT_FALSE(dn.value.has_value());
    }
}
