// The look over a file's bytes before its lines are read: the one-pass look the processor's
// vector instructions allow must find what the look a megabyte at a time finds, on every
// stretch a file is looked at in, whatever the bytes.
#include "Core/Common/TextLook.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

void expectSameLook(const std::string &bytes, std::size_t from, std::size_t to, const std::string &what) {
    std::vector<std::size_t> lookedAt, lookedAtPortable;
    const TextLook look = lookOverText(bytes, from, to, [&](std::size_t end) { lookedAt.push_back(end); });
    const TextLook portable =
        lookOverTextPortable(bytes, from, to, [&](std::size_t end) { lookedAtPortable.push_back(end); });
    ASSERT_EQ(look.valid, portable.valid) << what;
    if (!look.valid)
        return;
    EXPECT_EQ(look.crs, portable.crs) << what;
    EXPECT_EQ(look.crlfs, portable.crlfs) << what;
    EXPECT_EQ(look.hasNul, portable.hasNul) << what;
    EXPECT_EQ(look.starts, portable.starts) << what;
    EXPECT_EQ(look.firstBlankOpening, portable.firstBlankOpening) << what;
    // Both tell the end of the stretch last, and never a byte before one told already.
    if (from == to)
        return;
    ASSERT_FALSE(lookedAt.empty()) << what;
    EXPECT_EQ(lookedAt.back(), to) << what;
    EXPECT_TRUE(std::is_sorted(lookedAt.begin(), lookedAt.end())) << what;
}

// The first byte of a character at or after `at`.
std::size_t characterStart(const std::string &bytes, std::size_t at) {
    while (at < bytes.size() && (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80)
        ++at;
    return at;
}

TEST(TextLook, FindsLineEndsCarriageReturnsAndBlankOpenings) {
    const std::string bytes = "a\r\nb\n\r\n  c\rd\n\té\n";
    const TextLook look = lookOverText(bytes, 0, bytes.size(), [](std::size_t) {});
    EXPECT_TRUE(look.valid);
    EXPECT_EQ(look.crs, 3u);
    EXPECT_EQ(look.crlfs, 2u);
    EXPECT_FALSE(look.hasNul);
    EXPECT_EQ(look.starts, (std::vector<std::size_t>{3, 5, 7, 13}));
    EXPECT_EQ(look.firstBlankOpening, 1u); // the line "\r\n"
    EXPECT_FALSE(lookOverText(std::string("ab\xC3", 3), 0, 3, [](std::size_t) {}).valid);
    EXPECT_TRUE(lookOverText(std::string("a\0b", 3), 0, 3, [](std::size_t) {}).hasNul);
}

TEST(TextLook, OnePassFindsWhatTheLookAMegabyteAtATimeFinds) {
    // Texts of every length around the 64 bytes the one-pass look takes together, made of
    // the bytes that matter to it: line ends, carriage returns, NUL bytes, blanks, and
    // characters of two, three and four bytes, here and there cut short or stray.
    const std::vector<std::string> pieces = {"a", "Z", " ", "\t", "\n", "\r", "\r\n", std::string(1, '\0'),
                                             "é", "€", "😀", "°", "\xC3", "\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes;
        const std::size_t length = random() % 300;
        // Mostly valid text: the stray and cut pieces come in one text out of four.
        const std::size_t usable = round % 4 == 0 ? pieces.size() : 12;
        while (bytes.size() < length)
            bytes += pieces[random() % usable];
        const std::size_t half = characterStart(bytes, bytes.size() / 2);
        expectSameLook(bytes, 0, bytes.size(), "whole " + std::to_string(round));
        expectSameLook(bytes, 0, half, "first half " + std::to_string(round));
        expectSameLook(bytes, half, bytes.size(), "second half " + std::to_string(round));
    }
}

TEST(TextLook, OnePassAgreesOverMegabytesAndTheirEdges) {
    // A text of a few megabytes: lines of every length, a carriage return at the end of a
    // 64-byte piece before the line feed that starts the next, characters across the
    // megabyte edges; then the same made invalid near its end.
    std::string bytes;
    std::mt19937 random(8);
    while (bytes.size() < (std::size_t(3) << 20) + 100) {
        bytes += std::string(random() % 150, 'x');
        bytes += random() % 3 == 0 ? "é\r\n" : random() % 2 ? "\n" : "  \n";
    }
    const std::size_t crAt = (std::size_t(1) << 20) - 1;
    bytes.replace(crAt, 2, "\r\n");
    expectSameLook(bytes, 0, bytes.size(), "megabytes");
    const std::size_t half = characterStart(bytes, bytes.size() / 2);
    expectSameLook(bytes, 0, half, "megabytes, first half");
    expectSameLook(bytes, half, bytes.size(), "megabytes, second half");
    bytes[bytes.size() - 5] = '\xFF';
    expectSameLook(bytes, 0, bytes.size(), "megabytes, a stray byte at the end");
    EXPECT_FALSE(lookOverText(bytes, 0, bytes.size(), [](std::size_t) {}).valid);
}

} // namespace
