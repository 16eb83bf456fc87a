// orvane-cli on broken records and field books: exit 1 for the file, its message on standard
// output, and the files of an earlier conversion left as they were.
#include "Core/Common/Text.h"
#include "CliTestHelpers.h"
#include "support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

struct BadFile {
    const char *fixture;  // in bad_input/
    const char *base;     // the name of the outputs beside it
    const char *excerpt;  // part of the message
};

TEST(CliBadInput, EachBrokenFileFailsAloneAndReplacesNothing) {
    const BadFile cases[] = {
        {"truncated_word.gsi", "truncated_word", "Ligne 4 : le mot « 332.08+0014 » est tronqué"},
        {"angle_unit_on_reading.gsi", "angle_unit_on_reading", "Ligne 4 : unité « 2 » (400 gon) refusée"},
        {"tab_in_point_name.gsi", "tab_in_point_name", "Ligne 4 : le nom de point « PT\t001 »"},
        {"infinite_reading.dat", "infinite_reading", "Ligne 3 : « inf » refusé"},
        {"star_point_name.dat", "star_point_name", "Ligne 4 : le nom de point « *46 »"},
        {"negative_distance.carnet", "negative_distance", "Ligne 3 : « -20.00000 » refusé"},
        {"forty_digit_reading.carnet", "forty_digit_reading", "Ligne 3 : « 1234567890123456789012345678901234567890 »"},
        {"infinite_deviation.carnet", "infinite_deviation", "Ligne 3 : « inf » refusé"},
    };
    for (const BadFile &c : cases) {
        TempDir dir;
        writeConfig(dir);
        dir.write(c.fixture, readAll(fixturePath(std::string("bad_input/") + c.fixture)));
        const std::string base = c.base;
        // What an earlier, good conversion wrote.
        if (!endsWith(c.fixture, ".carnet"))
            dir.write(base + ".carnet", "carnet d'hier\n");
        dir.write(base + ".obs", "observations d'hier\n");
        const CliRun run = cli(dir, std::string("convertir '") + c.fixture + "'");
        const std::string out = run.all();
        EXPECT_EQ(run.status, 1) << c.fixture;
        EXPECT_NE(out.find(c.excerpt), std::string::npos) << out;
        if (!endsWith(c.fixture, ".carnet")) {
            EXPECT_EQ(readAll(dir.file(base + ".carnet")), "carnet d'hier\n") << c.fixture;
        }
        EXPECT_EQ(readAll(dir.file(base + ".obs")), "observations d'hier\n") << c.fixture;
    }
}

TEST(CliBadInput, RecordsInFeetAreConvertedWithOneWarning) {
    for (const char *fixture : {"feet_readings.gsi", "feet_readings.dat"}) {
        TempDir dir;
        writeConfig(dir);
        dir.write(fixture, readAll(fixturePath(std::string("bad_input/") + fixture)));
        const CliRun run = cli(dir, std::string("convertir --vers carnet ") + fixture);
        const std::string out = run.all();
        EXPECT_EQ(run.status, 0) << out;
        const std::string notice = feetNotice(fixture);
        // Once as the reader's diagnostic line, once as the notice the user must see.
        std::size_t count = 0;
        for (std::size_t at = out.find(notice); at != std::string::npos; at = out.find(notice, at + 1))
            ++count;
        EXPECT_EQ(count, 2u) << out;
        // The field book is in metres: 4.6 ft is 1.40208 m.
        const std::string carnet = readAll(dir.file("feet_readings.carnet"));
        EXPECT_NE(carnet.find(std::string(fixture).back() == 't' ? "1.40208" : "1.49992"), std::string::npos)
            << carnet;
    }
}

} // namespace
