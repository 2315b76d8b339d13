#include "core/picture.h"

#include <cstring>

#include "core/file_bytes.h"
#include "core/progress.h"
#include "core/report.h"

namespace kvr {

namespace {

// Meran reads this many header bytes at the position, from a file or a memory block.
constexpr size_t kHeaderProbe = 16;

// The arguments that hand Meran the picture at `at`, and what the tool reads of its header.
struct MeranInput {
  const char* buf = nullptr;
  LongPtr len = 0;
  uint32_t flag = kFileInput;
  Bytes copy;  // the whole picture and zeros, for one shorter than the header probe

  bool known = false;   // the header bytes are of a variant, and then:
  Variant variant = Variant::PP;
  uint64_t length = 0;  // the length its header gives
  uint64_t remains = 0;  // bytes from the position to the end of the file
};

Status PrepareInput(const PictureAt& at, MeranInput* input) {
  if (!FitsLongPtr(at.position)) return Status::Fail("lies beyond what the plug-ins can reach");
  Bytes head;
  uint64_t size = 0;
  Status status = ReadBytesAt(at.path, at.position, kHeaderProbe, &head, &size);
  if (!status.ok()) return status;
  input->buf = at.path.c_str();
  input->len = static_cast<LongPtr>(at.position);
  input->flag = kFileInput;
  input->remains = size > at.position ? size - at.position : 0;
  input->known = VariantOfHeader(head.data(), head.size(), &input->variant) &&
                 head.size() >= InfoOf(input->variant).headerLength;
  if (!input->known) return Status::Ok();  // Meran has its say
  uint32_t width = 0, height = 0;
  SizeOfHeader(input->variant, head.data(), &width, &height);
  input->length = TotalLength(input->variant, width, height);
  if (head.size() < kHeaderProbe) {
    if (input->length <= head.size()) {
      input->copy = head;
      input->copy.resize(kHeaderProbe, 0);
      input->buf = reinterpret_cast<const char*>(input->copy.data());
      input->len = static_cast<LongPtr>(kHeaderProbe);
      input->flag = kMemoryInput;
    }
  }
  return Status::Ok();
}

// Meran's refusal of a picture that runs past the end of its file, said as such.
Status Refusal(int32_t rc, const MeranInput& input) {
  if ((rc == NoImage || rc == FileError) && input.known && input.length > input.remains) {
    return Status::Fail("cut short: the picture needs " + std::to_string(input.length) + " bytes and " +
                        std::to_string(input.remains) + " remain");
  }
  return FromResult(rc);
}

}  // namespace

Status DescribePicture(const Meran& meran, const PictureAt& at, PictureFacts* facts) {
  MeranInput input;
  Status status = PrepareInput(at, &input);
  if (!status.ok()) return status;
  PictureInfo info;
  std::memset(&info, 0, sizeof info);
  const int32_t rc = meran.getPictureInfo(input.buf, input.len, input.flag, &info);
  if (rc != Ok) return Refusal(rc, input);
  if (!input.known) return Status::Fail("taken by the image plug-in, but its header is of no variant the tool knows");
  facts->variant = input.variant;
  facts->width = info.width;
  facts->height = info.height;
  facts->depth = info.colorDepth;
  facts->length = input.length;
  return Status::Ok();
}

Status Dib::Take(const BlockOps* ops, HLOCAL info, HLOCAL bits) {
  const bool infoLocked = info_.Take(ops, info);
  const bool bitsLocked = pixels_.Take(ops, bits);  // taken whatever the first gave, so both are freed
  if (!infoLocked || !bitsLocked) return FromResult(LockFailed);
  const Status malformed = Status::Fail("the image plug-in handed over a bitmap the tool cannot read");
  BitmapInfoHeader header;
  if (info_.size() < sizeof header) return malformed;
  std::memcpy(&header, info_.data(), sizeof header);
  if (header.biWidth <= 0 || header.biHeight <= 0) return malformed;
  if (header.biBitCount != 4 && header.biBitCount != 8 && header.biBitCount != 24) return malformed;
  width_ = static_cast<uint32_t>(header.biWidth);
  height_ = static_cast<uint32_t>(header.biHeight);
  depth_ = header.biBitCount;
  stride_ = (size_t{width_} * static_cast<size_t>(depth_) + 31) / 32 * 4;
  if (info_.size() < sizeof header + paletteSize() * sizeof(RgbQuad)) return malformed;
  if (pixels_.size() / stride_ < height_) return malformed;
  return Status::Ok();
}

const RgbQuad* Dib::palette() const {
  return reinterpret_cast<const RgbQuad*>(info_.data() + sizeof(BitmapInfoHeader));
}

const uint8_t* Dib::RowFromTop(uint32_t y) const { return pixels_.data() + (height_ - 1 - y) * stride_; }

Status DecodePicture(const Meran& meran, const PictureAt& at, LongPtr progressData, Dib* dib) {
  MeranInput input;
  Status status = PrepareInput(at, &input);
  if (!status.ok()) return status;
  HLOCAL info = nullptr, bits = nullptr;
  const int32_t rc = meran.getPicture(input.buf, input.len, input.flag, &info, &bits, ProgressBar::Callback(),
                                      progressData);
  if (rc != Ok) return Refusal(rc, input);
  return dib->Take(&meran.blocks, info, bits);
}

}  // namespace kvr
