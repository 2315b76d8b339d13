// Meran's GetPictureInfo and GetPicture on memory input of exactly the fuzzed length, and on a
// file holding the same bytes at a fuzzed offset. The first byte chooses the offset.
//
// What must agree: a picture GetPictureInfo accepts from memory decodes from memory with the same
// geometry, and decodes from the file to the same two blocks; after every call nothing is left
// open or alive but the blocks handed over.
#include "fuzz_support.h"
#include "meran_exports.h"
#include "plugin_abi.h"

namespace {

struct Picture {
  int32_t rc;
  std::string info, bits;
};

Picture Decode(const char* buf, int32_t len, uint32_t flag) {
  HLOCAL info = nullptr, bits = nullptr;
  Picture out;
  out.rc = GetPicture(buf, len, flag, &info, &bits, nullptr, 0);
  if (out.rc == Ok) {
    fuzz::CheckNothingHeld(2);
    out.info = fuzz::TakeBlock(info);
    out.bits = fuzz::TakeBlock(bits);
  } else {
    FUZZ_CHECK(info == nullptr && bits == nullptr);
  }
  fuzz::CheckNothingHeld(0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t offset = data[0] % 64;
  fuzz::ExactCopy input(data + 1, size - 1);
  PortableResetCalls();

  PictureInfo fromMemory;
  std::memset(&fromMemory, 0xA5, sizeof fromMemory);
  const int32_t infoRc = GetPictureInfo(input.address(), input.length(), 1, &fromMemory);
  FUZZ_CHECK(infoRc == Ok || infoRc == NoImage);
  fuzz::CheckNothingHeld(0);

  const Picture memory = Decode(input.address(), input.length(), 1);
  FUZZ_CHECK((memory.rc == Ok) == (infoRc == Ok));
  if (memory.rc == Ok) {
    BitmapInfoHeader header;
    FUZZ_CHECK(memory.info.size() == 1064);
    std::memcpy(&header, memory.info.data(), sizeof header);
    FUZZ_CHECK(header.biWidth == fromMemory.width && header.biHeight == fromMemory.height);
    FUZZ_CHECK(header.biBitCount == fromMemory.colorDepth);
    FUZZ_CHECK(header.biSizeImage == memory.bits.size());
  }

  const std::string path = fuzz::WriteInputFile(input.data(), input.size(), offset);
  PictureInfo fromFile;
  const int32_t fileInfoRc = GetPictureInfo(path.c_str(), static_cast<int32_t>(offset), 0, &fromFile);
  FUZZ_CHECK(fileInfoRc == Ok || fileInfoRc == NoImage || fileInfoRc == FileError);
  fuzz::CheckNothingHeld(0);
  const Picture file = Decode(path.c_str(), static_cast<int32_t>(offset), 0);
  FUZZ_CHECK(file.rc == Ok || file.rc == NoImage || file.rc == FileError);
  if (memory.rc == Ok) {
    FUZZ_CHECK(fileInfoRc == Ok && std::memcmp(&fromFile, &fromMemory, sizeof fromFile) == 0);
    FUZZ_CHECK(file.rc == Ok && file.info == memory.info && file.bits == memory.bits);
  }
  return 0;
}
