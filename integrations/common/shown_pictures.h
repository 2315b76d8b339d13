// The pictures a KVR file shows in a viewer, through libkvr: a lone picture (bytes after it are
// ignored), or a pack's entries in order before any cut. The desktop integrations' one answer to
// "what does this file hold", so that the GdkPixbuf loader and the Qt plug-in cannot differ.
#pragma once

#include <kvr.h>

#include <cstddef>

class ShownPictures {
 public:
  ShownPictures() = default;
  ~ShownPictures();
  ShownPictures(const ShownPictures&) = delete;
  ShownPictures& operator=(const ShownPictures&) = delete;

  // Looks at the `size` bytes at `data`, which must stay unchanged while this object lives.
  // KVR_OK when they show at least one picture; else KVR_ENOTKVR (neither a picture nor a pack),
  // KVR_ETRUNCATED (a picture cut short, or a pack cut inside its first picture), KVR_ETOOLARGE
  // or KVR_ENOMEM. Called once.
  kvr_error Open(const void* data, size_t size);

  size_t count() const { return count_; }
  // Picture `index`, below the count.
  kvr_picture_info Info(size_t index) const;
  // kvr_decode_alloc of picture `index`, below the count; `palette` may be null.
  kvr_error Decode(size_t index, kvr_format format, void** pixels, kvr_palette* palette) const;

 private:
  const void* data_ = nullptr;
  size_t size_ = 0;
  kvr_pack* pack_ = nullptr;  // null for a lone picture
  size_t count_ = 0;
  kvr_picture_info picture_ = {};  // the lone picture
};
