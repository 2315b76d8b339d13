// Every export of Meran, every input kind, every platform call failing in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "failure_sweep.h"
#include "host_blocks.h"
#include "host_checks.h"
#include "kvr_fixtures.h"
#include "meran_exports.h"

using fixtures::Bytes;
using sweep::FaultPoint;
using sweep::Outcome;

namespace {

std::string AsBytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string TakeBlock(HLOCAL block) { return host_checks::Text(host_checks::TakeBlock(block)); }

const HLOCAL kMarker = host_checks::Marker();

struct Inputs {
  Bytes image;
  std::string path;  // the image at offset 24 of a file
  std::unique_ptr<host_blocks::ExactBlock> memory;
};

const Inputs& TheInputs() {
  static const Inputs* inputs = [] {
    Inputs* in = new Inputs;
    in->image = fixtures::MakeImage(fixtures::Variant::Long4, 10, 6);
    in->path = fixtures::ScratchFileWith("sweep-picture.kvr", in->image, 24);
    in->memory.reset(new host_blocks::ExactBlock(in->image));
    return in;
  }();
  return *inputs;
}

Outcome RunGetPicture(bool memory, const std::function<void()>& arm) {
  const Inputs& in = TheInputs();
  Outcome out;
  HLOCAL info = kMarker, bits = kMarker;
  const LongPtr lData = sweep::ProgressData(&out);
  arm();
  out.rc = memory ? GetPicture(in.memory->address(), in.memory->length(), 1, &info, &bits,
                               sweep::RecordProgress, lData)
                  : GetPicture(in.path.c_str(), 24, 0, &info, &bits, sweep::RecordProgress, lData);
  out.handedBlocks = PortableLiveLocalBlocks();
  if (out.rc == 0) {
    out.hostState = TakeBlock(info) + TakeBlock(bits);
  } else {
    out.hostState = AsBytes(&info, sizeof info) + AsBytes(&bits, sizeof bits);
  }
  return out;
}

Outcome RunGetPictureInfo(bool memory, const std::function<void()>& arm) {
  const Inputs& in = TheInputs();
  Outcome out;
  PictureInfo info;
  std::memset(&info, 0xA5, sizeof info);
  arm();
  out.rc = memory ? GetPictureInfo(in.memory->address(), in.memory->length(), 1, &info)
                  : GetPictureInfo(in.path.c_str(), 24, 0, &info);
  out.handedBlocks = PortableLiveLocalBlocks();
  out.hostState = AsBytes(&info, sizeof info);
  return out;
}

Outcome RunIsSupportedWithHandle(const std::function<void()>& arm) {
  const Inputs& in = TheInputs();
  const std::string path = fixtures::ScratchPath("sweep-handle.kvr");
  fixtures::WriteFileBytes(path, in.image);
  const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
  Outcome out;
  arm();
  // IsSupported answers 1 or 0; the sweep's "success" is 0, so report 1 as 0 and 0 as 1.
  out.rc = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host)) == 1 ? 0 : 1;
  out.handedBlocks = PortableLiveLocalBlocks();
  EXPECT_EQ(PortableOpenFiles(), 1) << "the host's handle was closed";
  PlatformClose(host);  // a close cannot fail, so the sweep plants nothing in it
  return out;
}

std::string Untouched(const std::string& what) {
  if (what == "picture") {
    HLOCAL info = kMarker;
    return AsBytes(&info, sizeof info) + AsBytes(&info, sizeof info);
  }
  PictureInfo info;
  std::memset(&info, 0xA5, sizeof info);
  return AsBytes(&info, sizeof info);
}

// Meran's codes: a failed allocation or lock is out of memory; any file call failing is a file
// error.
int32_t PictureCode(const FaultPoint& p) {
  switch (p.op) {
    case PlatformOp::FixedAlloc:
    case PlatformOp::LocalAlloc:
    case PlatformOp::LocalLock:
      return OutOfMemory;
    default:
      return FileError;
  }
}

TEST(MeranSweep, EveryExportEveryInputEveryFailingCall) {
  const std::vector<sweep::SweepCase> cases = {
      {"GetPicture, file input", [](const std::function<void()>& arm) { return RunGetPicture(false, arm); },
       PictureCode, 2, Untouched("picture")},
      {"GetPicture, memory input", [](const std::function<void()>& arm) { return RunGetPicture(true, arm); },
       PictureCode, 2, Untouched("picture")},
      {"GetPictureInfo, file input", [](const std::function<void()>& arm) { return RunGetPictureInfo(false, arm); },
       [](const FaultPoint&) { return int32_t{FileError}; }, 0, Untouched("info")},
      {"IsSupported, host handle", RunIsSupportedWithHandle, [](const FaultPoint&) { return int32_t{1}; }, 0, ""},
  };
  for (const sweep::SweepCase& c : cases) sweep::RunSweep(c);
}

// Memory input of GetPictureInfo and IsSupported with a head buffer make no platform call: there
// is nothing to fail.
TEST(MeranSweep, MemoryQuestionsTouchNoPlatform) {
  const Inputs& in = TheInputs();
  PortableResetCalls();
  PictureInfo info;
  EXPECT_EQ(GetPictureInfo(in.memory->address(), in.memory->length(), 1, &info), 0);
  EXPECT_EQ(IsSupported("x", reinterpret_cast<uintptr_t>(in.memory->data())), 1);
  EXPECT_EQ(PortableCallCount(), 0u);
}

}  // namespace
