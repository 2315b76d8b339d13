// Entry names: how an index is written, how a host's name is checked and read back, and the size
// of a list block.
#include <gtest/gtest.h>

#include "entry_name.h"
#include "tobek_test_support.h"

namespace {

TEST(FormatEntryName, WritesAtLeastThreeDigitsAndTheSuffix) {
  struct Case {
    uint32_t index;
    const char* want;
  };
  // Three digits are a minimum, not a width: 7 is padded to 007, while 1000 keeps its four digits.
  // The largest index needs ten digits, four characters of suffix and the terminator, so the
  // buffer must hold at least 15 characters.
  const Case cases[] = {{0, "000.KVR"},    {7, "007.KVR"},       {42, "042.KVR"},
                        {999, "999.KVR"},  {1000, "1000.KVR"},   {12345, "12345.KVR"},
                        {4294967295u, "4294967295.KVR"}};
  for (const Case& c : cases) {
    char name[kEntryNameCapacity];
    // Filled with a letter so that a missing terminator shows as extra characters in the
    // comparison.
    std::memset(name, 'x', sizeof name);
    const uint32_t length = FormatEntryName(c.index, name);
    EXPECT_STREQ(name, c.want) << "index " << c.index;
    // The returned length leaves out the terminator: 7 for 007.KVR.
    EXPECT_EQ(length, std::strlen(c.want)) << "index " << c.index;
  }
}

TEST(ParseEntryName, AcceptsTheListedFormAndReadsTheIndexLikeACInteger) {
  struct Case {
    const char* why;
    const char* name;
    bool ignoreCase;
    // Wider than the index itself, so that numbers beyond 32 bits and negative ones can be told
    // from real entries.
    int64_t want;  // the index, or -1000 for BadName, or -2000 for any index beyond 32 bits
  };
  // Neither value is the expected index of a case; -1 could not serve, because "-01.KVR" really
  // reads as -1.
  constexpr int64_t kRefused = -1000;
  constexpr int64_t kBeyondEveryIndex = -2000;
  // Two forms are accepted. In the short form the dot is the 4th character, and the three before
  // it are read leniently, with spaces, signs and trailing letters allowed. The long form needs
  // four or more digits without a leading zero, directly followed by the suffix. 4294968296 is
  // 2^32 + 1000: cut to 32 bits it would name entry 1000, so it must come back whole.
  const Case cases[] = {
      {"first entry", "000.KVR", false, 0},
      {"entry 1", "001.KVR", false, 1},
      {"entry 999", "999.KVR", false, 999},
      {"1000.KVR, the listing's name of entry 1000", "1000.KVR", false, 1000},
      {"five digits", "12345.KVR", false, 12345},
      {"the largest index", "4294967295.KVR", false, 4294967295},
      {"2^32 + 1000 does not wrap to 1000", "4294968296.KVR", false, 4294968296},
      {"twenty digits stay beyond every index", "99999999999999999999.KVR", false, kBeyondEveryIndex},
      {"four digits, case ignored", "1000.kVr", true, 1000},
      {"four digits, small letters compared byte for byte", "1000.kvr", false, kRefused},
      {"a leading zero is no listed name", "01000.KVR", false, kRefused},
      {"0000.KVR: a leading zero", "0000.KVR", false, kRefused},
      {"four digits and a cut suffix", "1000.KV", false, kRefused},
      {"four digits, no suffix", "1000", false, kRefused},
      {"four digits, no dot", "1000xKVR", false, kRefused},
      {"four digits: characters after the suffix are not looked at", "1000.KVR;1", false, 1000},
      {"three digits and a fourth character that is no digit: the old rule", "100a.KVR", false, kRefused},
      {"white space first: the old rule, whose dot must be the 4th", " 1000.KVR", false, kRefused},
      {"small letters, compared byte for byte", "001.kvr", false, kRefused},
      {"small letters, case ignored", "001.kvr", true, 1},
      {"mixed case, case ignored", "002.kVr", true, 2},
      {"the dot is compared exactly even when case is ignored", "001_KVR", true, kRefused},
      {"the dot with its case bit cleared is not a dot", "001\x0eKVR", true, kRefused},
      {"characters after the 7th are not looked at", "001.KVR.bak", false, 1},
      {"6 characters, ending in .KVR", "01.KVR", false, kRefused},
      {"empty", "", false, kRefused},
      {"no digit: entry 0", "abc.KVR", false, 0},
      {"digits stop at the first non-digit", "1a2.KVR", false, 1},
      {"leading white space is skipped", " \t7.KVR", false, 7},
      {"a plus sign", "+12.KVR", false, 12},
      {"a minus sign gives a negative index", "-01.KVR", false, -1},
      {"white space after the sign ends the number", "- 1.KVR", false, 0},
  };
  for (const Case& c : cases) {
    // Each name on the heap at its exact length: a read past its terminator is caught.
    const tobek_test::ExactString name(c.name);
    // A marker that no accepted name in the table yields, so a write on refusal is noticed.
    int64_t index = 0x5A5A5A5A;
    const Reason why = ParseEntryName(name.c_str(), c.ignoreCase, &index);
    if (c.want == kRefused) {
      EXPECT_EQ(why, Reason::BadName) << c.why;
      EXPECT_EQ(index, 0x5A5A5A5A) << c.why << ": index written on refusal";
    } else {
      EXPECT_EQ(why, Reason::Done) << c.why;
      if (c.want == kBeyondEveryIndex) {
        // The exact value for such a long number is left open; it only has to lie above the
        // largest 32-bit index, so that it matches no entry.
        EXPECT_GT(index, int64_t{UINT32_MAX}) << c.why;
      } else {
        EXPECT_EQ(index, c.want) << c.why;
      }
    }
  }
}

TEST(ListBlockLength, IsOneRecordSizePerRecordPlusOneAndRefusesToWrap) {
  // Each size is tried at both ends of the range of counts, since the largest count that fits
  // depends on it.
  for (const uint32_t size : {428u, 448u, 828u, 848u}) {
    const std::string why = "records of " + std::to_string(size) + " bytes";
    uint32_t length = 0;
    EXPECT_TRUE(ListBlockLength(0, size, &length)) << why;
    // An empty list still needs its one extra byte, so the length is never 0.
    EXPECT_EQ(length, 1u) << why;
    EXPECT_TRUE(ListBlockLength(3, size, &length)) << why;
    EXPECT_EQ(length, 3u * size + 1) << why;
    // The 1 is taken off before dividing to leave room for the extra byte. For 428-byte records
    // this gives 10034970, a length of 4294967161; one record more would pass 4294967295.
    const uint32_t most = (UINT32_MAX - 1) / size;  // the largest count whose block fits in 32 bits
    EXPECT_TRUE(ListBlockLength(most, size, &length)) << why;
    EXPECT_EQ(length, most * size + 1) << why;
    // Set to a value that is no length of these records, so the check after the refusal can see a
    // write.
    length = 7;
    EXPECT_FALSE(ListBlockLength(most + 1, size, &length)) << why;
    EXPECT_EQ(length, 7u) << why << ": nothing written when the length would wrap";
  }
}

}  // namespace
