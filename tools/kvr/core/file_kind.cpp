/*
 * Decides whether a file is a picture, a pack or neither by asking the plug-ins about its head.
 * ClassifyFile asks Tobek first, then Meran; when Meran takes the file and bytes follow its first
 * picture, HoldsAnotherPicture tries the places where a next picture could begin, with MeranTakes
 * as the test. A hit makes the file a pack, otherwise the extra bytes are counted as trailing.
 */
#include "core/file_kind.h"

#include <cstring>

#include "core/file_bytes.h"
#include "core/kvr_format.h"

namespace kvr {

namespace {

// As much of the head of a file as a viewer shows IsSupported; Tobek reads up to 1822 bytes.
constexpr size_t kHeadBytes = 2048;
// Meran's IsSupported reads this many bytes of the head.
constexpr size_t kHeaderProbe = 16;
// The bytes from the end of a picture that cover every candidate position and its header.
constexpr size_t kCandidateSpan = 48;

// The length its header gives the picture at the start of `head`; false for no known header.
bool LengthOfPictureAt(const Bytes& head, uint64_t* length) {
  Variant variant;
  // The order matters: `variant` is set only once VariantOfHeader succeeds, and SizeOfHeader may
  // run only when the whole header is in `head`.
  if (!VariantOfHeader(head.data(), head.size(), &variant) || head.size() < InfoOf(variant).headerLength) {
    return false;
  }
  uint32_t width = 0, height = 0;
  SizeOfHeader(variant, head.data(), &width, &height);
  *length = TotalLength(variant, width, height);
  return true;
}

}  // namespace

std::vector<uint64_t> NextPictureCandidates(uint64_t end) {
  std::vector<uint64_t> candidates = {end, end + 4, end + 8, end + 12};
  if (end % 4 != 0) {
    // Rounds up to the next multiple of 4. For end = 102 the list is 102, 106, 110, 114, then 104,
    // 108, 112, 116; for end = 100 the first four are multiples of 4 already.
    const uint64_t aligned = end - end % 4 + 4;
    for (uint64_t step = 0; step < 16; step += 4) candidates.push_back(aligned + step);
  }
  return candidates;
}

bool HoldsAnotherPicture(uint64_t firstLength, uint64_t fileSize,
                         const std::function<bool(uint64_t position)>& isHeaderAt) {
  if (fileSize <= firstLength) return false;
  for (uint64_t candidate : NextPictureCandidates(firstLength)) {
    // The bound is tested first, so `isHeaderAt` is not asked about a position past the end of the
    // file.
    if (candidate < fileSize && isHeaderAt(candidate)) return true;
  }
  return false;
}

bool MeranTakes(const Meran& meran, const std::string& path, const Bytes& bytes, size_t at, Bytes* header) {
  header->assign(kHeaderProbe, 0);
  // Also keeps the subtraction below from wrapping round; `header` is then all zeros.
  if (at >= bytes.size()) return false;
  const size_t count = bytes.size() - at < kHeaderProbe ? bytes.size() - at : kHeaderProbe;
  std::memcpy(header->data(), bytes.data() + at, count);
  return meran.isSupported(path.c_str(), reinterpret_cast<uintptr_t>(header->data())) == 1;
}

Status ClassifyFile(const Plugins& plugins, const std::string& path, FileFacts* facts) {
  FileFacts found;
  Bytes head;
  Status status = ReadBytesAt(path, 0, kHeadBytes, &head, &found.size);
  if (!status.ok()) return status;
  // The plug-ins get an address without a length, so the buffer is filled up to the full 2048
  // bytes, while `head` keeps its true length for LengthOfPictureAt.
  Bytes padded = head;
  padded.resize(kHeadBytes, 0);
  const uintptr_t dw = reinterpret_cast<uintptr_t>(padded.data());
  if (plugins.tobek.isSupported(path.c_str(), dw) == 1) {
    found.kind = FileKind::Pack;
  } else if (plugins.meran.isSupported(path.c_str(), dw) == 1) {
    found.kind = FileKind::Picture;
    if (LengthOfPictureAt(head, &found.pictureLength) && found.size > found.pictureLength) {
      Bytes after;
      uint64_t size = 0;
      // The farthest candidate is 15 bytes on (when the length is one more than a multiple of 4),
      // and its 16 header bytes end at 31, well inside the span read.
      status = ReadBytesAt(path, found.pictureLength, kCandidateSpan, &after, &size);
      if (!status.ok()) return status;
      Bytes header;
      const auto isHeaderAt = [&](uint64_t position) {
        // `after` begins at the end of the first picture, so positions in the file are shifted by
        // that length.
        return MeranTakes(plugins.meran, path, after, static_cast<size_t>(position - found.pictureLength), &header);
      };
      if (HoldsAnotherPicture(found.pictureLength, found.size, isHeaderAt)) {
        found.kind = FileKind::Pack;
      } else {
        found.trailing = found.size - found.pictureLength;
      }
    }
  }
  // Tested last, so that a huge file that is neither kind is still reported as Neither instead of
  // failing.
  if (found.kind != FileKind::Neither && found.size > kLargestFileForThePlugins) {
    return Status::Fail("too large for the plug-ins: " + std::to_string(found.size) +
                        " bytes, and they read no file of more than " + std::to_string(kLargestFileForThePlugins));
  }
  *facts = found;
  return Status::Ok();
}

}  // namespace kvr
