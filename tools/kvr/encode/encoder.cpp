/*
 * Checks and converts between the tool's terms and libkvr's, turning library errors into a Status
 * whose words can be shown to the user. EncodePicture validates the image, holds a memory reserve
 * when the variant asked for may quantise, calls kvr_encode and copies the result into an
 * EncodedPicture. Its thread count comes from a thread-local value, so SetQuantiserThreads must be
 * called on the same thread that encodes. PackWriter passes each picture through CheckKvrPicture
 * before appending it, and keeps a libkvr layout in step with the bytes written; Open comes first,
 * then Add for each picture, then Finish.
 */
#include "encode/encoder.h"

#include <optional>
#include <vector>

#include "core/picture_size.h"

#include "encode/quantiser_memory.h"

namespace encoder {

using kvr::Status;

namespace {

// The quantiser threads of this thread's encodes; 0 until SetQuantiserThreads.
thread_local unsigned tQuantiserThreads = 0;

// Where the first picture of the `length` bytes at `bytes` ends, as libkvr probes and lists
// them; 0 when they begin with no picture. `*missing` is what they lack of that picture when they
// end inside it.
Status FirstPictureEnd(const uint8_t* bytes, size_t length, uint64_t* end, uint64_t* missing) {
  kvr_probe_result probed;
  Status status = kvr::FromLibrary(kvr_probe(bytes, length, &probed));
  if (!status.ok()) return status;
  *end = probed.kind == KVR_KIND_PICTURE ? probed.picture.length : 0;
  *missing = probed.missing;
  // A pack has left `*end` at 0 so far, so its first entry supplies the length. That lets
  // CheckKvrPicture say where the first picture ends instead of calling the bytes no picture at
  // all.
  if (probed.kind != KVR_KIND_PACK) return Status::Ok();
  kvr_pack* pack = nullptr;
  status = kvr::FromLibrary(kvr_pack_open(bytes, length, &pack));
  if (!status.ok()) return status;
  kvr_entry first;
  if (kvr_pack_entry(pack, 0, &first) == KVR_OK && first.position == 0) *end = first.picture.length;
  kvr_pack_close(pack);
  return Status::Ok();
}

}  // namespace

bool ParseVariantChoice(const std::string& text, kvr_variant* variant) {
  // Walks the enum by value, so the variants must stay contiguous, with KVR_VARIANT_AUTO first and
  // KVR_VARIANT_LONG4 last; one added outside that range could not be named by a user.
  for (int named = KVR_VARIANT_AUTO; named <= KVR_VARIANT_LONG4; ++named) {
    if (text == kvr_variant_name(static_cast<kvr_variant>(named))) {
      *variant = static_cast<kvr_variant>(named);
      return true;
    }
  }
  return false;
}

Status EncodePicture(const kvr::RgbImage& image, const EncodeOptions& options, EncodedPicture* picture) {
  Status status = kvr::CheckPictureSize(image.width, image.height);
  if (!status.ok()) return status;
  const uint64_t pixels = uint64_t{image.width} * image.height;
  // kvr_encode gets a bare pointer and no buffer length, so the size must be proved here: a 2 x 3
  // image needs exactly 18 bytes.
  if (image.rgb.size() != 3 * pixels) {
    return Status::Fail("the picture holds " + std::to_string(image.rgb.size()) +
                        " bytes of colour, not 3 for each of its " + std::to_string(pixels) + " pixels");
  }
  // Only a 4- or 8-bit variant asked for can quantise; it does so over the tool's allocator,
  // with a reserve held for it (quantiser_memory.h).
  const bool mayQuantise = options.variant != KVR_VARIANT_AUTO && options.variant != KVR_VARIANT_DC;
  // Declared outside the `if` so that the reserve stays held until the function returns, past the
  // kvr_encode call that allocates through QuantiserMalloc.
  std::optional<QuantiserReserve> reserve;
  unsigned threads = tQuantiserThreads;
  if (mayQuantise) {
    reserve.emplace(static_cast<size_t>(pixels), threads);
    if (!reserve->held()) return Status::Fail("out of memory");
    threads = reserve->threads();
  }
  const kvr_encode_options asked{options.variant, options.dither ? 1 : 0, threads, QuantiserMalloc, QuantiserFree};
  void* bytes = nullptr;
  size_t size = 0;
  kvr_encode_result result;
  const kvr_error error =
      kvr_encode(image.rgb.data(), image.width, image.height, KVR_FORMAT_RGB8, &asked, &bytes, &size, &result);
  if (error == KVR_EODD) return Status::Fail(kvr::PixelsOf(image.width, image.height) + ": " + kvr_strerror(error));
  if (error != KVR_OK) return kvr::FromLibrary(error);
  EncodedPicture out;
  out.variant = result.variant;
  out.width = image.width;
  out.height = image.height;
  out.quantised = result.quantised != 0;
  out.colours = result.colours;
  const uint8_t* begin = static_cast<const uint8_t*>(bytes);
  out.bytes.assign(begin, begin + size);
  kvr_free(bytes);
  *picture = std::move(out);
  return Status::Ok();
}

unsigned QuantiserThreadsFor(unsigned parallel, unsigned processors) {
  // With 15 processors, 4 encodes get 3 threads each, 1 encode gets 15 cut to 4, and 20 encodes
  // get 0 raised to 1.
  const unsigned share = parallel == 0 ? processors : processors / parallel;
  return share < 1 ? 1 : share > kMostQuantiserThreads ? kMostQuantiserThreads : share;
}

void SetQuantiserThreads(unsigned threads) { tQuantiserThreads = threads < 1 ? 1 : threads; }

Status CheckKvrPicture(const uint8_t* bytes, size_t length) {
  uint64_t end = 0, missing = 0;
  const Status status = FirstPictureEnd(bytes, length, &end, &missing);
  if (!status.ok()) return status;
  // Tested before `end`, because a picture cut short can have a nonzero `end` as well. With 41
  // bytes and 1 missing, the message says 41 of 42.
  if (missing > 0) {
    return Status::Fail("truncated KVR picture: " + std::to_string(length) + " bytes of " +
                        std::to_string(length + missing));
  }
  if (end == 0) return Status::Fail("not a KVR picture");
  if (end != length) {
    return Status::Fail("not a single KVR picture: the picture ends at byte " + std::to_string(end) + " of " +
                        std::to_string(length));
  }
  return Status::Ok();
}

Status PackWriter::Open(const std::string& path, bool replace) { return file_.Open(path, replace); }

Status PackWriter::Add(const uint8_t* picture, size_t length) {
  Status status = CheckKvrPicture(picture, length);
  if (!status.ok()) return status;
  // The layout grows in a copy, which replaces `layout_` only once the bytes are written, so a
  // refused picture changes neither the count nor the length.
  kvr_pack_layout grown = layout_;
  const kvr_error error = kvr_pack_layout_add(&grown, picture, length);
  if (error == KVR_ETOOLARGE) {
    // The pack as it would be, padding included, for the message.
    grown.first_length = grown.count == 0 ? static_cast<uint32_t>(length) : grown.first_length;
    grown.length += length;
    grown.last_length = static_cast<uint32_t>(length);
    ++grown.count;
    uint32_t padding = 0;
    kvr_pack_layout_padding(&grown, &padding);
    return Status::Fail("the pack would grow to " + std::to_string(grown.length + padding) +
                        " bytes, more than the 2147483647 a pack can be");
  }
  status = kvr::FromLibrary(error);
  if (!status.ok()) return status;
  status = file_.Write(picture, length);
  if (!status.ok()) return status;
  layout_ = grown;
  length_ = layout_.length;
  return Status::Ok();
}

Status PackWriter::Finish() {
  uint32_t padding = 0;
  // An empty pack is recognised by libkvr refusing to give a padding for its layout; the file is
  // then never committed.
  if (kvr_pack_layout_padding(&layout_, &padding) != KVR_OK) return Status::Fail("a pack needs at least one picture");
  const std::vector<uint8_t> zeros(padding, 0);
  Status status = file_.Write(zeros.data(), zeros.size());
  if (!status.ok()) return status;
  length_ += padding;
  return file_.Commit();
}

}  // namespace encoder
