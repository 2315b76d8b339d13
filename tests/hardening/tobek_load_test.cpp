// Tobek keeps no state: every export called from eight threads at once gives what it gives alone,
// and ten thousand listings in a row leave nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host_blocks.h"
#include "host_checks.h"
#include "kvr_fixtures.h"
#include "record_layout.h"
#include "load.h"
#include "platform_testing.h"
#include "tobek_exports.h"

using fixtures::Bytes;
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

namespace {

using host_blocks::kFileInput;
using host_blocks::kMemoryInput;
using host_blocks::kFileToFile;
using host_blocks::kFileToMemory;
using host_blocks::kMemoryToFile;
using host_blocks::kMemoryToMemory;
constexpr size_t kHeadBytes = 1822;

std::string TakeBlock(HLOCAL block) { return host_checks::Text(host_checks::TakeBlock(block)); }

std::string ReadBack(const std::string& path) {
  if (!fixtures::FileExists(path)) return "<none>";
  const Bytes bytes = fixtures::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// A block of the bytes, kept alive by the calls that read it.
std::shared_ptr<Bytes> Shared(const Bytes& bytes) { return std::make_shared<Bytes>(bytes); }

const char* Address(const std::shared_ptr<Bytes>& bytes) { return reinterpret_cast<const char*>(bytes->data()); }
int32_t Length(const std::shared_ptr<Bytes>& bytes) { return static_cast<int32_t>(bytes->size()); }

// One call from thread `thread` and everything it hands back, as a string to compare. Calls that
// write files write them to a path of their thread's own.
typedef std::function<std::string(int thread)> Call;

struct Input {
  std::string name;
  Bytes bytes;
  std::vector<fixtures::PackEntryAt> entries;
};

std::vector<Input> Inputs() {
  std::vector<Input> inputs;
  const auto add = [&inputs](const std::string& name, const PackBuilder& pack) {
    inputs.push_back(Input{name, pack.bytes(), pack.entries()});
  };
  add("mixed", PackBuilder()
                   .Add(MakeImage(Variant::ShortPP, 16, 16, 1))
                   .Add(MakeImage(Variant::ShortDC, 8, 8, 2))
                   .Add(MakeImage(Variant::Shortpp, 3, 3, 3))
                   .AlignTo4()
                   .Add(MakeImage(Variant::Long8, 2, 2, 4))
                   .Gap(20));
  add("lead-word", PackBuilder()
                       .OffsetWord(300)
                       .Gap(296)
                       .Add(MakeImage(Variant::Long4, 10, 6, 5))
                       .Gap(8)
                       .Add(MakeImage(Variant::ShortPP, 12, 12, 6)));
  PackBuilder many;
  for (uint32_t i = 0; i < 60; ++i) many.Add(MakeImage(Variant::ShortDC, 4, 4, i));
  add("many", many);
  for (Variant variant : fixtures::kAllVariants) {
    add(std::string("single-") + fixtures::VariantName(variant), PackBuilder().Add(MakeImage(variant, 14, 10, 7)));
  }
  return inputs;
}

std::vector<Call> MakeCalls() {
  std::vector<Call> calls;
  int fileNumber = 0;
  for (const Input& input : Inputs()) {
    const auto block = Shared(input.bytes);
    // The head a host reads: the first 1822 bytes of the file, zeros after its end.
    Bytes headBytes(kHeadBytes, 0);
    std::copy(input.bytes.begin(), input.bytes.begin() + static_cast<long>(std::min(input.bytes.size(), kHeadBytes)),
              headBytes.begin());
    const auto head = Shared(headBytes);
    const std::string path = fixtures::ScratchPath("load-" + std::to_string(fileNumber++) + ".kvr");
    fixtures::WriteFileBytes(path, input.bytes);
    const std::string tag = input.name;

    calls.push_back([block](int) {
      HLOCAL list = nullptr;
      const int32_t rc = GetArchiveInfo(Address(block), Length(block), kMemoryInput, &list);
      return std::to_string(rc) + (rc == Ok ? TakeBlock(list) : "");
    });
    calls.push_back([path](int) {
      HLOCAL list = nullptr;
      const int32_t rc = GetArchiveInfo(path.c_str(), 0, kFileInput, &list);
      return std::to_string(rc) + (rc == Ok ? TakeBlock(list) : "");
    });
    for (const char* name : {"000.KVR", "001.kvr", "059.KVR", "099.KVR"}) {
      for (uint32_t flag : {kMemoryInput, kFileInput | IgnoreCaseBit}) {
        calls.push_back([block, path, name, flag](int) {
          fileInfo record;
          const int32_t rc = IsMemoryInput(flag) ? GetFileInfo(Address(block), Length(block), name, flag, &record)
                                                 : GetFileInfo(path.c_str(), 0, name, flag, &record);
          return std::to_string(rc) + std::string(reinterpret_cast<const char*>(&record), sizeof record);
        });
      }
    }
    // The first entry and the last.
    for (const fixtures::PackEntryAt& entry : {input.entries.front(), input.entries.back()}) {
      const auto fromEntry = Shared(Bytes(input.bytes.begin() + entry.position, input.bytes.end()));
      const int32_t at = static_cast<int32_t>(entry.position);
      calls.push_back([path, at](int) {
        HLOCAL out = nullptr;
        const int32_t rc = GetFile(path.c_str(), at, reinterpret_cast<char*>(&out), kFileToMemory, nullptr, 0);
        return std::to_string(rc) + (rc == Ok ? TakeBlock(out) : "");
      });
      calls.push_back([fromEntry](int) {
        HLOCAL out = nullptr;
        const int32_t rc = GetFile(Address(fromEntry), Length(fromEntry), reinterpret_cast<char*>(&out),
                                   kMemoryToMemory, nullptr, 0);
        return std::to_string(rc) + (rc == Ok ? TakeBlock(out) : "");
      });
      const std::string outName = tag + "-" + std::to_string(at);
      calls.push_back([path, at, outName](int thread) {
        std::string dest = fixtures::ScratchPath("load-out-" + outName + "-" + std::to_string(thread));
        std::remove(dest.c_str());
        const int32_t rc = GetFile(path.c_str(), at, &dest[0], kFileToFile, nullptr, 0);
        return std::to_string(rc) + ReadBack(dest);
      });
      calls.push_back([fromEntry, outName](int thread) {
        std::string dest = fixtures::ScratchPath("load-mem-out-" + outName + "-" + std::to_string(thread));
        std::remove(dest.c_str());
        const int32_t rc = GetFile(Address(fromEntry), Length(fromEntry), &dest[0], kMemoryToFile, nullptr, 0);
        return std::to_string(rc) + ReadBack(dest);
      });
      calls.push_back([path, at, tag](int thread) {
        // Into a folder of the thread's own, under the entry's listed name.
        std::string folder = fixtures::ScratchPath("load-folder-" + tag + "-" + std::to_string(thread));
        mkdir(folder.c_str(), 0777);
        for (const char* name : {"/000.KVR", "/001.KVR", "/002.KVR", "/003.KVR", "/059.KVR"}) {
          std::remove((folder + name).c_str());
        }
        const int32_t rc = GetFile(path.c_str(), at, &folder[0], kFileToFile, nullptr, 0);
        std::string found;
        for (const char* name : {"/000.KVR", "/001.KVR", "/002.KVR", "/003.KVR", "/059.KVR"}) {
          if (fixtures::FileExists(folder + name)) found += name + ReadBack(folder + name);
        }
        return std::to_string(rc) + found;
      });
    }
    calls.push_back([path](int) {
      const PlatformFile host = PlatformOpenRead(NarrowPath(path.c_str()), false);
      const int32_t answer = IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(host));
      PlatformClose(host);
      return std::to_string(answer);
    });
    calls.push_back([path, head](int) { return std::to_string(IsSupported(path.c_str(), reinterpret_cast<uintptr_t>(head->data()))); });
  }

  // A head whose next image lies beyond it: the far look opens the file by name.
  const Bytes farLead = PackBuilder()
                            .OffsetWord(1800)
                            .Gap(1796)
                            .Add(MakeImage(Variant::ShortDC, 5, 2, 8))
                            .Add(MakeImage(Variant::ShortPP, 4, 4, 9))
                            .bytes();
  const std::string farPath = fixtures::ScratchPath("load-far.kvr");
  fixtures::WriteFileBytes(farPath, farLead);
  const auto farHead = Shared(Bytes(farLead.begin(), farLead.begin() + kHeadBytes));
  calls.push_back([farPath, farHead](int) {
    return std::to_string(IsSupported(farPath.c_str(), reinterpret_cast<uintptr_t>(farHead->data())));
  });
  calls.push_back([](int) {
    char text[64] = {};
    return std::to_string(GetPluginInfo(1, text, sizeof text)) + text;
  });
  calls.push_back([](int) {
    HLOCAL list = nullptr;
    return std::to_string(GetArchiveInfo("/nonexistent/x.kvr", 0, kFileInput, &list));
  });
  return calls;
}

TEST(TobekLoad, EightThreadsAgreeWithOne) {
  const std::vector<Call> calls = MakeCalls();
  std::vector<std::string> alone;
  const int mismatches =
      load::CountMismatches(calls.size(), [&](size_t k, int worker) { return calls[k](worker); }, 8, 4, &alone);
  // The single-threaded answers are themselves the right ones where that is simple to say.
  EXPECT_EQ(alone.back(), "6");
  size_t listed = 0;
  for (const std::string& answer : alone) listed += answer.size() > 1 && answer[0] == '0' ? 1 : 0;
  EXPECT_GT(listed, calls.size() / 2) << "most calls succeed";
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(PortableOpenFiles(), 0);
  EXPECT_EQ(PortableLiveLocalBlocks(), 0);
  EXPECT_EQ(PortableLiveFixedBlocks(), 0);
}

TEST(TobekLoad, TenThousandListingsLeaveNothingBehind) {
  const Bytes pack = PackBuilder()
                         .Add(MakeImage(Variant::ShortPP, 16, 16, 1))
                         .Add(MakeImage(Variant::ShortDC, 8, 8, 2))
                         .Add(MakeImage(Variant::Shortpp, 3, 3, 3))
                         .AlignTo4()
                         .Add(MakeImage(Variant::Long8, 2, 2, 4))
                         .bytes();
  const std::string path = fixtures::ScratchPath("soak.kvr");
  fixtures::WriteFileBytes(path, pack);
  std::string first;
  int failures = 0;
  int differences = 0;
  for (int i = 0; i < 10000; ++i) {
    HLOCAL list = nullptr;
    const int32_t rc = (i % 2) ? GetArchiveInfo(path.c_str(), 0, kFileInput, &list)
                               : GetArchiveInfo(reinterpret_cast<const char*>(pack.data()),
                                                static_cast<int32_t>(pack.size()), kMemoryInput, &list);
    PortableResetCalls();  // the per-thread call record would otherwise grow for the whole soak
    if (rc != Ok) {
      ++failures;
      continue;
    }
    const std::string records = TakeBlock(list);
    if (first.empty()) first = records;
    if (records != first) ++differences;
  }
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(first.size(), fixtures::kFileInfo.size * 4 + 1);
  EXPECT_EQ(PortableOpenFiles(), 0);
  EXPECT_EQ(PortableLiveLocalBlocks(), 0);
  EXPECT_EQ(PortableLiveFixedBlocks(), 0);
}

}  // namespace
