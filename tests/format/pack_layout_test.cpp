// The padding a pack writer puts after the last picture, held to lengths worked out by hand from
// the walk's window and the probe's read.
#include <gtest/gtest.h>

#include "pack_layout.h"

namespace {

TEST(PackTailPadding, GivesTheWalkItsWindowAndTheProbeItsRead) {
  struct Case {
    const char* why;
    uint32_t count;
    // Length of the pack before padding, including pictures between the first and the last.
    uint64_t length;
    uint32_t first, last;
    uint32_t want;
  };
  // Two needs compete and the larger wins: the last picture plus padding must reach 32 bytes, and
  // with several pictures 256 bytes must follow the first. With 18 following, that is 14 against
  // 238. A need of 16, 20 or 24 is raised to 32, since such a tail cannot be read, while 15, 6 and
  // 1 stand.
  const Case cases[] = {
      {"one picture of 32 bytes or more: nothing", 1, 774, 774, 774, 0},
      {"one picture of 8 bytes: a whole window of zeros", 1, 8, 8, 8, 32},
      {"one of 16 bytes: 32 (16 would leave a window that cannot be read)", 1, 16, 16, 16, 32},
      {"one of 17 bytes: the window ends with the pack", 1, 17, 17, 17, 15},
      {"one of 31 bytes", 1, 31, 31, 31, 1},
      {"two, 256 bytes follow the first already", 2, 774 + 300, 774, 300, 0},
      {"two, 40 follow the first: 216 more for the probe", 2, 774 + 40, 774, 40, 216},
      {"two, 18 follow: the probe's 238 cover the window too", 2, 42 + 18, 42, 18, 238},
      {"three of 8 bytes: 240 after the first", 3, 24, 8, 8, 240},
      {"two, 250 follow: a 6-byte tail is fine", 2, 774 + 250, 774, 250, 6},
      {"two, 236 follow: a 20-byte tail cannot be read, so 32", 2, 774 + 236, 774, 236, 32},
      {"two, 240 follow, the last of 12 bytes: its window needs 32, not 16", 2, 774 + 240, 774, 12, 32},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PackTailPadding(c.count, c.length, c.first, c.last), c.want) << c.why;
  }
}

}  // namespace
