#include "meran_exports.h"

#include "bitmap_info.h"
#include "host_input.h"
#include "kvr_picture.h"
#include "picture_decode.h"
#include "picture_source.h"
#include "platform.h"
#include "plugin_info.h"
#include "result_codes.h"

namespace {

const PluginInfoTable kMeranInfo = {{"00IN", "KVR to DIB filter ver0.03", "*.KVR", "KVR"}};

bool Report(ProgressCallback progress, int32_t done, LongPtr lData) {
  return progress != nullptr && progress(done, 2, lData) != 0;
}

// IsSupported through the host's handle: the header at offset 0 must describe an image that
// fits in the file. The handle stays open, positioned after the 16 bytes read.
int32_t IsSupportedHandle(PlatformFile file) {
  uint32_t size = 0;
  if (!PlatformFileSize(file, &size)) return 0;
  if (!PlatformSeek(file, 0)) return 0;
  uint8_t header[kHeaderProbeBytes];
  uint32_t got = 0;
  if (!PlatformRead(file, header, kHeaderProbeBytes, &got) || got != kHeaderProbeBytes) return 0;
  return RecognizeImageHeader(header, size, nullptr);
}

// The data after the header, read from a file left positioned after the header bytes.
// On Done `*data` is a fixed block of PictureDataLength(info) bytes that the caller frees.
Reason ReadFilePictureData(PlatformFile file, int32_t offset, const ImageHeaderInfo& info,
                           uint8_t** data) {
  // Seek offsets are signed 32-bit: a data offset past that is as unreachable as a failed seek.
  const int64_t dataOffset = static_cast<int64_t>(offset) + info.headerLength;
  if (dataOffset > INT32_MAX || !PlatformSeek(file, static_cast<int32_t>(dataOffset))) {
    return Reason::ReadFailed;
  }
  const uint32_t length = PictureDataLength(info);
  uint8_t* block = static_cast<uint8_t*>(PlatformFixedAlloc(length));
  if (block == nullptr) return Reason::NoMemory;
  uint32_t got = 0;
  if (!PlatformRead(file, block, length, &got) || got != length) {
    PlatformFixedFree(block);
    return Reason::ReadFailed;
  }
  *data = block;
  return Reason::Done;
}

// Allocates and locks an output block. On failure nothing is left allocated.
Reason AllocateLocked(uint32_t size, HLOCAL* block, uint8_t** bytes) {
  HLOCAL handle = PlatformLocalAlloc(size);
  if (handle == nullptr) return Reason::NoMemory;
  void* address = PlatformLocalLock(handle);
  if (address == nullptr) {
    PlatformLocalFree(handle);
    return Reason::LockFailed;
  }
  *block = handle;
  *bytes = static_cast<uint8_t*>(address);
  return Reason::Done;
}

// Builds both output blocks from the picture data and hands them over. On failure nothing is
// left allocated and the host's variables are untouched.
Reason DeliverBitmap(const ImageHeaderInfo& info, const uint8_t* data, HLOCAL* outInfo,
                     HLOCAL* outBits) {
  HLOCAL infoBlock = nullptr;
  uint8_t* infoBytes = nullptr;
  Reason why = AllocateLocked(kInfoBlockLength, &infoBlock, &infoBytes);
  if (why != Reason::Done) return why;
  const uint32_t pixelLength =
      BitmapStride(info.bitDepth, info.width) * static_cast<uint32_t>(info.height);
  HLOCAL pixelBlock = nullptr;
  uint8_t* pixelBytes = nullptr;
  why = AllocateLocked(pixelLength, &pixelBlock, &pixelBytes);
  if (why != Reason::Done) {
    PlatformLocalUnlock(infoBlock);
    PlatformLocalFree(infoBlock);
    return why;
  }
  WriteBitmapInfo(info, data, infoBytes);
  ConvertRows(info, data, pixelBytes);
  PlatformLocalUnlock(infoBlock);
  PlatformLocalUnlock(pixelBlock);
  *outInfo = infoBlock;
  *outBits = pixelBlock;
  return Reason::Done;
}

int32_t IsPicture(uintptr_t dw) {
  if (IsHandleArgument(dw)) return IsSupportedHandle(reinterpret_cast<PlatformFile>(dw));
  // The head of the file: the header fields alone decide.
  return RecognizeImageHeader(reinterpret_cast<const uint8_t*>(dw), 0, nullptr);
}

// GetPictureInfo in either width.
Reason DescribePicture(const HostInput& input, PictureInfo* info) {
  ImageHeaderInfo header;
  if (input.memory) {
    const Reason why = RecognizeMemoryPicture(input.bytes, input.length, &header);
    if (why != Reason::Done) return why;
  } else {
    PlatformFile file = kInvalidFile;
    const Reason why = OpenFilePicture(input.path, input.offset, &file, &header);
    if (why != Reason::Done) return why;
    PlatformClose(file);
  }
  PictureInfo result = {};  // the padding of the 64-bit record included
  result.width = header.width;
  result.height = header.height;
  result.colorDepth = header.bitDepth;
  *info = result;
  return Reason::Done;
}

// GetPicture in either width.
Reason DecodePicture(const HostInput& input, HLOCAL* outInfo, HLOCAL* outBits,
                     ProgressCallback progress, LongPtr lData) {
  if (Report(progress, 0, lData)) return Reason::Cancelled;
  ImageHeaderInfo header;
  const uint8_t* data = nullptr;
  uint8_t* readBlock = nullptr;  // file input only
  if (input.memory) {
    const Reason why = RecognizeMemoryPicture(input.bytes, input.length, &header);
    if (why != Reason::Done) return why;
    data = input.bytes + header.headerLength;
  } else {
    PlatformFile file = kInvalidFile;
    Reason why = OpenFilePicture(input.path, input.offset, &file, &header);
    if (why != Reason::Done) return why;
    why = ReadFilePictureData(file, input.offset, header, &readBlock);
    PlatformClose(file);
    if (why != Reason::Done) return why;
    data = readBlock;
  }
  const Reason why =
      Report(progress, 1, lData) ? Reason::Cancelled : DeliverBitmap(header, data, outInfo, outBits);
  if (readBlock != nullptr) PlatformFixedFree(readBlock);
  if (why != Reason::Done) return why;
  Report(progress, 2, lData);  // the answer cannot undo a hand-over
  return Reason::Done;
}

int32_t Answer(Reason why) { return ResultFor(Answering::MeranPicture, why); }

}  // namespace

extern "C" {

int32_t PLUGIN_CALL GetPluginInfo(int32_t index, char* text, int32_t textSize) {
  return CopyPluginInfo(kMeranInfo, index, text, textSize);
}

int32_t PLUGIN_CALL GetPluginInfoW(int32_t index, WideChar* text, int32_t textSize) {
  return CopyPluginInfo(kMeranInfo, index, text, textSize);
}

// The name is not looked at: the image must start the file, and the handle or head tells.
int32_t PLUGIN_CALL IsSupported(const char* /*name*/, uintptr_t dw) { return IsPicture(dw); }

int32_t PLUGIN_CALL IsSupportedW(const WideChar* /*name*/, uintptr_t dw) { return IsPicture(dw); }

int32_t PLUGIN_CALL GetPictureInfo(const char* buf, LongPtr len, uint32_t flag, PictureInfo* info) {
  return Answer(DescribePicture(InputOf(buf, len, flag), info));
}

int32_t PLUGIN_CALL GetPictureInfoW(const WideChar* buf, LongPtr len, uint32_t flag,
                                    PictureInfo* info) {
  return Answer(DescribePicture(InputOf(buf, len, flag), info));
}

int32_t PLUGIN_CALL GetPicture(const char* buf, LongPtr len, uint32_t flag, HLOCAL* outInfo,
                               HLOCAL* outBits, ProgressCallback progress, LongPtr lData) {
  return Answer(DecodePicture(InputOf(buf, len, flag), outInfo, outBits, progress, lData));
}

int32_t PLUGIN_CALL GetPictureW(const WideChar* buf, LongPtr len, uint32_t flag, HLOCAL* outInfo,
                                HLOCAL* outBits, ProgressCallback progress, LongPtr lData) {
  return Answer(DecodePicture(InputOf(buf, len, flag), outInfo, outBits, progress, lData));
}

int32_t PLUGIN_CALL GetPreview(const char*, LongPtr, uint32_t, HLOCAL*, HLOCAL*, ProgressCallback,
                               LongPtr) {
  return NotImplemented;
}

int32_t PLUGIN_CALL GetPreviewW(const WideChar*, LongPtr, uint32_t, HLOCAL*, HLOCAL*,
                                ProgressCallback, LongPtr) {
  return NotImplemented;
}

}  // extern "C"
