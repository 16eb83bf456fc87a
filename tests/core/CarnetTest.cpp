/*
 * Checks that a levelling field book survives being written, read back, edited by hand and turned
 * into an observation file. Builders at the top assemble spans and traverses in memory. Written
 * files are then compared with stored fixtures after the lines that vary from run to run are
 * replaced by fixed words, while the reading tests feed short texts and look at the resulting
 * spans. Most checks go through a Carnet whose contenu_niv is either set directly before writing
 * or filled by parse_niv, and a capturing diagnostics object collects the warnings. Each test
 * works in its own temporary folder, so they share no files but the fixtures.
 */
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Common/Errors.h"
#include "Core/Common/FileSystem.h"
#include "Core/Common/Text.h"
#include "Core/Formats/Carnet/LigneCarnetNiv.h"
#include "core/NivellementTestHelpers.h"
#include "Core/Platform/Platform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <regex>

using nivtest::typedReading;

namespace {

// Figures left out stay unset, which is not the same as a figure of zero: some tests pass
// Number::whole(0) to have a zero present.
RecapitulatifNiv summary(const std::optional<std::string> &id, std::optional<double> alti,
                         std::optional<Number> ddist = std::nullopt,
                         std::optional<Number> sumdist = std::nullopt, const std::string &comment = "") {
    RecapitulatifNiv r;
    r.idPt = id;
    r.alti = alti;
    r.ddist = ddist;
    r.sumdist = sumdist;
    r.comment = comment;
    return r;
}

// Both readings are taken by value and moved in, so a caller can pass temporaries. The second pair
// of readings, the intermediates and the summaries stay as a new span has them.
PorteeNiv span(ObservationNiv arr, ObservationNiv avt) {
    PorteeNiv p;
    p.lectArr = std::move(arr);
    p.lectAvt = std::move(avt);
    return p;
}

// The four heights come in observing order, back, fore, fore, back, and not in the order of the
// fields. raarSpan("S1", "S2", 1.0, 0.5, 0.50002, 1.00004) thus puts 0.50002 in lectAvt2 and
// 1.00004 in lectArr2.
PorteeNiv raarSpan(const std::string &back, const std::string &fore, double b1, double f1, double f2,
                   double b2) {
    PorteeNiv p = span(typedReading(back, "Backsight", b1), typedReading(fore, "Foresight", f1));
    p.type = "RAAR";
    p.lectAvt2 = typedReading(fore, "Foresight", f2);
    p.lectArr2 = typedReading(back, "Backsight", b2);
    return p;
}

// The type is stored as given, without a check, which lets a test build a traverse of a type that
// is neither RA nor RAAR.
CheminementNiv traverse(const std::string &type, std::vector<PorteeNiv> spans) {
    CheminementNiv c;
    c.type = type;
    c.portees = std::move(spans);
    return c;
}

// The content behind tests/fixtures/carnet/sections_numbered.carnet.
ContentFileNiv sectionsContent() {
    // The order of the traverses matters: the numbers in the headings and in the expected warnings
    // follow it, and the last traverse is read back differently because of the one placed just
    // before it.
    ContentFileNiv content;
    {
        PorteeNiv s1 = span(typedReading("A1", "Backsight", 1.5, 20, Number::whole(3)),
                            typedReading("B1", "Foresight", 1.4, 21, Number::whole(3)));
        s1.recap = summary("B1", 1.0); // summaries of a collimation are not written
        PorteeNiv s2 = span(typedReading("A2", "Backsight", 1.6, 22, Number::whole(3)),
                            typedReading("B2", "Foresight", 1.3, 23, Number::whole(3)));
        s2.addLectInt(typedReading("X1", "Intermediate", 1.45, 5, Number::whole(3)));
        s2.addLectInt(ObservationNiv()); // no point: not written
        // Typed RA, but its two spans, A1 to B1 and A2 to B2, share no point, so this is treated
        // as a collimation and numbered apart from the traverses.
        content.addCheminement(traverse("RA", {s1, s2}));
    }
    {
        PorteeNiv s1 = span(typedReading("R1", "Backsight", 1.23456, 25.3, Number::whole(3), 0.00012),
                            typedReading("1001", "Foresight", 1.1, 24.9, Number::whole(3), 0.00011));
        s1.altiDep = summary("R1", 100.0, std::nullopt, std::nullopt, "départ");
        s1.addLectInt(typedReading("I1", "Intermediate", 0.98765, 10, Number::whole(2), 0.0002, "borne"));
        s1.addLectInt(ObservationNiv());
        s1.addLectInt(typedReading("I2", "Intermediate", 1.0, 12, Number::whole(2), 0.0002));
        // Of the two named intermediate points, I1 alone gets a summary. I2 is left without one to
        // provoke the first expected warning.
        s1.setRecapInt(summary("I1", 100.24691, Number::whole(0)));
        s1.recap = summary("1001", 100.13456, Number::decimal(0.4), Number::decimal(50.2));
        // The backsight is typed "B2" here, a second-backsight kind inside an RA span, and the
        // count is a decimal. The foresight after it has the text "nan" as its count and a height
        // that rounds to a negative zero at five decimals.
        PorteeNiv s2 = span(typedReading("1001", "B2", 1.2, 30, Number::decimal(0.003), 0.00013),
                            typedReading("R2", "Foresight", -0.000001, 29, std::string("nan"), 0.00014, "fin"));
        s2.recap = summary("R2", NAN); // cannot be printed
        content.addCheminement(traverse("RA", {s1, s2}));
    }
    content.addCheminement(traverse("RA", {})); // no span: skipped and not counted
    {
        PorteeNiv s1 = raarSpan("S1", "S2", 1.0, 0.5, 0.50002, 1.00004);
        // The two backsights share one distance and the two foresights another, 15 and 15.5, since
        // each pair sights the same point.
        s1.lectArr.distance = s1.lectArr2->distance = 15;
        s1.lectAvt.distance = s1.lectAvt2->distance = 15.5;
        s1.addLectInt(typedReading("Z", "Intermediate", 1)); // intermediates only in RA traverses
        s1.recap = summary("S2", 10.0, std::nullopt, Number::whole(40));
        PorteeNiv s2 = raarSpan("S2", "S3", 2.0, 0.1, 0.1, 2.0);
        // The loop goes over pointers so that the distance lands in the span itself; a list of
        // readings would hold copies and leave the span unchanged.
        for (ObservationNiv *o : {&s2.lectArr, &s2.lectAvt, &s2.lectAvt2.edit(), &s2.lectArr2.edit()})
            o->distance = 16;
        content.addCheminement(traverse("RAAR", {s1, s2}));
    }
    // A single span from A1 to B2 makes a second collimation. It must stand right before the "XX"
    // traverse, which ends up merged into it on reading.
    content.addCheminement(traverse("RA", {span(typedReading("A1", "Backsight", 1.5, 20, Number::whole(3)),
                                                typedReading("B2", "Foresight", 1.4, 21, Number::whole(3)))}));
    {
        PorteeNiv s1 = span(typedReading("T1", "Backsight", 1.0, 1, Number::whole(1), 0),
                            typedReading("T2", "Foresight", 0.9, 1, Number::whole(1), 0));
        s1.altiDep = summary("T1", 5.0);
        s1.recap = summary("T2", 5.1);
        // With a type that is neither RA nor RAAR, this traverse gets no heading of its own in the
        // written file, although its readings are written.
        content.addCheminement(traverse("XX", {s1}));
    }
    return content;
}

// Compares a written field book with a fixture in which the path and date lines hold
// PATH and STAMP.
void expectSameAsFixture(const std::string &written, const std::string &fixture) {
    // Splitting on the newline leaves an empty last piece when a text ends with one, so a missing
    // final newline shows up as a difference in the number of pieces.
    std::vector<std::string> got = splitOn(written, '\n');
    std::vector<std::string> want = splitOn(readAll(fixturePath(fixture)), '\n');
    // The checks below read pieces 2 and 3 directly, so a shorter file has to stop the comparison
    // here.
    ASSERT_GE(got.size(), 4u);
    // An absolute path: from "/" on Linux, from a drive ("C:\\") on Windows.
    const bool absolute = platform::kWindows ? got[2].size() > 7 && got[2].compare(5, 2, ":\\") == 0
                                             : got[2].starts_with("### /");
    // In "### C:\\dir" the drive letter is at index 4, after the four characters of the prefix, so
    // the colon and backslash are looked for at index 5.
    EXPECT_TRUE(got[2].starts_with("### ") && absolute) << got[2];
    EXPECT_EQ(got[3].rfind("### fichier créé le ", 0), 0u) << got[3];
    // The two varying lines are overwritten only after their form has been checked; from here on
    // they must equal the fixture's placeholders.
    got[2] = "### PATH";
    got[3] = "### fichier créé le STAMP";
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
}

// Shared by the tests that need a folder and settings. dir is declared before config because
// members are built in that order and the settings are written into the folder.
struct CarnetFixture : ::testing::Test {
    TempDir dir;
    Config config{writeConfig(dir)};

    // Puts the text in the temporary folder and opens it without parsing, so a test can choose
    // when parse_niv runs and catch what it throws.
    std::unique_ptr<Carnet> carnetWith(const std::string &name, const std::string &text) {
        return std::make_unique<Carnet>(dir.write(name, text), config);
    }
};

// Compares a reading with what it should be after a trip through the file, allowing for what the
// format loses: second backsights and foresights come back as plain ones, and figures keep five
// decimals. The written reading must have a point and a kind, as both are dereferenced.
void expectReadBack(const ObservationNiv &written, const ObservationNiv &read) {
    EXPECT_EQ(read.idPt, written.idPt);
    std::string kind = *written.typeObs;
    if (kind == "B2")
        kind = "Backsight";
    if (kind == "F2")
        kind = "Foresight";
    EXPECT_EQ(read.typeObs, kind) << *written.idPt;
    // The expected value goes through the same rounding and parsing as the file: 1.234567 is
    // printed as 1.23457, and that is what must be read. Comparing with the original would fail.
    EXPECT_EQ(read.lectureMire, *parseDecimal(fixedText(written.lectureMire, 5))) << *written.idPt;
    EXPECT_EQ(read.distance, *parseDecimal(fixedText(written.distance, 5)));
    EXPECT_EQ(read.stdDev, *parseDecimal(fixedText(written.stdDev, 5)));
    // The count comes back as text whatever its type was when written. std::get throws if the
    // variant holds anything else, so this line checks the type too.
    EXPECT_EQ(std::get<std::string>(read.nbMesures), nbMesuresText(written.nbMesures));
}

} // namespace

// Numbering, skipped items and warnings are all checked from one writing. The content is set
// directly, with no parse_niv before it.
TEST_F(CarnetFixture, SectionsAreNumberedSeparatelyAndMatchTheFixture) {
    const std::string path = dir.file("sections.carnet");
    Carnet carnet(path, config);
    carnet.contenu_niv = sectionsContent();
    CapturedDiagnostics diags;
    carnet.writeCarnetNiv(path, diags);
    expectSameAsFixture(readAll(path), "carnet/sections_numbered.carnet");
    // The order counts as well as the wording. I2 has no summary, R2 has one whose altitude is
    // NaN, and the RAAR traverse is named 2 because the empty traverse before it was not counted.
    EXPECT_EQ(diags.lines(), (std::vector<std::string>{
                                 "Pas d'altitude associée au point I2 a priori",
                                 "Pas d'altitude avec le point R2 du 1e cheminement",
                                 "Pas de ligne arrière dans le cheminement 2.",
                                 "Pas d'altitude avec le point S2 du 2e cheminement",
                             }));
}

// The date in the banner cannot be known beforehand, so it is checked twice: first for its form,
// then against the seconds between which the writing took place.
TEST_F(CarnetFixture, BannerHoldsTheAbsoluteNormalPathAndTheWritingTime) {
    CapturedDiagnostics said;
    // A path with "." and ".." parts is written in its absolute normalised form.
    std::filesystem::create_directories(dir.file("sous"));
    const std::string path = dir.file("sous/../sous/./vide.carnet");
    Carnet carnet(path, config);
    carnet.contenu_niv = ContentFileNiv();
    // The clock is read on both sides of the writing, so the true moment lies between the two
    // values even when the second changes meanwhile.
    const std::time_t before = std::time(nullptr);
    carnet.writeCarnetNiv(path, said);
    const std::time_t after = std::time(nullptr);
    const std::vector<std::string> lines = splitOn(readAll(path), '\n');
    ASSERT_EQ(lines.size(), 7u); // the banner, the header line, and the end of the last line
    EXPECT_EQ(lines[0], "##########   CARNET DE TERRAIN DE NIVELLEMENT   ##########");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "### " + systemPath(dir.path() + "/sous/vide.carnet"));
    EXPECT_EQ(lines[4], "");
    // splitOn took the newline off, while the text from printEnTete ends with one, so it is put
    // back for the comparison.
    EXPECT_EQ(lines[5] + "\n", LigneCarnetNiv::printEnTete());
    EXPECT_EQ(lines[6], "");
    // The alternatives refuse leading zeros and values out of range: "3/4/2024 à 12:5:7" matches,
    // "03/04/2024 à 12:05:07" does not.
    static const std::regex stamp("### fichier créé le ([1-9]|[12][0-9]|3[01])/([1-9]|1[0-2])/[0-9]{4} à "
                                  "([0-9]|1[0-9]|2[0-3]):([0-9]|[1-5][0-9]):([0-9]|[1-5][0-9])");
    EXPECT_TRUE(std::regex_match(lines[3], stamp)) << lines[3];
    // The file's own time comes from the file system's clock, which may stand a tick on either
    // side of the library's time() at a second's edge.
    bool matches = false;
    // Every second from one before to one after is tried. When the writing stays within one
    // second, that makes three candidate texts.
    for (std::time_t t = before - 1; t <= after + 1; ++t)
        matches = matches || lines[3] == "### fichier créé le " + localStampText(t);
    EXPECT_TRUE(matches) << lines[3];
}

// The stamp depends on the local time zone, so the test sets UTC for itself and puts the former
// zone back at the end.
TEST(CarnetStamp, DateAndTimeWithoutLeadingZeros) {
    const char *old = std::getenv("TZ");
    // Copied into a string at once, as the pointer from getenv may no longer be valid after the
    // environment changes.
    const std::string saved = old ? old : "";
    setTimeZone("UTC");
    // std::tm counts years from 1900 and months from 0, so tm_mon = 3 is April, printed as 4.
    std::tm tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 3;
    tm.tm_mday = 3;
    tm.tm_hour = 12;
    tm.tm_min = 5;
    tm.tm_sec = 7;
    const std::time_t t = universalTime(tm);
    EXPECT_EQ(localStampText(t), "3/4/2024 à 12:5:7");
    // From 3 April 12:05:07, adding 12 days gives 15 April, and 11:54:53 more reaches exactly
    // midnight, 16 April. Hours, minutes and seconds must each print as a single 0.
    EXPECT_EQ(localStampText(t + 12 * 86400 + 11 * 3600 + 54 * 60 + 53), "16/4/2024 à 0:0:0");
    setTimeZone(saved.c_str());
}

// Writes three kinds of section, reads them into a second Carnet, then writes that result again.
// The losses are stated one by one, so a change that loses more, or less, than these is noticed.
TEST_F(CarnetFixture, WrittenThenReadBackGivesTheSameTraversesWithTheKnownLosses) {
    ContentFileNiv content;
    // The height, distance and deviation have more than five decimals on purpose, so that the
    // rounding done by the file is exercised.
    PorteeNiv a = span(typedReading("R1", "Backsight", 1.234567, 25.300004, Number::whole(3), 0.000123),
                       typedReading("1001", "Foresight", 1.1, 24.9, Number::decimal(0.003), 0.00011, "note"));
    a.altiDep = summary("R1", 100.0, Number::whole(0), Number::whole(0));
    a.addLectInt(typedReading("I1", "Intermediate", 0.98765));
    a.setRecapInt(summary("I1", 100.2, Number::decimal(0.4)));
    a.recap = summary("1001", 100.13456, Number::decimal(0.4), Number::decimal(50.2));
    PorteeNiv b = span(typedReading("1001", "B2", 1.2), typedReading("R2", "F2", 0.7));
    b.recap = summary("R2", 100.63456);
    content.addCheminement(traverse("RA", {a, b}));
    PorteeNiv c = raarSpan("S1", "S2", 1.0, 0.5, 0.50002, 1.00004);
    c.altiDep = summary("S1", 10.0);
    c.recap = summary("S2", 10.5); // end summaries of double-run spans are not read back
    content.addCheminement(traverse("RAAR", {c, raarSpan("S2", "S3", 2.0, 0.1, 0.1, 2.0)}));
    content.addCheminement(
        traverse("RA", {span(typedReading("A1", "Backsight", 1.5), typedReading("B1", "Foresight", 1.4)),
                        span(typedReading("A2", "Backsight", 1.6), typedReading("B2", "Foresight", 1.3))}));

    CapturedDiagnostics quiet;
    const std::string path = dir.file("aller.carnet");
    Carnet writer(path, config);
    writer.contenu_niv = content;
    writer.writeCarnetNiv(path, quiet);
    Carnet reader(path, config);
    reader.parse_niv(quiet);
    ASSERT_TRUE(reader.contenu_niv);
    const auto &got = reader.contenu_niv->listeCheminements;
    ASSERT_EQ(got.size(), 3u);

    // RA traverse: readings, intermediate readings and every summary come back, without figures.
    ASSERT_EQ(got[0].type, "RA");
    ASSERT_EQ(got[0].portees.size(), 2u);
    const PorteeNiv &ra = got[0].portees[0];
    expectReadBack(a.lectArr, ra.lectArr);
    expectReadBack(a.lectAvt, ra.lectAvt);
    ASSERT_EQ(ra.lectInt.size(), 1u);
    expectReadBack(a.lectInt[0], ra.lectInt[0]);
    ASSERT_TRUE(ra.altiDep);
    EXPECT_EQ(ra.altiDep->idPt, "R1");
    EXPECT_EQ(ra.altiDep->alti, 100.0);
    // The zero figures given for R1 come back unset, not as zero: the reader takes the point and
    // the altitude from a summary line and leaves its other figures out.
    EXPECT_FALSE(ra.altiDep->ddist);
    EXPECT_FALSE(ra.altiDep->sumdist);
    ASSERT_EQ(ra.recapInt.size(), 1u);
    EXPECT_EQ(ra.recapInt[0].idPt, "I1");
    EXPECT_EQ(ra.recapInt[0].alti, 100.2);
    EXPECT_FALSE(ra.recapInt[0].ddist);
    EXPECT_EQ(ra.recap.idPt, "1001");
    EXPECT_EQ(ra.recap.alti, 100.13456);
    EXPECT_FALSE(ra.recap.ddist);
    EXPECT_FALSE(ra.recap.sumdist);
    // A comment comes back with the marker that introduces it in the file, so "note" is read as
    // "*** note".
    EXPECT_EQ(ra.lectAvt.comment, "*** note");
    const PorteeNiv &ra2 = got[0].portees[1];
    expectReadBack(b.lectArr, ra2.lectArr); // B2 comes back as a backsight
    expectReadBack(b.lectAvt, ra2.lectAvt); // F2 as a foresight
    EXPECT_FALSE(ra2.altiDep);
    EXPECT_EQ(ra2.recap.idPt, "R2");

    // RAAR traverse: the four readings of each span, the end summaries lost.
    ASSERT_EQ(got[1].type, "RAAR");
    ASSERT_EQ(got[1].portees.size(), 2u);
    // The second RAAR span was built in place and exists nowhere but in content, hence the pointer
    // into it. content must not change while these pointers are in use.
    const PorteeNiv *written[] = {&c, &content.listeCheminements[1].portees[1]};
    for (int i = 0; i < 2; ++i) {
        const PorteeNiv &p = got[1].portees[i];
        EXPECT_EQ(p.type, "RAAR");
        expectReadBack(written[i]->lectArr, p.lectArr);
        expectReadBack(written[i]->lectAvt, p.lectAvt);
        expectReadBack(written[i]->lectAvt2, p.lectAvt2);
        expectReadBack(written[i]->lectArr2, p.lectArr2);
        EXPECT_FALSE(p.recap.idPt);
        EXPECT_TRUE(p.checkifvalid());
    }
    ASSERT_TRUE(got[1].portees[0].altiDep);
    EXPECT_EQ(got[1].portees[0].altiDep->alti, 10.0);

    // Collimation: rebuilt from its backsights and foresights.
    ASSERT_EQ(got[2].portees.size(), 2u);
    EXPECT_TRUE(got[2].portees[0].isCollim());
    expectReadBack(content.listeCheminements[2].portees[1].lectAvt, got[2].portees[1].lectAvt);

    // Written again, the field book is the same text but for the lost figures.
    Carnet again(dir.file("again.carnet"), config);
    // The content read is handed to a new Carnet under another name, so the first file stays
    // available for the comparison.
    again.contenu_niv = reader.contenu_niv;
    again.writeCarnetNiv(dir.file("again.carnet"), quiet);
    const std::vector<std::string> first = splitOn(readAll(path), '\n'),
                                   second = splitOn(readAll(dir.file("again.carnet")), '\n');
    // The one line fewer is the end summary of S2 at 10.5: it was written the first time, not read
    // back, and so could not be written again.
    ASSERT_EQ(first.size(), second.size() + 1); // the RAAR end summary is gone
}

// Reads the very text that the writing test must produce, which keeps the two directions tied to
// one fixture.
TEST_F(CarnetFixture, ReadsTheWrittenFixtureBack) {
    CapturedDiagnostics said;
    Carnet carnet(fixturePath("carnet/sections_numbered.carnet"), config);
    carnet.parse_niv(said);
    const auto &got = carnet.contenu_niv->listeCheminements;
    ASSERT_EQ(got.size(), 4u);
    // Collimation 1: intermediate readings ignored.
    ASSERT_EQ(got[0].portees.size(), 2u);
    EXPECT_TRUE(got[0].portees[1].lectInt.empty());
    EXPECT_EQ(got[0].portees[1].lectAvt.idPt, "B2");
    // RA traverse: the unprintable end summary is simply absent.
    ASSERT_EQ(got[1].portees.size(), 2u);
    // Both I1 and I2 were written as readings, but I1 alone had an altitude, hence two
    // intermediates and one summary.
    EXPECT_EQ(got[1].portees[0].lectInt.size(), 2u);
    EXPECT_EQ(got[1].portees[0].recapInt.size(), 1u);
    // The height -0.000001 is printed with five decimals and loses its value. Since -0.0 == 0.0 in
    // C++, this passes for a zero of either sign.
    EXPECT_EQ(got[1].portees[1].lectAvt.lectureMire, -0.0);
    EXPECT_FALSE(got[1].portees[1].recap.idPt);
    // RAAR traverse.
    EXPECT_EQ(got[2].type, "RAAR");
    EXPECT_EQ(got[2].portees.size(), 2u);
    // The traverse written without heading merges into the collimation before it.
    ASSERT_EQ(got[3].portees.size(), 2u);
    EXPECT_EQ(got[3].portees[1].lectArr.idPt, "T1");
    EXPECT_EQ(got[3].portees[1].lectAvt.idPt, "T2");
    // The altitude 5.0 written for T1 is dropped as well, because the lines now belong to a
    // collimation, where altitudes are not kept.
    EXPECT_FALSE(got[3].portees[1].altiDep);
}

// Covers what a person may do to the file: readings before any heading, one foresight too many, a
// traverse cut short and an unexpected type word.
TEST_F(CarnetFixture, HandEditedFieldBook) {
    CapturedDiagnostics said;
    Carnet carnet(fixturePath("carnet/hand_edited.carnet"), config);
    carnet.parse_niv(said);
    const auto &got = carnet.contenu_niv->listeCheminements;
    ASSERT_EQ(got.size(), 3u);
    // Lines before any heading form an RA traverse; the altitude before the first reading
    // is the starting altitude, the one after the foresight the end summary.
    EXPECT_EQ(got[0].type, "RA");
    ASSERT_EQ(got[0].portees.size(), 1u);
    ASSERT_TRUE(got[0].portees[0].altiDep);
    EXPECT_EQ(got[0].portees[0].altiDep->alti, 50.0);
    EXPECT_EQ(got[0].portees[0].altiDep->comment, "*** départ");
    EXPECT_EQ(got[0].portees[0].recap.alti, 50.2);
    // RAAR: backsight, foresight, foresight, (third foresight ignored), backsight make one
    // span; the next backsight opens the next one, left incomplete by the next heading.
    EXPECT_EQ(got[1].type, "RAAR");
    ASSERT_EQ(got[1].portees.size(), 2u);
    const PorteeNiv &s = got[1].portees[0];
    EXPECT_EQ(s.lectArr.idPt, "Q1");
    EXPECT_EQ(s.lectAvt.lectureMire, 0.5);
    EXPECT_EQ(s.lectAvt2->lectureMire, 0.6);
    EXPECT_EQ(s.lectArr2->lectureMire, 1.1);
    EXPECT_TRUE(s.lectInt.empty());
    EXPECT_TRUE(s.checkifvalid());
    EXPECT_EQ(got[1].portees[1].lectArr.idPt, "Q2");
    EXPECT_EQ(got[1].portees[1].lectAvt.idPt, "Q3");
    // An incomplete span is kept in the traverse and not discarded by the reader; it is
    // checkifvalid that tells it from a complete one.
    EXPECT_FALSE(got[1].portees[1].checkifvalid());
    // Another fifth word gives an RA traverse.
    EXPECT_EQ(got[2].type, "RA");
    EXPECT_EQ(got[2].portees[0].type, "RA");
}

// The columns are point, backsight, foresight, intermediate, count, deviation, distance and
// altitude, with "nan" for an empty cell. A line holding nothing but an altitude has no role of
// its own: the kind of the last reading decides whether it is a start, an intermediate or an end
// altitude.
TEST_F(CarnetFixture, RaTraverseRules) {
    CapturedDiagnostics said;
    auto carnet = carnetWith("ra.carnet", "* Cheminement n°1 - RA\n"
                                          "A nan nan nan nan nan nan 10\n" // starting altitude
                                          "A 1 nan nan 2 0 5 nan\n"
                                          "A nan nan nan nan nan nan 11\n" // after a backsight: ignored
                                          "I nan nan 0.5 2 0 5 nan\n"
                                          "I nan nan nan nan nan nan 10.5\n" // intermediate summary
                                          "N nan nan nan 2 0 5 nan\n"        // no kind: changes nothing
                                          "N nan nan nan nan nan nan 12\n" // last kind unset: replaces start
                                          "F nan 0.1 nan 2 0 5 nan\n"
                                          "G nan 0.2 nan 2 0 5 nan\n" // replaces the foresight
                                          "G nan nan nan nan nan nan 10.9\n"
                                          "G 0.3 nan nan 2 0 5 nan\n" // next span
                                          "H nan 0.4 nan 2 0 5 nan\n");
    carnet->parse_niv(said);
    const auto &t = carnet->contenu_niv->listeCheminements;
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].portees.size(), 2u);
    const PorteeNiv &p = t[0].portees[0];
    // The first altitude, 10 at A, was accepted and then replaced by 12 at N, since the reading of
    // N without a kind had put the reader back to where no last kind is known.
    EXPECT_EQ(p.altiDep->idPt, "N");
    EXPECT_EQ(p.altiDep->alti, 12.0);
    ASSERT_EQ(p.lectInt.size(), 1u);
    ASSERT_EQ(p.recapInt.size(), 1u);
    EXPECT_EQ(p.recapInt[0].alti, 10.5);
    EXPECT_EQ(p.lectAvt.idPt, "G");
    EXPECT_EQ(p.recap.alti, 10.9);
    // A backsight following a foresight closes the span and opens the next, so G is the foresight
    // of the first span and the backsight of the second.
    EXPECT_EQ(t[0].portees[1].lectArr.idPt, "G");
    EXPECT_EQ(t[0].portees[1].lectAvt.idPt, "H");
}

// The collimation has lines of every sort that must be left out, and the headings after it cover
// an empty traverse, one with a lone foresight, and an empty one at the end of the file. None of
// those three may yield a traverse.
TEST_F(CarnetFixture, CollimationAndEmptySections) {
    CapturedDiagnostics said;
    auto carnet = carnetWith("col.carnet", "* Collimation n°1\n"
                                           "A1 nan nan nan nan nan nan 10\n"
                                           "A1 1.5 nan nan 2 0 20 nan\n"
                                           "X nan nan 1.2 2 0 20 nan\n"
                                           "B1 nan 1.4 nan 2 0 20 nan\n"
                                           "B2 nan 1.3 nan 2 0 20 nan\n"
                                           "A2 1.6 nan nan 2 0 20 nan\n"
                                           "B2 nan 1.2 nan 2 0 20 nan\n"
                                           "* Cheminement n°1 - RA\n"
                                           "* Cheminement n°2 - RA\n"
                                           "F nan 1 nan 2 0 20 nan\n" // a span without backsight is dropped
                                           "* Cheminement n°3 - RA\n");
    carnet->parse_niv(said);
    const auto &t = carnet->contenu_niv->listeCheminements;
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(t[0].portees.size(), 2u);
    EXPECT_FALSE(t[0].portees[0].altiDep);
    EXPECT_TRUE(t[0].portees[0].lectInt.empty());
    // B1 at 1.4 comes first, but a second foresight before the next backsight replaces it, leaving
    // B2 at 1.3.
    EXPECT_EQ(t[0].portees[0].lectAvt.idPt, "B2");
    EXPECT_EQ(t[0].portees[1].lectAvt.lectureMire, 1.2);
}

// A good field book is parsed first, then bad lines are given to the same object, to show that a
// failed parse leaves the former content whole.
TEST_F(CarnetFixture, NonNumericColumnNamesItsTextAndLineAndKeepsTheEarlierContent) {
    CapturedDiagnostics said;
    auto carnet = carnetWith("c.carnet", readAll(fixturePath("carnet/hand_edited.carnet")));
    carnet->parse_niv(said);
    ASSERT_EQ(carnet->contenu_niv->listeCheminements.size(), 3u);
    const std::vector<std::string> bad = splitOn(readAll(fixturePath("carnet/bad_column.carnet")), '\n');
    std::vector<std::string> lines;
    // The loop stops one short to leave out the piece after the last newline, and puts back the
    // newline that splitOn removed from the others.
    for (std::size_t i = 0; i + 1 < bad.size(); ++i)
        lines.push_back(bad[i] + "\n");
    carnet->setCurrentContent(lines);
    try {
        carnet->parse_niv(said);
        FAIL() << "no error";
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "Ligne 6 : « 0,80000 » n'est pas un nombre.");
    }
    // Still the three traverses of the first parse. The new content may therefore replace the old
    // one only once every line has been read.
    EXPECT_EQ(carnet->contenu_niv->listeCheminements.size(), 3u);
}

TEST_F(CarnetFixture, ShortHeadingAndShortDataLineAreValueErrors) {
    CapturedDiagnostics said;
    struct Case {
        const char *text;
        const char *expectedStart;
        const char *named;
    };
    const Case cases[] = {
        {"A 1 nan nan 2 0 5 nan\n* Cheminement n°2\n", "Ligne 2 : ", "« * Cheminement n°2 »"},
        {"\n\nA 1 nan nan 2 0 5\n", "Ligne 3 : ", "« A 1 nan nan 2 0 5 »"},
    };
    for (const Case &c : cases) {
        auto carnet = carnetWith("short.carnet", c.text);
        try {
            carnet->parse_niv(said);
            ADD_FAILURE() << c.text;
        } catch (const ValueError &e) {
            const std::string msg = e.what();
            EXPECT_EQ(msg.rfind(c.expectedStart, 0), 0u) << msg;
            EXPECT_NE(msg.find(c.named), std::string::npos) << msg;
        }
        // Nothing was parsed before, so a failure must leave the content unset, not empty or half
        // filled.
        EXPECT_FALSE(carnet->contenu_niv);
    }
}

// For each figure in turn, a NaN must raise an error naming that figure and the point, and the
// file already at that path must keep its text.
TEST_F(CarnetFixture, UnprintableReadingStopsTheWritingAndKeepsTheEarlierFile) {
    const std::string path = dir.write("garde.carnet", "ancien carnet\n");
    struct Case {
        const char *what;
        ObservationNiv obs;
    };
    // After the point and kind, typedReading takes the height, distance, count and deviation, so
    // each case puts NaN in a different one and leaves the others printable.
    std::vector<Case> cases = {{"la distance", typedReading("P", "Foresight", 1, NAN)},
                               {"la lecture sur mire", typedReading("P", "Foresight", NAN)},
                               {"l'écart-type", typedReading("P", "Foresight", 1, 10, Number::whole(2), NAN)}};
    for (const Case &c : cases) {
        Carnet carnet(path, config);
        ContentFileNiv content;
        PorteeNiv p = span(typedReading("R", "Backsight", 1), typedReading("R", "Foresight", 1));
        p.addLectInt(c.obs);
        // The cases are built as foresights, so the kind is changed after adding the reading to
        // make it an intermediate one.
        p.lectInt.back().typeObs = "Intermediate";
        content.addCheminement(traverse("RA", {p}));
        carnet.contenu_niv = content;
        CapturedDiagnostics quiet;
        try {
            carnet.writeCarnetNiv(path, quiet);
            ADD_FAILURE() << c.what;
        } catch (const ValueError &e) {
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("P"), std::string::npos) << e.what();
        }
        // Checked after every case, since each one writes to the same path: a writer that emptied
        // the file before formatting the readings would fail here.
        EXPECT_EQ(readAll(path), "ancien carnet\n");
    }
    int files = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 2); // the field book and the settings folder: no temporary file left
}

// The expected text is given as UTF-8 bytes, C3 80 for À and C3 A9 for é, so the check does not
// depend on how this source is encoded. The file name has an accent too, which must survive in the
// output path.
TEST_F(CarnetFixture, PlaceholderConversionsWriteTheirTextInUtf8) {
    const std::string path = dir.write("levé.carnet", "");
    Carnet carnet(path, config);
    EXPECT_EQ(carnet.to_gsi_niv(), dir.path() + "/levé_out.GSI");
    EXPECT_EQ(readAll(dir.file("levé_out.GSI")), "\xC3\x80 impl\xC3\xA9menter...");
    EXPECT_EQ(carnet.to_dat_niv(), dir.path() + "/levé_out.DAT");
    EXPECT_EQ(readAll(dir.file("levé_out.DAT")), "\xC3\x80 impl\xC3\xA9menter...");
}

namespace {

// Compares a written observation file with a fixture whose first two lines hold PATH and
// STAMP and whose last line holds OUTPUT for the path as given.
void expectSameAsObsFixture(const std::string &outPath, const std::string &fixture) {
    // The path occurs in two forms, absolute and normalised on the first line, as the caller gave
    // it on the last. Each is checked in its own form before being replaced by the fixture's word.
    std::vector<std::string> got = splitOn(readAll(outPath), '\n');
    std::vector<std::string> want = splitOn(readAll(fixturePath(fixture)), '\n');
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0], "*** " + absoluteNormalPath(outPath));
    got[0] = "*** PATH";
    got[1] = "*** fichier créé le STAMP";
    // The file ends with a newline, so the last piece is empty and the last real line is the one
    // before it. The size check above keeps this index valid.
    std::string &last = got[got.size() - 2];
    const std::string prefix = "* Distance fichier : " + outPath + " : ";
    ASSERT_EQ(last.rfind(prefix, 0), 0u) << last;
    // Whatever follows the path is kept, so the distance itself is still compared with the
    // fixture.
    last = "* Distance fichier : OUTPUT : " + last.substr(prefix.size());
    ASSERT_EQ(got.size(), want.size()) << readAll(outPath);
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << fixture << " line " << i + 1;
}

} // namespace

// Turning points are removed when either the setting or the argument asks for it. The four cases
// run through every combination, and only false with false keeps them.
TEST(CarnetToObs, TurningPointsAsConfiguredOrForced) {
    CapturedDiagnostics said;
    struct Case {
        bool setting;
        bool forced;
        const char *fixture;
    };
    for (const Case c : {Case{false, false, "obs/turning_point_kept.obs"},
                         Case{false, true, "obs/turning_point_removed.obs"},
                         Case{true, false, "obs/turning_point_removed.obs"},
                         Case{true, true, "obs/turning_point_removed.obs"}}) {
        // A folder for each case, because all of them write the same output name.
        TempDir dir;
        Config config(writeConfig(dir, {{"methodeSigma", "obs"},
                                        {"verbose", true},
                                        {"nbDec_dist", 2},
                                        {"suppr_crapauds", c.setting},
                                        {"min_crap", 1000},
                                        {"max_crap", 9999},
                                        {"second_interval", false}}));
        Carnet carnet(dir.write("ligne.aller.carnet", readAll(fixturePath("carnet/turning_point.carnet"))),
                      config);
        carnet.parse_niv(said);
        const ObsWriteResult result = to_obs_niv(carnet, c.forced, said);
        // "ligne.aller.carnet" becomes "ligne.obs": the ".aller" part goes along with the
        // extension.
        EXPECT_EQ(result.path, dir.path() + "/ligne.obs");
        EXPECT_FALSE(result.error);
        EXPECT_TRUE(result.samePointNames.empty());
        expectSameAsObsFixture(result.path, c.fixture);
    }
}

// The first two lines have no heading and form an RA traverse going from P to P. In the second
// traverse, Q to R is normal and R to R is not, so P and R are returned, in the order of the file.
TEST(CarnetToObs, HeightDifferencesOnOnePointAreReturned) {
    CapturedDiagnostics said;
    TempDir dir;
    Config config(writeConfig(dir, {{"suppr_crapauds", false}}));
    Carnet carnet(dir.write("boucle.carnet", "P 1.5 nan nan 2 0.0001 10 nan\n"
                                             "P nan 1.4 nan 2 0.0001 10 nan\n"
                                             "* Cheminement n°2 - RA\n"
                                             "Q 1.5 nan nan 2 0.0001 10 nan\n"
                                             "R nan 1.4 nan 2 0.0001 10 nan\n"
                                             "R 1.5 nan nan 2 0.0001 10 nan\n"
                                             "R nan 1.4 nan 2 0.0001 10 nan\n"),
                  config);
    carnet.parse_niv(said);
    const ObsWriteResult result = to_obs_niv(carnet, false, said);
    EXPECT_TRUE(result.error);
    EXPECT_EQ(result.samePointNames, (std::vector<std::string>{"P", "R"}));
}

// parse_niv is not called here: to_obs_niv does the reading itself, so the ValueError for "dix"
// comes out of it, before any output file exists.
TEST(CarnetToObs, FailedParseWritesNothing) {
    TempDir dir;
    Config config(writeConfig(dir));
    Carnet carnet(dir.write("b.carnet", "P 1.5 nan nan 2 0.0001 dix nan\n"), config);
    CapturedDiagnostics said;
    EXPECT_THROW(to_obs_niv(carnet, false, said), ValueError);
    EXPECT_FALSE(fileExists(dir.file("b.obs")));
}

// A reading cell emptied by hand: the line is named, and no height difference is made of
// readings of two set-ups (an emptied backsight would otherwise let the next foresight
// replace the span's own, giving A->B as one wrong height difference).
TEST(CarnetToObs, EmptiedReadingCellsAreToldAndNeverJoinTwoSetUps) {
    using Lines = std::vector<std::string>;
    // Expected in the foresight case alone, after the warning about the line: the emptied cell
    // leaves the span from A with no foresight, so the whole span is ignored.
    const std::string noForesight =
        "WARNING ! 1er cheminement (départ A) : portée arrière A et avant ? ignorée "
        "(pas de visée avant) : sa dénivelée manque";
    const auto emptied = [](int line, const char *point) {
        return fmt::format("WARNING ! Ligne {} : lecture du point {} sans valeur (colonnes arrière, avant et "
                           "rayonnée vides) : ignorée",
                           line, point);
    };
    // Each case empties one cell of the same fixture and lists what must remain. Losing the
    // intermediate costs A>P1 alone; losing the foresight costs all that starts from A, A>P1
    // included; losing the backsight costs 1001>B, while A>1001 must stay and not turn into A>B.
    const struct {
        const char *name;
        int line;          // of the fixture, 0: none emptied
        const char *value; // the reading emptied on that line
        Lines heightDifferences;
        Lines warnings;
    } cases[] = {
        {"none", 0, "", {"A>P1 RA 1", "A>1001 RA 1", "1001>B RA 1"}, {}},
        {"intermediate", 11, "1.75432", {"A>1001 RA 1", "1001>B RA 1"}, {emptied(11, "P1")}},
        {"foresight", 13, "0.50000", {"1001>B RA 1"}, {emptied(13, "1001"), noForesight}},
        {"backsight", 15, "1.23456", {"A>P1 RA 1", "A>1001 RA 1"}, {emptied(15, "1001")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> lines =
            splitLinesKeepEnds(readAll(fixturePath("gsi/single_run_intermediate.expected.carnet")));
        if (c.line) {
            std::string &l = lines[c.line - 1];
            // Stops the test if the fixture has changed, as replace would throw on a position that
            // was not found.
            ASSERT_NE(l.find(c.value), std::string::npos) << l;
            // "nan" is four characters shorter than the value, which shifts the rest of the line.
            // That is harmless, since columns are split on blanks, as the short lines in the tests
            // above show.
            l.replace(l.find(c.value), std::strlen(c.value), "nan");
        }
        std::string text;
        for (const std::string &l : lines)
            text += l;
        TempDir dir;
        Config config(writeConfig(dir, {{"suppr_crapauds", false}, {"rayonne", "FromLastBacksight"}}));
        Carnet carnet(dir.write("vide.carnet", text), config);
        CapturedDiagnostics d;
        // The same object collects the warnings of the reading and of the height differences, so
        // the line warning comes before the one about the ignored span.
        carnet.parse_niv(d);
        const DNTable table = carnet.contenu_niv->provideDNdict(config.niv(), false, d);
        Lines got;
        for (const auto &[number, dns] : table)
            for (const std::string &dn : nivtest::describe(dns))
                got.push_back(dn);
        EXPECT_EQ(got, c.heightDifferences);
        EXPECT_EQ(d.lines(), c.warnings);
    }
}
