// kvr_probe: what some bytes or a file are, as a viewer takes them, with one rule more for a
// picture that has bytes after it.
#include <cstring>

#include "internal.h"
#include "pack_detection.h"
#include "pack_cut.h"
#include "pack_scan.h"
#include "source.h"

namespace libkvr {

namespace {

// A viewer shows the plug-ins this much of a file's head; Tobek's probe reads kPackHeadBytes.
constexpr uint32_t kHeadBytes = 2048;
static_assert(kHeadBytes >= kPackHeadBytes, "the head holds what the pack probe reads");

WalkStep CountEntry(void* context, const PackEntry&, uint32_t) {
  ++*static_cast<uint32_t*>(context);
  return WalkStep::GoOn;
}

// A picture at the start that fits, with bytes after it: a pack when a walk from the start
// finds another picture header after it, a listed entry or one whose picture runs past the end.
kvr_error FindsMoreThanThePicture(const Source& source, const ImageHeaderInfo& first, bool* more) {
  const PackInput input = source.AsPackInput();
  uint32_t entries = 0;
  Reason why = WalkPack(input, 0, CountEntry, &entries);
  if (why != Reason::Done) return ErrorFor(why);
  if (entries >= 2) {
    *more = true;
    return KVR_OK;
  }
  PackCut cut;
  why = FindPackCut(input, entries == 1 ? first.totalLength : 0, &cut);
  if (why != Reason::Done) return ErrorFor(why);
  *more = cut.found;
  return KVR_OK;
}

kvr_error Probe(const Source& source, kvr_probe_result* result) {
  uint8_t head[kHeadBytes] = {};
  const uint32_t headBytes = source.size() < kHeadBytes ? source.size() : kHeadBytes;
  Reason why = source.Read(0, headBytes, head);
  if (why != Reason::Done) return ErrorFor(why);

  kvr_probe_result probed = {};
  ImageHeaderInfo header;
  if (RecognizePackHead(head, Source::ReadForProbe, const_cast<Source*>(&source))) {
    probed.kind = KVR_KIND_PACK;
  } else if (RecognizeImageHeader(head, 0, &header)) {  // as the image plug-in judges a head
    probed.kind = KVR_KIND_PICTURE;
    if (header.totalLength > source.size()) {
      probed.missing = header.totalLength - source.size();
    } else if (header.totalLength < source.size()) {
      bool more = false;
      const kvr_error error = FindsMoreThanThePicture(source, header, &more);
      if (error != KVR_OK) return error;
      if (more) {
        probed.kind = KVR_KIND_PACK;
      } else {
        probed.trailing = source.size() - header.totalLength;
      }
    }
    if (probed.kind == KVR_KIND_PICTURE) probed.picture = PictureInfoOf(header);
  }
  *result = probed;
  return KVR_OK;
}

}  // namespace

}  // namespace libkvr

using libkvr::Source;

extern "C" kvr_error kvr_probe(const void* data, size_t size, kvr_probe_result* result) {
  if ((data == nullptr && size != 0) || result == nullptr) return KVR_EINVAL;
  Source source;
  const kvr_error error = source.OpenMemory(data, size);
  if (error != KVR_OK) return error;
  return libkvr::Probe(source, result);
}

extern "C" kvr_error kvr_probe_file(const char* path, kvr_probe_result* result) {
  if (path == nullptr || result == nullptr) return KVR_EINVAL;
  Source source;
  const kvr_error error = source.OpenFile(path);
  if (error != KVR_OK) return error;
  return libkvr::Probe(source, result);
}
