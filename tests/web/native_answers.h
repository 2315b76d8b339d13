// What the native libraries answer for a file when the viewer page's questions are put to them:
// what the file is by libkvr's probe, Tobek's listing of a pack, and Meran's picture info and
// decoded pixels at every entry's position in the file (a picture file shorter than Meran's
// header probe handed over as a block of its bytes and zeros, as a host hands such a picture
// over). The plug-ins' libraries are loaded with dlopen, one each, as a host loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dlopen_library.h"
#include "kvr_fixtures.h"

namespace web_fixtures {

// One entry of the palette of a 4- or 8-bit picture: the colour Meran gives and the file's word.
struct Swatch {
  uint8_t red, green, blue;
  uint32_t word;
};

struct Entry {
  std::string name;
  uint32_t position = 0;
  uint32_t length = 0;
  std::string variant;
  int32_t width = 0;
  int32_t height = 0;
  int32_t depth = 0;
  size_t rgbaOffset = 0;  // where the entry's pixels begin in Answer::rgba
  std::vector<Swatch> palette;  // 4- and 8-bit pictures: 16 or 256 swatches
  size_t indexOffset = 0;       // where a 4- or 8-bit entry's indexes begin in Answer::indexes
};

// What a fixture was built as, where the libraries do not tell what the page must show.
struct Built {
  bool pack = false;  // built as a pack: the probe must take it for one
  std::vector<fixtures::Variant> variants;  // of the images in order, which name each variant
  uint32_t pictureLength = 0;  // a picture file: the picture's own length, whatever follows it
  bool countOnly = false;      // only the number of entries Tobek lists, nothing decoded
};

struct Answer {
  std::string kind = "unknown";  // "pack", "picture" or "unknown"
  std::vector<Entry> entries;
  size_t listed = 0;     // entries Tobek lists (all of `entries`, unless built countOnly)
  fixtures::Bytes rgba;  // every entry's pixels in turn: RGBA rows, top row first
  fixtures::Bytes indexes;  // every 4- or 8-bit entry's palette indexes in turn, top row first
};

class NativePlugins {
 public:
  // Throws when either library cannot be loaded.
  NativePlugins(const char* tobekPath, const char* meranPath);

  // The answers for the file at `path` (named `name` to the page), built as `built`. Throws when
  // the libraries answer what no viewer could show (a listed entry that does not decode).
  Answer Inspect(const std::string& path, const std::string& name, const Built& built) const;

 private:
  dlopen_host::Library tobek_;
  dlopen_host::Library meran_;
};

}  // namespace web_fixtures
