/*
 * Probes the bytes once, then answers by one of two routes: a lone picture from its probe result
 * and the caller's bytes, a pack through an opened handle. Whether pack_ is null picks the route
 * in Info and Decode, so Open must have returned KVR_OK before either is called.
 */
#include "shown_pictures.h"

ShownPictures::~ShownPictures() { kvr_pack_close(pack_); }

kvr_error ShownPictures::Open(const void* data, size_t size) {
  kvr_probe_result probe;
  const kvr_error probed = kvr_probe(data, size, &probe);
  if (probed != KVR_OK) return probed;
  data_ = data;
  size_ = size;
  if (probe.kind == KVR_KIND_NEITHER) return KVR_ENOTKVR;
  // A lone picture is decoded as such: a pack's walk would not list one that is too short for
  // the window it reads.
  if (probe.kind == KVR_KIND_PICTURE) {
    if (probe.missing > 0) return KVR_ETRUNCATED;
    picture_ = probe.picture;
    count_ = 1;
    return KVR_OK;
  }
  const kvr_error opened = kvr_pack_open(data, size, &pack_);
  if (opened != KVR_OK) return opened;
  count_ = kvr_pack_count(pack_);
  // A pack can open and still list nothing. That counts as cut short, so after KVR_OK index 0
  // exists.
  return count_ == 0 ? KVR_ETRUNCATED : KVR_OK;
}

kvr_picture_info ShownPictures::Info(size_t index) const {
  if (pack_ == nullptr) return picture_;
  kvr_entry entry = {};
  kvr_pack_entry(pack_, index, &entry);
  return entry.picture;
}

kvr_error ShownPictures::Decode(size_t index, kvr_format format, void** pixels, kvr_palette* palette) const {
  if (pack_ == nullptr) return kvr_decode_alloc(data_, size_, format, pixels, nullptr, nullptr, palette);
  return kvr_pack_decode_alloc(pack_, index, format, pixels, nullptr, palette);
}
