// The window scan and the walk, on memory blocks of exactly the pack's length, on files through
// the block reader, and on a scripted window reader that shows which windows the walk asks for.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "block_read.h"
#include "kvr_fixtures.h"
#include "kvr_picture.h"
#include "pack_scan.h"
#include "reason_print.h"
#include "tobek_test_support.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using tobek_test::ExactBlock;

namespace {

// ---- ScanForImage ----

// `window` bytes on the heap, with a DC 4x4 header (38 bytes long) at `at` when `at` >= 0.
Bytes WindowWithHeaderAt(int32_t window, int32_t at) {
  Bytes bytes(static_cast<size_t>(window), 0xEE);
  if (at >= 0) {
    const Bytes header = fixtures::ShortHeader("DC", 4, 4);
    // std::copy does not check for room, so `at` plus the header's size must stay within `window`.
    std::copy(header.begin(), header.end(), bytes.begin() + at);
  }
  return bytes;
}

// Offsets 0, 4, 8 and so on are tested while offset < window - 16. A window of 20 gives offset <
// 4, so 0 alone; 21 gives offset < 5, so 0 and 4; 32 ends at 12 and 256 at 236.
TEST(ScanForImage, TestsEveryFourthOffsetBelowWindowMinus16) {
  struct Case {
    const char* why;
    int32_t window;
    int32_t headerAt;  // -1: none
    // Counted from the window's start, not from the header: with the header at 8 and 38 available,
    // the 38-byte image passes although 30 bytes remain from its own position.
    uint32_t available;
    int32_t want;
  };
  const Case cases[] = {
      {"header at 0", 32, 0, 0, 0},
      {"header at 12, the last offset of a later window", 32, 12, 0, 12},
      {"header at 16 lies outside a later window's offsets", 32, 16, 0, -1},
      {"header at 2 is off the grid", 32, 2, 0, -1},
      {"header at 236, the last offset of a first window", 256, 236, 0, 236},
      {"window of 16 tests nothing, even a header at 0", 16, 0, 0, -1},
      {"window of 17 tests offset 0", 17, 0, 0, 0},
      {"window of 20 tests offset 0 only", 20, 4, 0, -1},
      {"window of 21 reaches offset 4", 21, 4, 0, 4},
      {"available is not reduced by the offset: 38 fits in 38", 32, 8, 38, 8},
      {"an image longer than available is passed over", 32, 8, 37, -1},
      {"no header", 256, -1, 0, -1},
  };
  for (const Case& c : cases) {
    // The window lives on the heap with its exact size: a read past it is caught.
    const ExactBlock window(WindowWithHeaderAt(c.window, c.headerAt));
    ImageHeaderInfo header;
    // The pattern shows whether the scan touched the header: after a miss totalLength must still
    // read 0xA5A5A5A5.
    std::memset(&header, 0xA5, sizeof header);
    const int32_t have = ScanForImage(window.data(), c.available, &header, c.window);
    EXPECT_EQ(have, c.want) << c.why;
    EXPECT_EQ(header.totalLength, have >= 0 ? 38u : 0xA5A5A5A5u) << c.why << ": header written only when found";
  }
}

// ---- WalkPack over layouts ----

struct Found {
  std::vector<PackEntry> entries;
  int stopAfter = -1;  // stop the walk at this index
};

// The walk's action; `context` must point to a Found. The entry is stored before the stop is
// decided, so the one at `stopAfter` is kept too: stopAfter = 1 leaves two entries.
WalkStep Collect(void* context, const PackEntry& entry, uint32_t index) {
  Found& found = *static_cast<Found*>(context);
  EXPECT_EQ(index, found.entries.size()) << "indexes count up from 0";
  found.entries.push_back(entry);
  return static_cast<int>(index) == found.stopAfter ? WalkStep::Stop : WalkStep::GoOn;
}

std::string Describe(const std::vector<PackEntry>& entries) {
  std::ostringstream out;
  out << "[";
  for (const PackEntry& e : entries) out << " " << e.position << ":" << e.length;
  out << " ]";
  return out.str();
}

// Where an entry lies: what a layout wants of the walk.
struct At {
  uint32_t position;
  uint32_t length;
};

struct Layout {
  const char* why;
  Bytes pack;
  std::vector<At> want;         // positions from the pack's start
  bool fileOnly = false;        // the layout needs a particular place in a file
  Bytes prefix = {};            // file-only: the bytes before the pack
};

Bytes Image(Variant variant, uint32_t w, uint32_t h, uint32_t seed = 1) {
  return MakeImage(variant, w, h, seed);
}

// `drop` must not exceed the size, or the unsigned subtraction wraps to a huge length. Cutting a
// few bytes off the end leaves the length claimed by the header unchanged, so the image then runs
// past the end of its pack.
Bytes Truncated(Bytes bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// The rows shared by the memory and the file test. They expect the walk to look on from the exact
// end of an image in steps of 4, to try a few multiples of 4 as well, and to jump at most once by
// a leading offset word.
std::vector<Layout> Layouts() {
  const Bytes pp3 = Image(Variant::Shortpp, 3, 3);    // 42 bytes: ends 2 before a multiple of 4
  const Bytes pp22 = Image(Variant::ShortPP, 2, 2);   // 522
  const Bytes dc44 = Image(Variant::ShortDC, 4, 4);   // 38
  const Bytes l8 = Image(Variant::Long8, 2, 2);       // 532
  const Bytes l4 = Image(Variant::Long4, 2, 2);       // 50
  const Bytes dc11 = Image(Variant::ShortDC, 1, 1);   // 8
  std::vector<Layout> rows;
  rows.push_back({"one image at the start", PackBuilder().Add(pp22).bytes(), {{0, 522}}});
  // 522 is 2 past a multiple of 4, so the second image is found only if the walk looks exactly
  // where the first one ended.
  rows.push_back({"three variants back to back, the later ones off the grid",
                  PackBuilder().Add(pp22).Add(dc44).Add(l4).bytes(),
                  {{0, 522}, {522, 38}, {560, 50}}});
  // Ends and gaps add up: 532 + 4 = 536, 574 + 8 = 582, 632 + 12 = 644. 12 is the last offset a
  // 32-byte window tests.
  rows.push_back({"gaps of 4, 8 and 12 after each image",
                  PackBuilder().Add(l8).Gap(4).Add(dc44).Gap(8).Add(l4).Gap(12).Add(pp22).bytes(),
                  {{0, 532}, {536, 38}, {582, 50}, {644, 522}}});
  rows.push_back({"a gap of 16 after an image on the grid ends the pack",
                  PackBuilder().Add(l8).Gap(16).Add(pp22).bytes(), {{0, 532}}});
  // Steps of 4 from the end at 42 give 42, 46, 50 and 54 and miss 44. The re-alignment tries 44,
  // 48, 52 and 56; the next two rows take the last of these and the first position beyond them.
  rows.push_back({"42-byte pp 3x3, then PP at 44: found by the re-alignment",
                  PackBuilder().Add(pp3).Gap(2).Add(pp22).bytes(), {{0, 42}, {44, 522}}});
  rows.push_back({"the re-alignment reaches the 4th multiple of 4 (56)",
                  PackBuilder().Add(pp3).Gap(14).Add(pp22).bytes(), {{0, 42}, {56, 522}}});
  rows.push_back({"the re-alignment stops before 60",
                  PackBuilder().Add(pp3).Gap(18).Add(pp22).bytes(), {{0, 42}}});
  rows.push_back({"first image 236 bytes in", PackBuilder().Gap(236).Add(pp22).bytes(),
                  {{236, 522}}});
  rows.push_back({"first image 240 bytes in, no offset word", PackBuilder().Gap(240).Add(pp22).bytes(),
                  {}});
  rows.push_back({"under 256 bytes: the 32-byte first window reaches offset 12",
                  PackBuilder().Gap(12).Add(dc44).bytes(), {{12, 38}}});
  rows.push_back({"under 256 bytes: offset 16 is not tested",
                  PackBuilder().Gap(16).Add(dc44).bytes(), {}});
  rows.push_back({"leading offset word 300", PackBuilder().OffsetWord(300).Gap(296).Add(pp22).bytes(),
                  {{300, 522}}});
  rows.push_back({"leading offset word, image 12 past it",
                  PackBuilder().OffsetWord(300).Gap(308).Add(pp22).bytes(), {{312, 522}}});
  // Steps of 4 from 301 stay odd and pass the image by; 304 is the first multiple of 4 after 301.
  rows.push_back({"leading offset word 301 off the grid, image at 304 by the re-alignment",
                  PackBuilder().OffsetWord(301).Gap(300).Add(pp22).bytes(), {{304, 522}}});
  // A word of 0 points back at the pack's own start, so a walk that followed it repeatedly would
  // not end. The image at 304 stays unfound.
  rows.push_back({"leading offset word 0: no second jump, no loop",
                  PackBuilder().OffsetWord(0).Gap(300).Add(pp22).bytes(), {}});
  rows.push_back({"leading offset word past the end",
                  PackBuilder().OffsetWord(100000).Gap(300).Add(pp22).bytes(), {}});
  rows.push_back({"leading offset word 0xFFFFFFFF",
                  PackBuilder().OffsetWord(0xFFFFFFFFu).Gap(300).Add(pp22).bytes(), {}});
  // The third image starts at 76, claims 582 bytes and has 581 left. The two before it are still
  // reported, and the walk ends with Done, not with an error.
  rows.push_back({"an image that runs past the end ends the walk before it",
                  PackBuilder().Add(dc44).Add(dc44).Raw(Truncated(Image(Variant::ShortPP, 8, 8), 1)).bytes(),
                  {{0, 38}, {38, 38}}});
  // The cut image lies at 46 in a pack of 80 bytes. From the window's start at 38 there are 42
  // bytes, enough for 38, so ScanForImage accepts it; from 46 there are 34, so the walk must check
  // the end again itself.
  rows.push_back({"found 8 bytes into the window, it fits from the window's start but not its own",
                  PackBuilder().Add(dc44).Gap(8).Raw(Truncated(dc44, 4)).bytes(), {{0, 38}}});
  rows.push_back({"an 8-byte image at the very end leaves under 16 bytes: not found",
                  PackBuilder().Add(pp22).Add(dc11).bytes(), {{0, 522}}});
  for (size_t tail : {15, 16, 20, 31, 32, 40}) {
    rows.push_back({"filler after the last image (15, 16, 20, 31, 32 or 40 bytes)",
                    PackBuilder().Add(pp22).Add(dc44).Gap(tail).bytes(), {{0, 522}, {522, 38}}});
  }

  // Multiples of 4 count from the beginning of the file, not from where the pack starts: pp 3x3
  // at 1001 ends at 1043, and the next image at 1044 is found by the re-alignment.
  Layout unaligned{"pack at 1001: the grid is the file's", PackBuilder().Add(pp3).Gap(1).Add(pp22).bytes(),
                   {{0, 42}, {43, 522}}, true, Bytes(1001, 0xEE)};
  // This row would fail in memory: with the pack at 0, pp 3x3 ends at 42 and the next image lies
  // at 43, which neither steps of 4 from 42 nor multiples of 4 reach.
  rows.push_back(unaligned);
  // start + word passes 2^32. Wrapped, it would land on the image in front of the pack.
  Bytes prefix = PackBuilder().Gap(500).Add(pp22).bytes();
  // 500 + 522 = 1022, so this cuts 22 bytes instead of padding. The header at 500 remains and its
  // 522 bytes fit within the whole file, so a wrapped jump would report an entry and fail the row.
  prefix.resize(1000, 0xEE);
  Layout wrap{"pack at 1000, offset word 2^32 - 500: past the end, not at 500",
              PackBuilder().OffsetWord(0xFFFFFFFFu - 499).Gap(300).Add(pp22).bytes(), {}, true, prefix};
  rows.push_back(wrap);
  return rows;
}

std::vector<At> Shifted(const std::vector<At>& entries, uint32_t by) {
  std::vector<At> out;
  for (const At& e : entries) out.push_back({e.position + by, e.length});
  return out;
}

// The walk's entries are where `want` says, and each carries its own header's description.
bool Same(const std::vector<PackEntry>& have, const std::vector<At>& want) {
  if (have.size() != want.size()) return false;
  for (size_t i = 0; i < have.size(); ++i) {
    if (have[i].position != want[i].position || have[i].length != want[i].length) return false;
    if (have[i].header.totalLength != have[i].length) return false;
  }
  return true;
}

std::string Describe(const std::vector<At>& entries) {
  std::ostringstream out;
  out << "[";
  for (const At& e : entries) out << " " << e.position << ":" << e.length;
  out << " ]";
  return out.str();
}

TEST(WalkPack, FindsTheImagesOfEveryLayoutInMemory) {
  for (const Layout& row : Layouts()) {
    if (row.fileOnly) continue;
    const ExactBlock block(row.pack);
    Found found;
    const Reason why = WalkPack(MemoryPackInput(block.data(), block.size()), 0, Collect, &found);
    EXPECT_EQ(why, Reason::Done) << row.why;
    EXPECT_TRUE(Same(found.entries, row.want))
        << row.why << ": have " << Describe(found.entries) << ", want " << Describe(row.want);
  }
}

TEST(WalkPack, FindsTheImagesOfEveryLayoutInAFileAtAbsolutePositions) {
  int fileNumber = 0;
  for (const Layout& row : Layouts()) {
    std::vector<Bytes> prefixes;
    if (row.fileOnly) {
      prefixes.push_back(row.prefix);
    } else {
      prefixes.push_back({});
      // 1000 is a multiple of 4, so the file's grid and the pack's own coincide and `want` needs
      // just a shift.
      prefixes.push_back(Bytes(1000, 0xEE));
    }
    for (const Bytes& prefix : prefixes) {
      Bytes content = prefix;
      content.insert(content.end(), row.pack.begin(), row.pack.end());
      const std::string path =
          tobek_test::FileWith("walk" + std::to_string(fileNumber++) + ".kvr", content);
      const PlatformFile file = PlatformOpenRead(NarrowPath(path.c_str()), false);
      ASSERT_NE(file, kInvalidFile);
      const uint32_t start = static_cast<uint32_t>(prefix.size());
      Found found;
      // The walk gets the size of the whole file, not of the pack, and reports positions from the
      // file's beginning, hence the shifted `want`.
      const Reason why =
          WalkFilePack(file, static_cast<uint32_t>(content.size()), start, Collect, &found);
      PlatformClose(file);
      const std::vector<At> want = Shifted(row.want, start);
      EXPECT_EQ(why, Reason::Done) << row.why << " (start " << start << ")";
      EXPECT_TRUE(Same(found.entries, want)) << row.why << " (start " << start << "): have "
                                             << Describe(found.entries) << ", want " << Describe(want);
    }
  }
}

TEST(WalkPack, StopsWhenTheActionSaysSo) {
  const ExactBlock block(tobek_test::BackToBack(Variant::ShortDC, 4, 4, 5).bytes());
  Found found;
  found.stopAfter = 1;
  // A stop asked for by the action is a normal end, not a failure: entries 0 and 1 of the five are
  // kept.
  EXPECT_EQ(WalkPack(MemoryPackInput(block.data(), block.size()), 0, Collect, &found), Reason::Done);
  EXPECT_EQ(found.entries.size(), 2u);
}

// ---- the windows a walk asks for ----

// Serves windows from `pack`, records each request, and fails the request numbered `failAt`.
struct ScriptedReader {
  Bytes pack;
  std::vector<int> failing;  // request numbers that fail, from 0
  std::vector<std::pair<uint32_t, uint32_t>> asked;  // position, count
};

Reason ReadScripted(void* context, uint32_t position, uint32_t count, uint8_t* buffer) {
  ScriptedReader& reader = *static_cast<ScriptedReader*>(context);
  // Recorded before the outcome is decided, so failed requests appear in `asked` too, and a
  // request's number is its place in that list.
  reader.asked.emplace_back(position, count);
  const int number = static_cast<int>(reader.asked.size()) - 1;
  for (int failing : reader.failing) {
    if (failing == number) return Reason::ReadFailed;
  }
  EXPECT_LE(uint64_t{position} + count, reader.pack.size()) << "a window past the end was asked for";
  // The expectation above does not leave the function, so this return keeps memcpy inside `pack`.
  // The sum is made in 64 bits so that it cannot wrap.
  if (uint64_t{position} + count > reader.pack.size()) return Reason::ReadFailed;
  std::memcpy(buffer, reader.pack.data() + position, count);
  return Reason::Done;
}

std::string Describe(const std::vector<std::pair<uint32_t, uint32_t>>& asked) {
  std::ostringstream out;
  out << "[";
  for (const auto& a : asked) out << " " << a.first << "+" << a.second;
  out << " ]";
  return out.str();
}

// Windows after the first start where an image ends: 774, 2 * 774 = 1548 and, if at least 32 bytes
// of tail follow, 3 * 774 = 2322. A failed first window is asked for again with 32 bytes; a later
// failure ends the walk with ReadFailed and no second try, and the entries found so far stay.
TEST(WalkPack, AsksForOneWindowPerImageAndNeverForPixels) {
  struct Case {
    const char* why;
    size_t tail;
    std::vector<int> failing;
    Reason want;
    size_t wantEntries;
    std::vector<std::pair<uint32_t, uint32_t>> wantAsked;
  };
  // Three 774-byte PP 16x16 images at 0, 774 and 1548, then `tail` filler bytes.
  const Case cases[] = {
      {"pack ends with its last image", 0, {}, Reason::Done, 3, {{0, 256}, {774, 32}, {1548, 32}}},
      {"a 40-byte tail costs one more window", 40, {}, Reason::Done, 3,
       {{0, 256}, {774, 32}, {1548, 32}, {2322, 32}}},
      {"a 16- to 31-byte tail is not read: it cannot hold a window", 31, {}, Reason::Done, 3,
       {{0, 256}, {774, 32}, {1548, 32}}},
      {"a failed first window is asked again with 32 bytes", 0, {0}, Reason::Done, 3,
       {{0, 256}, {0, 32}, {774, 32}, {1548, 32}}},
      {"both first windows fail", 0, {0, 1}, Reason::ReadFailed, 0, {{0, 256}, {0, 32}}},
      {"the window after entry 0 fails; entry 0 stays handed over", 0, {1}, Reason::ReadFailed, 1,
       {{0, 256}, {774, 32}}},
      {"the window after entry 1 fails", 40, {2}, Reason::ReadFailed, 2, {{0, 256}, {774, 32}, {1548, 32}}},
  };
  for (const Case& c : cases) {
    ScriptedReader reader;
    reader.pack = tobek_test::BackToBack(Variant::ShortPP, 16, 16, 3).Gap(c.tail).bytes();
    reader.failing = c.failing;
    Found found;
    const Reason why = WalkPack(
        ReaderPackInput(static_cast<uint32_t>(reader.pack.size()), ReadScripted, &reader), 0,
        Collect, &found);
    EXPECT_EQ(why, c.want) << c.why;
    EXPECT_EQ(found.entries.size(), c.wantEntries) << c.why;
    EXPECT_EQ(reader.asked, c.wantAsked)
        << c.why << ": have " << Describe(reader.asked) << ", want " << Describe(c.wantAsked);
  }
}

}  // namespace
