// SHA-256 against the FIPS 180 examples, UUIDs of version 4, and ISO 8601
// times to microseconds UTC.

#include <common/Sha256.h>
#include <results/Time.h>
#include <common/Uuid.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

TEST(Sha256, GivesTheFipsExampleDigests)
{
    struct Case {
        std::string text;
        const char* digest;
    };
    // The lengths lie around the 64-byte block. Three bytes and none fit one block with their
    // padding; 56 bytes leave no room for the 0x80 byte and the 8-byte length, so a second block
    // follows; 112 bytes fill two blocks with padding; a million is exactly 15625 blocks, so the
    // padding has a block of its own.
    const Case cases[] = {
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        // Cut to 20 characters so that a failure does not print the million-byte text.
        SCOPED_TRACE(c.text.substr(0, 20) + " (" + std::to_string(c.text.size()) + " bytes)");
        EXPECT_EQ(talvane_common::Sha256Hex(c.text), c.digest);
    }
}

TEST(Sha256, GivesTheSameDigestInPiecesOfAnySize)
{
    const std::string text(1000, 'q');
    // 55 bytes are the most that one block holds with its padding (55 + 1 + 8 = 64) and 56 the
    // first too many; 63, 64 and 65 end just before, on and after a block's edge, so input must
    // carry over between Update calls.
    for (std::size_t piece : {1u, 3u, 55u, 56u, 63u, 64u, 65u, 999u}) {
        SCOPED_TRACE(piece);
        talvane_common::Sha256 sha;
        // substr clips the last piece: pieces of 999 are followed by one of 1 byte.
        for (std::size_t at = 0; at < text.size(); at += piece)
            sha.Update(text.substr(at, piece));
        const auto digest = sha.Final();
        std::string hex;
        char two[3];
        for (auto byte : digest) {
            std::snprintf(two, sizeof two, "%02x", byte);
            hex += two;
        }
        EXPECT_EQ(hex, talvane_common::Sha256Hex(text));
    }
}

TEST(Uuid, IsVersion4InLowercaseAndNeverRepeats)
{
    // The third group starts with the version, 4; the fourth with 8, 9, a or b, the variant bits
    // 10.
    const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto id = talvane_common::NewUuidV4();
        ASSERT_TRUE(id);
        EXPECT_TRUE(std::regex_match(*id, form)) << *id;
        EXPECT_TRUE(seen.insert(*id).second) << *id;
    }
}

TEST(IsoTime, ReadsDatesTimesFractionsAndZoneOffsets)
{
    struct Case {
        const char* text;
        long long us;
    };
    // Offsets are taken off to reach UTC: 21:20:01 less +02:00 and 14:50:01 less -0430 are both
    // 19:20:01. A time without a zone counts as UTC, and digits past the microsecond are cut, not
    // rounded: .123456789 gives 123456.
    const Case cases[] = {
        {"1970-01-01T00:00:00Z", 0},
        {"1970-01-01", 0},
        {"2026-12-23T19:20:01+00:00", 1798053601000000LL},
        {"2026-12-23T19:20:01Z", 1798053601000000LL},
        {"2026-12-23T19:20:01", 1798053601000000LL},
        {"2026-12-23 19:20:01", 1798053601000000LL},
        {"2026-12-23T21:20:01+02:00", 1798053601000000LL},
        {"2026-12-23T14:50:01-0430", 1798053601000000LL},
        {"2026-12-23T19:20:01.5Z", 1798053601500000LL},
        {"2026-12-23T19:20:01.123456789Z", 1798053601123456LL},
        {"2026-12-23T19:20Z", 1798053600000000LL},
        {"2024-02-29T00:00:00Z", 1709164800000000LL},
        {"1969-12-31T23:59:59Z", -1000000LL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto us = talvane_results::ParseIsoTimeUs(c.text);
        ASSERT_TRUE(us);
        EXPECT_EQ(*us, c.us);
    }
}

TEST(IsoTime, RefusesWhatIsNoTime)
{
    // 2023-02-29 is refused where 2024-02-29 above is read, as only 2024 is a leap year.
    for (const char* text : {"", "yesterday", "2026-13-01", "2026-02-30", "2023-02-29", "2026-12-23T25:00:00Z",
                             "2026-12-23T19:20:01+", "2026-12-23T19:20:01 UTC", "2026-12-23T19:20:01.Z",
                             "26-12-23", "2026-12-23T19"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(talvane_results::ParseIsoTimeUs(text));
    }
}

}  // namespace
