// The two plug-ins as a viewer sees them: their native shared libraries loaded with dlopen from
// the folder this program lives in, their exports found by the names a viewer looks up, and the
// blocks they hand over given back to the library that allocated them. Every record and width is
// the boundary's own (common/plugin_abi.h); nothing of the plug-ins' insides is linked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin_abi.h"

namespace kvr {

// The flag words the tool passes: only zero against nonzero counts in each kind field.
constexpr uint32_t kFileInput = 0;
constexpr uint32_t kMemoryInput = 0x0001;
constexpr uint32_t kFileInputToMemory = 0x0100;

// The block operations one library exports for the blocks it hands over. Each library has its
// own platform layer, so a block goes back to the library it came from.
struct BlockOps {
  void* (*lock)(HLOCAL block);
  void (*unlock)(HLOCAL block);
  uint32_t (*size)(HLOCAL block);
  void (*free)(HLOCAL block);
};

// A block handed over by a plug-in, locked while this object holds it and freed through its own
// library's operations when it goes.
class HostBlock {
 public:
  HostBlock() = default;
  ~HostBlock() { Release(); }
  HostBlock(HostBlock&& other) noexcept { *this = static_cast<HostBlock&&>(other); }
  HostBlock& operator=(HostBlock&& other) noexcept;
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;

  // Takes over `handle` (not null) from the library whose operations are `ops`, and locks it.
  // False when it cannot be locked; the block is freed all the same.
  bool Take(const BlockOps* ops, HLOCAL handle);

  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  void Release();
  const BlockOps* ops_ = nullptr;
  HLOCAL handle_ = nullptr;
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

typedef int32_t(PLUGIN_CALL* GetPluginInfoFn)(int32_t index, char* text, int32_t textSize);
typedef int32_t(PLUGIN_CALL* IsSupportedFn)(const char* name, uintptr_t dw);
typedef int32_t(PLUGIN_CALL* GetPictureInfoFn)(const char* buf, LongPtr len, uint32_t flag,
                                                PictureInfo* info);
typedef int32_t(PLUGIN_CALL* GetPictureFn)(const char* buf, LongPtr len, uint32_t flag,
                                            HLOCAL* outInfo, HLOCAL* outBits,
                                            ProgressCallback progress, LongPtr lData);
typedef int32_t(PLUGIN_CALL* GetArchiveInfoFn)(const char* buf, LongPtr len, uint32_t flag,
                                                HLOCAL* outList);
typedef int32_t(PLUGIN_CALL* GetFileFn)(const char* src, LongPtr len, char* dest, uint32_t flag,
                                         ProgressCallback progress, LongPtr lData);

// What both kinds of plug-in offer.
struct PluginLibrary {
  std::string path;
  void* handle = nullptr;
  BlockOps blocks{};
  GetPluginInfoFn getPluginInfo = nullptr;
  IsSupportedFn isSupported = nullptr;

  // Information string `index` (0 to 3), or "" when there is none.
  std::string Info(int32_t index) const;
};

// The image plug-in, "00IN".
struct Meran : PluginLibrary {
  GetPictureInfoFn getPictureInfo = nullptr;
  GetPictureFn getPicture = nullptr;
};

// The archive plug-in, "00AM".
struct Tobek : PluginLibrary {
  GetArchiveInfoFn getArchiveInfo = nullptr;
  GetFileFn getFile = nullptr;
};

class Plugins {
 public:
  Plugins() = default;
  ~Plugins();
  Plugins(const Plugins&) = delete;
  Plugins& operator=(const Plugins&) = delete;

  // Loads libmeran.so and libtobek.so from `folder`, finds their exports and checks that each is
  // the kind of plug-in it should be. On failure, `error` says which library and why.
  bool Load(const std::string& folder, std::string* error);

  Meran meran;
  Tobek tobek;
};

// The folder this program was started from (of /proc/self/exe); "." when it cannot be read.
std::string ProgramFolder();

// True when `value` fits the boundary's `len`: a file offset a plug-in can be handed.
bool FitsLongPtr(uint64_t value);

}  // namespace kvr
