// GetPluginInfo hands out Tobek's four strings by the common copy rule.
#include <gtest/gtest.h>

#include "tobek_test_support.h"

namespace {

TEST(GetPluginInfo, HandsOutTobeksStrings) {
  struct Case {
    int32_t index;
    int32_t textSize;
    const char* wantText;  // the bytes copied, compared over `want` bytes
    int32_t want;
  };
  const Case cases[] = {
      {0, 100, "00AM", 5},
      {0, 5, "00AM", 5},
      {0, 4, "00AM", 4},  // no terminator
      {0, 0, "", 0},
      {1, 100, "Tobek - KVR extract library ver0.02", 36},
      {2, 64, "*.KVR", 6},
      {3, 64, "KVR pack", 9},
      {4, 64, "", 0},
      {-1, 64, "", 0},
  };
  for (const Case& c : cases) {
    char text[100];
    std::memset(text, tobek_test::kMarkerByte, sizeof text);
    const int32_t have = GetPluginInfo(c.index, text, c.textSize);
    EXPECT_EQ(have, c.want) << "index " << c.index << ", size " << c.textSize;
    EXPECT_EQ(std::memcmp(text, c.wantText, static_cast<size_t>(have)), 0) << "index " << c.index;
    EXPECT_EQ(static_cast<uint8_t>(text[have]), tobek_test::kMarkerByte)
        << "index " << c.index << ": a byte past the count was written";
  }
}

}  // namespace
