// The native shared libraries as a host sees them: loaded with dlopen, exports found by name,
// and the blocks they hand over read and freed through the block operations they export. The
// libraries are the shipped ones, which count nothing: the test counts the process's open files
// itself, and LeakSanitizer (the sanitizer build) finds any block left alive at exit.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dlopen_library.h"
#include "kvr_fixtures.h"
#include "plugin_abi.h"
#include "record_layout.h"

namespace {

using dlopen_host::Library;

typedef int32_t (*GetPluginInfoFn)(int32_t, char*, int32_t);

// The process's open file descriptors.
int OpenDescriptors() {
  DIR* folder = opendir("/proc/self/fd");
  if (folder == nullptr) return -1;
  int count = 0;
  while (readdir(folder) != nullptr) ++count;
  closedir(folder);
  return count;
}

// The block operations a host needs for what the library hands it.
void ExpectBlockOperations(const Library& library) {
  for (const char* name : {"HostBlockLock", "HostBlockUnlock", "HostBlockSize", "HostBlockFree"}) {
    EXPECT_NE(dlsym(library.handle(), name), nullptr) << name;
  }
}

TEST(NativeLibraries, MeranDecodesForADlopenHost) {
  Library meran(KVR_MERAN_SO);
  ASSERT_NE(meran.handle(), nullptr) << dlerror();
  for (const std::string name : {"GetPluginInfo", "IsSupported", "GetPictureInfo", "GetPicture", "GetPreview"}) {
    EXPECT_NE(dlsym(meran.handle(), name.c_str()), nullptr) << name;
    EXPECT_NE(dlsym(meran.handle(), (name + "W").c_str()), nullptr) << name << "W";
  }
  // The layer's own functions stay inside the library, and it has no test hooks to offer.
  EXPECT_EQ(dlsym(meran.handle(), "PlatformOpenRead"), nullptr);
  EXPECT_EQ(dlsym(meran.handle(), "RecognizeImageHeader"), nullptr);
  EXPECT_EQ(dlsym(meran.handle(), "PortableResetCalls"), nullptr);
  ExpectBlockOperations(meran);

  char text[16];
  ASSERT_EQ(meran.Find<GetPluginInfoFn>("GetPluginInfo")(0, text, sizeof text), 5);
  EXPECT_STREQ(text, "00IN");

  const fixtures::Bytes image = fixtures::MakeImage(fixtures::Variant::ShortDC, 21, 13);
  const std::string path = fixtures::ScratchFileWith("dlopen-dc.kvr", image);
  typedef int32_t (*GetPictureFn)(const char*, LongPtr, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback, LongPtr);
  const fixtures::ExpectedBitmap want = fixtures::ReferenceDecode(image);
  const int descriptors = OpenDescriptors();
  // From memory and from the file: the same bitmap, and no file left open.
  for (const bool memory : {true, false}) {
    HLOCAL info = nullptr, bits = nullptr;
    const char* buf = memory ? reinterpret_cast<const char*>(image.data()) : path.c_str();
    ASSERT_EQ(meran.Find<GetPictureFn>("GetPicture")(buf, memory ? static_cast<LongPtr>(image.size()) : 0,
                                                     memory ? 1 : 0, &info, &bits, nullptr, 0),
              0);
    EXPECT_EQ(meran.Take(info), want.info);
    EXPECT_EQ(meran.Take(bits), want.pixels);
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

#ifdef KVR_TOBEK_SO
TEST(NativeLibraries, TobekListsForADlopenHost) {
  Library tobek(KVR_TOBEK_SO);
  ASSERT_NE(tobek.handle(), nullptr) << dlerror();
  for (const std::string name : {"GetPluginInfo", "IsSupported", "GetArchiveInfo", "GetFileInfo", "GetFile"}) {
    EXPECT_NE(dlsym(tobek.handle(), name.c_str()), nullptr) << name;
    EXPECT_NE(dlsym(tobek.handle(), (name + "W").c_str()), nullptr) << name << "W";
  }
  EXPECT_EQ(dlsym(tobek.handle(), "PlatformOpenRead"), nullptr);
  EXPECT_EQ(dlsym(tobek.handle(), "PortableResetCalls"), nullptr);
  ExpectBlockOperations(tobek);
  char text[16];
  ASSERT_EQ(tobek.Find<GetPluginInfoFn>("GetPluginInfo")(0, text, sizeof text), 5);
  EXPECT_STREQ(text, "00AM");

  fixtures::PackBuilder pack;
  pack.Add(fixtures::MakeImage(fixtures::Variant::ShortPP, 8, 8)).Add(fixtures::MakeImage(fixtures::Variant::Long4, 6, 2));
  // The same listing through both widths of the export, each in its own record layout.
  typedef int32_t (*GetArchiveInfoFn)(const void*, LongPtr, uint32_t, HLOCAL*);
  for (const auto& form : {std::make_pair("GetArchiveInfo", fixtures::kFileInfo),
                           std::make_pair("GetArchiveInfoW", fixtures::kFileInfoW)}) {
    HLOCAL list = nullptr;
    ASSERT_EQ(tobek.Find<GetArchiveInfoFn>(form.first)(pack.bytes().data(), static_cast<LongPtr>(pack.size()), 1, &list),
              0)
        << form.first;
    const fixtures::Bytes records = tobek.Take(list);
    ASSERT_EQ(records.size(), 2 * form.second.size + 1) << form.first;
    EXPECT_EQ(fixtures::RecordName(form.second, &records[form.second.size]), "001.KVR") << form.first;
  }
  // From the file, leaving no file open.
  const std::string path = fixtures::ScratchFileWith("dlopen-pack.kvr", pack.bytes());
  const int descriptors = OpenDescriptors();
  HLOCAL list = nullptr;
  ASSERT_EQ(tobek.Find<GetArchiveInfoFn>("GetArchiveInfo")(path.c_str(), 0, 0, &list), 0);
  EXPECT_EQ(tobek.Take(list).size(), 2 * fixtures::kFileInfo.size + 1);
  EXPECT_EQ(OpenDescriptors(), descriptors);
}
#endif

}  // namespace
