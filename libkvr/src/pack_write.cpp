// Writing packs: the pictures back to back from the first byte, then the zero bytes the format
// asks a writer for (format/pack_layout.h).
#include <cstring>

#include "internal.h"
#include "pack_layout.h"
#include "picture_at.h"

extern "C" {

kvr_error kvr_pack_layout_add(kvr_pack_layout* layout, const void* picture, size_t size) {
  if (layout == nullptr || (picture == nullptr && size != 0)) return KVR_EINVAL;
  // Checked before the cast below, which would otherwise turn a size of 2^32 + 16 into 16.
  if (uint64_t{size} > UINT32_MAX) return KVR_ETRAILING;  // no picture is that long
  ImageHeaderInfo header;
  const kvr_error error =
      libkvr::RecognizePictureAt(static_cast<const uint8_t*>(picture), static_cast<uint32_t>(size), &header);
  if (error != KVR_OK) return error;
  // Only a picture shorter than `size` gets here, since one longer has already come back as
  // KVR_ETRUNCATED.
  if (header.totalLength != size) return KVR_ETRAILING;
  // The sums are made on a copy, so a refused picture leaves the layout valid for trying another.
  // A new layout must start zeroed: count 0 marks the first picture.
  kvr_pack_layout grown = *layout;
  if (grown.count == 0) grown.first_length = header.totalLength;
  grown.length += header.totalLength;
  grown.last_length = header.totalLength;
  ++grown.count;
  // The pack, padding included, must stay where a viewer can position itself.
  const uint64_t total = grown.length + PackTailPadding(grown.count, grown.length, grown.first_length, grown.last_length);
  if (total > kMaxPackLength) return KVR_ETOOLARGE;
  *layout = grown;
  return KVR_OK;
}

kvr_error kvr_pack_layout_padding(const kvr_pack_layout* layout, uint32_t* padding) {
  if (layout == nullptr || padding == nullptr || layout->count == 0) return KVR_EINVAL;
  *padding = PackTailPadding(layout->count, layout->length, layout->first_length, layout->last_length);
  return KVR_OK;
}

kvr_error kvr_pack_write(const void* const* pictures, const size_t* sizes, size_t count, void* out,
                         size_t out_size, size_t* size) {
  if (pictures == nullptr || sizes == nullptr || size == nullptr || count == 0) return KVR_EINVAL;
  kvr_pack_layout layout = {};
  for (size_t k = 0; k < count; ++k) {
    const kvr_error error = kvr_pack_layout_add(&layout, pictures[k], sizes[k]);
    if (error != KVR_OK) return error;
  }
  uint32_t padding = 0;
  // The result can be ignored: the layout is not null and holds at least one picture, so this
  // cannot fail.
  kvr_pack_layout_padding(&layout, &padding);
  const size_t total = static_cast<size_t>(layout.length + padding);  // at most 2^31 - 1
  // A null `out` asks for the size alone. A buffer that is too small returns before `*size` is
  // written.
  if (out != nullptr) {
    if (out_size < total) return KVR_EBUFSIZ;
    uint8_t* at = static_cast<uint8_t*>(out);
    for (size_t k = 0; k < count; ++k) {
      // Each size was found equal to its picture's own length above, so the copies add up to
      // layout.length and leave exactly the padding to clear.
      std::memcpy(at, pictures[k], sizes[k]);
      at += sizes[k];
    }
    std::memset(at, 0, padding);
  }
  *size = total;
  return KVR_OK;
}

}  // extern "C"
