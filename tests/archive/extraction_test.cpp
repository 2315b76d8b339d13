// GetFile: an entry's exact bytes to a file, into a folder under its listed name, or into a block;
// the progress protocol; and what is left behind after every failure.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "failure_sweep.h"
#include "kvr_fixtures.h"
#include "tobek_test_support.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;
using tobek_test::ExactBlock;
using tobek_test::ExpectNothingHeld;
using tobek_test::FileWith;
using tobek_test::ScopedProgress;

namespace {

using host_blocks::kFileToFile;
using host_blocks::kFileToMemory;
using host_blocks::kMemoryToFile;
using host_blocks::kMemoryToMemory;

// A PP 16x16 at 0, a DC 8x8 (134 bytes) at 774 and a pp 3x3 (42 bytes) at 908, then 40 bytes of
// filler: 990 bytes.
PackBuilder Pack() {
  return PackBuilder()
      .Add(MakeImage(Variant::ShortPP, 16, 16, 1))
      .Add(MakeImage(Variant::ShortDC, 8, 8, 2))
      .Add(MakeImage(Variant::Shortpp, 3, 3, 3))
      .Gap(40);
}

// Takes position and length from the builder's own list, so the expected bytes do not depend on
// the code under test. k must be a valid entry number; it is not checked.
Bytes EntryBytes(const PackBuilder& pack, size_t k) {
  const fixtures::PackEntryAt& e = pack.entries()[k];
  return Bytes(pack.bytes().begin() + e.position, pack.bytes().begin() + e.position + e.length);
}

std::string FreshFolder(const std::string& name) {
  const std::string path = fixtures::ScratchPath(name);
  mkdir(path.c_str(), 0777);
  return path;
}

// The destination of one call: a path, or the host's HLOCAL variable holding a marker.
struct Dest {
  std::string path;
  // Starts as a marker, so that a failed call which writes to the variable is noticed.
  HLOCAL variable = tobek_test::Marker();
  // GetFile takes its destination as a char pointer in both modes. For memory output that pointer
  // is really the address of the HLOCAL variable; for file output it is the path's own characters.
  // Either way it points into this object, which must stay alive and in place during the call.
  char* For(uint32_t flag) {
    return IsMemoryOutput(flag) ? reinterpret_cast<char*>(&variable) : &path[0];
  }
};

// The result of one GetFile call, and the first argument of each progress call in the order they
// came.
struct Call {
  int32_t rc;
  std::vector<int> progress;
};

// GetFile with a recording callback that answers nonzero at call `stopAt`.
Call Extract(const char* src, int32_t len, Dest& dest, uint32_t flag, int stopAt = -1) {
  // stopAt counts progress calls from 0; the default of -1 matches none of them. The recorded
  // calls are copied into the result, because the log goes away with this object at the end of the
  // function.
  ScopedProgress progress(stopAt);
  const int32_t rc = GetFile(src, len, dest.For(flag), flag, tobek_test::RecordProgress, progress.id);
  EXPECT_FALSE(progress.log.badArguments) << "progress is called with (n, 1)";
  return {rc, progress.log.calls};
}

// Expects the host to have been handed nothing, and nothing to be held.
void ExpectNothingDelivered(const Call& call, Dest& dest, uint32_t flag, const std::string& why) {
  // The progress call with 0 comes before any work, so even a failed call has exactly that one,
  // and the closing call with 1 must be missing. A cancelled call is left out here; the protocol
  // test checks its calls itself.
  if (call.rc != Cancelled) {
    EXPECT_EQ(call.progress, std::vector<int>{0}) << why << ": no progress call after a failure";
  }
  // For file output there is no check of the file here, because a failed write may leave a partial
  // one. Tests that expect no file look for it themselves.
  if (IsMemoryOutput(flag)) {
    EXPECT_EQ(dest.variable, tobek_test::Marker()) << why << ": the host's variable was written";
  }
  ExpectNothingHeld(0, why);
}

// What the host received: the handed-over block, or the file at `dest`.
Bytes Delivered(Dest& dest, uint32_t flag) {
  // Takes the block over from the variable, so call it only after a successful GetFile, and before
  // ExpectNothingHeld, which would otherwise still count the delivered block.
  if (IsMemoryOutput(flag)) return tobek_test::TakeBlock(dest.variable);
  return fixtures::ReadFileBytes(dest.path);
}

// ---- delivery ----

TEST(GetFile, DeliversExactlyTheEntrysBytes) {
  // A pack need not start at 0: len is a position in the file, so the entry at 774 of the pack is
  // asked for at 1774.
  constexpr int32_t kAt = 1000;  // where the pack starts in the file
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("pack.kvr", pack.bytes(), kAt);
  struct Case {
    const char* why;
    uint32_t flag;
    size_t entry;
  };
  // The cases cover the four pairs of input and output. The extra bits 0x00F8 and 0xF800 leave the
  // low three bits of each byte alone, so input and output stay what they were. 0x0700 has no
  // input bits set and therefore reads from a file.
  const Case cases[] = {
      {"file to memory, first entry", kFileToMemory, 0},
      {"file to memory, the last entry", kFileToMemory, 2},
      {"file to file", kFileToFile, 1},
      {"memory to memory", kMemoryToMemory, 1},
      {"memory to file", kMemoryToFile, 0},
      {"other flag bits change nothing", kFileToMemory | 0x00F8 | 0xF800, 1},
      {"output kind 7 is memory output", 0x0700, 2},
  };
  int n = 0;
  for (const Case& c : cases) {
    const Bytes want = EntryBytes(pack, c.entry);
    Dest dest;
    dest.path = fixtures::ScratchPath("out" + std::to_string(n++));
    // An existing file at dest, longer than the entry: it is replaced, not partly overwritten.
    fixtures::WriteFileBytes(dest.path, Bytes(want.size() + 100, 0x11));
    Call call{};
    if (IsMemoryInput(c.flag)) {
      // The entry at the start of a block that holds the rest of the pack after it.
      const Bytes rest(pack.bytes().begin() + pack.entries()[c.entry].position, pack.bytes().end());
      const ExactBlock block(rest);
      call = Extract(block.address(), block.length(), dest, c.flag);
      // Memory input is only read; the block still belongs to the host after the call.
      EXPECT_EQ(Bytes(block.data(), block.data() + block.size()), rest) << c.why << ": the host's block changed";
    } else {
      call = Extract(packFile.c_str(), kAt + static_cast<int32_t>(pack.entries()[c.entry].position), dest, c.flag);
    }
    // Stops the test here on failure, because Delivered would otherwise treat the marker as a
    // block.
    ASSERT_EQ(call.rc, Ok) << c.why;
    // Exactly two calls: 0 before the work and 1 after the delivery.
    EXPECT_EQ(call.progress, (std::vector<int>{0, 1})) << c.why;
    EXPECT_EQ(Delivered(dest, c.flag), want) << c.why;
    ExpectNothingHeld(0, c.why);
  }
}

TEST(GetFile, ReadsTheInputAndClosesItBeforeCreatingTheOutput) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("order.kvr", pack.bytes());
  Dest dest;
  dest.path = fixtures::ScratchPath("order.out");
  const std::vector<PlatformOp> ops =
      sweep::CallsOf([&] { EXPECT_EQ(Extract(packFile.c_str(), 774, dest, kFileToFile).rc, Ok); });
  const auto create = std::find(ops.begin(), ops.end(), PlatformOp::CreateWrite);
  // Must hold before the next check, which searches only the calls in front of the create.
  ASSERT_NE(create, ops.end());
  // The search returns its own end, create, when there was no close before it.
  EXPECT_NE(std::find(ops.begin(), create, PlatformOp::Close), create) << "the input is closed first";
  // Two reads: the 16-byte header, then the entry in one read; one write.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), PlatformOp::Read), 2);
  // The whole entry goes out in one write, so a failed or short write can only be the first one.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), PlatformOp::Write), 1);
}

// ---- progress ----

TEST(GetFile, FollowsTheProgressProtocol) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("progress.kvr", pack.bytes());
  for (uint32_t flag : {kFileToFile, kFileToMemory, kMemoryToMemory}) {
    // Built for file input as well, where it is simply not used; len 0 and the start of the block
    // both name entry 0.
    const ExactBlock block(pack.bytes());
    const char* src = IsMemoryInput(flag) ? block.address() : packFile.c_str();
    const int32_t len = IsMemoryInput(flag) ? block.length() : 0;
    const std::string why = "flag " + std::to_string(flag);

    Dest stopped;
    stopped.path = fixtures::ScratchPath("stopped" + std::to_string(flag));
    // Starts the recording on this thread, so that the count of 0 below means no calls were made
    // and not that none were recorded.
    PortableResetCalls();
    // Answers nonzero to the very first call, the one with 0, which must stop GetFile before it
    // touches anything.
    const Call first = Extract(src, len, stopped, flag, 0);
    EXPECT_EQ(first.rc, Cancelled) << why;
    EXPECT_EQ(first.progress, std::vector<int>{0}) << why << ": no second call";
    EXPECT_EQ(PortableCallCount(), 0u) << why << ": nothing opened or allocated";
    EXPECT_FALSE(fixtures::FileExists(stopped.path)) << why;
    ExpectNothingDelivered(first, stopped, flag, why);

    Dest late;
    late.path = fixtures::ScratchPath("late" + std::to_string(flag));
    // Here the nonzero answer goes to the closing call. By then the file is written or the block
    // handed over, so the result stays Ok and the host owns what it received.
    const Call second = Extract(src, len, late, flag, 1);
    EXPECT_EQ(second.rc, Ok) << why << ": the last answer cannot undo a delivery";
    EXPECT_EQ(Delivered(late, flag), EntryBytes(pack, 0)) << why;

    Dest quiet;
    quiet.path = fixtures::ScratchPath("quiet" + std::to_string(flag));
    // The callback is optional: without one, the entry is delivered in the same way.
    EXPECT_EQ(GetFile(src, len, quiet.For(flag), flag, nullptr, 0), Ok) << why;
    EXPECT_EQ(Delivered(quiet, flag), EntryBytes(pack, 0)) << why;
    ExpectNothingHeld(0, why);
  }
}

// ---- refusals ----

TEST(GetFile, RefusesWhatIsNotAnEntry) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("refuse.kvr", pack.bytes());
  // The DC 1x1 image is 8 bytes long and starts at 774, so the file ends at 782. Its header is
  // valid, but the 16-byte header read cannot be filled.
  Bytes dcAtEnd = PackBuilder().Add(MakeImage(Variant::ShortPP, 16, 16)).Add(MakeImage(Variant::ShortDC, 1, 1)).bytes();
  const std::string dcFile = FileWith("dc-at-end.kvr", dcAtEnd);
  Bytes truncated = pack.bytes();
  // Leaves 50 of the 134 bytes: enough to read a good header, too few for the image it describes.
  truncated.resize(774 + 50);  // the DC 8x8 at 774 is 134 bytes long
  const std::string truncatedFile = FileWith("truncated.kvr", truncated);

  Bytes dc11In159 = MakeImage(Variant::ShortDC, 1, 1);
  // The image itself is only 8 bytes; the filler brings the block to one byte under the smallest
  // size accepted for memory input, 160. The next block has exactly that size.
  dc11In159.resize(159, 0xEE);
  Bytes dc11In160 = dc11In159;
  dc11In160.push_back(0xEE);
  Bytes tooLong = MakeImage(Variant::ShortPP, 16, 16);
  // One byte short, 773 of 774, so that a comparison that is off by one lets it through.
  tooLong.pop_back();

  struct Case {
    const char* why;
    std::string file;  // file input, or empty for memory input
    int32_t len;
    Bytes memory;
    int32_t want;
  };
  // Only a memory block under 160 bytes gives NoImage; the other refusals, from a file or from
  // memory, give FileError. The pack is 990 bytes, so 15 bytes before its end is position 975, one
  // byte too few for the header read.
  const std::vector<Case> cases = {
      {"the file does not exist", fixtures::ScratchPath("no-such-file"), 0, {}, FileError},
      {"len at the end of the file", packFile, static_cast<int32_t>(pack.size()), {}, FileError},
      {"15 bytes after len", packFile, static_cast<int32_t>(pack.size()) - 15, {}, FileError},
      {"a negative len", packFile, -774, {}, FileError},
      {"no header at len", packFile, 2, {}, FileError},
      {"the image runs past the end of the file", truncatedFile, 774, {}, FileError},
      {"an 8-byte image ending the file cannot be read as 16 bytes", dcFile, 774, {}, FileError},
      {"memory: a complete image in 159 bytes", "", 0, dc11In159, NoImage},
      {"memory: an image longer than the block", "", 0, tooLong, FileError},
      {"memory: no header", "", 0, Bytes(400, 0xEE), FileError},
  };
  for (const Case& c : cases) {
    // Each refusal is tried with file and with memory output, since the input has to be rejected
    // before the kind of output matters.
    for (uint32_t output : {0x0000u, 0x0100u}) {
      // The low bit selects memory input, and a case without a file name asks for it.
      const uint32_t flag = output | (c.file.empty() ? 0x0001u : 0x0000u);
      const ExactBlock block(c.memory);
      Dest dest;
      dest.path = fixtures::ScratchPath("refused");
      const Call call = c.file.empty() ? Extract(block.address(), block.length(), dest, flag)
                                       : Extract(c.file.c_str(), c.len, dest, flag);
      const std::string why = std::string(c.why) + (output ? ", memory output" : ", file output");
      EXPECT_EQ(call.rc, c.want) << why;
      // All cases share this path, so nothing may be created there by any of them.
      EXPECT_FALSE(fixtures::FileExists(dest.path)) << why << ": an output file was created";
      ExpectNothingDelivered(call, dest, flag, why);
    }
  }

  // 160 bytes pass the size check, and the host receives the image's 8 bytes, not 160.
  const ExactBlock block(dc11In160);
  Dest dest;
  // The counterpart of the 159-byte case: the size check looks at the block, while the delivery
  // follows the image's own length.
  ASSERT_EQ(Extract(block.address(), block.length(), dest, kMemoryToMemory).rc, Ok);
  EXPECT_EQ(Delivered(dest, kMemoryToMemory), MakeImage(Variant::ShortDC, 1, 1));
}

TEST(GetFile, ADestInAMissingFolderIsAFileError) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("missing-folder.kvr", pack.bytes());
  const ExactBlock block(pack.bytes());
  // Both inputs are good, so the only thing that can fail is creating the output. By then the
  // entry has been read, and what holds it must be released.
  for (uint32_t flag : {kFileToFile, kMemoryToFile}) {
    Dest dest;
    dest.path = fixtures::ScratchPath("no-such-folder/000.KVR");
    const Call call = IsMemoryInput(flag) ? Extract(block.address(), block.length(), dest, flag)
                                          : Extract(packFile.c_str(), 0, dest, flag);
    EXPECT_EQ(call.rc, FileError) << "flag " << flag;
    ExpectNothingDelivered(call, dest, flag, "flag " + std::to_string(flag));
  }
}

// ---- failing platform calls ----

TEST(GetFile, EachFailingCallGivesItsResultAndUndoesWhatWasDone) {
  struct Case {
    const char* why;
    uint32_t flag;
    PlatformOp op;
    // Counted from 0 within the operation. For file input, Read 0 and Seek 0 belong to the header,
    // Read 1 and Seek 1 to the entry.
    uint32_t nth;
    FaultKind kind;
    int32_t want;
  };
  // The result tells the host which kind of step failed: an allocation gives OutOfMemory, a lock
  // gives LockFailed, and file operations give FileError. A short read or write counts as a
  // failure although the call itself reports success. Memory input has no reads to fail, so only
  // the block and the output are tried.
  const Case cases[] = {
      {"the open fails", kFileToMemory, PlatformOp::OpenRead, 0, FaultKind::Fail, FileError},
      {"the header's size query fails", kFileToMemory, PlatformOp::FileSize, 0, FaultKind::Fail, FileError},
      {"the header's seek fails", kFileToMemory, PlatformOp::Seek, 0, FaultKind::Fail, FileError},
      {"the header read fails", kFileToMemory, PlatformOp::Read, 0, FaultKind::Fail, FileError},
      {"the header read comes up short", kFileToMemory, PlatformOp::Read, 0, FaultKind::Short, FileError},
      {"the entry block cannot be allocated", kFileToMemory, PlatformOp::LocalAlloc, 0, FaultKind::Fail, OutOfMemory},
      {"the entry block cannot be locked", kFileToMemory, PlatformOp::LocalLock, 0, FaultKind::Fail, LockFailed},
      {"the entry read fails", kFileToMemory, PlatformOp::Read, 1, FaultKind::Fail, FileError},
      {"the entry read comes up short", kFileToFile, PlatformOp::Read, 1, FaultKind::Short, FileError},
      {"the entry's seek fails", kFileToFile, PlatformOp::Seek, 1, FaultKind::Fail, FileError},
      {"dest cannot be created", kFileToFile, PlatformOp::CreateWrite, 0, FaultKind::Fail, FileError},
      {"the write fails", kFileToFile, PlatformOp::Write, 0, FaultKind::Fail, FileError},
      {"the write comes up short", kFileToFile, PlatformOp::Write, 0, FaultKind::Short, FileError},
      {"memory input: the block cannot be allocated", kMemoryToMemory, PlatformOp::LocalAlloc, 0, FaultKind::Fail,
       OutOfMemory},
      {"memory input: the block cannot be locked", kMemoryToMemory, PlatformOp::LocalLock, 0, FaultKind::Fail,
       LockFailed},
      {"memory input: dest cannot be created", kMemoryToFile, PlatformOp::CreateWrite, 0, FaultKind::Fail, FileError},
      {"memory input: the write comes up short", kMemoryToFile, PlatformOp::Write, 0, FaultKind::Short, FileError},
  };
  const PackBuilder pack = Pack();
  const Bytes entry = EntryBytes(pack, 1);
  const std::string packFile = FileWith("faults.kvr", pack.bytes());
  // The block starts at entry 1, the same entry the file cases ask for at 774, so one expected
  // value serves both inputs.
  const ExactBlock block(Bytes(pack.bytes().begin() + 774, pack.bytes().end()));
  int n = 0;
  for (const Case& c : cases) {
    Dest dest;
    dest.path = fixtures::ScratchPath("fault-out" + std::to_string(n++));
    // Has to come before the fault is planted, because a reset drops planted faults and starts the
    // counting at 0.
    PortableResetCalls();
    PortableFailOp(c.op, c.nth, c.kind);
    const Call call = IsMemoryInput(c.flag) ? Extract(block.address(), block.length(), dest, c.flag)
                                            : Extract(packFile.c_str(), 774, dest, c.flag);
    // Removes the fault before the checks, so that it cannot strike a later platform call.
    PortableResetCalls();
    EXPECT_EQ(call.rc, c.want) << c.why;
    ExpectNothingDelivered(call, dest, c.flag, c.why);
    // Here a file does remain: the short write moved one byte fewer than asked, 133 of 134.
    if (c.op == PlatformOp::Write && c.kind == FaultKind::Short) {
      // The output stays where it is with what reached it.
      EXPECT_EQ(fixtures::ReadFileBytes(dest.path), Bytes(entry.begin(), entry.end() - 1)) << c.why;
    }
  }
}

// ---- into a folder ----

TEST(GetFile, IntoAFolderWritesTheEntryUnderItsListedName) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("folder.kvr", pack.bytes());
  // Each of these images is 38 bytes, so entry 1000, the first with a four-digit number, starts at
  // 38000 and is the last in the file.
  const PackBuilder many = tobek_test::BackToBack(Variant::ShortDC, 4, 4, 1001);
  const std::string manyFile = FileWith("many.kvr", many.bytes());
  struct Case {
    const char* why;
    // Points to the strings above, which must live as long as the table.
    const std::string* file;
    int32_t len;
    const char* folderSuffix;  // appended to the folder's path
    const char* wantName;
    Bytes want;
  };
  // The caller gives only a position; the number in the name comes from the listing. Position 908
  // is the third image, so it is written as 002.KVR. The separators vary to show that one is added
  // only when the path does not end in one.
  const Case cases[] = {
      {"entry 1, no separator given", &packFile, 774, "", "001.KVR", EntryBytes(pack, 1)},
      {"entry 2, a slash given", &packFile, 908, "/", "002.KVR", EntryBytes(pack, 2)},
      {"entry 0, a backslash given", &packFile, 0, "\\", "000.KVR", EntryBytes(pack, 0)},
      {"entry 1000", &manyFile, 38000, "", "1000.KVR", Bytes(many.bytes().begin() + 38000, many.bytes().end())},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = FreshFolder("into" + std::to_string(n++));
    // A trailing backslash is a separator to Windows. Natively it is an ordinary character: the
    // folder is named with it, and the entry lands beside it as "...\000.KVR". Either way no
    // second separator may be added.
    const bool backslash = std::string(c.folderSuffix) == "\\";
    const std::string named = backslash ? folder + "\\" : folder + c.folderSuffix;
    // Created under the name with the backslash, so that natively GetFile finds a folder at
    // exactly the path it is given.
    if (backslash) mkdir(named.c_str(), 0777);
    Dest dest;
    dest.path = named;
    const Call call = Extract(c.file->c_str(), c.len, dest, kFileToFile);
    ASSERT_EQ(call.rc, Ok) << c.why;
    EXPECT_EQ(call.progress, (std::vector<int>{0, 1})) << c.why;
    // Built separately from the path GetFile joins, so a doubled or missing separator shows as a
    // missing file.
    const std::string written = backslash ? named + c.wantName : folder + "/" + c.wantName;
    ASSERT_TRUE(fixtures::FileExists(written)) << c.why << ": no " << written;
    EXPECT_EQ(fixtures::ReadFileBytes(written), c.want) << c.why;
    ExpectNothingHeld(0, c.why);
  }
}

TEST(GetFile, IntoAFolderNeedsAListedEntryAndAFileInput) {
  // The image at 790 has a good header, but the listing stops at the 16-byte gap before it.
  const PackBuilder hidden = PackBuilder().Add(MakeImage(Variant::ShortPP, 16, 16)).Gap(16).Add(
      MakeImage(Variant::ShortDC, 8, 8));
  // The first image ends at 774 and the gap at 790. The listing accepts images back to back, so it
  // never arrives at the second one.
  const std::string hiddenFile = FileWith("hidden.kvr", hidden.bytes());
  // A pack 1000 bytes into its file: the listing of the whole file finds nothing.
  const std::string offsetFile = FileWith("offset.kvr", Pack().bytes(), 1000);
  const ExactBlock block(Pack().bytes());
  struct Case {
    const char* why;
    const char* src;
    int32_t len;
    uint32_t flag;
  };
  // Each case has a valid image at the place asked for. What is missing is a number for it, and
  // without a number there is no name to write it under, so the call fails rather than inventing
  // one.
  const Case cases[] = {
      {"an image the listing does not reach", hiddenFile.c_str(), 790, kFileToFile},
      {"a pack at 1000 is not listed from the file's start", offsetFile.c_str(), 1000, kFileToFile},
      {"memory input has no listing", block.address(), block.length(), kMemoryToFile},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = FreshFolder("unnamed" + std::to_string(n++));
    Dest dest;
    dest.path = folder;
    const Call call = Extract(c.src, c.len, dest, c.flag);
    EXPECT_EQ(call.rc, FileError) << c.why;
    ExpectNothingDelivered(call, dest, c.flag, c.why);
    // The hidden image is the second in its file, so 001.KVR is what a listing that jumped over
    // the gap would call it. A number made up without a listing would most simply be 000.
    for (const char* name : {"000.KVR", "001.KVR"}) {
      EXPECT_FALSE(fixtures::FileExists(folder + "/" + name)) << c.why;
    }
  }
  // The same hidden image extracts to a named file as before.
  Dest named;
  named.path = fixtures::ScratchPath("hidden.out");
  // With a full file name no listing is needed, so the same position that failed above now
  // succeeds.
  EXPECT_EQ(Extract(hiddenFile.c_str(), 790, named, kFileToFile).rc, Ok);
  EXPECT_EQ(fixtures::ReadFileBytes(named.path), EntryBytes(hidden, 1));
}

TEST(GetFile, IntoAFolderWhoseJoinedPathIsTooLong) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("long.kvr", pack.bytes());
  const std::string base = fixtures::ScratchPath("");
  // Joined paths of 259 characters (the most) and 260, with the 7 of "001.KVR" and a separator.
  for (size_t joined : {259u, 260u}) {
    // Takes off the seven characters of the name and one separator: 259 gives a folder of 251
    // characters, 260 one of 252.
    const size_t folderLength = joined - 8;
    // Also protects the subtraction below, which is unsigned and would wrap if the scratch path
    // were longer than the folder's.
    ASSERT_LT(base.size() + 1, folderLength) << "scratch folder too deep for this test";
    const std::string folder = base + std::string(folderLength - base.size(), 'f');
    ASSERT_EQ(folder.size(), folderLength);
    mkdir(folder.c_str(), 0777);
    Dest dest;
    dest.path = folder;
    const Call call = Extract(packFile.c_str(), 774, dest, kFileToFile);
    const std::string why = "joined length " + std::to_string(joined);
    // 259 characters and a terminator make 260, so the longest path that is accepted has to fit
    // with its terminator.
    if (joined == 259) {
      EXPECT_EQ(call.rc, Ok) << why;
      EXPECT_EQ(fixtures::ReadFileBytes(folder + "/001.KVR"), EntryBytes(pack, 1)) << why;
    } else {
      EXPECT_EQ(call.rc, FileError) << why;
      // A joined path that is too long must be refused, not cut short, which would write the entry
      // under another name.
      ExpectNothingDelivered(call, dest, kFileToFile, why);
    }
    ExpectNothingHeld(0, why);
  }
}

TEST(GetFile, IntoAFolderFindsTheNameBeforeClosingTheInput) {
  const PackBuilder pack = Pack();
  const std::string packFile = FileWith("name-order.kvr", pack.bytes());
  const std::string folder = FreshFolder("name-order");
  Dest dest;
  dest.path = folder;
  const std::vector<PlatformOp> ops =
      sweep::CallsOf([&] { EXPECT_EQ(Extract(packFile.c_str(), 908, dest, kFileToFile).rc, Ok); });
  // Header, entry, then the listing's windows at 0, 774 and 908, all before the input's close.
  const auto close = std::find(ops.begin(), ops.end(), PlatformOp::Close);
  // Two reads fetch the entry as in a plain extraction, and three more walk the listing up to the
  // entry at 908. They use the input that is already open, so the name has to be found before the
  // close.
  EXPECT_EQ(std::count(ops.begin(), close, PlatformOp::Read), 5);
  const auto create = std::find(ops.begin(), ops.end(), PlatformOp::CreateWrite);
  EXPECT_LT(close, create) << "the output is created after the input is closed";
  // Reading the entry back under its listed name also proves that the output was created.
  EXPECT_EQ(fixtures::ReadFileBytes(folder + "/002.KVR"), EntryBytes(pack, 2));
}

}  // namespace
