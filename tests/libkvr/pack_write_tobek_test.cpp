// Packs libkvr writes, as Tobek takes, lists and extracts them: every input, in order, byte for
// byte, whatever its length, the smallest pictures last included; and every pack of two or more
// pictures taken for a pack by IsSupported, from the head or through a handle.
#include <gtest/gtest.h>

#include <algorithm>

#include "kvr.h"
#include "kvr_fixtures.h"
#include "tobek_test_support.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::Variant;

namespace {

// The pack of `pictures` as kvr_pack_write writes it, also written to `path`.
Bytes WritePack(const std::string& path, const std::vector<Bytes>& pictures) {
  std::vector<const void*> starts;
  std::vector<size_t> sizes;
  for (const Bytes& picture : pictures) {
    starts.push_back(picture.data());
    sizes.push_back(picture.size());
  }
  size_t size = 0;
  EXPECT_EQ(kvr_pack_write(starts.data(), sizes.data(), pictures.size(), nullptr, 0, &size), KVR_OK) << path;
  Bytes pack(size + 1, 0xA5);
  size_t written = 0;
  EXPECT_EQ(kvr_pack_write(starts.data(), sizes.data(), pictures.size(), pack.data(), size, &written), KVR_OK) << path;
  EXPECT_EQ(written, size) << path;
  EXPECT_EQ(pack.back(), 0xA5) << path << ": written past the pack";
  pack.pop_back();
  fixtures::WriteFileBytes(path, pack);
  return pack;
}

// The records of GetArchiveInfo's listing, none on failure.
std::vector<Bytes> List(const char* buf, LongPtr len, uint32_t flag, const std::string& why) {
  HLOCAL list = nullptr;
  const int32_t rc = GetArchiveInfo(buf, len, flag, &list);
  EXPECT_EQ(rc, Ok) << why;
  if (rc != Ok) return {};
  return tobek_test::RecordsOf(tobek_test::TakeBlock(list));
}

Bytes Extract(const std::string& path, uint32_t position, const std::string& why) {
  HLOCAL block = nullptr;
  const int32_t rc = GetFile(path.c_str(), static_cast<LongPtr>(position),
                             reinterpret_cast<char*>(&block), host_blocks::kFileToMemory, nullptr, 0);
  EXPECT_EQ(rc, Ok) << why;
  return rc == Ok ? tobek_test::TakeBlock(block) : Bytes{};
}

struct Case {
  const char* name;
  std::vector<Bytes> pictures;
  uint32_t wantPadding;  // zero bytes after the last picture
};

std::vector<Case> Cases() {
  const Bytes dc1x1 = MakeImage(Variant::ShortDC, 1, 1, 1);    // 8 bytes
  const Bytes dc5x1 = MakeImage(Variant::ShortDC, 5, 1, 2);    // 16
  const Bytes dc3x2 = MakeImage(Variant::ShortDC, 3, 2, 3);    // 18
  const Bytes dc4x3 = MakeImage(Variant::ShortDC, 4, 3, 4);    // 30
  const Bytes dc13x1 = MakeImage(Variant::ShortDC, 13, 1, 5);  // 32
  const Bytes pp3x1 = MakeImage(Variant::Shortpp, 3, 1, 6);    // 39
  const Bytes pp3x3 = MakeImage(Variant::Shortpp, 3, 3, 7);    // 42
  const Bytes PP1x1 = MakeImage(Variant::ShortPP, 1, 1, 8);    // 519
  const Bytes PP16 = MakeImage(Variant::ShortPP, 16, 16, 9);   // 774
  const Bytes long8 = MakeImage(Variant::Long8, 3, 3, 10);     // 537
  const Bytes long4 = MakeImage(Variant::Long4, 2, 1, 11);     // 49
  const Bytes dc = MakeImage(Variant::ShortDC, 7, 5, 12);      // 76

  std::vector<Bytes> many;
  for (uint32_t k = 0; k < 150; ++k) {
    const Variant variant = fixtures::kAllVariants[k % 5];
    uint32_t width = 1 + k % 7;
    const uint32_t height = 1 + k % 3 * 2;
    if (variant == Variant::Long4 && width * height % 2 == 1) ++width;  // it holds no odd count
    many.push_back(MakeImage(variant, width, height, k));
  }
  many.push_back(dc1x1);

  return {
      {"one 8-bit picture", {PP16}, 0},
      {"one 1x1 direct-colour picture, 8 bytes", {dc1x1}, 32},
      {"three 8-byte pictures", {dc1x1, dc1x1, dc1x1}, 240},
      {"a tiny picture first", {dc1x1, PP16}, 0},
      {"a 16-byte picture last", {PP16, dc5x1}, 240},
      {"an 18-byte picture last", {pp3x1, dc3x2}, 238},
      {"a 30-byte picture last", {long8, dc4x3}, 226},
      {"a 32-byte picture last", {pp3x3, dc13x1}, 224},
      {"odd lengths off the 4-byte grid", {pp3x1, PP1x1, long4, pp3x3, dc, dc1x1}, 32},
      {"every variant", {PP16, dc, pp3x3, long8, long4}, 0},
      {"tiny pictures among others", {dc5x1, dc1x1, pp3x1, dc3x2, dc1x1, dc4x3}, 153},
      {"151 pictures of every variant and size", many, 32},
  };
}

TEST(PackWriteAgainstTobek, TobekListsAndExtractsExactlyTheInputs) {
  int counter = 0;
  for (const Case& c : Cases()) {
    const std::string path = fixtures::ScratchPath("pack" + std::to_string(counter++) + ".dat");
    const Bytes pack = WritePack(path, c.pictures);

    // Back to back from the first byte, then the padding of zeros.
    Bytes want;
    for (const Bytes& picture : c.pictures) want.insert(want.end(), picture.begin(), picture.end());
    want.resize(want.size() + c.wantPadding, 0);
    ASSERT_EQ(pack.size(), want.size()) << c.name;
    EXPECT_TRUE(pack == want) << c.name;

    const host_blocks::ExactBlock block(pack);
    const std::vector<Bytes> fromFile = List(path.c_str(), 0, host_blocks::kFileInput, c.name);
    const std::vector<Bytes> fromMemory = List(block.address(), block.length(), host_blocks::kMemoryInput, c.name);
    ASSERT_EQ(fromFile.size(), c.pictures.size()) << c.name;
    ASSERT_EQ(fromMemory.size(), c.pictures.size()) << c.name;
    uint32_t position = 0;
    for (uint32_t k = 0; k < c.pictures.size(); ++k) {
      const std::string why = std::string(c.name) + ", entry " + std::to_string(k);
      const uint32_t length = static_cast<uint32_t>(c.pictures[k].size());
      EXPECT_TRUE(fromFile[k] == tobek_test::ExpectedRecord(position, length, k)) << why;
      EXPECT_TRUE(fromMemory[k] == tobek_test::ExpectedRecord(position, length, k)) << why;
      EXPECT_TRUE(Extract(path, position, why) == c.pictures[k]) << why;
      position += length;
    }
    tobek_test::ExpectNothingHeld(0, c.name);
  }
}

TEST(PackWriteAgainstTobek, OneByteLessOfPaddingAndTheLastPictureIsLost) {
  // The padding is exactly what the walk needs to see a last picture of 17 to 31 bytes (the
  // pictures after the first are long enough for the probe).
  const std::vector<Bytes> pictures = {MakeImage(Variant::Shortpp, 5, 5), MakeImage(Variant::ShortPP, 4, 4),
                                       MakeImage(Variant::ShortDC, 3, 2)};
  const Bytes pack = WritePack(fixtures::ScratchPath("padded.dat"), pictures);
  ASSERT_EQ(pack.size(), 50u + 534 + 18 + 14);
  const host_blocks::ExactBlock whole(pack);
  EXPECT_EQ(List(whole.address(), whole.length(), host_blocks::kMemoryInput, "whole").size(), 3u);
  const host_blocks::ExactBlock cut(pack.data(), pack.size() - 1);
  EXPECT_EQ(List(cut.address(), cut.length(), host_blocks::kMemoryInput, "cut").size(), 2u);
}

// Tobek's IsSupported of the file `path` (holding `pack`), given the file's head as a viewer
// reads it (2 KiB, zeros after the end) and given a handle on the file.
struct Probes {
  int32_t head;
  int32_t handle;
};

Probes Probe(const std::string& path, const Bytes& pack) {
  Bytes head(pack.begin(), pack.begin() + static_cast<long>(std::min<size_t>(pack.size(), 2048)));
  head.resize(2048, 0);
  const int32_t fromHead = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(head.data()));
  const PlatformFile file = PlatformOpenRead(NarrowPath(path.c_str()), false);
  EXPECT_NE(file, kInvalidFile);
  const int32_t fromHandle = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(file));
  PlatformClose(file);
  return Probes{fromHead, fromHandle};
}

TEST(PackWriteAgainstTobek, TobekTakesEveryPackOfTwoOrMorePicturesForAPack) {
  // The probe reads 256 bytes right after the first picture; the cases' later pictures are far
  // fewer bytes than that, the first picture up to 8 KiB (beyond the head a viewer shows).
  const Bytes big = MakeImage(Variant::ShortDC, 64, 64, 1);  // 8198 bytes
  const Bytes tiny = MakeImage(Variant::ShortDC, 2, 2, 2);   // 14
  const Bytes small = MakeImage(Variant::Shortpp, 3, 3, 3);  // 42
  const Bytes mid = MakeImage(Variant::ShortPP, 4, 4, 4);    // 534
  const std::vector<std::vector<Bytes>> cases = {
      {big, tiny}, {big, small}, {big, tiny, tiny}, {mid, tiny}, {tiny, tiny}, {small, small, tiny}, {big, mid},
  };
  int counter = 0;
  for (const std::vector<Bytes>& pictures : cases) {
    const std::string why = "case " + std::to_string(counter);
    const std::string path = fixtures::ScratchPath("probed" + std::to_string(counter++) + ".dat");
    const Bytes pack = WritePack(path, pictures);
    const Probes probes = Probe(path, pack);
    EXPECT_EQ(probes.head, 1) << why << ": from the head";
    EXPECT_EQ(probes.handle, 1) << why << ": through a handle";
    const host_blocks::ExactBlock block(pack);
    EXPECT_EQ(List(block.address(), block.length(), host_blocks::kMemoryInput, why).size(), pictures.size()) << why;
  }
  // A pack of one picture is the picture's bytes: no probe takes it for a pack.
  const std::string path = fixtures::ScratchPath("probed-one.dat");
  const Bytes pack = WritePack(path, {mid});
  EXPECT_TRUE(pack == mid);
  const Probes probes = Probe(path, pack);
  EXPECT_EQ(probes.head, 0);
  EXPECT_EQ(probes.handle, 0);
  tobek_test::ExpectNothingHeld(0, "probes");
}

}  // namespace
