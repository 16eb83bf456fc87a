// Readings, summaries and spans: defaults, validity and collimation rules.

#include "core/NivellementTestHelpers.h"
#include "support/TestSupport.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace nivtest;

TEST(NivellementModel, NewReadingHasTheDefaults) {
    ObservationNiv o;
    EXPECT_FALSE(o.getIdPt().has_value());
    EXPECT_FALSE(o.getTypeObs().has_value());
    EXPECT_EQ(o.getLectureMire(), 0.0);
    EXPECT_EQ(o.getDistance(), 0.0);
    EXPECT_EQ(o.getStdDev(), 0.0);
    EXPECT_EQ(o.getComment(), "");
    // Only the identifier decides whether a reading is filled; the zeros above do not tell a new
    // reading from one really taken at 0.0.
    EXPECT_FALSE(o.isFilled());
    EXPECT_EQ(nbMesuresText(o.getNbMesures()), "nan");
    // The printed text alone could not tell a stored string "nan" from a number that prints the
    // same way, so the kind of value held is checked too.
    ASSERT_TRUE(std::holds_alternative<std::string>(o.getNbMesures()));

    // An empty identifier is still an identifier: the slot is filled.
    o.setIdPt(std::string());
    EXPECT_TRUE(o.isFilled());
}

TEST(NivellementModel, NbMesuresIsKeptUnchanged) {
    struct Case { NbMesures value; const char *text; };
    // Nothing is parsed or trimmed: the text "12" stays a text, the blanks around " 3 " stay, and
    // the decimal 3.0 prints as "3.0" where the whole 3 prints as "3".
    const Case cases[] = {
        {Number::whole(3), "3"},
        {Number::decimal(3.0), "3.0"},
        {std::string("12"), "12"},
        {std::string(" 3 "), " 3 "},
        {std::string(), ""},
    };
    for (const auto &c : cases) {
        ObservationNiv o;
        o.setNbMesures(c.value);
        EXPECT_EQ(o.getNbMesures(), c.value);
        EXPECT_EQ(nbMesuresText(o.getNbMesures()), c.text);
    }
}

// A kind can stand for no text, for one of five known texts or for any other text, and must
// convert, compare and test for presence just as the optional text would. The empty text is a
// present, unknown kind, not an absent one.
TEST(NivellementModel, ReadingKindReadsLikeAnOptionalText) {
    struct Case {
        std::optional<std::string> text;
        ReadingKind::Known known;
    };
    const Case cases[] = {
        {std::nullopt, ReadingKind::None},
        {"Backsight", ReadingKind::Backsight},
        {"Foresight", ReadingKind::Foresight},
        {"Intermediate", ReadingKind::Intermediate},
        {"B2", ReadingKind::B2},
        {"F2", ReadingKind::F2},
        {"Quelconque", ReadingKind::Other},
        {"", ReadingKind::Other},
    };
    for (const Case &c : cases) {
        const ReadingKind k = c.text;
        EXPECT_EQ(k.known(), c.known) << c.text.value_or("(aucun)");
        EXPECT_EQ(k.has_value(), c.text.has_value());
        EXPECT_TRUE(k == c.text);
        EXPECT_EQ(static_cast<std::optional<std::string>>(k), c.text);
        // Each pair is compared, so two texts that both fall under Other, "Quelconque" and "",
        // must still be unequal: comparing the known() values alone would fail here.
        for (const Case &d : cases)
            EXPECT_EQ(k == ReadingKind(d.text), c.text == d.text);
    }
    EXPECT_EQ(ReadingKind(ReadingKind::F2), "F2");
    EXPECT_FALSE(ReadingKind() == "");
    EXPECT_TRUE(ReadingKind() == std::nullopt);

    // A text of its own survives the reading it was copied from, and copies are independent.
    ReadingKind copy;
    {
        // The inner scope destroys the reading before `copy` is looked at, so a kind that only
        // referred to the reading's text would be caught.
        ObservationNiv o;
        o.setTypeObs("Quelconque");
        copy = o.typeObs;
        ObservationNiv moved = std::move(o);
        moved.typeObs = "Backsight";
        EXPECT_EQ(moved.getTypeObs(), "Backsight");
    }
    EXPECT_EQ(copy, "Quelconque");
    ReadingKind second = copy;
    copy.reset();
    EXPECT_FALSE(copy);
    EXPECT_EQ(*second, "Quelconque");
}

// The second readings sit in slots used like pointers. Reading through an empty slot gives the
// defaults instead of failing, and a slot counts as filled once its reading has an identifier.
TEST(NivellementModel, SecondReadingSlotsReadAsReadingsAndCopyWithTheirSpan) {
    PorteeNiv p;
    EXPECT_FALSE(p.lectAvt2.isFilled());
    EXPECT_FALSE(p.getLectArr2().isFilled());
    EXPECT_EQ(nbMesuresText(p.lectArr2->nbMesures), "nan"); // an empty slot reads as a new reading
    EXPECT_FALSE(p.lectAvt2.isFilled());
    ObservationNiv f2;
    f2.idPt = "B";
    f2.lectureMire = 0.5;
    p.setLectAvt2(f2);
    p.lectArr2->idPt = "A"; // writing through the slot fills it
    EXPECT_TRUE(p.lectArr2.isFilled());
    PorteeNiv q = p;
    // The copied span has readings of its own: writing 0.7 through `q` must leave the 0.5 held by
    // `p`.
    q.lectAvt2->lectureMire = 0.7;
    EXPECT_EQ(p.getLectAvt2().lectureMire, 0.5);
    // A slot also converts to a plain reading reference, so code that takes an ObservationNiv
    // needs no special case for it.
    const ObservationNiv &read = q.lectAvt2;
    EXPECT_EQ(read.lectureMire, 0.7);
    EXPECT_EQ(read.idPt, "B");
    // Assigning a new span empties the slots of `p`, while the copy taken earlier keeps its own.
    p = PorteeNiv{};
    EXPECT_FALSE(p.lectAvt2.isFilled());
    EXPECT_TRUE(q.lectArr2.isFilled());
}

TEST(NivellementModel, StartAltitudeOfASpanCopiesWithItsSpan) {
    PorteeNiv p;
    EXPECT_FALSE(p.altiDep);
    RecapitulatifNiv start;
    start.idPt = "R1";
    start.alti = 100.0;
    p.setAltiDep(start);
    PorteeNiv q = p;
    // Changing the altitude through the copy must not reach the first span, which still has to
    // read 100.0 below. The assignment and the reset further down check the same independence in
    // the other direction.
    q.altiDep->alti = 50.0;
    EXPECT_EQ(*p.getAltiDep()->alti, 100.0);
    EXPECT_EQ(*q.altiDep->alti, 50.0);
    p = q;
    EXPECT_EQ(*p.altiDep->alti, 50.0);
    q.setAltiDep(std::nullopt);
    EXPECT_FALSE(q.getAltiDep().has_value());
    EXPECT_TRUE(p.altiDep.has_value());
    const PorteeNiv moved = std::move(p);
    EXPECT_EQ(moved.altiDep->idPt, "R1");
}

TEST(NivellementModel, ReadingAccessorsStoreWhatTheyAreGiven) {
    ObservationNiv o;
    o.setIdPt("P1");
    o.setTypeObs("Quelconque"); // any text, carried unchanged
    o.setLectureMire(1.23456);
    o.setDistance(25.3);
    o.setStdDev(0.00012);
    o.setComment("note");
    EXPECT_EQ(o.getIdPt(), "P1");
    EXPECT_EQ(o.getTypeObs(), "Quelconque");
    EXPECT_EQ(o.getLectureMire(), 1.23456);
    EXPECT_EQ(o.getDistance(), 25.3);
    EXPECT_EQ(o.getStdDev(), 0.00012);
    EXPECT_EQ(o.getComment(), "note");
    // Taking the identifier away is enough to make the reading unfilled, although its staff
    // reading, distance and comment are still there.
    o.setIdPt(std::nullopt);
    EXPECT_FALSE(o.isFilled());
}

TEST(NivellementModel, NewSummaryHasTheDefaults) {
    RecapitulatifNiv r;
    EXPECT_FALSE(r.getIdPt().has_value());
    // The altitude starts at 0.0 and not absent, unlike the two distance figures, so an altitude
    // of zero does not show whether one was ever set.
    EXPECT_EQ(r.getAlti(), 0.0);
    EXPECT_FALSE(r.getDDist().has_value());
    EXPECT_FALSE(r.getSumDist().has_value());
    EXPECT_EQ(r.getComment(), "");
    r.setDDist(Number::decimal(-0.5));
    r.setSumDist(Number::whole(120));
    EXPECT_EQ(r.getDDist()->text(), "-0.5");
    EXPECT_EQ(r.getSumDist()->text(), "120");
}

TEST(NivellementModel, NewSpanHasTheDefaults) {
    PorteeNiv p;
    EXPECT_EQ(p.getType(), "RA");
    for (const ObservationNiv *o : {&p.getLectArr(), &p.getLectAvt(), &p.getLectAvt2(), &p.getLectArr2()})
        EXPECT_FALSE(o->isFilled());
    EXPECT_TRUE(p.getLectInt().empty());
    EXPECT_TRUE(p.getRecapInt().empty());
    EXPECT_FALSE(p.getRecap().getIdPt().has_value());
    EXPECT_FALSE(p.getAltiDep().has_value());
    EXPECT_FALSE(p.hasBacksight());
    // A new span is of type "RA" yet not valid: the type says nothing of whether the readings are
    // there.
    EXPECT_FALSE(p.checkifvalid());
    EXPECT_FALSE(p.isCollim());
}

TEST(NivellementModel, SpansDoNotShareTheirDefaultObjects) {
    PorteeNiv a, b;
    a.setLectArr(reading("X"));
    a.addLectInt(reading("I"));
    RecapitulatifNiv r;
    r.setIdPt("R");
    a.setRecap(r);
    EXPECT_FALSE(b.getLectArr().isFilled());
    EXPECT_TRUE(b.getLectInt().empty());
    EXPECT_FALSE(b.getRecap().getIdPt().has_value());
}

TEST(NivellementModel, ListAppendersAppendInOrder) {
    PorteeNiv p;
    // Despite their names, setLectInt and setRecapInt append as addLectInt does; a second call
    // adds an entry and does not replace the first.
    p.setLectInt(reading("I1"));
    p.addLectInt(reading("I2"));
    RecapitulatifNiv r1, r2;
    r1.idPt = "I1";
    r2.idPt = "I2";
    p.setRecapInt(r1);
    p.setRecapInt(r2);
    ASSERT_EQ(p.getLectInt().size(), 2u);
    EXPECT_EQ(p.getLectInt()[0].idPt, "I1");
    EXPECT_EQ(p.getLectInt()[1].idPt, "I2");
    ASSERT_EQ(p.getRecapInt().size(), 2u);
    EXPECT_EQ(p.getRecapInt()[1].idPt, "I2");
}

TEST(NivellementModel, SetTypeAcceptsOnlyRaAndRaar) {
    struct Case { const char *given; const char *kept; bool diagnosed; };
    // The match is exact: another case, a trailing blank or a longer text is refused. `kept` is
    // "RA" after a refusal because that is the type of a new span, not because the text is
    // corrected.
    const Case cases[] = {
        {"RAAR", "RAAR", false}, {"RA", "RA", false}, {"ra", "RA", true}, {"AR", "RA", true},
        {"RA ", "RA", true},     {"", "RA", true},    {"RAARX", "RA", true},
    };
    for (const auto &c : cases) {
        PorteeNiv p;
        CapturedDiagnostics d;
        p.setType(c.given, d);
        EXPECT_EQ(p.getType(), c.kept) << c.given;
        if (c.diagnosed)
            EXPECT_EQ(d.lines(), std::vector<std::string>{fmt::format("Le type de portée {} n'est pas pris en compte.", c.given)});
        else
            EXPECT_EQ(d.text(), "");
    }
    // A rejected text leaves an accepted "RAAR" in place.
    PorteeNiv p;
    CapturedDiagnostics d;
    p.setType("RAAR", d);
    p.setType("X", d);
    EXPECT_EQ(p.getType(), "RAAR");
    EXPECT_EQ(d.text(), "Le type de portée X n'est pas pris en compte.\n");
}

TEST(NivellementModel, From2LectMakesAnRaSpanOnTheTwoReadings) {
    // The two readings differ in every figure, so that swapped arguments would show: the first is
    // the backsight, the second the foresight.
    const ObservationNiv b = reading("B", 1.5, 20.0, 0.0001), f = reading("F", 0.5, 21.0, 0.0002);
    const PorteeNiv p = PorteeNiv::from_2lect(b, f);
    EXPECT_EQ(p.getType(), "RA");
    EXPECT_EQ(p.getLectArr().idPt, "B");
    EXPECT_EQ(p.getLectArr().lectureMire, 1.5);
    EXPECT_EQ(p.getLectAvt().idPt, "F");
    EXPECT_EQ(p.getLectAvt().distance, 21.0);
    EXPECT_FALSE(p.getLectAvt2().isFilled());
    EXPECT_FALSE(p.getLectArr2().isFilled());
    EXPECT_TRUE(p.getLectInt().empty());
    EXPECT_FALSE(p.getAltiDep().has_value());
    EXPECT_TRUE(p.checkifvalid());
}

// The rule has two steps. Backsight and foresight must both have an identifier, whatever the type;
// for "RAAR" the second foresight must also name the same point as the first, and the second
// backsight the same point as the first backsight.
TEST(NivellementModel, CheckIfValid) {
    using Id = std::optional<std::string>;
    struct Case { const char *type; Id arr, avt, avt2, arr2; bool valid; };
    const Id none;
    const Case cases[] = {
        {"RA", "A", "B", none, none, true},
        {"RA", "A", none, none, none, false},
        {"RA", none, "B", none, none, false},
        {"RA", "A", "B", "C", "D", true},    // second readings not looked at
        {"XX", "A", "B", none, none, true},  // only the first test for a type other than RAAR
        {"RAAR", "A", "B", "B", "A", true},
        {"RAAR", "A", "B", "C", "A", false}, // second foresight on another point
        {"RAAR", "A", "B", "B", "C", false}, // second backsight on another point
        {"RAAR", "A", "B", none, "A", false},
        {"RAAR", "A", "B", "B", none, false},
        {"RAAR", "A", "B", "b", "A", false}, // exact comparison
        {"RAAR", "", "", "", "", true},      // empty identifiers are identifiers
    };
    for (const auto &c : cases) {
        PorteeNiv p;
        // The field is written directly, since setType would refuse "XX" and the span would stay
        // "RA".
        p.type = c.type;
        p.lectArr.idPt = c.arr;
        p.lectAvt.idPt = c.avt;
        p.lectAvt2->idPt = c.avt2;
        p.lectArr2->idPt = c.arr2;
        EXPECT_EQ(p.checkifvalid(), c.valid)
            << c.type << " " << c.arr.value_or("-") << " " << c.avt.value_or("-") << " " << c.avt2.value_or("-")
            << " " << c.arr2.value_or("-");
    }
}

// A span is a collimation span when both identifiers are among A1, A2, B1 and B2, in either order
// and even when equal. One ordinary or absent name is enough to make it a normal span, and case
// and blanks count.
TEST(NivellementModel, IsCollim) {
    using Id = std::optional<std::string>;
    struct Case { Id arr, avt; bool collim; };
    const Case cases[] = {
        {"A1", "B2", true}, {"A2", "B1", true}, {"B1", "A1", true}, {"A1", "A1", true},
        {"A1", "100", false}, {"100", "B2", false}, {"a1", "b2", false}, {"A1", std::nullopt, false},
        {std::nullopt, "A1", false}, {"A1 ", "B2", false}, {"A3", "B2", false},
    };
    for (const auto &c : cases) {
        PorteeNiv p;
        p.lectArr.idPt = c.arr;
        p.lectAvt.idPt = c.avt;
        EXPECT_EQ(p.isCollim(), c.collim) << c.arr.value_or("-") << " " << c.avt.value_or("-");
    }
}
