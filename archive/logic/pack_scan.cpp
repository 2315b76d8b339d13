#include "pack_scan.h"

#include <cstring>

#include "kvr_picture.h"

namespace {

// The window of the walk at `position`, sized `window`: the block's own bytes in memory input,
// else `buffer` filled by the reader. Precondition: position + window <= input.total.
Reason GetWindow(const PackInput& input, uint32_t position, int32_t window, uint8_t* buffer,
                  const uint8_t** bytes) {
  if (input.memory != nullptr) {
    *bytes = input.memory + position;
    return Reason::Done;
  }
  // A cleared buffer, so that no byte of an earlier window can be taken for this one's.
  std::memset(buffer, 0, static_cast<size_t>(kFirstWindow));
  const Reason why = input.read(input.readContext, position, static_cast<uint32_t>(window), buffer);
  if (why != Reason::Done) return why;
  *bytes = buffer;
  return Reason::Done;
}

}  // namespace

int32_t ScanForImage(const uint8_t* bytes, uint32_t available, ImageHeaderInfo* header,
                     int32_t window) {
  // Each header test reads 16 bytes; offsets stay below window - 16, so every test lies inside
  // the window with room to spare.
  const int32_t limit = window - static_cast<int32_t>(kHeaderProbeBytes);
  for (int32_t offset = 0; offset < limit; offset += static_cast<int32_t>(kScanStep)) {
    if (RecognizeImageHeader(bytes + offset, available, header)) return offset;
  }
  return -1;
}

Reason WalkPack(const PackInput& input, uint32_t start, PackAction action, void* actionContext) {
  const uint64_t total = input.total;
  // Positions are kept in 64 bits: the leading offset word can send the walk past 2^32, and such
  // a position is past the end, not a small one.
  uint64_t position = start;
  int32_t window = kFirstWindow;
  bool jumpAvailable = true;  // the leading offset word is consulted once, at the start
  uint32_t index = 0;
  uint8_t buffer[kFirstWindow];

  for (;;) {
    if (position + kHeaderProbeBytes > total) return Reason::Done;  // no room for another header

    // A window that would pass the end of the input: the first window shrinks to the later size;
    // when even that does not fit, the few bytes left are a tail that holds no image we could
    // test, which ends the listing as cleanly as finding nothing.
    if (position + static_cast<uint64_t>(window) > total) window = kLaterWindow;
    if (position + static_cast<uint64_t>(window) > total) return Reason::Done;

    const uint32_t here = static_cast<uint32_t>(position);
    const uint8_t* bytes = nullptr;
    Reason why = GetWindow(input, here, window, buffer, &bytes);
    if (why != Reason::Done && window == kFirstWindow) {
      // A large first read may fail where a small one succeeds; the small window still shows
      // an image at the start and the leading offset word.
      window = kLaterWindow;
      why = GetWindow(input, here, window, buffer, &bytes);
    }
    if (why != Reason::Done) return why;

    ImageHeaderInfo header;
    int32_t found = ScanForImage(bytes, static_cast<uint32_t>(total - here), &header, window);
    if (found < 0) {
      if (jumpAvailable) {
        // No image near the start: the pack begins with the distance to its first image.
        jumpAvailable = false;
        position = uint64_t{start} + ReadBe32(bytes);
        window = kLaterWindow;
        continue;
      }
      if (here % kScanStep == 0) return Reason::Done;
      // The previous image ended off the 4-byte grid; the next may start on the grid instead.
      // The same window, shifted by 1 to 3 bytes, still holds the four candidates: it is a later
      // window of 32 bytes (the first one is always followed by the jump above), and the last
      // header test, at shift + 12, reads no byte past its 31st.
      const uint32_t shift = kScanStep - here % kScanStep;
      const uint32_t aligned = here + shift;
      found = ScanForImage(bytes + shift, static_cast<uint32_t>(total - aligned), &header, window);
      if (found < 0) return Reason::Done;
      position = aligned;
    }

    const uint64_t imageStart = position + static_cast<uint32_t>(found);
    // The scan measured the image from the window's start only; it must end inside the input.
    if (imageStart + header.totalLength > total) return Reason::Done;
    const PackEntry entry{static_cast<uint32_t>(imageStart), header.totalLength, header};
    if (action(actionContext, entry, index++) == WalkStep::Stop) return Reason::Done;
    position = imageStart + header.totalLength;
    window = kLaterWindow;
    jumpAvailable = false;
  }
}
