// libkvr's C API on its own: versions and names, what probe and pack answer for files worked out
// by hand, where a pack ends inside a picture, the pack layout's limits, arguments and files it
// refuses, and the same answers from many threads at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <thread>

#include "kvr.h"
#include "kvr_fixtures.h"
#include "libkvr_test_support.h"

using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using libkvr_test::Bytes;

namespace {

// Works on its own copy, so the caller's picture stays whole for the next row. drop must not
// exceed the length: the subtraction is unsigned and would wrap to a huge resize.
Bytes Cut(Bytes bytes, size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

Bytes Joined(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST(Api, VersionAndNames) {
  EXPECT_EQ(kvr_version(), uint32_t{KVR_VERSION});
  // The major number starts at bit 16, the minor at bit 8 and the patch fills the low byte, so
  // minor and patch must stay below 256 or they spill into the field above.
  EXPECT_EQ(kvr_version(), (uint32_t{KVR_VERSION_MAJOR} << 16) | (KVR_VERSION_MINOR << 8) | KVR_VERSION_PATCH);
  EXPECT_EQ(std::string(kvr_version_string()), std::to_string(KVR_VERSION_MAJOR) + "." +
                                                   std::to_string(KVR_VERSION_MINOR) + "." +
                                                   std::to_string(KVR_VERSION_PATCH));
  const std::pair<kvr_variant, const char*> names[] = {{KVR_VARIANT_AUTO, "auto"}, {KVR_VARIANT_PP, "PP"},
                                                       {KVR_VARIANT_DC, "DC"},     {KVR_VARIANT_pp, "pp"},
                                                       {KVR_VARIANT_LONG8, "long8"}, {KVR_VARIANT_LONG4, "long4"}};
  // Compared with case: "PP" and "pp" name different variants.
  for (const auto& name : names) EXPECT_STREQ(kvr_variant_name(name.first), name.second);
  // A value outside the six named ones gives a null pointer, unlike kvr_strerror below, which has
  // a fallback text. Callers that print a name have to check for it.
  EXPECT_EQ(kvr_variant_name(static_cast<kvr_variant>(6)), nullptr);
  // Every error has words of its own.
  std::set<std::string> seen;
  // Walks the codes as consecutive integers, so a new error belongs between KVR_OK and
  // KVR_EOVERFLOW without a gap, or the last bound here moves with it.
  for (int e = KVR_OK; e <= KVR_EOVERFLOW; ++e) seen.insert(kvr_strerror(static_cast<kvr_error>(e)));
  // The set drops repeated texts, so two codes sharing one message, or a code in the range
  // answered with the fallback, makes or risks a count that no longer matches.
  EXPECT_EQ(seen.size(), size_t{KVR_EOVERFLOW} + 1);
  EXPECT_STREQ(kvr_strerror(static_cast<kvr_error>(KVR_EOVERFLOW + 1)), "unknown error");
}

TEST(Api, ProbeTellsPicturesPacksAndNeither) {
  const Bytes pp = MakeImage(Variant::ShortPP, 4, 4);     // 534 bytes
  const Bytes dc = MakeImage(Variant::ShortDC, 5, 2);     // 26
  const Bytes big = MakeImage(Variant::ShortDC, 32, 30);  // 1926: the probe looks past a head of 1792
  const Bytes tiny = MakeImage(Variant::ShortDC, 1, 1);   // 8
  struct Case {
    const char* why;
    Bytes bytes;
    kvr_kind kind;
    // trailing counts the bytes after the picture, missing the bytes its header calls for and the
    // input lacks. No row has both above zero.
    uint64_t trailing, missing;
  };
  // What follows the first picture decides between picture and pack. After the 1926 bytes of big,
  // the 16 bytes of a second header are enough for a pack even with no pixels behind them, while
  // 300 bytes without a header count as trailing.
  const Case cases[] = {
      {"a lone picture", pp, KVR_KIND_PICTURE, 0, 0},
      {"a picture and 10 zeros", Joined({pp, Bytes(10, 0)}), KVR_KIND_PICTURE, 10, 0},
      {"a picture and 100 bytes of no header", Joined({pp, Bytes(100, 0xEE)}), KVR_KIND_PICTURE, 100, 0},
      {"a picture 5 bytes short", Cut(pp, 5), KVR_KIND_PICTURE, 0, 5},
      {"two pictures", PackBuilder().Add(pp).Add(dc).bytes(), KVR_KIND_PACK, 0, 0},
      {"a big first picture and a whole second one", Joined({big, pp}), KVR_KIND_PACK, 0, 0},
      {"a big first picture and the second cut: a cut pack", Joined({big, Cut(pp, 100)}), KVR_KIND_PACK, 0, 0},
      {"a big first picture and the second's header alone", Joined({big, Bytes(pp.begin(), pp.begin() + 16)}),
       KVR_KIND_PACK, 0, 0},
      {"a big first picture and bytes of no header", Joined({big, Bytes(300, 0xEE)}), KVR_KIND_PICTURE, 300, 0},
      {"8 bytes after a big picture: too few for a walk to read a window there", Joined({big, tiny}),
       KVR_KIND_PICTURE, 8, 0},
      {"no header", Bytes(3000, 0xEE), KVR_KIND_NEITHER, 0, 0},
      {"nothing", Bytes(), KVR_KIND_NEITHER, 0, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    kvr_probe_result have;
    // The fill makes a field that the probe leaves unwritten stand out, since the checks expect
    // zeros in trailing, missing and, for packs and neither, in the picture's length.
    std::memset(&have, 0xA5, sizeof have);
    ASSERT_EQ(kvr_probe(c.bytes.data(), c.bytes.size(), &have), KVR_OK) << c.why;
    EXPECT_EQ(have.kind, c.kind) << c.why;
    EXPECT_EQ(have.trailing, c.trailing) << c.why;
    EXPECT_EQ(have.missing, c.missing) << c.why;
    if (c.kind == KVR_KIND_PICTURE) {
      // length is what the header calls for, not what is there: with 5 bytes cut, 529 - 0 + 5 =
      // 534, and with 10 zeros added, 544 - 10 + 0 = 534.
      EXPECT_EQ(have.picture.length, c.bytes.size() - c.trailing + c.missing) << c.why;
      // The first byte suffices to tell the variant because the picture rows start with either pp
      // or big, one short PP and one short DC picture.
      EXPECT_EQ(have.picture.variant, c.bytes[0] == 'P' ? KVR_VARIANT_PP : KVR_VARIANT_DC) << c.why;
    } else {
      EXPECT_EQ(have.picture.length, 0u) << c.why;
    }
    kvr_probe_result fromFile;
    // The counter gives each case a file of its own. The last case writes an empty file, so the
    // file probe meets zero length too.
    const std::string path = libkvr_test::FileOf("probe-case" + std::to_string(n++), c.bytes);
    ASSERT_EQ(kvr_probe_file(path.c_str(), &fromFile), KVR_OK) << c.why;
    // Compares the raw bytes of the whole struct, padding included, so both calls have to set the
    // same bytes and not merely the same fields.
    EXPECT_EQ(std::memcmp(&fromFile, &have, sizeof have), 0) << c.why << ": the file answers otherwise";
  }
}

TEST(Api, APackSaysWhereItEndsInsideAPicture) {
  const Bytes pp = MakeImage(Variant::ShortPP, 4, 4);   // 534 bytes
  const Bytes pp3 = MakeImage(Variant::Shortpp, 3, 3);  // 42: the next picture lies on the grid, at 44
  struct Case {
    const char* why;
    Bytes pack;
    size_t entries;
    // The fields in order: whether a cut was found, where the cut picture starts, how many bytes
    // it needs and how many of them are there.
    kvr_cut want;
  };
  // Worked for the 10 bytes short: the pack is 2 x 534 - 10 = 1058 bytes, the second picture
  // starts at 534, needs 534 and has 1058 - 534 = 524. With 518 dropped, 550 - 534 leaves the 16
  // header bytes. On the grid, 42 is rounded up to 44, where the cut picture starts.
  const Case cases[] = {
      {"a whole pack", PackBuilder().Add(pp).Add(pp).bytes(), 2, {0, 0, 0, 0}},
      {"a whole pack and 20 zeros", PackBuilder().Add(pp).Add(pp).Gap(20).bytes(), 2, {0, 0, 0, 0}},
      {"the second picture 10 bytes short", Cut(PackBuilder().Add(pp).Add(pp).bytes(), 10), 1, {1, 534, 534, 524}},
      {"the second picture's header alone", Cut(PackBuilder().Add(pp).Add(pp).bytes(), 518), 1, {1, 534, 534, 16}},
      {"a cut picture 8 bytes after the last entry", Cut(PackBuilder().Add(pp).Gap(8).Add(pp).bytes(), 1), 1,
       {1, 542, 534, 533}},
      {"a cut picture on the grid after an entry ending off it",
       Cut(PackBuilder().Add(pp3).AlignTo4().Add(pp).bytes(), 1), 1, {1, 44, 534, 533}},
      {"the first picture cut: no entry", Cut(pp, 1), 0, {1, 0, 534, 533}},
      {"a gap of 16: no look reaches the picture after it", Cut(PackBuilder().Add(pp).Gap(16).Add(pp).bytes(), 1), 1,
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    kvr_pack* pack = nullptr;
    // Opening succeeds even when the sole picture is cut and the pack has no entry at all. The cut
    // is reported through kvr_pack_cut, not as an error of the open.
    ASSERT_EQ(kvr_pack_open(c.pack.data(), c.pack.size(), &pack), KVR_OK) << c.why;
    EXPECT_EQ(kvr_pack_count(pack), c.entries) << c.why;
    kvr_cut have;
    // have goes in unset: the call has to write its four fields also when nothing is cut, and then
    // as zeros.
    kvr_pack_cut(pack, &have);
    EXPECT_EQ(have.found, c.want.found) << c.why;
    EXPECT_EQ(have.position, c.want.position) << c.why;
    EXPECT_EQ(have.needs, c.want.needs) << c.why;
    EXPECT_EQ(have.remains, c.want.remains) << c.why;
    kvr_pack_close(pack);
  }
}

TEST(Api, PackEntriesAreNamedAndDescribed) {
  // The 10-byte last entry needs the walk's 32-byte window inside the pack: a tail of filler.
  const Bytes pack =
      PackBuilder().Add(MakeImage(Variant::Long8, 3, 2)).Add(MakeImage(Variant::ShortDC, 2, 1)).Gap(22).bytes();
  kvr_pack* opened = nullptr;
  ASSERT_EQ(kvr_pack_open(pack.data(), pack.size(), &opened), KVR_OK);
  ASSERT_EQ(kvr_pack_count(opened), 2u);
  kvr_entry entry;
  ASSERT_EQ(kvr_pack_entry(opened, 1, &entry), KVR_OK);
  // Names come from the index, counted from 0 and padded to three digits, so the second entry is
  // 001.
  EXPECT_STREQ(entry.name, "001.KVR");
  // The first picture takes a 16-byte header, 256 palette words of 2 bytes and 3 x 2 pixels of one
  // byte, which is 534. The second starts right behind it.
  EXPECT_EQ(entry.position, 16u + 512 + 6);
  EXPECT_EQ(entry.picture.variant, KVR_VARIANT_DC);
  EXPECT_EQ(entry.picture.width, 2u);
  EXPECT_EQ(entry.picture.height, 1u);
  EXPECT_EQ(entry.picture.depth, 24u);
  EXPECT_EQ(entry.picture.length, 10u);
  // Overwrites the good answer from above, so that a write by the failing call can be seen.
  std::memset(&entry, 0xA5, sizeof entry);
  EXPECT_EQ(kvr_pack_entry(opened, 2, &entry), KVR_ENOENTRY);
  EXPECT_EQ(entry.position, 0xA5A5A5A5u) << "written on failure";
  // The entry is 10 bytes long, so 9 is one too few for a raw read. The same 9 bytes are enough
  // for the decodes below, 6 as RGB8 and 2 as indexes, so those fail for their own reasons and not
  // for lack of room.
  Bytes out(9);
  EXPECT_EQ(kvr_pack_read(opened, 1, out.data(), out.size()), KVR_EBUFSIZ);
  EXPECT_EQ(kvr_pack_decode(opened, 5, KVR_FORMAT_RGB8, out.data(), out.size(), nullptr), KVR_ENOENTRY);
  // The entry is direct colour, which has no palette and so no indexes to give.
  EXPECT_EQ(kvr_pack_decode(opened, 1, KVR_FORMAT_INDEX8, out.data(), out.size(), nullptr), KVR_EFORMAT);
  kvr_pack_close(opened);
}

TEST(Api, SizesAndBuffers) {
  struct Case {
    // In order: variant, width, height, depth, length. Several rows leave the length at 0, so the
    // decoded size must come from the sides and the format and not from the stored length.
    kvr_picture_info info;
    kvr_format format;
    kvr_error want;
    size_t wantSize;
  };
  // The size is width x height x bytes per pixel: 3 x 2 x 3 = 18 for RGB8, x 4 = 24 for RGBA8, 3 x
  // 3 x 1 = 9 for indexes. At the largest side, 2048 x 2048 x 4 is 16 MiB, and one more pixel of
  // width is refused.
  const Case cases[] = {
      {{KVR_VARIANT_DC, 3, 2, 24, 18}, KVR_FORMAT_RGB8, KVR_OK, 18},
      {{KVR_VARIANT_DC, 3, 2, 24, 18}, KVR_FORMAT_RGBA8, KVR_OK, 24},
      {{KVR_VARIANT_DC, 3, 2, 24, 18}, KVR_FORMAT_INDEX8, KVR_EFORMAT, 0},
      {{KVR_VARIANT_pp, 3, 3, 4, 42}, KVR_FORMAT_INDEX8, KVR_OK, 9},
      {{KVR_VARIANT_PP, 2048, 2048, 8, 0}, KVR_FORMAT_RGBA8, KVR_OK, size_t{16} << 20},
      {{KVR_VARIANT_PP, 2049, 1, 8, 0}, KVR_FORMAT_RGB8, KVR_ESIZE, 0},
      {{KVR_VARIANT_PP, 1, 1, 8, 0}, static_cast<kvr_format>(0), KVR_EFORMAT, 0},
  };
  for (const Case& c : cases) {
    // 7 is no row's answer, so finding it afterwards proves that a refused call left size alone.
    size_t size = 7;
    EXPECT_EQ(kvr_decoded_size(&c.info, c.format, &size), c.want);
    EXPECT_EQ(size, c.want == KVR_OK ? c.wantSize : 7);
  }
  // A buffer one byte short is refused and left alone.
  const Bytes pp = MakeImage(Variant::Shortpp, 3, 3);
  // The 3 x 3 picture needs 9 index bytes.
  Bytes out(8, 0xA5);
  EXPECT_EQ(kvr_decode(pp.data(), pp.size(), KVR_FORMAT_INDEX8, out.data(), out.size(), nullptr, nullptr), KVR_EBUFSIZ);
  EXPECT_EQ(out, Bytes(8, 0xA5));
  // Pictures shorter than a header probe decode too: a 1 x 1 direct-colour picture in 8 bytes.
  const Bytes tiny = MakeImage(Variant::ShortDC, 1, 1);
  ASSERT_EQ(tiny.size(), 8u);
  // Told of exactly the 3 bytes one RGB8 pixel needs, though out holds 8: a buffer that just fits
  // is enough.
  EXPECT_EQ(kvr_decode(tiny.data(), tiny.size(), KVR_FORMAT_RGB8, out.data(), 3, nullptr, nullptr), KVR_OK);
}

TEST(Api, PaletteWordsAreTheStoredWordsInIndexOrder) {
  // A long 4-bit 2 x 1 picture with palette words laid down by hand: entry k holds 0x8001 + k
  // (the flag set, red 1 + k), the last one 0x7FFF; its one pixel byte is 0x12.
  Bytes long4 = fixtures::LongHeader(false, 2, 1, 48, 1);
  // Words are stored high byte first, so entry 14 is the bytes 0x80, 0x0F and reads back as
  // 0x800F.
  for (uint32_t k = 0; k < 16; ++k) long4.insert(long4.end(), {0x80, static_cast<uint8_t>(1 + k)});
  // The palette starts after the 16-byte header and entry 15 sits 30 bytes into it. Its flag bit
  // is clear, so a reader that forced or dropped the flag would show up against the other entries.
  long4[16 + 30] = 0x7F;
  long4[16 + 31] = 0xFF;
  long4.push_back(0x12);
  // Room for 256 words whatever the variant: the call also clears the slots past the palette, so a
  // 16-word array would be overrun.
  uint16_t words[256];
  std::memset(words, 0xA5, sizeof words);
  uint32_t count = 7;
  ASSERT_EQ(kvr_palette_words(long4.data(), long4.size(), words, &count), KVR_OK);
  EXPECT_EQ(count, 16u);
  for (uint32_t k = 0; k < 15; ++k) EXPECT_EQ(words[k], 0x8001 + k) << "entry " << k;
  EXPECT_EQ(words[15], 0x7FFF);
  EXPECT_EQ(words[16], 0) << "zeros after the palette";
  EXPECT_EQ(words[255], 0);

  const Bytes dc = MakeImage(Variant::ShortDC, 2, 2);
  // No palette is a success with a count of 0, not an error.
  ASSERT_EQ(kvr_palette_words(dc.data(), dc.size(), words, &count), KVR_OK);
  EXPECT_EQ(count, 0u) << "direct colour has no palette";
  count = 7;
  EXPECT_EQ(kvr_palette_words(long4.data(), long4.size() - 1, words, &count), KVR_ETRUNCATED);
  // Starting one byte in leaves no header to recognise, so the answer is a different error from
  // the cut picture's.
  EXPECT_EQ(kvr_palette_words(long4.data() + 1, long4.size() - 1, words, &count), KVR_ENOTKVR);
  EXPECT_EQ(count, 7u) << "written on failure";
}

TEST(Api, PackLayoutTakesExactlyOneWholePictureAndRefusesPacksTooLong) {
  const Bytes pp = MakeImage(Variant::ShortPP, 4, 4);
  // A long 4-bit length field whose doubling wraps past 2^32 to W × H: a reader takes it.
  Bytes wrapped = MakeImage(Variant::Long4, 4, 2);
  // Offset 12 holds the byte count, at two pixels a byte: 4 for 4 x 2. Doubling 0x80000004 gives
  // 2^32 + 8, which is 8 again in 32 bits.
  fixtures::PutBe32(wrapped, 12, 4 + 0x80000000u);
  Bytes longPixels = MakeImage(Variant::Long8, 3, 3);
  // 3 x 3 pixels at one byte each make 9, so 10 disagrees with the sides.
  fixtures::PutBe32(longPixels, 12, 10);
  Bytes longOffset = MakeImage(Variant::Long4, 2, 2);
  fixtures::PutBe32(longOffset, 8, 38);
  Bytes oddLong4 = fixtures::LongHeader(false, 3, 3, 48, 4);
  // The pixel bytes are supplied so that the refusal comes from the header and not from a short
  // file: 4 bytes hold 8 pixels and the sides say 9.
  oddLong4.resize(48 + 4, 0);
  Bytes wide = MakeImage(Variant::ShortPP, 1, 1);
  // The width of a short header lies at offset 2, and 2048 is the largest side taken.
  fixtures::PutBe16(wide, 2, 2049);
  struct Case {
    const char* why;
    Bytes picture;
    kvr_error want;
  };
  const Case cases[] = {
      {"a whole picture", pp, KVR_OK},
      {"the long 4-bit length field wrapped", wrapped, KVR_OK},
      {"no picture", Bytes(40, 0xEE), KVR_ENOTKVR},
      {"nothing", Bytes(), KVR_ENOTKVR},
      {"a PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, KVR_ENOTKVR},
      {"a long header cut short", Bytes(wrapped.begin(), wrapped.begin() + 12), KVR_ENOTKVR},
      {"a long 8-bit length that is not W × H", longPixels, KVR_ENOTKVR},
      {"a long 4-bit offset that is not 48", longOffset, KVR_ENOTKVR},
      {"a long 4-bit picture of 9 pixels", oddLong4, KVR_ENOTKVR},
      {"2049 pixels wide", wide, KVR_ENOTKVR},
      {"a byte short", Cut(pp, 1), KVR_ETRUNCATED},
      {"a byte over", Joined({pp, Bytes(1, 0)}), KVR_ETRAILING},
  };
  for (const Case& c : cases) {
    // Starts from a layout already in use, so that a refusal can be seen to leave length, count
    // and last_length as they were.
    kvr_pack_layout layout{100, 2, 50, 50};
    EXPECT_EQ(kvr_pack_layout_add(&layout, c.picture.data(), c.picture.size()), c.want) << c.why;
    const bool taken = c.want == KVR_OK;
    // The new length has no padding in either taken row: 100 + 534 for the first and 100 + 16 + 32
    // + 4 = 152 for the wrapped one.
    EXPECT_EQ(layout.length, taken ? 100 + c.picture.size() : 100u) << c.why;
    EXPECT_EQ(layout.count, taken ? 3u : 2u) << c.why;
    EXPECT_EQ(layout.last_length, taken ? c.picture.size() : 50u) << c.why;
  }
  // The most a viewer can position in is 2^31 - 1 bytes, padding included.
  kvr_pack_layout layout{0x7FFFFFFFu - 534, 1, 534, 534};
  // Lands exactly on the limit, which is still allowed. The next add goes past it and must not
  // count.
  EXPECT_EQ(kvr_pack_layout_add(&layout, pp.data(), pp.size()), KVR_OK);
  EXPECT_EQ(layout.length, 0x7FFFFFFFu);
  EXPECT_EQ(kvr_pack_layout_add(&layout, pp.data(), pp.size()), KVR_ETOOLARGE);
  EXPECT_EQ(layout.count, 2u);
  uint32_t padding = 7;
  const kvr_pack_layout empty = {};
  // With no picture in the layout there is none to pad after, so this is an error and padding
  // keeps its 7.
  EXPECT_EQ(kvr_pack_layout_padding(&empty, &padding), KVR_EINVAL);
  EXPECT_EQ(padding, 7u);
  size_t size = 0;
  EXPECT_EQ(kvr_pack_write(nullptr, nullptr, 0, nullptr, 0, &size), KVR_EINVAL);
  const void* pictures[] = {pp.data(), pp.data()};
  const size_t sizes[] = {pp.size(), pp.size()};
  // A null buffer of size 0 asks for the size alone. A caller allocates that much and calls again.
  ASSERT_EQ(kvr_pack_write(pictures, sizes, 2, nullptr, 0, &size), KVR_OK);
  EXPECT_EQ(size, 2 * pp.size());  // 534 bytes follow the first picture: no padding
  Bytes out(size - 1);
  EXPECT_EQ(kvr_pack_write(pictures, sizes, 2, out.data(), out.size(), &size), KVR_EBUFSIZ);
}

TEST(Api, FilesThatAreNotToBeRead) {
  const std::string folder = fixtures::ScratchPath("a-folder");
  // The result is not looked at, because a folder left by an earlier run serves just as well.
  mkdir(folder.c_str(), 0777);
  const std::string fifo = fixtures::ScratchPath("a-pipe");
  // mkfifo fails on a path that exists, so a pipe left by an earlier run has to go first.
  unlink(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // Nothing writes to the pipe, so an ordinary blocking open for reading would wait without end.
  // The refusal has to come without such a wait.
  const std::pair<std::string, kvr_error> cases[] = {
      {fixtures::ScratchPath("not-there.kvr"), KVR_EIO}, {folder, KVR_ENOTFILE}, {fifo, KVR_ENOTFILE}};
  for (const auto& c : cases) {
    kvr_probe_result probe;
    EXPECT_EQ(kvr_probe_file(c.first.c_str(), &probe), c.second) << c.first;
    // A marker that is compared and not followed: a failed open must leave the caller's pointer as
    // it was, not set it to null.
    kvr_pack* pack = reinterpret_cast<kvr_pack*>(0x5A5A);
    EXPECT_EQ(kvr_pack_open_file(c.first.c_str(), &pack), c.second) << c.first;
    EXPECT_EQ(pack, reinterpret_cast<kvr_pack*>(0x5A5A)) << c.first;
    void* out = nullptr;
    EXPECT_EQ(kvr_decode_file(c.first.c_str(), KVR_FORMAT_RGB8, &out, nullptr, nullptr, nullptr), c.second) << c.first;
  }
  kvr_probe_result probe;
  EXPECT_EQ(kvr_probe(nullptr, 5, &probe), KVR_EINVAL);
  // Null with a size of 0 is an empty input and gets an answer, while null with a size above 0 is
  // a caller's error.
  EXPECT_EQ(kvr_probe(nullptr, 0, &probe), KVR_OK);
  EXPECT_EQ(probe.kind, KVR_KIND_NEITHER);
  EXPECT_EQ(kvr_pack_count(nullptr), 0u);
  kvr_pack_close(nullptr);
  kvr_free(nullptr);
}

// An open pack read from eight threads at once gives every thread the answers one thread gets.
TEST(LibkvrThreads, EightThreadsDecodeOnePackAsOneDoes) {
  PackBuilder builder;
  for (const fixtures::NamedBytes& image : fixtures::SampleImages()) builder.Add(image.bytes);
  const std::string path = libkvr_test::FileOf("threads.kvr", builder.bytes());
  kvr_pack* pack = nullptr;
  ASSERT_EQ(kvr_pack_open_file(path.c_str(), &pack), KVR_OK);
  const size_t count = kvr_pack_count(pack);
  // Each sample has to come back as an entry, or the threads would compare fewer pictures than the
  // pack was built from.
  ASSERT_EQ(count, fixtures::SampleImages().size());
  auto decodeAll = [&] {
    std::vector<Bytes> decoded;
    for (size_t k = 0; k < count; ++k) {
      void* out = nullptr;
      size_t size = 0;
      // Stops with a short list instead of asserting, since gtest's ASSERT macros cannot be used
      // in a function that returns a value. The comparison with alone then fails.
      if (kvr_pack_decode_alloc(pack, k, KVR_FORMAT_RGBA8, &out, &size, nullptr) != KVR_OK) return decoded;
      decoded.push_back(libkvr_test::Take(out, size));
    }
    return decoded;
  };
  // Decoded before any thread starts, as the answer the threads are held to.
  const std::vector<Bytes> alone = decodeAll();
  ASSERT_EQ(alone.size(), count);
  // Sized before the threads start and not resized after, so each thread can write its own slot
  // without a lock.
  std::vector<std::vector<Bytes>> results(8);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    // t is captured by value because the loop goes on changing it. The rest is shared by reference
    // and has to outlive the threads.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) results[t] = decodeAll();
    });
  }
  // The joins must come before the results are read and before the pack is closed, as the threads
  // use both.
  for (std::thread& thread : threads) thread.join();
  for (const std::vector<Bytes>& result : results) EXPECT_TRUE(result == alone);
  kvr_pack_close(pack);
}

}  // namespace
