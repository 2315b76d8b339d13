/*
 * Runs a picture through Meran and unpacks the bitmap it hands back into plain vectors. Both entry
 * points, for memory and for files, end in Read, which asks for the picture information, then the
 * picture, and takes over the two blocks returned. Rows are turned to run from the top.
 */
#include "meran_view.h"

#include "host_blocks.h"
#include "meran_exports.h"
#include "record_layout.h"

namespace libkvr_test {

namespace {

uint32_t Le32(const fixtures::Bytes& bytes, size_t at) {
  return static_cast<uint32_t>(fixtures::ReadLe(bytes.data() + at, 4));
}

// For file input `buf` is the path and `len` the picture's offset; for memory input they are the
// block and its length.
MeranView Read(const char* buf, LongPtr len, uint32_t flag) {
  MeranView view;
  PictureInfo info;
  view.infoRc = GetPictureInfo(buf, len, flag, &info);
  HLOCAL infoBlock = nullptr, bits = nullptr;
  view.rc = GetPicture(buf, len, flag, &infoBlock, &bits, nullptr, 0);
  // The blocks are taken only after success; infoRc is already set by then.
  if (view.rc != 0) return view;
  const fixtures::Bytes header = host_blocks::TakeHandedBlock(infoBlock).bytes;
  const fixtures::Bytes pixels = host_blocks::TakeHandedBlock(bits).bytes;
  view.width = Le32(header, 4);
  view.height = Le32(header, 8);
  view.depth = header[14];
  if (view.depth != 24) {
    for (uint32_t k = 0; k < (1u << view.depth); ++k) {
      const uint8_t* slot = &header[40 + 4 * k];
      // Palette slots follow the 40-byte header, 4 bytes each, stored blue, green, red.
      view.palette.push_back(Rgb8{slot[2], slot[1], slot[0]});
    }
  }
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, hence 12 bytes.
  const size_t stride = (size_t{view.width} * static_cast<size_t>(view.depth) + 31) / 32 * 4;
  for (uint32_t y = 0; y < view.height; ++y) {
    const uint8_t* row = &pixels[(view.height - 1 - y) * stride];  // bottom-up
    for (uint32_t x = 0; x < view.width; ++x) {
      if (view.depth == 24) {
        view.colours.push_back(Rgb8{row[3 * x + 2], row[3 * x + 1], row[3 * x]});
        continue;
      }
      const uint8_t index = static_cast<uint8_t>(view.depth == 8 ? row[x] : (x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15));
      view.indexes.push_back(index);
      view.colours.push_back(view.palette[index]);
    }
  }
  return view;
}

}  // namespace

MeranView MeranOfMemory(const fixtures::Bytes& bytes) {
  const host_blocks::ExactBlock block(bytes);
  return Read(block.address(), block.length(), host_blocks::kMemoryInput);
}

MeranView MeranOfFile(const std::string& path, uint32_t offset) {
  return Read(path.c_str(), static_cast<LongPtr>(offset), host_blocks::kFileInput);
}

}  // namespace libkvr_test
