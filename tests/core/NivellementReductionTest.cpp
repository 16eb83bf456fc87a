// Traverse reduction: radiated sights, turning-point removal, numbering of traverses.

#include "core/NivellementTestHelpers.h"
#include "support/TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace nivtest;

namespace {

using Lines = std::vector<std::string>;

// Said for a traverse that holds no span at all. One whose spans are all skipped does not get this
// line, as the "onlySkipped" case shows.
const char *const kEmptyTraverse = "ERROR : Aucune dénivelée calculable, 0 portée dans ce cheminement !";
// Said once for each named sight that needed the method, not once for each span.
const char *const kUnknownRayonne = "Méthode de réduction des coups rayonnés inconnue";

// Turning points 100 to 999; "obs" sigmas; detailed comments.
ordered_json settings(const ordered_json &overrides = ordered_json::object()) {
    // With these bounds the names 101, 102 and 150 are turning points, while letters such as A, B,
    // X or I1 are real points. The cases below are built on that split.
    ordered_json base = {{"methodeSigma", "obs"}, {"verbose", true}, {"nbDec_dist", 2},
                         {"ref_stdv", 1.0},       {"min_crap", 100}, {"max_crap", 999},
                         {"second_interval", false}};
    // Overrides replace entries key by key, so a test states only the settings that matter to it
    // and may add keys absent from the base.
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        base[it.key()] = it.value();
    return nivTable(base);
}

// The worked example: A -> 101 -> 102 -> B, with distinct values on each span.
std::vector<PorteeNiv> workedSpans(const std::string &type) {
    std::vector<PorteeNiv> spans;
    const char *names[] = {"A", "101", "102", "B"};
    const double back[] = {1.5, 1.2, 0.8}, fore[] = {0.5, 1.45, 0.3};
    for (int i = 0; i < 3; ++i) {
        // Only the first readings are changed below. For "RAAR" the second readings keep the
        // helper's values, so the back halves have figures of their own.
        PorteeNiv p = type == "RAAR" ? spanRAAR(names[i], names[i + 1]) : spanRA(names[i], names[i + 1]);
        p.lectArr.lectureMire = back[i];
        p.lectAvt.lectureMire = fore[i];
        p.lectArr.distance = 30.0 + i;
        // Deviations grow from 0.1 to 0.3 mm and backsight distances from 30 to 32 m. Each span
        // thus has its own EMQmax and imbalance, and a merge that misses a span or counts one
        // twice changes the result.
        p.lectAvt.stdDev = 0.0001 * (i + 1);
        spans.push_back(p);
    }
    return spans;
}

// A backsight alone: checkifvalid() refuses the span, so the reduction skips it with a warning.
PorteeNiv invalidSpan(const std::string &arr) {
    PorteeNiv p;
    p.lectArr = reading(arr);
    return p;
}

// An ordinary "RA" span with complete readings; it is the names passed by the caller, such as A1
// and B2, that make it a collimation span.
PorteeNiv collimSpan(const std::string &arr, const std::string &avt) {
    return spanRA(arr, avt);
}

} // namespace

TEST(NivellementReduction, EmptyTraverseWritesTheErrorLine) {
    CapturedDiagnostics d;
    // The error line is written with and without turning-point removal, and the result is an empty
    // list in both modes.
    EXPECT_TRUE(CheminementNiv().calculDN(settings(), true, d).empty());
    EXPECT_TRUE(CheminementNiv().calculDN(settings(), false, d).empty());
    EXPECT_EQ(d.lines(), (Lines{kEmptyTraverse, kEmptyTraverse}));
}

TEST(NivellementReduction, WorkedExample) {
    struct Case { const char *spanType; const char *raar; bool suppr; Lines want; };
    // Under "2deniv" a span gives a forward half and a reversed "AR" half, and removal merges them
    // as two separate chains: A>B and B>A with 3 spans each. A merged forward chain has an empty
    // type, printed "-", while a merged back chain stays "AR". Averaged spans count 0.5 each under
    // "1deniv", hence 3 × 0.5 = 1.5, and 1 each under "1denivSigma1", hence 3.
    const Case cases[] = {
        {"RA", "1deniv", false, {"A>101 RA 1", "101>102 RA 1", "102>B RA 1"}},
        {"RA", "1deniv", true, {"A>B - 3"}},
        {"RAAR", "2deniv", false,
         {"A>101 RA 1", "101>A AR 1", "101>102 RA 1", "102>101 AR 1", "102>B RA 1", "B>102 AR 1"}},
        {"RAAR", "2deniv", true, {"A>B - 3", "B>A AR 3"}},
        {"RAAR", "1deniv", false, {"A>101 RAAR 0.5", "101>102 RAAR 0.5", "102>B RAAR 0.5"}},
        {"RAAR", "1deniv", true, {"A>B - 1.5"}},
        {"RAAR", "1denivSigma1", true, {"A>B - 3"}},
    };
    for (const auto &c : cases) {
        CapturedDiagnostics d;
        const CheminementNiv t = traverse(workedSpans(c.spanType), c.spanType);
        EXPECT_EQ(describe(t.calculDN(settings({{"deniveleeRaar", c.raar}}), c.suppr, d)), c.want)
            << c.spanType << " " << c.raar << " " << c.suppr;
        EXPECT_EQ(d.text(), "");
    }
}

TEST(NivellementReduction, MergedWorkedExampleSumsTheSpans) {
    CapturedDiagnostics said;
    const ordered_json tab = settings({{"deniveleeRaar", "2deniv"}});
    for (const std::string type : {"RA", "RAAR"}) {
        const CheminementNiv t = traverse(workedSpans(type), type);
        // The same traverse is reduced both ways, and the merged result is checked against sums
        // made here from the unmerged one.
        const std::vector<Denivelee> each = t.calculDN(tab, false, said);
        const std::vector<Denivelee> merged = t.calculDN(tab, true, said);
        // Forward halves at even places when the back halves follow each of them.
        const std::size_t step = type == "RAAR" ? 2 : 1;
        for (std::size_t half = 0; half < step; ++half) {
            const Denivelee &m = merged[half];
            double value = 0, squares = 0, dist = 0, dDist = 0;
            // For "RAAR" the halves alternate: `half` 0 walks entries 0, 2 and 4, the forward
            // ones, and `half` 1 walks 1, 3 and 5, the back ones. For "RA" the step is 1 and every
            // entry is taken.
            for (std::size_t i = half; i < each.size(); i += step) {
                value += *each[i].value;
                squares += each[i].sigma * each[i].sigma;
                dist += each[i].distTotale;
                dDist += each[i].dDist;
            }
            EXPECT_EQ(*m.value, value) << type << half;
            // Exact equality holds only because squares and sums are added here in the order of
            // the chain, starting from zero; another order could change the last bit.
            EXPECT_EQ(m.sigma, std::sqrt(squares)) << type << half;
            EXPECT_EQ(m.distTotale, dist) << type << half;
            EXPECT_EQ(m.dDist, dDist) << type << half;
            EXPECT_EQ(m.nbPortees, Number::whole(3));
        }
        EXPECT_EQ(merged[0].type, "");
        // rfind with position 0 tests whether the text starts with the prefix. The merged type is
        // empty, yet the comment still begins with the type of the legs.
        EXPECT_EQ(merged[0].comment->rfind("RA - Portées : 3 ; Total Dist : ", 0), 0u) << *merged[0].comment;
        if (type == "RAAR") {
            EXPECT_EQ(merged[1].comment->rfind("AR - Portées : 3 ; Total Dist : ", 0), 0u) << *merged[1].comment;
        }
    }
}

TEST(NivellementReduction, WorkedExampleCommentsByteForByte) {
    CapturedDiagnostics said;
    const CheminementNiv t = traverse(workedSpans("RA"));
    const ordered_json tab = settings({{"methodeSigma", "dist"}, {"nbDec_dist", 1}});
    // Entry 1 is 101>102: 31 + 30 = 61 m, imbalance 1 m, largest deviation 0.2 mm. The three spans
    // together give 60 + 61 + 62 = 183 m and 0 + 1 + 2 = 3 m.
    EXPECT_EQ(t.calculDN(tab, false, said)[1].comment, "RA - Total Dist : 61.0m ; dDist : 1.0m ; EMQmax : 0.20mm ");
    EXPECT_EQ(t.calculDN(tab, true, said)[0].comment,
              "RA - Portées : 3 ; Total Dist : 183.0m ; dDist : 3.0m ; EMQmax : 0.30mm ");
}

// "FromLastSight" links each sight to the one before it, intermediate sights included;
// "FromLastBacksight" starts each leg at the span's backsight. With removal the choice also
// decides whether a radiated point closes the pending chain.
TEST(NivellementReduction, RadiatedSights) {
    using Id = std::optional<std::string>;
    struct Case { const char *name; const char *rayonne; bool suppr; std::vector<PorteeNiv> spans; Lines want; };
    const std::vector<PorteeNiv> simple = {spanWithInt("B", {"I1", "I2"}, "F")};
    const std::vector<PorteeNiv> chain = {spanRA("A", "101"), spanWithInt("101", {"150", "X"}, "B")};
    // Intermediate sights without an identifier are passed over in silence: the next leg starts
    // from the last named sight.
    const std::vector<PorteeNiv> unnamed = {spanWithInt("B", {Id(), Id()}, "F")};
    const std::vector<PorteeNiv> someUnnamed = {spanWithInt("B", {Id(), "I1", Id()}, "F")};
    const std::vector<PorteeNiv> startAtInt = {spanWithInt("A", {"X"}, "101"), spanRA("101", "B")};
    // A "RAAR" span with an intermediate sight is reduced as a single run: its legs are "RA" and
    // no "AR" half comes out, even though "2deniv" is set below.
    PorteeNiv raar = spanRAAR("A", "B");
    raar.addLectInt(reading("I"));
    // The "chain" case with removal shows the difference. From the last sight, A>101, 101>150 and
    // 150>X merge into A>X with 3 spans, and X starts a new chain. From the last backsight, X and
    // B each join the pending A>101, giving A>X and A>B with 2 spans each; 150, a turning point,
    // leaves no height difference.
    const Case cases[] = {
        {"simple", "FromLastSight", false, simple, {"B>I1 RA 1", "I1>I2 RA 1", "I2>F RA 1"}},
        {"simple", "FromLastBacksight", false, simple, {"B>I1 RA 1", "B>I2 RA 1", "B>F RA 1"}},
        {"simple", "FromLastSight", true, simple, {"B>I1 - 1", "I1>I2 - 1", "I2>F - 1"}},
        {"simple", "FromLastBacksight", true, simple, {"B>I1 - 1", "B>I2 - 1", "B>F - 1"}},
        {"chain", "FromLastSight", false, chain, {"A>101 RA 1", "101>150 RA 1", "150>X RA 1", "X>B RA 1"}},
        {"chain", "FromLastBacksight", false, chain, {"A>101 RA 1", "101>150 RA 1", "101>X RA 1", "101>B RA 1"}},
        {"chain", "FromLastSight", true, chain, {"A>X - 3", "X>B - 1"}},
        {"chain", "FromLastBacksight", true, chain, {"A>X - 2", "A>B - 2"}},
        {"startAtInt", "FromLastBacksight", true, startAtInt, {"A>X - 1", "A>B - 2"}},
        {"startAtInt", "FromLastSight", true, startAtInt, {"A>X - 1", "X>B - 2"}},
        {"unnamed", "FromLastSight", false, unnamed, {"B>F RA 1"}},
        {"unnamed", "FromLastBacksight", false, unnamed, {"B>F RA 1"}},
        {"someUnnamed", "FromLastSight", false, someUnnamed, {"B>I1 RA 1", "I1>F RA 1"}},
        {"raar", "FromLastSight", false, {raar}, {"A>I RA 1", "I>B RA 1"}},
        {"raar", "FromLastBacksight", false, {raar}, {"A>I RA 1", "A>B RA 1"}},
    };
    for (const auto &c : cases) {
        CapturedDiagnostics d;
        const ordered_json tab = settings({{"rayonne", c.rayonne}, {"deniveleeRaar", "2deniv"}});
        EXPECT_EQ(describe(traverse(c.spans).calculDN(tab, c.suppr, d)), c.want)
            << c.name << " " << c.rayonne << " " << c.suppr;
        EXPECT_EQ(d.text(), "");
    }
}

TEST(NivellementReduction, RadiatedLegValues) {
    CapturedDiagnostics said;
    // spanWithInt: backsight 2.0, intermediates 1.9 and 1.8, foresight 0.5.
    const CheminementNiv t = traverse({spanWithInt("B", {"I1", "I2"}, "F")});
    // Each leg is the previous reading minus the current one: 0.1, 0.1 and 1.3. They add up to
    // 1.5, the backsight-to-foresight value that the other method gives as its last leg.
    const auto last = t.calculDN(settings({{"rayonne", "FromLastSight"}}), false, said);
    EXPECT_EQ(last[0].value, 2.0 - 1.9);
    EXPECT_EQ(last[1].value, 1.9 - 1.8);
    EXPECT_EQ(last[2].value, 1.8 - 0.5);
    const auto back = t.calculDN(settings({{"rayonne", "FromLastBacksight"}}), false, said);
    // Measured from the backsight 2.0 and not from the previous sight 1.9, so an error on one
    // intermediate reading stays in its own leg.
    EXPECT_EQ(back[1].value, 2.0 - 1.8);
    EXPECT_EQ(back[2].value, 2.0 - 0.5);
}

TEST(NivellementReduction, UnknownRadiatedMethod) {
    using Id = std::optional<std::string>;
    const CheminementNiv t = traverse({spanWithInt("B", {"I1", Id(), "I2"}, "F"), spanRA("F", "G")});
    for (bool suppr : {false, true}) {
        CapturedDiagnostics d;
        EXPECT_EQ(describe(t.calculDN(settings({{"rayonne", "Autre"}}), suppr, d)),
                  suppr ? Lines{"F>G - 1"} : Lines{"F>G RA 1"});
        // Three lines for I1, I2 and the foresight F; the unnamed intermediate sight says nothing.
        // The second span has no intermediate sight, so it does not need the method and still
        // yields F>G.
        EXPECT_EQ(d.lines(), (Lines{kUnknownRayonne, kUnknownRayonne, kUnknownRayonne}));
    }
}

TEST(NivellementReduction, ASpanOfUnknownTypeYieldsNothing) {
    PorteeNiv odd = spanRA("P1", "B");
    // The readings are complete, so the span passes checkifvalid() and is not reported as skipped.
    // It is setDNwithPortee that refuses the type, with one line of its own.
    odd.type = "XX";
    const CheminementNiv t = traverse({spanRA("A", "P1"), odd, spanRA("B", "C")});
    for (bool suppr : {false, true}) {
        CapturedDiagnostics d;
        const std::vector<Denivelee> dns = t.calculDN(settings(), suppr, d);
        // The height differences on either side stay separate: nothing links P1 to B once the
        // middle span has given nothing.
        EXPECT_EQ(describe(dns), suppr ? (Lines{"A>P1 - 1", "B>C - 1"}) : (Lines{"A>P1 RA 1", "B>C RA 1"}));
        EXPECT_EQ(d.lines(), Lines{"Type de portée XX non géré."});
    }
}

TEST(NivellementReduction, SkippedSpansLeaveTheChainsRunning) {
    struct Case {
        const char *name;
        std::vector<PorteeNiv> spans;
        bool suppr;
        Lines want;
        Lines warnings;
    };
    // No traverse number is passed to calculDN in this test, so the sentence starts directly with
    // the span.
    const std::string noForesight101 =
        "WARNING ! Portée arrière 101 et avant ? ignorée (pas de visée avant) : "
        "sa dénivelée manque";
    PorteeNiv badRaar = spanRAAR("101", "102");
    // The second foresight now names another point than the first, which makes the span invalid
    // although its four readings are filled.
    badRaar.lectAvt2->idPt = "103";
    // The two skipped spans fall while A>101 is pending. The chain must wait through them and go
    // on with 101>102, so that A>B still counts 3 spans. The collimation span adds no warning.
    const std::vector<PorteeNiv> withInvalid = {spanRA("A", "101"), invalidSpan("101"), collimSpan("A1", "B2"),
                                                spanRA("101", "102"), spanRA("102", "B")};
    const std::vector<PorteeNiv> withBadRaar = {spanRAAR("A", "101"), badRaar, spanRAAR("101", "102"),
                                                spanRAAR("102", "B")};
    const Case cases[] = {
        {"invalid", withInvalid, true, {"A>B - 3"}, {noForesight101}},
        {"invalid", withInvalid, false, {"A>101 RA 1", "101>102 RA 1", "102>B RA 1"}, {noForesight101}},
        {"badRaar",
         withBadRaar,
         true,
         {"A>B - 3", "B>A AR 3"},
         {"WARNING ! Portée arrière 101 et avant 102 ignorée (secondes visées sur 101 et 103) : sa dénivelée "
          "manque"}},
        {"onlySkipped",
         {invalidSpan("A"), collimSpan("A1", "B1"), collimSpan("B2", "A2")},
         true,
         {},
         {"WARNING ! Portée arrière A et avant ? ignorée (pas de visée avant) : sa dénivelée manque"}},
    };
    for (const auto &c : cases) {
        CapturedDiagnostics d;
        EXPECT_EQ(describe(traverse(c.spans).calculDN(settings({{"deniveleeRaar", "2deniv"}}), c.suppr, d)), c.want)
            << c.name << " " << c.suppr;
        EXPECT_EQ(d.lines(), c.warnings) << c.name;
    }
}

// A span lacking a reading (a cell emptied by hand in the field book) yields no height
// difference: the surveyor is told which span of which traverse, never left to find a
// height difference missing from the observation file.
TEST(NivellementReduction, ASpanLackingAReadingIsNamedInAWarning) {
    PorteeNiv noBacksight;
    noBacksight.lectAvt = reading("B");
    PorteeNiv raarNoSecondForesight = spanRAAR("A", "B");
    // Assigning a new reading to the slot empties it; the span keeps its type "RAAR" and so still
    // needs it.
    raarNoSecondForesight.lectAvt2 = ObservationNiv();
    PorteeNiv raarOnlySeconds = spanRAAR("A", "B");
    // Both first readings are gone, yet the expected warning names A and B: the names are then
    // taken from the second readings.
    raarOnlySeconds.lectArr = ObservationNiv();
    raarOnlySeconds.lectAvt = ObservationNiv();
    PorteeNiv collimationHalf;
    collimationHalf.lectArr = reading("A1");
    const struct {
        const char *name;
        PorteeNiv span;
        // The traverse's number in the field book, printed as "1er", "2e" or "3e"; 0 stands for no
        // number and leaves out the whole traverse part of the sentence.
        int numero;
        const char *warning; // nullptr: none
    } cases[] = {
        {"no foresight", invalidSpan("A"), 3,
         "WARNING ! 3e cheminement (départ P) : portée arrière A et avant ? ignorée (pas de visée avant) : "
         "sa dénivelée manque"},
        {"no backsight", noBacksight, 1,
         "WARNING ! 1er cheminement (départ P) : portée arrière ? et avant B ignorée (pas de visée arrière) "
         ": sa dénivelée "
         "manque"},
        {"raar no second foresight", raarNoSecondForesight, 2,
         "WARNING ! 2e cheminement (départ P) : portée arrière A et avant B ignorée (pas de seconde visée "
         "avant) : sa "
         "dénivelée manque"},
        {"raar only second readings", raarOnlySeconds, 2,
         "WARNING ! 2e cheminement (départ P) : portée arrière A et avant B ignorée (pas de visée arrière, "
         "ni de visée "
         "avant) : sa dénivelée manque"},
        {"no traverse number", invalidSpan("A"), 0,
         "WARNING ! Portée arrière A et avant ? ignorée (pas de visée avant) : sa dénivelée manque"},
        // Collimation readings never yield a height difference: nothing is missing.
        {"collimation half", collimationHalf, 1, nullptr},
    };
    for (const auto &c : cases)
        for (bool suppr : {false, true}) {
            CapturedDiagnostics d;
            // A good span P>A comes first, which gives the warning its "départ P" and shows that a
            // skipped span does not take away the results before it.
            const CheminementNiv t = traverse({spanRA("P", "A"), c.span}, c.span.type);
            EXPECT_EQ(describe(t.calculDN(settings(), suppr, d, c.numero)),
                      Lines{suppr ? "P>A - 1" : "P>A RA 1"})
                << c.name;
            EXPECT_EQ(d.lines(), c.warning ? Lines{c.warning} : Lines{}) << c.name << " " << suppr;
        }
}

TEST(NivellementReduction, TraverseEndingOnTurningPoints) {
    CapturedDiagnostics said;
    struct Case { const char *name; std::vector<PorteeNiv> spans; Lines want; };
    // When the traverse ends with a chain still pending, two or more legs are merged and given
    // even though the last point is a turning point: B>101 and 101>102 become B>102. A single
    // pending leg is dropped. The two chains of a "RAAR" traverse follow the same rule, each on
    // its own.
    const Case cases[] = {
        {"two pending", {spanRA("A", "B"), spanRA("B", "101"), spanRA("101", "102")}, {"A>B - 1", "B>102 - 2"}},
        {"one pending", {spanRA("A", "B"), spanRA("B", "101")}, {"A>B - 1"}},
        {"only one", {spanRA("A", "101")}, {}},
        {"raar two pending",
         {spanRAAR("A", "B"), spanRAAR("B", "101"), spanRAAR("101", "102")},
         {"A>B - 1", "B>A AR 1", "B>102 - 2", "102>B AR 2"}},
        {"raar one pending", {spanRAAR("A", "B"), spanRAAR("B", "101")}, {"A>B - 1", "B>A AR 1"}},
        // A backsight name is never tested.
        {"starts on one", {spanRA("101", "A")}, {"101>A - 1"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(describe(traverse(c.spans).calculDN(settings({{"deniveleeRaar", "2deniv"}}), true, said)), c.want)
            << c.name;
}

// With no turning point to remove, each leg is still passed through the merge as a chain of one.
// The figures must come out bit for bit the same; only the type and the comment show that a merge
// took place.
TEST(NivellementReduction, RemovalWithoutTurningPointsKeepsTheValues) {
    CapturedDiagnostics said;
    // The first two spans are given readings of their own, so that legs exchanged or merged
    // together would not pass.
    const CheminementNiv t = traverse({spanRA("A", "B", 1.5, 0.25), spanRA("B", "C", 0.9, 1.3), spanRA("C", "D")});
    for (const char *method : {"obs", "dist", "nbPortees"}) {
        const ordered_json tab = settings({{"methodeSigma", method}});
        const auto plain = t.calculDN(tab, false, said);
        const auto merged = t.calculDN(tab, true, said);
        // ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(plain.size(), merged.size());
        for (std::size_t i = 0; i < plain.size(); ++i) {
            EXPECT_EQ(merged[i].origin, plain[i].origin);
            EXPECT_EQ(merged[i].target, plain[i].target);
            EXPECT_EQ(merged[i].value, plain[i].value);
            EXPECT_EQ(merged[i].sigma, plain[i].sigma) << method;
            EXPECT_EQ(merged[i].distTotale, plain[i].distTotale);
            EXPECT_EQ(merged[i].nbPortees, Number::whole(1));
            EXPECT_EQ(merged[i].type, "");
            EXPECT_EQ(merged[i].comment->rfind("RA - Portées : 1 ; ", 0), 0u) << *merged[i].comment;
        }
    }
}

// Reducing must leave no trace in the traverse or in the settings. Each combination of radiated
// method, "RAAR" method and removal is run twice on the same constant objects, and the results are
// compared as whole objects, comments included.
TEST(NivellementReduction, ReducingTwiceGivesEqualResults) {
    CapturedDiagnostics said;
    PorteeNiv withInt = spanWithInt("102", {"X", "150"}, "B");
    const CheminementNiv t = traverse({spanRAAR("A", "101"), spanRAAR("101", "102"), withInt, spanRAAR("B", "103")},
                                      "RAAR");
    for (const char *rayonne : {"FromLastSight", "FromLastBacksight"})
        for (const char *raar : {"2deniv", "1deniv", "1denivSigma1"})
            for (bool suppr : {false, true}) {
                const ordered_json tab = settings({{"rayonne", rayonne}, {"deniveleeRaar", raar}});
                const auto first = t.calculDN(tab, suppr, said);
                // Without this check two empty results would be equal and the comparison below
                // would prove nothing.
                EXPECT_FALSE(first.empty());
                EXPECT_EQ(first, t.calculDN(tab, suppr, said)) << rayonne << " " << raar << " " << suppr;
            }
}

TEST(NivellementReduction, ProvideDNdictNumbersOnlyTraversesThatYield) {
    ContentFileNiv content;
    content.addCheminement(traverse({collimSpan("A1", "B2"), collimSpan("B1", "A2")}));
    content.addCheminement(traverse({spanRA("A", "101"), spanRA("101", "B")}));
    content.addCheminement(CheminementNiv());
    content.addCheminement(traverse({invalidSpan("C")}));
    content.addCheminement(traverse({spanRA("C", "D")}));

    const ordered_json tab = settings();
    CapturedDiagnostics d;
    // Table numbers go only to traverses that yield a height difference. The collimation section,
    // the empty traverse and the incomplete one starting at C take none, so C>D gets number 2. The
    // ranks in warnings follow another count, in which the incomplete traverse does have a place.
    const DNTable table = content.provideDNdict(tab, true, d);
    // Checked first, because at() throws on a missing number.
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(describe(table.at(1)), (Lines{"A>B - 2"}));
    EXPECT_EQ(describe(table.at(2)), (Lines{"C>D - 1"}));
    // The invalid span is named with its traverse's number in the field book: collimation
    // sections and traverses without spans are not counted there.
    EXPECT_EQ(d.lines(), (Lines{kEmptyTraverse,
                                "WARNING ! 2e cheminement (départ C) : portée arrière C et avant ? ignorée "
                                "(pas de visée avant) : sa dénivelée manque"}));

    // The lines are checked before this call, as `d` goes on gathering what the later reductions
    // say.
    const DNTable plain = content.provideDNdict(tab, false, d);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(describe(plain.at(1)), (Lines{"A>101 RA 1", "101>B RA 1"}));
    EXPECT_EQ(content.provideDNdict(tab, true, d), table);

    EXPECT_TRUE(ContentFileNiv().provideDNdict(tab, true, d).empty());
}

// Fed one span at a time, the reducer gives each height difference during the span that
// completes it, not at the end of the traverse: the observation file can be written as
// the reduction goes. Counts are the height differences given after each span, then after
// the end of the traverse.
TEST(NivellementReduction, ReducerGivesEachHeightDifferenceAsSoonAsItIsKnown) {
    CapturedDiagnostics said;
    // `counts` has one entry more than `spans`: the last is the total after endTraverse.
    struct Case { const char *name; std::vector<PorteeNiv> spans; bool suppr; std::vector<std::size_t> counts; Lines want; };
    PorteeNiv raar = spanRAAR("A", "B");
    // In the second case nothing comes out at 101 or 102, and A>B appears during the third span,
    // when the real point B closes the chain. Pending legs that can only be settled by the end of
    // the traverse, as in the fourth case, raise just the last count.
    const Case cases[] = {
        {"each span", {spanRA("A", "B"), spanRA("B", "C")}, false, {1, 2, 2}, {"A>B RA 1", "B>C RA 1"}},
        {"turning points merged at the real point",
         {spanRA("A", "101"), spanRA("101", "102"), spanRA("102", "B"), spanRA("B", "C")}, true, {0, 0, 1, 2, 2},
         {"A>B - 3", "B>C - 1"}},
        {"a single pending leg is dropped", {spanRA("A", "B"), spanRA("B", "101")}, true, {1, 1, 1}, {"A>B - 1"}},
        {"pending legs merged at the end", {spanRA("A", "B"), spanRA("B", "101"), spanRA("101", "102")}, true,
         {1, 1, 1, 2}, {"A>B - 1", "B>102 - 2"}},
        {"both halves of a double-run span", {raar}, false, {2, 2}, {"A>B RA 1", "B>A AR 1"}},
        {"radiated sights", {spanWithInt("A", {"I1", "I2"}, "B")}, false, {3, 3},
         {"A>I1 RA 1", "A>I2 RA 1", "A>B RA 1"}},
    };
    const ordered_json tab = settings({{"deniveleeRaar", "2deniv"}, {"rayonne", "FromLastBacksight"}});
    for (const auto &c : cases) {
        std::vector<Denivelee> got;
        // The reducer hands each height difference to this function as an rvalue, so the receiver
        // may move it out. It must be called in the order beginTraverse, addSpan for each span,
        // endTraverse; the last call settles the chain still pending.
        DNReducer reducer(tab, c.suppr, [&](Denivelee &&dn) { got.push_back(std::move(dn)); }, said);
        std::vector<std::size_t> counts;
        reducer.beginTraverse();
        for (const PorteeNiv &span : c.spans) {
            reducer.addSpan(span);
            counts.push_back(got.size());
        }
        reducer.endTraverse();
        counts.push_back(got.size());
        EXPECT_EQ(counts, c.counts) << c.name;
        EXPECT_EQ(describe(got), c.want) << c.name;
        // The stepwise result must equal that of calculDN in full, not just in the short form
        // printed by describe().
        EXPECT_EQ(got, traverse(c.spans).calculDN(tab, c.suppr, said)) << c.name;
    }
}

// One reducer through several traverses: no chain, start point or rank runs over from one
// traverse to the next.
TEST(NivellementReduction, OneReducerThroughSeveralTraverses) {
    // The third traverse starts at 102, where the first one ended on a turning point, so a leg or
    // start point carried over would change "102>C - 2". The last one starts on a turning point
    // and ends with an incomplete span, so its warning shows both its own start point and its
    // rank.
    const std::vector<CheminementNiv> traverses = {
        traverse({spanRA("A", "B"), spanRA("B", "101"), spanRA("101", "102")}),
        CheminementNiv(),
        traverse({spanRA("102", "103"), spanRA("103", "C")}),
        traverse({spanRA("101", "D"), invalidSpan("E")}),
    };
    const ordered_json tab = settings();
    for (bool suppr : {false, true}) {
        CapturedDiagnostics alone;
        std::vector<std::vector<Denivelee>> want;
        // Reduced one by one with the ranks given by hand, this is the reference for the shared
        // reducer.
        for (std::size_t k = 0; k < traverses.size(); ++k)
            want.push_back(traverses[k].calculDN(tab, suppr, alone, static_cast<int>(k + 1)));
        const Lines wantLines = alone.lines();

        CapturedDiagnostics together;
        std::vector<std::vector<Denivelee>> got;
        // The function writes to whichever list is last in `got`, so a list must be added before
        // each call of reduce(), as the loop below does.
        DNReducer reducer(tab, suppr, [&](Denivelee &&dn) { got.back().push_back(std::move(dn)); }, together);
        for (std::size_t k = 0; k < traverses.size(); ++k) {
            got.emplace_back();
            reducer.reduce(traverses[k], static_cast<int>(k + 1));
        }
        EXPECT_EQ(got, want) << suppr;
        EXPECT_EQ(together.lines(), wantLines) << suppr;
        EXPECT_EQ(describe(got[2]), (suppr ? Lines{"102>C - 2"} : Lines{"102>103 RA 1", "103>C RA 1"}));
        EXPECT_EQ(wantLines, (Lines{kEmptyTraverse, "WARNING ! 4e cheminement (départ 101) : portée arrière E et "
                                                    "avant ? ignorée (pas de visée avant) : sa dénivelée manque"}));
    }
}

// The height differences handed over one at a time are those of provideDNdict, under the
// same numbers, with the same diagnostic lines said in the same order.
TEST(NivellementReduction, ReduceDNGivesTheTableOfProvideDNdict) {
    // The mix covers each reason for a traverse to take no number: collimation only, no spans,
    // and, with removal, C>101 alone, which is dropped as a single pending leg.
    ContentFileNiv content;
    content.addCheminement(traverse({collimSpan("A1", "B2"), collimSpan("B1", "A2")}));
    content.addCheminement(traverse({spanRA("A", "101"), spanRA("101", "B"), invalidSpan("B")}));
    content.addCheminement(CheminementNiv());
    content.addCheminement(traverse({spanRA("C", "101")}));
    content.addCheminement(traverse({spanRAAR("C", "D"), spanWithInt("D", {"I1"}, "E")}, "RAAR"));
    for (const char *raar : {"2deniv", "1deniv"})
        for (bool suppr : {false, true}) {
            const ordered_json tab = settings({{"deniveleeRaar", raar}});
            CapturedDiagnostics tableLines;
            const DNTable want = content.provideDNdict(tab, suppr, tableLines);
            const Lines wantLines = tableLines.lines();

            CapturedDiagnostics streamLines;
            DNTable got;
            std::vector<int> numbers;
            content.reduceDN(tab, suppr, [&](int number, Denivelee &&dn) {
                // A number is noted only when it changes. A traverse whose height differences came
                // in two groups would be listed twice and fail the comparison with the table's
                // keys.
                if (numbers.empty() || numbers.back() != number)
                    numbers.push_back(number);
                got[number].push_back(std::move(dn));
            }, streamLines);
            EXPECT_EQ(got, want) << raar << suppr;
            EXPECT_EQ(streamLines.lines(), wantLines) << raar << suppr;
            // Each traverse's height differences come together, under the numbers of the table.
            std::vector<int> wantNumbers;
            for (const auto &[number, dns] : want)
                wantNumbers.push_back(number);
            EXPECT_EQ(numbers, wantNumbers) << raar << suppr;
            // Without removal three traverses yield. With removal C>101 disappears, and its number
            // goes to the next traverse that yields.
            EXPECT_EQ(want.size(), suppr ? 2u : 3u) << raar;
        }
}

// How the traverses are cut into parts: whole traverses, a run ending once it holds 4096
// spans, a traverse of 4096 spans or more alone; every span in one part.
TEST(NivellementReduction, PartsOfTraverses) {
    // Builds a model from span counts alone; the readings do not matter here, since nothing is
    // reduced.
    const auto content = [](const std::vector<std::size_t> &sizes) {
        ContentFileNiv c;
        for (std::size_t n : sizes) {
            std::vector<PorteeNiv> spans(n, spanRA("A", "B"));
            c.addCheminement(traverse(std::move(spans)));
        }
        return c;
    };
    struct Case {
        const char *name;
        std::vector<std::size_t> traverses;
        std::vector<std::size_t> partSpans;
    };
    // The size is tested after a whole traverse has been added, so a part may go over the limit:
    // 4000 + 4000 = 8000, while 3000 + 1000 + 96 stops at exactly 4096. A long traverse also
    // closes the run before it, which is why 10 stands alone. Two empty traverses still make one
    // part of 0 spans, while no traverse makes no part.
    const Case cases[] = {
        {"nothing", {}, {}},
        {"only empty traverses", {0, 0}, {0}},
        {"fewer spans than a part", {10, 0, 20}, {30}},
        {"runs of short traverses", {3000, 1000, 96, 4000, 100, 5}, {4096, 4100, 5}},
        {"a run ends once it is full", {4000, 4000, 4000}, {8000, 4000}},
        {"a long traverse alone, between runs", {10, 4096, 4095, 1, 20000, 3}, {10, 4096, 4096, 20000, 3}},
        {"a long traverse first", {5000, 1}, {5000, 1}},
    };
    for (const Case &c : cases) {
        const ContentFileNiv model = content(c.traverses);
        const DNParts parts(model);
        std::vector<std::size_t> got;
        std::size_t first = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // The first span of a part is the sum of the parts before it, with no gap and no
            // overlap; the running total must end at totalSpans().
            EXPECT_EQ(parts.firstSpan(i), first) << c.name;
            got.push_back(parts.spans(i));
            first += parts.spans(i);
        }
        EXPECT_EQ(got, c.partSpans) << c.name;
        EXPECT_EQ(parts.totalSpans(), first) << c.name;
    }
}

// Each part reduced with a reducer of its own, the parts one after the other, gives the
// height differences, warning ranks and lines of the whole walk.
TEST(NivellementReduction, PartsReducedApartGiveTheWholeWalk) {
    ContentFileNiv content;
    for (int t = 0; t < 3000; ++t) {
        // The underscore keeps the names from being plain numbers, so A and B are real points, and
        // the prefix makes each traverse recognisable when results come out in the wrong order.
        const std::string p = std::to_string(t) + "_";
        // These three conditions place collimation sections, empty traverses and incomplete spans
        // at different intervals, so that ranks and lines have to stay right across the cuts
        // between parts.
        if (t % 700 == 1)
            content.addCheminement(traverse({collimSpan("A1", "B2"), collimSpan("B1", "A2")}));
        if (t % 500 == 2)
            content.addCheminement(CheminementNiv());
        content.addCheminement(traverse({spanRA(p + "A", "101"), spanRA("101", p + "B"),
                                         t % 250 == 3 ? invalidSpan(p + "B") : spanRA(p + "B", "102")}));
    }
    // Without removal the 3000 traverses give 9000 height differences less the 12 incomplete
    // spans, 8988. With removal each gives just A>B, as B>102 is a single pending leg, so 3000.
    for (bool suppr : {false, true}) {
        const ordered_json tab = settings();
        CapturedDiagnostics wholeLines;
        std::vector<Denivelee> whole;
        content.reduceDN(tab, suppr, [&](int, Denivelee &&dn) { whole.push_back(std::move(dn)); }, wholeLines);
        const Lines wantLines = wholeLines.lines();

        CapturedDiagnostics partLines;
        std::vector<Denivelee> apart;
        std::size_t traverses = 0;
        const DNParts parts(content);
        // About 9000 spans make more than one part; with a single part the test would not cross
        // any cut.
        ASSERT_GT(parts.size(), 1u);
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // A new reducer has seen none of the earlier traverses, yet its warnings must carry
            // the ranks of the whole walk, so the rank has to come with the part and not from a
            // count kept by the reducer.
            DNReducer reducer(tab, suppr, [&](Denivelee &&dn) { apart.push_back(std::move(dn)); }, partLines);
            parts.reduce(i, reducer, [&] { ++traverses; });
        }
        // Compared inside EXPECT_TRUE, so a failure does not print thousands of height
        // differences.
        EXPECT_TRUE(apart == whole) << suppr;
        EXPECT_EQ(partLines.lines(), wantLines) << suppr;
        // The function passed to reduce() is called once for each traverse, including the empty
        // ones and the collimation sections that yield nothing.
        EXPECT_EQ(traverses, content.listeCheminements.size());
        EXPECT_EQ(wantLines.size(), 18u) << suppr; // 6 empty traverses, 12 incomplete spans
    }
}

TEST(NivellementReduction, Iscrap) {
    using Id = std::optional<std::string>;
    struct Case { Id id; bool second; bool crap; };
    // A turning point is a name made only of the digits 0 to 9 whose value lies within the bounds,
    // both included. Leading zeros do not count, so "0105" is 105 and "0012" is 12. A sign, a
    // blank or a decimal point rules the name out. Length alone decides nothing: 26 nines are
    // merely out of range and must not wrap round into it, while a long run of zeros before 105 is
    // accepted.
    const Case cases[] = {
        {"0105", false, true}, {"105", false, true}, {"100", false, true}, {"999", false, true},
        {"0012", false, false}, {"99", false, false}, {"1000", false, false},
        {"105A", false, false}, {"-105", false, false}, {"+105", false, false}, {"105.0", false, false},
        {" 105", false, false}, {"105 ", false, false}, {"", false, false}, {Id(), false, false},
        {"5000", false, false}, {"5000", true, true}, {"5999", true, true}, {"6000", true, false},
        {"4999", true, false}, {"105", true, true},
        {"99999999999999999999999999", true, false},
        {"00000000000000000000000000000000105", false, true},
        {"\xd9\xa1\xd9\xa0\xd9\xa5", false, false}, // Arabic-Indic digits are not decimal digits here
    };
    for (const auto &c : cases) {
        const ordered_json tab = settings(
            {{"second_interval", c.second}, {"min_crap2", 5000}, {"max_crap2", 5999}});
        EXPECT_EQ(iscrap(tab, c.id), c.crap) << c.id.value_or("<absent>") << " second " << c.second;
    }
    // Bounds stored as decimal numbers read the same; the second interval is ignored when off,
    // whatever its bounds.
    EXPECT_TRUE(iscrap(settings({{"min_crap", 100.0}, {"max_crap", 999.0}}), "999"));
    // 5 lies within the second interval but not within 100 to 999, and the base settings have the
    // second interval off.
    EXPECT_FALSE(iscrap(settings({{"min_crap2", 0}, {"max_crap2", 10000000}}), "5"));
    EXPECT_TRUE(iscrap(settings({{"min_crap", 7}, {"max_crap", 7}}), "007"));
}

// In these cases a central point is the origin of a leg that returns to a point already passed: C
// when C>B turns back, and C or D when the last leg closes a loop on A. The way home after a turn,
// B>A in the first case, adds nothing, but going to and fro gives one point for each new turn.
// Legs of type "AR" are left out, since otherwise each double-run span would look like a turn.
TEST(NivellementReduction, TrouvePointsCentraux) {
    struct Case { const char *name; std::vector<Denivelee> dns; Lines want; };
    const Case cases[] = {
        {"there and back", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "RA"})}, {"C"}},
        {"loop", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "A", .type = "RA"})}, {"C"}},
        {"even loop", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "D", .type = "RA"}), denivelee({.from = "D", .to = "A", .type = "RA"})}, {"D"}},
        {"back halves left out",
         {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "AR"}), denivelee({.from = "B", .to = "C", .type = "RA"}), denivelee({.from = "C", .to = "B", .type = "AR"}), denivelee({.from = "C", .to = "B", .type = ""}), denivelee({.from = "B", .to = "C", .type = "AR"}),
          denivelee({.from = "B", .to = "A", .type = "RAAR"}), denivelee({.from = "A", .to = "B", .type = "AR"})},
         {"C"}},
        {"repeats kept", {denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "RA"}), denivelee({.from = "A", .to = "B", .type = "RA"}), denivelee({.from = "B", .to = "A", .type = "RA"})}, {"B", "A", "B"}},
        {"one element", {denivelee({.from = "A", .to = "A", .type = "RA"})}, {"A"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trouvePointsCentraux(c.dns), c.want) << c.name;
}

// A record may hold a very long traverse: the reduction must stay linear in its spans,
// even with a long pending chain that every radiated point is merged with.
TEST(NivellementReduction, LongChainStaysLinear) {
    CapturedDiagnostics said;
    const int n = 100000;
    std::vector<PorteeNiv> spans;
    spans.reserve(n);
    std::string previous = "A";
    for (int i = 0; i < n; ++i) {
        // The names run from 1000 to 100999, all inside the widened bounds set below, so no
        // foresight closes the chain.
        const std::string next = std::to_string(1000 + i); // all turning points
        spans.push_back(spanWithInt(previous, {"X" + std::to_string(i)}, next));
        previous = next;
    }
    const CheminementNiv t = traverse(std::move(spans));
    const ordered_json tab =
        settings({{"min_crap", 1000}, {"max_crap", 10000000}, {"rayonne", "FromLastBacksight"}});
    const auto dns = t.calculDN(tab, true, said);
    // One height difference for each of the n radiated points, plus the chain still pending at the
    // end, which holds n legs and is therefore given.
    ASSERT_EQ(dns.size(), static_cast<std::size_t>(n + 1));
    EXPECT_EQ(describe(dns[0]), "A>X0 - 1");
    // The last radiated point joins n - 1 pending legs to its own. Adding up the pending chain
    // afresh for each point would take about n² / 2, or 5 billion, additions, so the sums have to
    // be carried along.
    EXPECT_EQ(describe(dns[n - 1]), "A>X" + std::to_string(n - 1) + " - " + std::to_string(n));
    EXPECT_EQ(describe(dns[n]), "A>" + std::to_string(1000 + n - 1) + " - " + std::to_string(n));

    const auto sight = t.calculDN(settings({{"min_crap", 1000}, {"max_crap", 10000000},
                                            {"rayonne", "FromLastSight"}}), true, said);
    // Each radiated point closes the chain; the last leg, alone on its chain, is dropped.
    ASSERT_EQ(sight.size(), static_cast<std::size_t>(n));
    // Two legs: from the previous radiated point to the turning point, then from the turning point
    // to this one.
    EXPECT_EQ(describe(sight[n - 1]), "X" + std::to_string(n - 2) + ">X" + std::to_string(n - 1) + " - 2");
}
