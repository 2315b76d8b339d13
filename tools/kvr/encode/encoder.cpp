#include "encode/encoder.h"

#include <optional>
#include <vector>

#include "encode/quantiser_memory.h"

namespace encoder {

using kvr::Status;

namespace {

// The tool's variants and libkvr's lie in the same order, libkvr's from 1.
kvr_variant LibraryVariant(kvr::Variant variant) { return static_cast<kvr_variant>(static_cast<int>(variant) + 1); }
kvr::Variant ToolVariant(kvr_variant variant) { return static_cast<kvr::Variant>(static_cast<int>(variant) - 1); }

// The quantiser threads of this thread's encodes; 0 until SetQuantiserThreads.
thread_local unsigned tQuantiserThreads = 0;

}  // namespace

bool ParseVariantChoice(const std::string& text, std::optional<kvr::Variant>* variant) {
  if (text == "auto") {
    variant->reset();
    return true;
  }
  kvr::Variant named;
  if (!kvr::VariantNamed(text, &named)) return false;
  *variant = named;
  return true;
}

Status EncodePicture(const kvr::RgbImage& image, const EncodeOptions& options, EncodedPicture* picture) {
  Status status = kvr::CheckPictureSize(image.width, image.height);
  if (!status.ok()) return status;
  const uint64_t pixels = uint64_t{image.width} * image.height;
  if (image.rgb.size() != 3 * pixels) {
    return Status::Fail("the picture holds " + std::to_string(image.rgb.size()) +
                        " bytes of colour, not 3 for each of its " + std::to_string(pixels) + " pixels");
  }
  // Only a 4- or 8-bit variant asked for can quantise; it does so over the tool's allocator,
  // with a reserve held for it (quantiser_memory.h).
  const bool mayQuantise = options.variant && *options.variant != kvr::Variant::DC;
  std::optional<QuantiserReserve> reserve;
  unsigned threads = tQuantiserThreads;
  if (mayQuantise) {
    reserve.emplace(static_cast<size_t>(pixels), threads);
    if (!reserve->held()) return Status::Fail("out of memory");
    threads = reserve->threads();
  }
  const kvr_encode_options asked{options.variant ? LibraryVariant(*options.variant) : KVR_VARIANT_AUTO,
                                 options.dither ? 1 : 0, threads, QuantiserMalloc, QuantiserFree};
  void* bytes = nullptr;
  size_t size = 0;
  kvr_encode_result result;
  const kvr_error error =
      kvr_encode(image.rgb.data(), image.width, image.height, KVR_FORMAT_RGB8, &asked, &bytes, &size, &result);
  if (error == KVR_EODD) {
    return Status::Fail(std::to_string(image.width) + " × " + std::to_string(image.height) +
                        " pixels: the long 4-bit variant cannot hold an odd number of pixels");
  }
  if (error != KVR_OK) return Status::Fail(kvr_strerror(error));
  EncodedPicture out;
  out.variant = ToolVariant(result.variant);
  out.quantised = result.quantised != 0;
  out.colours = result.colours;
  const uint8_t* begin = static_cast<const uint8_t*>(bytes);
  out.bytes.assign(begin, begin + size);
  kvr_free(bytes);
  *picture = std::move(out);
  return Status::Ok();
}

unsigned QuantiserThreadsFor(unsigned parallel, unsigned processors) {
  const unsigned share = parallel == 0 ? processors : processors / parallel;
  return share < 1 ? 1 : share > kMostQuantiserThreads ? kMostQuantiserThreads : share;
}

void SetQuantiserThreads(unsigned threads) { tQuantiserThreads = threads < 1 ? 1 : threads; }

Status PackWriter::Open(const std::string& path, bool replace) { return file_.Open(path, replace); }

Status PackWriter::Add(const uint8_t* picture, size_t length) {
  kvr::PictureShape shape;
  Status status = kvr::CheckKvrPicture(picture, length, &shape);
  if (!status.ok()) return status;
  kvr_pack_layout grown = layout_;
  if (kvr_pack_layout_add(&grown, picture, length) == KVR_ETOOLARGE) {
    // The pack as it would be, padding included, for the message.
    grown.first_length = grown.count == 0 ? shape.length : grown.first_length;
    grown.length += shape.length;
    grown.last_length = shape.length;
    ++grown.count;
    uint32_t padding = 0;
    kvr_pack_layout_padding(&grown, &padding);
    return Status::Fail("the pack would grow to " + std::to_string(grown.length + padding) +
                        " bytes, more than the 2147483647 a pack can be");
  }
  status = file_.Write(picture, length);
  if (!status.ok()) return status;
  layout_ = grown;
  length_ = layout_.length;
  return Status::Ok();
}

Status PackWriter::Finish() {
  uint32_t padding = 0;
  if (kvr_pack_layout_padding(&layout_, &padding) != KVR_OK) return Status::Fail("a pack needs at least one picture");
  const std::vector<uint8_t> zeros(padding, 0);
  Status status = file_.Write(zeros.data(), zeros.size());
  if (!status.ok()) return status;
  length_ += padding;
  return file_.Commit();
}

}  // namespace encoder
