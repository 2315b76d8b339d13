// GetArchiveInfo and GetFileInfo: the list block and its records, single entries by name, and
// what the host's variable and record hold after every failure.
#include <gtest/gtest.h>

#include "kvr_fixtures.h"
#include "tobek_test_support.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using tobek_test::ExactBlock;
using tobek_test::ExpectNothingHeld;
using tobek_test::FileWith;

namespace {

using host_blocks::kFileInput;
using host_blocks::kMemoryInput;

// A PP 16x16 at 0, a DC 4x4 at 774 and, after a gap of 8, a long 8-bit 2x2 at 820: 1352 bytes.
PackBuilder ThreeImages() {
  // The images take 774, 38 and 532 bytes, so the second ends at 812, the gap moves the third to
  // 820 and the pack ends at 1352. The gap matters because a walk that assumed images lie back to
  // back would miss the third one.
  return PackBuilder()
      .Add(MakeImage(Variant::ShortPP, 16, 16, 1))
      .Add(MakeImage(Variant::ShortDC, 4, 4, 2))
      .Gap(8)
      .Add(MakeImage(Variant::Long8, 2, 2, 3));
}

// The input of one call: a file with the pack `offset` bytes in, or the pack as a memory block.
struct Input {
  // The path is used only while block is null, so a file input must leave block empty. The flag is
  // set separately and has to agree with that choice.
  std::string path;
  // Sole ownership makes Input movable but not copyable, which is why the case tables below move
  // their inputs in.
  std::unique_ptr<ExactBlock> block;
  int32_t offset = 0;
  uint32_t flag = kFileInput;
  // The pointer leads into this object's own string or block, so the Input has to outlive the call
  // that receives it.
  const char* buf() const { return block ? block->address() : path.c_str(); }
  // The second argument of both functions has two meanings: the block's length for memory input,
  // the pack's start within the file for file input.
  int32_t len() const { return block ? block->length() : offset; }
};

// The offset is used twice, as the number of bytes put before the pack and as the argument of the
// call. Tests that need the two to differ overwrite input.offset afterwards.
Input FileInput(const std::string& name, const Bytes& pack, int32_t offset = 0,
                uint32_t flag = kFileInput) {
  Input input;
  // A negative offset is clamped before the cast, since as a size_t it would become an enormous
  // lead. The call still gets the negative value through input.offset.
  input.path = FileWith(name, pack, static_cast<size_t>(offset < 0 ? 0 : offset));
  input.offset = offset;
  input.flag = flag;
  return input;
}

Input MemoryInput(const Bytes& pack, uint32_t flag = kMemoryInput) {
  Input input;
  input.block.reset(new ExactBlock(pack));
  input.flag = flag;
  return input;
}

// The records of a successful listing, or none (with a failure recorded) otherwise.
std::vector<Bytes> List(const Input& input) {
  // The variable starts from a marker rather than null, so that a call which leaves it unwritten
  // can be told from one that stored a result.
  HLOCAL list = tobek_test::Marker();
  const int32_t rc = GetArchiveInfo(input.buf(), input.len(), input.flag, &list);
  // EXPECT is used because the ASSERT macros return without a value and do not compile in a
  // function that returns one. The explicit return below then keeps a failed call's handle from
  // being unpacked.
  EXPECT_EQ(rc, Ok);
  if (rc != Ok) return {};
  return tobek_test::RecordsOf(tobek_test::TakeBlock(list));
}

// ---- GetArchiveInfo ----

TEST(GetArchiveInfo, ListsOneRecordPerImageAtAbsolutePositions) {
  struct Case {
    const char* why;
    PackBuilder pack;
    bool memory;
    int32_t offset;  // file input: where the pack starts in the file
    // Passed on unchanged, so a row can try flag values other than the two named constants, such
    // as 0x0005 for memory and 0x0100 for a file.
    uint32_t flag;
  };
  const Case cases[] = {
      {"one PP 16x16 at the start of a file", PackBuilder().Add(MakeImage(Variant::ShortPP, 16, 16)),
       false, 0, kFileInput},
      {"one PP 16x16 in memory", PackBuilder().Add(MakeImage(Variant::ShortPP, 16, 16)), true, 0,
       kMemoryInput},
      {"three images, a file", ThreeImages(), false, 0, kFileInput},
      {"three images, memory input kind 5", ThreeImages(), true, 0, 0x0005},
      {"flag 0x0100 is still file input", ThreeImages(), false, 0, 0x0100},
      {"a pack 1000 bytes into the file lists positions from the file's start", ThreeImages(), false,
       1000, kFileInput},
      {"a 16-byte tail: the images before it are listed (file)", ThreeImages().Gap(16), false, 0, kFileInput},
      {"a 31-byte tail: the images before it are listed (memory)", ThreeImages().Gap(31), true, 0,
       kMemoryInput},
      {"a 20-byte tail after a pack at 1000", ThreeImages().Gap(20), false, 1000, kFileInput},
  };
  // Numbers the scratch files. Only the chosen branch of the conditional below is evaluated, so
  // memory rows do not advance it.
  int n = 0;
  for (const Case& c : cases) {
    const Input input = c.memory ? MemoryInput(c.pack.bytes(), c.flag)
                                 : FileInput("list" + std::to_string(n++), c.pack.bytes(), c.offset, c.flag);
    const std::vector<Bytes> records = List(input);
    // A wrong count ends the test here, because the loop indexes both lists with the same k. Tail
    // rows expect the same count as without the tail, as a gap adds no entry.
    ASSERT_EQ(records.size(), c.pack.entries().size()) << c.why;
    for (uint32_t k = 0; k < records.size(); ++k) {
      const fixtures::PackEntryAt& e = c.pack.entries()[k];
      // Expected positions are the builder's own plus the pack's start in the file: the third
      // image of the pack at 1000 must be listed at 820 + 1000 = 1820. Memory rows have offset 0,
      // so their positions count from the block's start.
      EXPECT_EQ(records[k], tobek_test::ExpectedRecord(e.position + static_cast<uint32_t>(c.offset),
                                                       e.length, k))
          << c.why << ": record " << k;
    }
    ExpectNothingHeld(0, c.why);
  }
}

// Reads the block's raw bytes instead of going through RecordsOf, so the layout itself is pinned
// down and not just what the helper makes of it.
TEST(GetArchiveInfo, OneImageGivesABlockOfOneRecordAndAZero) {
  const Input input = MemoryInput(PackBuilder().Add(MakeImage(Variant::ShortPP, 16, 16)).bytes());
  HLOCAL list = nullptr;
  ASSERT_EQ(GetArchiveInfo(input.buf(), input.len(), input.flag, &list), Ok);
  const Bytes bytes = tobek_test::TakeBlock(list);
  const fixtures::FileInfoLayout& layout = fixtures::kFileInfo;
  // This must hold before the reads below, which index as far as bytes[layout.size].
  ASSERT_EQ(bytes.size(), layout.size + 1);
  EXPECT_EQ(fixtures::RecordName(layout, bytes.data()), "000.KVR");
  EXPECT_EQ(fixtures::ReadLe(&bytes[layout.compsize], layout.numberWidth), 774u) << "compsize";
  // The first byte after the only record is where the next one would begin; a zero there tells the
  // host that the list is over.
  EXPECT_EQ(bytes[layout.size], 0) << "the byte that ends the list";
}

TEST(GetArchiveInfo, NamesTheThousandAndFirstEntry1000KVR) {
  // 1001 DC 4x4 images of 38 bytes each: entry 1000 is the last one and still found.
  const Input input = FileInput("many", tobek_test::BackToBack(Variant::ShortDC, 4, 4, 1001).bytes());
  const std::vector<Bytes> records = List(input);
  ASSERT_EQ(records.size(), 1001u);
  // With 38 bytes per image and no gaps, entry 1000 starts at 38 * 1000 = 38000.
  EXPECT_EQ(records[1000], tobek_test::ExpectedRecord(38000, 38, 1000));
  // The literal name is checked as well as the whole record, so the fourth digit does not rest on
  // ExpectedRecord alone.
  EXPECT_EQ(fixtures::RecordName(fixtures::kFileInfo, records[1000].data()), "1000.KVR");
}

// The list block's capacity doubles and is trimmed once at the end, so a listing makes a number
// of resizes that grows with the logarithm of its entries, and the host still receives a block of
// exactly one record per entry and one byte whatever n is: at the first capacity, one past it, and well beyond.
TEST(GetArchiveInfo, GrowsItsBlockGeometricallyAndHandsOverTheExactSize) {
  const struct {
    size_t entries;
    // The first resize makes room for 16 records and later ones double that. For 17 entries: to
    // 16, to 32, then the trim, so 3. For 32 the block is exactly full and the trim drops out, so
    // 2. For 1001: seven steps from 16 to 1024 and the trim, so 8. For 20000: twelve steps to
    // 32768 and the trim, so 13.
    uint32_t resizes;  // the doublings and, unless the block is full, the final trim
  } cases[] = {{1, 2}, {15, 2}, {16, 1}, {17, 3}, {32, 2}, {33, 4}, {1001, 8}, {20000, 13}};
  for (const auto& c : cases) {
    const std::string why = std::to_string(c.entries) + " entries";
    // The 32 bytes after the last image leave room for exactly one more window, so the listing has
    // to look there, find nothing and still succeed.
    const Input input = MemoryInput(tobek_test::BackToBack(Variant::ShortDC, 4, 4, c.entries).Gap(32).bytes());
    HLOCAL list = tobek_test::Marker();
    // Clears the call log right before the call, so that the count below covers this listing only.
    PortableResetCalls();
    ASSERT_EQ(GetArchiveInfo(input.buf(), input.len(), input.flag, &list), Ok) << why;
    uint32_t resizes = 0;
    // The comparison binds tighter than the addition, so a matching call adds 1 and other calls
    // add 0.
    for (uint32_t i = 0; i < PortableCallCount(); ++i) resizes += PortableCallOp(i) == PlatformOp::LocalReAlloc;
    EXPECT_EQ(resizes, c.resizes) << why;
    // The size is asked for while the handle is still the test's own, before TakeBlock takes it
    // over. A missing trim would show here: 17 entries would leave room for 32 records.
    EXPECT_EQ(HostBlockSize(list), fixtures::kFileInfo.size * c.entries + 1) << why;
    const std::vector<Bytes> records = tobek_test::RecordsOf(tobek_test::TakeBlock(list));
    ASSERT_EQ(records.size(), c.entries) << why;
    // Checking the last record shows that the growth steps kept numbering and positions intact.
    // For 20000 entries it lies at 38 * 19999 = 759962.
    EXPECT_EQ(records.back(), tobek_test::ExpectedRecord(static_cast<uint32_t>(38 * (c.entries - 1)), 38,
                                                         static_cast<uint32_t>(c.entries - 1)))
        << why;
    ExpectNothingHeld(0, why);
  }
}

TEST(GetArchiveInfo, ListsNothingAndLeavesNullWhenNoImageCanBeListed) {
  struct Case {
    const char* why;
    Input input;
    int32_t want;
    // False means that the call must answer without a single platform call. Only rows with false
    // are checked for it.
    bool touchesPlatform;
  };
  const Bytes pack = ThreeImages().bytes();
  // Filled by push_back because an initializer list would have to copy its elements, and Input
  // cannot be copied.
  std::vector<Case> cases;
  // This row and the next give the same result and differ in how they get there: 21 bytes are
  // turned down before any platform call, while 22 bytes pass that first check and fail later for
  // want of a window.
  cases.push_back({"memory block of 21 bytes", MemoryInput(Bytes(21, 0xEE)), NoImage, false});
  cases.push_back({"memory block of 22 bytes: no window fits", MemoryInput(Bytes(22, 0xEE)), NoImage, true});
  // The image takes 16 bytes and the gap 15, so the block is one byte short of a 32-byte window
  // and the complete image at its start goes unlisted.
  cases.push_back({"memory block of 31 bytes with a DC 5x1 at 0: no window fits",
                   MemoryInput(PackBuilder().Add(MakeImage(Variant::ShortDC, 5, 1)).Gap(15).bytes()),
                   NoImage, true});
  cases.push_back({"memory block without an image", MemoryInput(Bytes(4096, 0xEE)), NoImage, true});
  cases.push_back({"file without an image", FileInput("none", Bytes(4096, 0xEE)), NoImage, true});
  Input nearEnd = FileInput("nearend", pack);
  // Only the argument changes; the file still holds the pack at 0. The start becomes 1352 - 15 =
  // 1337.
  nearEnd.offset = static_cast<int32_t>(pack.size()) - 15;
  cases.push_back({"start leaves 15 bytes", std::move(nearEnd), NoImage, true});
  Input beyond = FileInput("beyond", pack);
  beyond.offset = static_cast<int32_t>(pack.size()) + 100;
  cases.push_back({"start beyond the end", std::move(beyond), NoImage, true});
  Input negative = FileInput("negative", pack);
  // Read as an unsigned number, -4 is 4294967292, far beyond the end of the file, so it must give
  // the same result as any start past the end.
  negative.offset = -4;
  cases.push_back({"negative offset: 2^31 or more", std::move(negative), NoImage, true});
  Input missing;
  // The other members keep their defaults, which makes this a file input at offset 0. A file that
  // cannot be opened gives FileError, unlike one that opens but holds no image.
  missing.path = fixtures::ScratchPath("no-such-file");
  cases.push_back({"file that does not exist", std::move(missing), FileError, true});
  for (const Case& c : cases) {
    HLOCAL list = tobek_test::Marker();
    PortableResetCalls();
    EXPECT_EQ(GetArchiveInfo(c.input.buf(), c.input.len(), c.input.flag, &list), c.want) << c.why;
    // The marker must have been replaced by null, so that a host which ignores the result code
    // does not use or free a stale handle.
    EXPECT_EQ(list, nullptr) << c.why;
    if (!c.touchesPlatform) {
      EXPECT_EQ(PortableCallCount(), 0u) << c.why;
    }
    ExpectNothingHeld(0, c.why);
  }
}

TEST(GetArchiveInfo, EachFailingCallGivesItsResult) {
  struct Case {
    const char* why;
    bool memory;
    PlatformOp op;
    // Counted from 0 among the calls of the same operation, so the second lock is 1 and the third
    // window read is 2.
    uint32_t nth;
    FaultKind kind;
    // Failures to open or size the file give FileError and a failed first allocation gives
    // OutOfMemory. Once the listing is under way, a failed resize, lock or window gives NoImage,
    // even when entries had already been found.
    int32_t want;
  };
  const Case cases[] = {
      {"the open fails", false, PlatformOp::OpenRead, 0, FaultKind::Fail, FileError},
      {"the size cannot be had", false, PlatformOp::FileSize, 0, FaultKind::Fail, FileError},
      {"the first allocation fails (file)", false, PlatformOp::LocalAlloc, 0, FaultKind::Fail, OutOfMemory},
      {"the first allocation fails (memory)", true, PlatformOp::LocalAlloc, 0, FaultKind::Fail, OutOfMemory},
      {"the first resize fails", false, PlatformOp::LocalReAlloc, 0, FaultKind::Fail, NoImage},
      {"the final, exact resize fails (memory)", true, PlatformOp::LocalReAlloc, 1, FaultKind::Fail, NoImage},
      {"the second lock fails", false, PlatformOp::LocalLock, 1, FaultKind::Fail, NoImage},
      {"the lock fails (memory)", true, PlatformOp::LocalLock, 0, FaultKind::Fail, NoImage},
      {"the second window read fails", false, PlatformOp::Read, 1, FaultKind::Fail, NoImage},
      {"the third window read comes up short", false, PlatformOp::Read, 2, FaultKind::Short, NoImage},
      {"a window's size query fails", false, PlatformOp::FileSize, 2, FaultKind::Fail, NoImage},
      {"a window's seek fails", false, PlatformOp::Seek, 1, FaultKind::Fail, NoImage},
      {"the 256-byte first window fails: the 32-byte one still finds entry 0", false, PlatformOp::Read, 0,
       FaultKind::Fail, Ok},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Input input = c.memory ? MemoryInput(ThreeImages().bytes())
                                 : FileInput("fault" + std::to_string(n++), ThreeImages().bytes());
    HLOCAL list = tobek_test::Marker();
    // The order matters: the log is cleared first and the fault set after it, so that nth counts
    // from the start of this call and not from the work of building the input.
    PortableResetCalls();
    PortableFailOp(c.op, c.nth, c.kind);
    const int32_t rc = GetArchiveInfo(input.buf(), input.len(), input.flag, &list);
    // Ends the fault injection before the checks, so that the helpers which unpack the list run
    // undisturbed.
    PortableResetCalls();
    EXPECT_EQ(rc, c.want) << c.why;
    if (rc == Ok) {
      // Falling back to the smaller first window must cost no entries: all three images are still
      // listed.
      EXPECT_EQ(tobek_test::RecordsOf(tobek_test::TakeBlock(list)).size(), 3u) << c.why;
    } else {
      EXPECT_EQ(list, nullptr) << c.why;
    }
    // Several rows fail after the file was opened or the block grown, so this is where a handle or
    // block dropped on an error path shows up.
    ExpectNothingHeld(0, c.why);
  }
}

// ---- GetFileInfo ----

// The record GetFileInfo writes, or the bytes it left, after one call on a record full of markers.
struct FileInfoResult {
  int32_t rc;
  // Kept as plain bytes, so that comparisons cover the whole record and not just chosen fields.
  Bytes record;
};

// The extra bits are added to the input's own flag, which lets one Input serve cases with and
// without IgnoreCaseBit.
FileInfoResult Query(const Input& input, const char* name, uint32_t flagBits = 0) {
  fileInfo record;
  // Filling the record with markers first means that a byte the call did not write differs from
  // both the expected record and the all-zero one.
  std::memset(&record, tobek_test::kMarkerByte, sizeof record);
  const int32_t rc = GetFileInfo(input.buf(), input.len(), name, input.flag | flagBits, &record);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&record);
  return {rc, Bytes(bytes, bytes + sizeof record)};
}

const Bytes kZeroRecord(fixtures::kFileInfo.size, 0);

TEST(GetFileInfo, AnswersByNameWithTheListedRecordOrZeros) {
  struct Case {
    const char* why;
    const char* name;
    uint32_t flagBits;
    int32_t want;
    // Failing rows hold -1, which is not used as an index because it is read only when want is Ok.
    int wantEntry;  // the entry whose record is returned, on Ok
  };
  // The rows separate two kinds of refusal: a name of acceptable form whose entry does not exist
  // gives NoImage, while a name that is too short or has the wrong case gives BadArgument.
  const Case cases[] = {
      {"first entry", "000.KVR", 0, Ok, 0},
      {"last entry", "002.KVR", 0, Ok, 2},
      {"one past the last", "003.KVR", 0, NoImage, -1},
      {"a negative index", "-01.KVR", 0, NoImage, -1},
      {"small letters without bit 7", "001.kvr", 0, BadArgument, -1},
      {"small letters with bit 7", "001.kvr", IgnoreCaseBit, Ok, 1},
      {"further characters after the name", "001.KVR;1", 0, Ok, 1},
      {"no digits: entry 0", "xyz.KVR", 0, Ok, 0},
      {"6 characters", "01.KVR", 0, BadArgument, -1},
  };
  const PackBuilder pack = ThreeImages();
  for (bool memory : {false, true}) {
    const Input input = memory ? MemoryInput(pack.bytes()) : FileInput("query", pack.bytes(), 1000);
    // Positions count from the start of the file or block, so entry 1 is expected at 774 in memory
    // and at 1000 + 774 = 1774 in the file.
    const uint32_t base = memory ? 0 : 1000;
    for (const Case& c : cases) {
      const std::string why = std::string(memory ? "memory, " : "file, ") + c.why;
      const FileInfoResult have = Query(input, c.name, c.flagBits);
      EXPECT_EQ(have.rc, c.want) << why;
      if (c.want == Ok) {
        const fixtures::PackEntryAt& e = pack.entries()[static_cast<size_t>(c.wantEntry)];
        EXPECT_EQ(have.record, tobek_test::ExpectedRecord(base + e.position, e.length,
                                                          static_cast<uint32_t>(c.wantEntry)))
            << why;
      } else {
        // This holds for BadArgument too: the record is cleared even when the name itself is
        // refused.
        EXPECT_EQ(have.record, kZeroRecord) << why << ": the record must hold zeros";
      }
      ExpectNothingHeld(0, why);
    }
  }
}

// Compares the two functions with each other instead of with a computed record, over five images
// of different variants with gaps of 8, 4 and 2 bytes between some of them.
TEST(GetFileInfo, GivesTheSameRecordAsTheListing) {
  const PackBuilder pack = ThreeImages().Gap(4).Add(MakeImage(Variant::Shortpp, 3, 3, 4)).Gap(2).Add(
      MakeImage(Variant::Long4, 8, 2, 5));
  for (bool memory : {false, true}) {
    const Input input = memory ? MemoryInput(pack.bytes()) : FileInput("same", pack.bytes(), 64);
    const std::vector<Bytes> listed = List(input);
    ASSERT_EQ(listed.size(), pack.entries().size());
    for (uint32_t k = 0; k < listed.size(); ++k) {
      char name[16];
      // Pads to three digits as the listing does, so k = 4 asks for "004.KVR".
      std::snprintf(name, sizeof name, "%03u.KVR", k);
      const FileInfoResult have = Query(input, name);
      EXPECT_EQ(have.rc, Ok) << name;
      EXPECT_EQ(have.record, listed[k]) << (memory ? "memory, " : "file, ") << name;
    }
  }
}

TEST(GetFileInfo, EdgesOfTheInput) {
  struct Case {
    const char* why;
    Input input;
    const char* name;
    int32_t want;
  };
  const Bytes pack = ThreeImages().bytes();
  std::vector<Case> cases;
  cases.push_back({"memory block of 15 bytes", MemoryInput(Bytes(15, 0xEE)), "000.KVR", NoImage});
  // The block holds one whole image, yet 16 bytes are less than a 32-byte window, so the entry is
  // not found.
  cases.push_back({"memory block of 16 bytes holding a DC 5x1: no window fits",
                   MemoryInput(MakeImage(Variant::ShortDC, 5, 1)), "000.KVR", NoImage});
  cases.push_back({"a 16-byte tail: the entry before it", FileInput("tail1", ThreeImages().Gap(16).bytes()),
                   "002.KVR", Ok});
  // Together with the row before, this shows that a tail too short for a window hides no earlier
  // entry and counts as the end of the pack, not as a read error.
  cases.push_back({"a 16-byte tail: no entry beyond it", FileInput("tail2", ThreeImages().Gap(16).bytes()),
                   "003.KVR", NoImage});
  cases.push_back({"a 31-byte tail in memory: no entry beyond it", MemoryInput(ThreeImages().Gap(31).bytes()),
                   "003.KVR", NoImage});
  Input beyond = FileInput("beyond", pack);
  // The start becomes 1352 - 10 = 1342, inside the file but with too little left for an image to
  // be found.
  beyond.offset = static_cast<int32_t>(pack.size()) - 10;
  cases.push_back({"start leaves 10 bytes", std::move(beyond), "000.KVR", NoImage});
  Input missing;
  missing.path = fixtures::ScratchPath("no-such-file");
  cases.push_back({"file that does not exist", std::move(missing), "000.KVR", FileError});
  // The highest number that fits three digits, with one more image behind it.
  cases.push_back({"entry 999 of 1001", FileInput("many2", tobek_test::BackToBack(Variant::ShortDC, 4, 4, 1001).bytes()),
                   "999.KVR", Ok});
  for (const Case& c : cases) {
    const FileInfoResult have = Query(c.input, c.name);
    EXPECT_EQ(have.rc, c.want) << c.why;
    if (have.rc != Ok) {
      EXPECT_EQ(have.record, kZeroRecord) << c.why;
    }
    ExpectNothingHeld(0, c.why);
  }
}

TEST(GetFileInfo, EachFailingCallGivesItsResultAndZeros) {
  struct Case {
    const char* why;
    PlatformOp op;
    uint32_t nth;
    FaultKind kind;
    // A window that fails here gives FileError, where the same fault during a listing gives
    // NoImage.
    int32_t want;
  };
  const Case cases[] = {
      {"the open fails", PlatformOp::OpenRead, 0, FaultKind::Fail, FileError},
      {"the size cannot be had", PlatformOp::FileSize, 0, FaultKind::Fail, FileError},
      {"the window after entry 0 fails", PlatformOp::Read, 1, FaultKind::Fail, FileError},
      {"the window after entry 1 comes up short", PlatformOp::Read, 2, FaultKind::Short, FileError},
      {"a window's seek fails", PlatformOp::Seek, 1, FaultKind::Fail, FileError},
  };
  // The 40 bytes behind the last image leave room for a whole window there. One file serves all
  // rows, since the faults strike calls and leave its contents alone.
  const Input input = FileInput("faults", ThreeImages().Gap(40).bytes());
  for (const Case& c : cases) {
    PortableResetCalls();
    PortableFailOp(c.op, c.nth, c.kind);
    // Asking for the last entry makes the walk read a window for entries 0, 1 and 2 in turn, so
    // the faults set on the second and third read are reached.
    const FileInfoResult have = Query(input, "002.KVR");
    PortableResetCalls();
    EXPECT_EQ(have.rc, c.want) << c.why;
    if (have.rc != Ok) {
      EXPECT_EQ(have.record, kZeroRecord) << c.why;
    }
    ExpectNothingHeld(0, c.why);
  }
  // The walk stops at the entry asked for: entry 0 costs one window.
  PortableResetCalls();
  EXPECT_EQ(Query(input, "000.KVR").rc, Ok);
  uint32_t reads = 0;
  // Counts only the reads; the opening, size and seek calls in the log do not matter here.
  for (uint32_t i = 0; i < PortableCallCount(); ++i) reads += PortableCallOp(i) == PlatformOp::Read;
  EXPECT_EQ(reads, 1u) << "entries after the one asked for are not looked for";
}

// A host that looks entries up by the names the listing gave it reaches every entry: the
// listing names entry 1000 on with four or more digits, and those names are answered too.
TEST(GetFileInfo, AnswersTheListedNamesFromEntry1000On) {
  // Entries run from 0 to 1001, and the 32 bytes at the end leave room for one more window, so the
  // search for entry 1002 looks past the last image before it gives NoImage.
  const PackBuilder pack = tobek_test::BackToBack(Variant::ShortDC, 1, 1, 1002).Gap(32);
  struct Case {
    const char* name;
    uint32_t flagBits;
    int32_t want;
    int wantEntry;  // on Ok
  };
  // A name with four or more digits is held to the listing's spelling: no leading zero, and ".KVR"
  // complete right after the digits, in capitals unless IgnoreCaseBit is set. What follows the
  // extension is ignored, so "1000.KVR.bak" still finds entry 1000.
  const Case cases[] = {
      {"1000.KVR", 0, Ok, 1000},
      {"1001.KVR", 0, Ok, 1001},
      {"1001.kvr", IgnoreCaseBit, Ok, 1001},
      {"1000.KVR.bak", 0, Ok, 1000},
      {"1002.KVR", 0, NoImage, -1},
      {"4294968296.KVR", 0, NoImage, -1},  // 2^32 + 1000: no wrap to entry 1000
      {"1000.kvr", 0, BadArgument, -1},
      {"01000.KVR", 0, BadArgument, -1},
      {"1000.KV", 0, BadArgument, -1},
      {"1000xKVR", 0, BadArgument, -1},
  };
  for (bool memory : {false, true}) {
    const Input input = memory ? MemoryInput(pack.bytes()) : FileInput("from1000", pack.bytes());
    const std::vector<Bytes> listed = List(input);
    // Must hold before the cases run, as they index the listing up to 1001.
    ASSERT_EQ(listed.size(), 1002u);
    for (const Case& c : cases) {
      const std::string why = std::string(memory ? "memory, " : "file, ") + c.name;
      const FileInfoResult have = Query(input, c.name, c.flagBits);
      EXPECT_EQ(have.rc, c.want) << why;
      // The index is evaluated only for rows that want Ok, so the -1 of the others is not turned
      // into a huge subscript.
      EXPECT_EQ(have.record, c.want == Ok ? listed[static_cast<size_t>(c.wantEntry)] : kZeroRecord) << why;
      ExpectNothingHeld(0, why);
    }
  }
}

}  // namespace
