// Records and files a surveyor could not have meant: each stops with a value error naming its
// line and its text, and none gives a wrong value. Lengths in feet become metres.
#include "Core/Common/Errors.h"
#include "Core/Common/Text.h"
#include "Core/Commands/FileFormats.h"
#include "Core/Commands/LevelingCommands.h"
#include "Core/Formats/Carnet/Carnet.h"
#include "Core/Formats/Carnet/LigneCarnetNiv.h"
#include "Core/Formats/DAT/DAT.h"
#include "Core/Formats/GSI/GSI.h"
#include "Core/Formats/GSI/GSIdatablock.h"
#include "Core/Formats/OBS/LigneObs.h"
#include "ReaderTestHelpers.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <gtest/gtest.h>

using namespace readertest;

namespace {

// Begins with the guillemet that closes the quoted name, so an expected message is put together as
// its opening words, the name as read, then this constant. For the name « A*1 » that gives "Ligne
// 4 : le nom de point « A*1" followed by this text.
const std::string kNameRule = " » ne peut pas figurer dans une colonne du carnet ni du fichier d'observations : un nom "
                              "de point ne contient ni blanc, ni tabulation, ni « * », et ne commence ni par « @ » "
                              "ni par « ### ».";

// The message is compared whole and must start with "Ligne " and a number, because the test also
// takes the expected line number out of it.
struct BadFile {
    const char *fixture; // in bad_input/
    std::string message;
};

class BadInputFiles : public ::testing::TestWithParam<BadFile> {};

// Runs once per fixture: the text is copied under its own name into a temporary directory, the
// reader is chosen from the extension, and the parse must end in a ValueError. An exception of
// another type is not caught here and fails the test as well.
TEST_P(BadInputFiles, ParseStopsNamingTheLineAndTheText) {
    const BadFile &c = GetParam();
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write(c.fixture, readAll(fixturePath(std::string("bad_input/") + c.fixture)));
    // The extension alone picks the reader, so a fixture must keep the extension of the format it
    // exercises; one that is not recognised ends the test here, before the format is dereferenced.
    const std::optional<std::string> format = formatOfExtension(extensionOf(c.fixture));
    ASSERT_TRUE(format);
    std::unique_ptr<File> file = makeFileObject(*format, path, config);
    CapturedDiagnostics diags;
    try {
        file->parse_niv(diags);
        FAIL() << "no error for " << c.fixture;
    } catch (const ValueError &e) {
        EXPECT_EQ(std::string(e.what()), c.message);
        // The line is a field of the error, for the window to lead there: the one the
        // message names.
        EXPECT_EQ(e.line(), std::stoi(c.message.substr(std::string("Ligne ").size()))) << c.fixture;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, BadInputFiles,
    ::testing::Values(
        BadFile{"truncated_word.gsi",
                "Ligne 4 : le mot « 332.08+0014 » est tronqué : sa donnée a 4 caractère(s) au lieu de 8."},
        BadFile{"angle_unit_on_reading.gsi",
                "Ligne 4 : unité « 2 » (400 gon) refusée dans le mot « 332.02+00120000 » : une lecture sur mire, "
                "une distance ou une hauteur est en mètres ou en pieds."},
        BadFile{"tab_in_point_name.gsi", "Ligne 4 : le nom de point « PT\t001" + kNameRule},
        BadFile{"infinite_reading.dat",
                "Ligne 3 : « inf » refusé : une lecture sur mire est un nombre fini entre -100000 et 100000 m."},
        BadFile{"star_point_name.dat", "Ligne 4 : le nom de point « *46" + kNameRule},
        // A network adjustment reads "*" as the start of a comment, a leading "@" as an include.
        BadFile{"star_inside_point_name.gsi", "Ligne 4 : le nom de point « A*1" + kNameRule},
        BadFile{"at_point_name.dat", "Ligne 4 : le nom de point « @46" + kNameRule},
        BadFile{"star_inside_point_name.carnet", "Ligne 4 : le nom de point « B*2" + kNameRule},
        BadFile{"negative_distance.carnet",
                "Ligne 3 : « -20.00000 » refusé : une distance est un nombre fini de 0 à 100000 m."},
        BadFile{"forty_digit_reading.carnet", "Ligne 3 : « 1234567890123456789012345678901234567890 » refusé : une "
                                              "lecture sur mire est un nombre fini entre -100000 et 100000 m."},
        BadFile{"infinite_deviation.carnet",
                "Ligne 3 : « inf » refusé : un écart-type est un nombre fini positif ou nul."},
        BadFile{"huge_height_difference.obs",
                "Ligne 2 : « 1e308 » refusé : une dénivelée est un nombre fini entre -100000 et 100000 m."}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, and each
        // name must be unique in the suite. Replacing the dot instead of cutting the extension
        // keeps star_inside_point_name_gsi apart from star_inside_point_name_carnet.
        std::string n = info.param.fixture;
        for (char &c : n)
            if (c == '.')
                c = '_';
        return n;
    });

// DAT lines whose values are not numbers a level gives, each alone after a start line.
TEST(BadInputDat, NonFiniteAndAbsurdValuesAreRefused) {
    const std::string start = "For M5|Adr     1|TO  Start-Line         BF     7|   |   |   | \n";
    struct Case {
        const char *fields; // fields 4 to 6 of a KD1 line on point R1
        const char *text;
        const char *rule;
    };
    const char *reading = "une lecture sur mire est un nombre fini entre -100000 et 100000 m";
    const char *distance = "une distance est un nombre fini de 0 à 100000 m";
    const char *altitude = "une altitude est un nombre fini entre -100000 et 100000 m";
    // Each case breaks one rule. 1e308 is still a finite double, so only the range refuses it,
    // while 1e309 is beyond what a double can hold. 400000 ft is 121920 m, over the limit of
    // 100000 m once converted, yet the message quotes the figure as it stands in the record, in
    // feet.
    for (const Case &c : {Case{"|Rb inf m |HD 6.1 m |", "inf", reading},
                          Case{"|Rb nan m |HD 6.1 m |", "nan", reading},
                          Case{"|Rb 1e308 m |HD 6.1 m |", "1e308", reading},
                          Case{"|Lr 1.4 m |HD -6.1 m |", "-6.1", distance},
                          Case{"|Lr 1.4 m |HD 1e309 m |", "1e309", distance},
                          Case{"|Rb 1.4 ft |HD -20 ft |", "-20", distance},
                          Case{"| | |Z -inf m |", "-inf", altitude},
                          Case{"| | |Z 400000 ft |", "400000", altitude}}) {
        const std::string line = std::string("For M5|Adr     2|KD1       R1      09:02:151   7") + c.fields + " \n";
        try {
            parseDat(start + line);
            // ADD_FAILURE does not return, unlike FAIL, so the remaining cases still run after one
            // that raises no error.
            ADD_FAILURE() << "no error for " << line;
        } catch (const ValueError &e) {
            EXPECT_EQ(std::string(e.what()), fmt::format("Ligne 2 : « {} » refusé : {}.", c.text, c.rule));
        }
    }
}

// The expected values are the integers of the record times the size of their last digit in metres:
// 0.0003048 for a thousandth of a foot, 0.00003048 for a ten-thousandth. Both resolutions occur in
// the same station, so the conversion has to follow each word and not the file.
TEST(BadInputFeet, GsiLengthsInFeetAreMetresWithOneWarning) {
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.write("pieds.gsi", readAll(fixturePath("bad_input/feet_readings.gsi")));
    GSI gsi(path, config);
    CapturedDiagnostics diags;
    gsi.parse_niv(diags);
    // Fatal on purpose: the next line indexes the first traverse and its first span, which exist
    // only if this holds.
    ASSERT_EQ(traverses(*gsi.contenu_niv), Strings{"RA: A1->B1"});
    const PorteeNiv &p = gsi.contenu_niv->listeCheminements[0].portees[0];
    EXPECT_DOUBLE_EQ(*p.altiDep->alti, 32808399 * 0.0003048); // 10000 m, not 32808 m
    // 4921 thousandths of a foot, that is 4.921 ft or 1.4999208 m.
    EXPECT_DOUBLE_EQ(p.lectArr.lectureMire, 4921 * 0.0003048);
    EXPECT_DOUBLE_EQ(p.lectArr.distance, 65617 * 0.0003048);
    EXPECT_DOUBLE_EQ(p.lectArr.stdDev, 3 * 0.0003048);
    // 39370 ten-thousandths of a foot, that is 3.937 ft or 1.1999976 m; with the factor of the
    // backsight it would come out ten times too large.
    EXPECT_DOUBLE_EQ(p.lectAvt.lectureMire, 39370 * 0.00003048);
    EXPECT_DOUBLE_EQ(p.lectAvt.distance, 656168 * 0.00003048);
    EXPECT_DOUBLE_EQ(*p.recap.alti, 32809383 * 0.0003048);
    const std::string notice = feetNotice(path);
    const Strings lines = diags.lines();
    // Several lengths of the record are in feet, yet the notice is said once for the whole file.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), notice), 1);
    EXPECT_EQ(gsi.notices, Strings{notice});
    // A second parse says it once again, not twice.
    gsi.parse_niv(diags);
    EXPECT_EQ(gsi.notices, Strings{notice});
}

// Here the figures carry their decimal point, so one factor, 0.3048, serves all of them. They
// agree with each other in feet: 171.62073 + 4.6 - 3.24 = 172.98073, the altitude expected after
// the foresight.
TEST(BadInputFeet, DatLengthsInFeetAreMetresWithOneWarning) {
    const ParsedDat p = parseDat(readAll(fixturePath("bad_input/feet_readings.dat")));
    ASSERT_EQ(traverses(p.content), Strings{"RA: R1->1001"});
    const PorteeNiv &span = p.content.listeCheminements[0].portees[0];
    EXPECT_DOUBLE_EQ(*span.altiDep->alti, 171.62073 * 0.3048);
    EXPECT_DOUBLE_EQ(span.lectArr.lectureMire, 4.6 * 0.3048);
    EXPECT_DOUBLE_EQ(span.lectArr.distance, 20.0 * 0.3048);
    EXPECT_DOUBLE_EQ(span.lectAvt.lectureMire, 3.24 * 0.3048);
    EXPECT_DOUBLE_EQ(span.lectAvt.distance, 20.7 * 0.3048);
    ASSERT_TRUE(span.recap.alti);
    EXPECT_DOUBLE_EQ(*span.recap.alti, 172.98073 * 0.3048);
    ASSERT_EQ(p.notices.size(), 1u);
    // Only the start of the notice is compared; the next check then looks for the full line,
    // exactly once, among the diagnostics.
    EXPECT_TRUE(startsWith(p.notices[0], "WARNING : longueurs en pieds converties en mètres")) << p.notices[0];
    EXPECT_EQ(std::count(p.diags.begin(), p.diags.end(), p.notices[0]), 1);
}

// A point name that fills its column is written with a blank after it: the field book the
// program writes reads back, and so does the observation file made from it.
TEST(BadInputColumns, SixteenCharacterPointNameGoesThroughThePipeline) {
    // Takes one record through both conversions, each step reading what the previous one wrote:
    // GSI to field book, field book to observation file. A name that ran into the next column
    // would show up at the second reading.
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string record = dir.write("seize.gsi", readAll(fixturePath("bad_input/sixteen_character_point.gsi")));
    CapturedDiagnostics diags;
    GSI gsi(record, config);
    gsi.parse_niv(diags);
    const std::string carnetPath = to_carnet_niv(gsi, diags);
    const std::string written = readAll(carnetPath);
    // The leading line break pins the name to the first column. The single blank after its 16
    // characters is what separates it from the reading; without it the two would read as one word,
    // "PT123456789012341.50000".
    EXPECT_NE(written.find("\nPT12345678901234 1.50000        nan "), std::string::npos) << written;
    Carnet carnet(carnetPath, config);
    carnet.parse_niv(diags);
    EXPECT_EQ(traverses(*carnet.contenu_niv), Strings{"RA: PT12345678901234->1001"});
    const ObsWriteResult obs = to_obs_niv(carnet, false, diags);
    EXPECT_NE(readAll(obs.path).find("4              PT12345678901234 1001           0.30000 "), std::string::npos)
        << readAll(obs.path);
}

// Builds the model in memory, so no reader can refuse the values first and the checks of the
// writers are tested on their own. With no source line to point to, the messages name the point or
// the pair of points instead.
TEST(BadInputWriters, UnprintableFiguresStopTheWriting) {
    CapturedDiagnostics said;
    // A reading of the model that no reader gives any more: the writers refuse it too.
    ObservationNiv obs;
    obs.idPt = "A";
    obs.typeObs = ReadingKind::Backsight;
    obs.lectureMire = INFINITY;
    obs.distance = 10;
    ContentFileNiv content;
    CheminementNiv chem;
    PorteeNiv span;
    // A copy, so that obs can be changed and used again further down after the span has been moved
    // into the content.
    span.lectArr = obs;
    chem.addPortee(std::move(span));
    content.addCheminement(std::move(chem));
    TempDir dir;
    Config config(writeConfig(dir));
    const std::string path = dir.file("x.carnet");
    Carnet carnet(path, config, File::forWriting);
    try {
        carnet.writeCarnetNiv(path, content, said);
        FAIL() << "an infinite reading was written";
    } catch (const ValueError &e) {
        EXPECT_EQ(std::string(e.what()),
                  "La lecture du point A ne peut pas être écrite dans le carnet : « inf » refusé : une lecture sur "
                  "mire est un nombre fini entre -100000 et 100000 m.");
    }
    // A point name that cannot stand in a column.
    std::string out;
    // The reading is made valid again so that the blank in the name is the only reason left to
    // refuse.
    obs.lectureMire = 1.5;
    obs.idPt = "A B";
    try {
        LigneCarnetNiv::appendObs(out, obs);
        FAIL() << "a point name with a blank was written";
    } catch (const ValueError &e) {
        EXPECT_EQ(std::string(e.what()), "Le nom de point « A B" + kNameRule);
    }
    // A height difference of the observation file.
    Denivelee dn;
    dn.origin = "A";
    dn.target = "B";
    // Finite but far out of range, with a valid sigma beside it: the value alone must cause the
    // refusal.
    dn.value = 1e308;
    dn.sigma = 0.001;
    EXPECT_THROW(LigneObs::checkWritable(dn), ValueError);
    dn.value = 0.5;
    // The value is now acceptable and the sigma is not. A nan compares false with any bound, so a
    // test such as "less than the minimum or more than the maximum" would let it through;
    // finiteness has to be checked for itself.
    dn.sigma = NAN;
    try {
        LigneObs::checkWritable(dn);
        FAIL() << "a nan sigma was accepted";
    } catch (const ValueError &e) {
        EXPECT_EQ(std::string(e.what()), "La dénivelée de A à B ne peut pas être écrite dans le fichier "
                                         "d'observations : « nan » refusé : un écart-type est un nombre fini.");
    }
}

// Input of any length must give a message a person can read, whether it is thrown as an error, as
// for the field book line, or written to the diagnostics, as for the GSI word.
TEST(BadInputMessages, LongLinesAreQuotedByTheirStart) {
    // A field book line of a megabyte with too few columns.
    const std::string line = std::string(1 << 20, 'x') + "\n";
    LigneCarnetNiv l;
    try {
        l.parseLine(line, 4);
        FAIL() << "no error";
    } catch (const ValueError &e) {
        const std::string message = e.what();
        // The size counts bytes, and accents and guillemets take two each in UTF-8; the limit
        // leaves room for them around the quoted start.
        EXPECT_LT(message.size(), 400u);
        // The quote keeps the first 80 characters, and the ellipsis tells the reader that the line
        // goes on.
        EXPECT_NE(message.find("« " + std::string(80, 'x') + "… »"), std::string::npos) << message;
    }
    // A GSI word of a megabyte.
    CapturedDiagnostics diags;
    GSIdatablock b;
    // No exception is expected from this call: one that escaped would fail the test. What the
    // reader has to say about the word goes to diags, whose whole text is measured.
    b.readGSIDataBlock("99" + std::string(1 << 20, '9') + " \n", diags, 1);
    EXPECT_LT(diags.text().size(), 400u);
}

} // namespace
