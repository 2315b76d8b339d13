/*
 * Checks CopyPluginInfo against a table of four strings, by the count it returns, the bytes it
 * copies and the fill it leaves alone after them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "plugin_info.h"

namespace {

const PluginInfoTable kTable = {{"00AM", "description", "*.KVR", "KVR pack"}};

struct CopyCase {
  const char* why;
  int32_t index;
  int32_t textSize;
  int32_t want;
  const char* wantBytes;  // the first `want` bytes of the buffer
};

TEST(CopyPluginInfo, CopiesByTheRule) {
  const CopyCase cases[] = {
      {"room to spare", 0, 100, 5, "00AM"},
      {"exactly the string and its zero", 0, 5, 5, "00AM"},
      {"one short: no terminator", 0, 4, 4, "00AM"},
      {"nothing asked", 0, 0, 0, ""},
      {"negative size", 0, -5, 0, ""},
      {"pattern", 2, 64, 6, "*.KVR"},
      {"type name", 3, 64, 9, "KVR pack"},
      {"index past the table", 4, 64, 0, ""},
      {"negative index", -1, 64, 0, ""},
  };
  for (const CopyCase& c : cases) {
    char text[128];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(CopyPluginInfo(kTable, c.index, text, c.textSize), c.want) << c.why;
    // The count includes the terminating zero when it fits: "00AM" gives 5 with room for 5, but 4
    // with room for 4. That copy has no terminator, so the comparison goes by length and not as a
    // C string.
    EXPECT_EQ(std::memcmp(text, c.wantBytes, static_cast<size_t>(c.want)), 0) << c.why;
    // Nothing beyond the count is touched.
    for (size_t i = static_cast<size_t>(c.want); i < sizeof text; ++i) {
      ASSERT_EQ(text[i], '#') << c.why << " at " << i;
    }
  }
}

}  // namespace
