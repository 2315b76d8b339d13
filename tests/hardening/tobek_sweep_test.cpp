// Every export of Tobek, every input and output kind, every platform call failing in turn (and
// every read and write coming up short), each held to the code it must give and to what the host
// may see afterwards.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "failure_sweep.h"
#include "host_blocks.h"
#include "host_checks.h"
#include "kvr_fixtures.h"
#include "record_layout.h"
#include "tobek_exports.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using sweep::FaultPoint;
using sweep::Outcome;

namespace {

using host_blocks::kFileInput;
using host_blocks::kMemoryInput;
using host_blocks::kFileToFile;
using host_blocks::kFileToMemory;
using host_blocks::kMemoryToFile;
using host_blocks::kMemoryToMemory;
constexpr int32_t kPackAt = 1000;  // where the pack starts in the file of the listing cases

const HLOCAL kMarker = host_checks::Marker();

std::string AsBytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string TakeBlock(HLOCAL block) { return host_checks::Text(host_checks::TakeBlock(block)); }

using Exact = host_blocks::ExactBlock;

// The inputs, built once.
struct Inputs {
  // Four images from the pack's start, the third ending off the 4-byte grid, and a 20-byte tail
  // that holds no image: a PP 16x16 at 0, a DC 8x8 at 774, a pp 3x3 at 908, a long 8-bit 2x2 at
  // 952, 20 filler bytes.
  PackBuilder pack;
  std::string packAt1000;  // the pack 1000 bytes into a file
  std::string packAt0;     // the pack at the start of a file
  // The first image 100 bytes after the start: only the 256-byte first window shows it.
  std::string imageAt100;
  // A pack of fewer than 256 bytes: its first window is 32 bytes from the start.
  std::string shortPack;
  std::unique_ptr<Exact> packBlock;   // the pack in memory
  // 40 DC 4x4 images and a 32-byte tail: the list block grows past its first capacity twice and
  // is trimmed at the end.
  std::unique_ptr<Exact> manyBlock;
  std::unique_ptr<Exact> entryBlock;  // the block from entry 1 on, as a host hands an entry over
  // Handle mode: a PP 16x16 at 0 and another right after it; the same two after a leading offset
  // word of 300, which takes a third read.
  std::string twoImages;
  std::string twoImagesLed;
  // Buffer mode with the far look: a leading word of 1800, a DC 5x2 there and a PP 4x4 after it.
  Bytes farLead;
  std::string farLeadFile;
  std::unique_ptr<Exact> farLeadHead;  // its first 1822 bytes
  std::string folder;
};

const Inputs& TheInputs() {
  static const Inputs* inputs = [] {
    Inputs* in = new Inputs;
    in->pack.Add(MakeImage(Variant::ShortPP, 16, 16, 1))
        .Add(MakeImage(Variant::ShortDC, 8, 8, 2))
        .Add(MakeImage(Variant::Shortpp, 3, 3, 3))
        .AlignTo4()
        .Add(MakeImage(Variant::Long8, 2, 2, 4))
        .Gap(20);
    const Bytes& pack = in->pack.bytes();
    in->packAt1000 = fixtures::ScratchFileWith("sweep-pack-at-1000.kvr", pack, kPackAt);
    in->packAt0 = fixtures::ScratchPath("sweep-pack.kvr");
    fixtures::WriteFileBytes(in->packAt0, pack);
    in->imageAt100 = fixtures::ScratchPath("sweep-image-at-100.kvr");
    fixtures::WriteFileBytes(in->imageAt100, PackBuilder()
                                                 .Gap(100)
                                                 .Add(MakeImage(Variant::ShortPP, 16, 16, 5))
                                                 .Add(MakeImage(Variant::ShortDC, 4, 4, 6))
                                                 .bytes());
    in->shortPack = fixtures::ScratchPath("sweep-short.kvr");
    fixtures::WriteFileBytes(in->shortPack, PackBuilder()
                                                .Add(MakeImage(Variant::ShortDC, 8, 8, 7))
                                                .Add(MakeImage(Variant::ShortDC, 2, 2, 8))
                                                .Gap(40)
                                                .bytes());
    in->packBlock.reset(new Exact(pack));
    PackBuilder many;
    for (uint32_t i = 0; i < 40; ++i) many.Add(MakeImage(Variant::ShortDC, 4, 4, 20 + i));
    in->manyBlock.reset(new Exact(many.Gap(32).bytes()));
    in->entryBlock.reset(new Exact(Bytes(pack.begin() + 774, pack.end())));
    in->twoImages = fixtures::ScratchPath("sweep-two.kvr");
    fixtures::WriteFileBytes(in->twoImages, PackBuilder()
                                                .Add(MakeImage(Variant::ShortPP, 16, 16, 9))
                                                .Add(MakeImage(Variant::ShortPP, 16, 16, 10))
                                                .bytes());
    in->twoImagesLed = fixtures::ScratchPath("sweep-two-led.kvr");
    fixtures::WriteFileBytes(in->twoImagesLed, PackBuilder()
                                                   .OffsetWord(300)
                                                   .Gap(296)
                                                   .Add(MakeImage(Variant::ShortPP, 16, 16, 13))
                                                   .Add(MakeImage(Variant::ShortPP, 16, 16, 14))
                                                   .bytes());
    in->farLead = PackBuilder()
                      .OffsetWord(1800)
                      .Gap(1796)
                      .Add(MakeImage(Variant::ShortDC, 5, 2, 11))
                      .Add(MakeImage(Variant::ShortPP, 4, 4, 12))
                      .bytes();
    in->farLeadFile = fixtures::ScratchPath("sweep-far.kvr");
    fixtures::WriteFileBytes(in->farLeadFile, in->farLead);
    in->farLeadHead.reset(new Exact(Bytes(in->farLead.begin(), in->farLead.begin() + 1822)));
    in->folder = fixtures::ScratchPath("sweep-folder");
    mkdir(in->folder.c_str(), 0777);
    return in;
  }();
  return *inputs;
}

// ---- the runs ----

typedef std::function<void()> Arm;

Outcome RunList(const char* buf, int32_t len, uint32_t flag, const Arm& arm) {
  Outcome out;
  HLOCAL list = kMarker;
  arm();
  out.rc = GetArchiveInfo(buf, len, flag, &list);
  out.handedBlocks = PortableLiveLocalBlocks();
  out.hostState = out.rc == Ok ? TakeBlock(list) : AsBytes(&list, sizeof list);
  return out;
}

Outcome RunInfo(const char* buf, int32_t len, uint32_t flag, const char* name, const Arm& arm) {
  Outcome out;
  fileInfo record;
  std::memset(&record, 0xA5, sizeof record);
  arm();
  out.rc = GetFileInfo(buf, len, name, flag, &record);
  out.handedBlocks = PortableLiveLocalBlocks();
  out.hostState = AsBytes(&record, sizeof record);
  return out;
}

// GetFile to memory: the block on 0, else the host's variable as the call left it.
Outcome RunGetToMemory(const char* src, int32_t len, uint32_t flag, const Arm& arm) {
  Outcome out;
  HLOCAL variable = kMarker;
  const LongPtr lData = sweep::ProgressData(&out);
  arm();
  out.rc = GetFile(src, len, reinterpret_cast<char*>(&variable), flag, sweep::RecordProgress, lData);
  out.handedBlocks = PortableLiveLocalBlocks();
  out.hostState = out.rc == Ok ? TakeBlock(variable) : AsBytes(&variable, sizeof variable);
  return out;
}

bool MadeAWrite() {
  for (uint32_t i = 0; i < PortableCallCount(); ++i) {
    if (PortableCallOp(i) == PlatformOp::Write) return true;
  }
  return false;
}

// GetFile to a file, or into a folder where the entry appears as `written`. A file output has no
// host variable: on 0 the state is the file's bytes, else nothing. What a failure leaves on disk
// is checked here instead: an output file only when the export got as far as writing it.
Outcome RunGetToFile(const char* src, int32_t len, uint32_t flag, const std::string& dest,
                     const std::string& written, const Arm& arm) {
  std::remove(written.c_str());
  Outcome out;
  std::string destination = dest;
  const LongPtr lData = sweep::ProgressData(&out);
  arm();
  out.rc = GetFile(src, len, &destination[0], flag, sweep::RecordProgress, lData);
  out.handedBlocks = PortableLiveLocalBlocks();
  const bool exists = fixtures::FileExists(written);
  if (out.rc == Ok) {
    EXPECT_TRUE(exists) << "no " << written;
    if (exists) {
      const Bytes bytes = fixtures::ReadFileBytes(written);
      out.hostState = AsBytes(bytes.data(), bytes.size());
    }
  } else {
    EXPECT_EQ(exists, MadeAWrite()) << "result " << out.rc << ": an output file "
                                    << (exists ? "left although nothing was written" : "missing after its write");
  }
  return out;
}

// IsSupported answers 1 or 0; the sweep's success is 0, so its 1 is reported as 0 and 0 as 1.
Outcome RunDetectThroughHandle(const std::string& path, const Arm& arm) {
  const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
  EXPECT_NE(host, kInvalidFile);
  Outcome out;
  arm();
  out.rc = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host)) == 1 ? 0 : 1;
  out.handedBlocks = PortableLiveLocalBlocks();
  EXPECT_EQ(PortableOpenFiles(), 1) << "the host's handle was closed";
  PlatformClose(host);  // a close cannot fail, so the sweep plants nothing in it
  return out;
}

Outcome RunDetectFromHead(const std::string& path, const Exact& head, const Arm& arm) {
  Outcome out;
  arm();
  out.rc = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(head.data())) == 1 ? 0 : 1;
  out.handedBlocks = PortableLiveLocalBlocks();
  return out;
}

// ---- what each fault must give ----

bool Is(const FaultPoint& p, PlatformOp op, uint32_t nth) { return p.op == op && p.nth == nth; }

// A fault in the first window of a walk: the size query, seek and read of its first block read.
// `readsBefore` is how many block reads (each a size query, a seek and a read) the export made
// before the walk, `sizesBefore` how many size queries (the listing exports ask one more when
// they open the pack file).
bool InFirstWindow(const FaultPoint& p, uint32_t sizesBefore, uint32_t readsBefore) {
  return Is(p, PlatformOp::FileSize, sizesBefore) || Is(p, PlatformOp::Seek, readsBefore) ||
         Is(p, PlatformOp::Read, readsBefore);
}

// How a failed 256-byte first window ends. It is read again as 32 bytes: the listing stays the
// same when the first image is at the start, and is lost when only the large window showed it.
// A first window that was 32 bytes already is not read again.
enum class FirstWindow { Mended, Lost };

// GetArchiveInfo. Opening the file or asking its size: 6. The first allocation of the list block:
// 4. Everything after it (a resize, a lock, a window read) ends the listing with 3.
std::function<int32_t(const FaultPoint&)> ListCode(FirstWindow first) {
  return [first](const FaultPoint& p) -> int32_t {
    if (p.op == PlatformOp::OpenRead || Is(p, PlatformOp::FileSize, 0)) return FileError;
    if (p.op == PlatformOp::LocalAlloc) return OutOfMemory;
    if (first == FirstWindow::Mended && InFirstWindow(p, 1, 0)) return Ok;
    return NoImage;
  };
}

// GetFileInfo. Opening, sizing and every window read of the walk: 6, but for the first window's,
// which is read again: the entry is then found as before, or, when only the large window showed
// the first image, the walk finds nothing, which is 3.
std::function<int32_t(const FaultPoint&)> InfoCode(FirstWindow first) {
  return [first](const FaultPoint& p) -> int32_t {
    if (InFirstWindow(p, 1, 0)) return first == FirstWindow::Mended ? Ok : NoImage;
    return FileError;
  };
}

// GetFile. The entry block's allocation: 4; its lock: 5; every file call: 6. Into a folder the
// entry's name comes from a walk of the pack from the file's start, after the header and entry
// reads: its first window is read again as 32 bytes and still finds the entry (the pack begins
// with an image); any later window failing loses the name, which is 6.
int32_t GetCode(const FaultPoint& p, bool intoFolder) {
  if (p.op == PlatformOp::LocalAlloc) return OutOfMemory;
  if (p.op == PlatformOp::LocalLock) return LockFailed;
  if (intoFolder && InFirstWindow(p, 2, 2)) return Ok;
  return FileError;
}

// IsSupported: any read that fails or comes up short, and any open, make the answer 0.
int32_t NotAPack(const FaultPoint&) { return 1; }

std::string NullVariable() {
  HLOCAL none = nullptr;
  return AsBytes(&none, sizeof none);
}
std::string MarkerVariable() { return AsBytes(&kMarker, sizeof kMarker); }
std::string ZeroRecord() { return std::string(sizeof(fileInfo), '\0'); }

TEST(TobekSweep, EveryExportEveryKindEveryFailingCall) {
  const Inputs& in = TheInputs();
  const char* const entry1 = "001.KVR";
  const char* const entry2 = "002.KVR";
  const std::string out = fixtures::ScratchPath("sweep.out");
  const std::string folderEntry = in.folder + "/002.KVR";
  const int32_t entry1At = kPackAt + 774;

  const std::vector<sweep::SweepCase> cases = {
      // Detection.
      {"IsSupported, host handle", [&](const Arm& arm) { return RunDetectThroughHandle(in.twoImages, arm); },
       NotAPack, 0, ""},
      {"IsSupported, host handle, a leading offset word",
       [&](const Arm& arm) { return RunDetectThroughHandle(in.twoImagesLed, arm); }, NotAPack, 0, ""},
      {"IsSupported, head buffer with the far look",
       [&](const Arm& arm) { return RunDetectFromHead(in.farLeadFile, *in.farLeadHead, arm); }, NotAPack, 0, ""},
      // Listing.
      {"GetArchiveInfo, file input, a pack at 1000",
       [&](const Arm& arm) { return RunList(in.packAt1000.c_str(), kPackAt, kFileInput, arm); },
       ListCode(FirstWindow::Mended), 1, NullVariable()},
      {"GetArchiveInfo, file input, the first image 100 bytes in",
       [&](const Arm& arm) { return RunList(in.imageAt100.c_str(), 0, kFileInput, arm); },
       ListCode(FirstWindow::Lost), 1, NullVariable()},
      {"GetArchiveInfo, file input, a pack under 256 bytes",
       [&](const Arm& arm) { return RunList(in.shortPack.c_str(), 0, kFileInput, arm); },
       ListCode(FirstWindow::Lost), 1, NullVariable()},
      {"GetArchiveInfo, memory input",
       [&](const Arm& arm) { return RunList(in.packBlock->address(), in.packBlock->length(), kMemoryInput, arm); },
       ListCode(FirstWindow::Mended), 1, NullVariable()},
      {"GetArchiveInfo, memory input, 40 entries: every growth and the final trim",
       [&](const Arm& arm) { return RunList(in.manyBlock->address(), in.manyBlock->length(), kMemoryInput, arm); },
       ListCode(FirstWindow::Mended), 1, NullVariable()},
      {"GetFileInfo, file input, a pack at 1000",
       [&](const Arm& arm) { return RunInfo(in.packAt1000.c_str(), kPackAt, kFileInput, entry2, arm); },
       InfoCode(FirstWindow::Mended), 0, ZeroRecord()},
      {"GetFileInfo, file input, the first image 100 bytes in",
       [&](const Arm& arm) { return RunInfo(in.imageAt100.c_str(), 0, kFileInput, entry1, arm); },
       InfoCode(FirstWindow::Lost), 0, ZeroRecord()},
      // Extraction.
      {"GetFile, file to memory",
       [&](const Arm& arm) { return RunGetToMemory(in.packAt1000.c_str(), entry1At, kFileToMemory, arm); },
       [](const FaultPoint& p) { return GetCode(p, false); }, 1, MarkerVariable()},
      {"GetFile, file to file",
       [&](const Arm& arm) { return RunGetToFile(in.packAt1000.c_str(), entry1At, kFileToFile, out, out, arm); },
       [](const FaultPoint& p) { return GetCode(p, false); }, 0, ""},
      {"GetFile, memory to memory",
       [&](const Arm& arm) {
         return RunGetToMemory(in.entryBlock->address(), in.entryBlock->length(), kMemoryToMemory, arm);
       },
       [](const FaultPoint& p) { return GetCode(p, false); }, 1, MarkerVariable()},
      {"GetFile, memory to file",
       [&](const Arm& arm) {
         return RunGetToFile(in.entryBlock->address(), in.entryBlock->length(), kMemoryToFile, out, out, arm);
       },
       [](const FaultPoint& p) { return GetCode(p, false); }, 0, ""},
      {"GetFile, file into a folder",
       [&](const Arm& arm) {
         return RunGetToFile(in.packAt0.c_str(), 908, kFileToFile, in.folder, folderEntry, arm);
       },
       [](const FaultPoint& p) { return GetCode(p, true); }, 0, ""},
  };
  int planted = 0;
  for (const sweep::SweepCase& c : cases) {
    // Counts the runs: all but the clean one plant a fault.
    int runs = 0;
    sweep::SweepCase counted = c;
    counted.run = [&runs, &c](const Arm& arm) {
      ++runs;
      return c.run(arm);
    };
    sweep::RunSweep(counted);
    std::printf("  %-58s %3d faults\n", c.name.c_str(), runs - 1);
    planted += runs - 1;
  }
  std::printf("  %d faults planted in %zu cases\n", planted, cases.size());
}

// What the clean runs above deliver, checked once against the fixtures, so that the sweep's
// comparisons with them stand on the right answers.
TEST(TobekSweep, TheCleanRunsDeliverTheRightThings) {
  const Inputs& in = TheInputs();
  const auto noFault = [] { PortableResetCalls(); };
  const Outcome list = RunList(in.packAt1000.c_str(), kPackAt, kFileInput, noFault);
  ASSERT_EQ(list.rc, Ok);
  const fixtures::FileInfoLayout& layout = fixtures::kFileInfo;
  ASSERT_EQ(list.hostState.size(), layout.size * 4 + 1) << "four entries, the tail holds none";
  const Outcome memoryList = RunList(in.packBlock->address(), in.packBlock->length(), kMemoryInput, noFault);
  ASSERT_EQ(memoryList.rc, Ok);
  for (size_t k = 0; k < 4; ++k) {
    const auto positionOf = [&](const std::string& records) {
      return fixtures::ReadLe(reinterpret_cast<const uint8_t*>(&records[layout.size * k + layout.position]),
                              layout.numberWidth);
    };
    const uint64_t position = positionOf(list.hostState), memoryPosition = positionOf(memoryList.hostState);
    EXPECT_EQ(position, kPackAt + in.pack.entries()[k].position) << "entry " << k;
    EXPECT_EQ(memoryPosition, in.pack.entries()[k].position) << "entry " << k;
  }
  const Outcome info = RunInfo(in.packAt1000.c_str(), kPackAt, kFileInput, "002.KVR", noFault);
  ASSERT_EQ(info.rc, Ok);
  EXPECT_EQ(info.hostState, list.hostState.substr(2 * layout.size, layout.size));

  const Bytes& pack = in.pack.bytes();
  const std::string entry1(pack.begin() + 774, pack.begin() + 908);
  const std::string entry2(pack.begin() + 908, pack.begin() + 950);
  EXPECT_EQ(RunGetToMemory(in.packAt1000.c_str(), kPackAt + 774, kFileToMemory, noFault).hostState, entry1);
  EXPECT_EQ(RunGetToMemory(in.entryBlock->address(), in.entryBlock->length(), kMemoryToMemory, noFault).hostState,
            entry1);
  EXPECT_EQ(RunGetToFile(in.packAt0.c_str(), 908, kFileToFile, in.folder, in.folder + "/002.KVR", noFault).hostState,
            entry2);
  EXPECT_EQ(RunDetectThroughHandle(in.twoImages, noFault).rc, 0);
  EXPECT_EQ(RunDetectThroughHandle(in.twoImagesLed, noFault).rc, 0);
  EXPECT_EQ(RunDetectFromHead(in.farLeadFile, *in.farLeadHead, noFault).rc, 0);
  host_checks::ExpectNothingHeld(0, "the clean runs");
}

// Memory input of GetFileInfo, and IsSupported from a head that answers without the far look,
// make no platform call: there is nothing to fail.
TEST(TobekSweep, MemoryQuestionsTouchNoPlatform) {
  const Inputs& in = TheInputs();
  PortableResetCalls();
  fileInfo record;
  EXPECT_EQ(GetFileInfo(in.packBlock->address(), in.packBlock->length(), "003.KVR", kMemoryInput, &record), Ok);
  EXPECT_EQ(record.position, 952u);
  // The head as a host hands it over, 1822 bytes: the pack and zeros after it.
  Bytes head(1822, 0);
  std::copy(in.pack.bytes().begin(), in.pack.bytes().end(), head.begin());
  const Exact headBlock(head);
  EXPECT_EQ(IsSupported("no-such-file", reinterpret_cast<uintptr_t>(headBlock.data())), 1);
  EXPECT_EQ(PortableCallCount(), 0u);
  host_checks::ExpectNothingHeld(0, "memory questions");
}

}  // namespace
