/*
 * Reads one small block after the walk's end and tests up to eight positions in it for a picture
 * header whose stated length exceeds the bytes left.
 */
#include "pack_cut.h"

#include <cstring>

#include "kvr_picture.h"

Reason FindPackCut(const PackInput& input, uint32_t end, PackCut* cut) {
  *cut = PackCut{false, 0, 0, 0};
  if (end >= input.total) return Reason::Done;
  // The last candidate, 3 + 12 bytes on, ends 31 bytes after `end`.
  constexpr uint32_t kLook = 3 + 12 + kHeaderProbeBytes;
  uint8_t bytes[kLook] = {};
  const uint32_t count = input.total - end < kLook ? input.total - end : kLook;
  if (input.memory != nullptr) {
    std::memcpy(bytes, input.memory + end, count);
  } else {
    const Reason why = input.read(input.readContext, end, count, bytes);
    if (why != Reason::Done) return why;
  }
  uint32_t candidates[8] = {0, 4, 8, 12};
  uint32_t candidateCount = 4;
  if (end % kScanStep != 0) {
    // With `end` = 10 the offsets 2, 6, 10 and 14 are added, giving positions 12, 16, 20 and 24.
    const uint32_t aligned = kScanStep - end % kScanStep;
    for (uint32_t step = 0; step < 16; step += kScanStep) candidates[candidateCount++] = aligned + step;
  }
  for (uint32_t k = 0; k < candidateCount; ++k) {
    const uint32_t at = candidates[k];
    // Skips rather than stops, because the aligned offsets that follow start small again.
    if (at >= count) continue;
    uint8_t header[kHeaderProbeBytes] = {};
    std::memcpy(header, bytes + at, count - at < kHeaderProbeBytes ? count - at : kHeaderProbeBytes);
    ImageHeaderInfo info;
    // An available length of 0 turns off the recognizer's length test, which would reject the very
    // pictures sought.
    if (!RecognizeImageHeader(header, 0, &info)) continue;
    const uint32_t remains = input.total - (end + at);
    if (info.totalLength <= remains) continue;
    *cut = PackCut{true, end + at, info.totalLength, remains};
    return Reason::Done;
  }
  return Reason::Done;
}
