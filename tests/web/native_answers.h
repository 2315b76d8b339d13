// What the native plug-ins answer for a file when called as the viewer page calls them: the
// head of the file to each IsSupported, Tobek's listing, and Meran's picture info and decoded
// pixels at every entry's position in the file (a picture file shorter than Meran's header probe
// handed over as a block of its bytes and zeros, as the kvr tool hands it). The libraries are
// loaded with dlopen, one each, as a host loads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kvr_fixtures.h"
#include "plugin_abi.h"

namespace web_fixtures {

// A shared library loaded with dlopen; throws when it cannot be loaded.
class LoadedLibrary {
 public:
  explicit LoadedLibrary(const char* path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The export called `name` as a pointer to function type F; throws when there is none.
  template <typename F>
  F Find(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }

  // The bytes of a block the library handed over; the block is freed.
  fixtures::Bytes Take(HLOCAL block) const;

 private:
  void* Symbol(const char* name) const;
  void* handle_;
};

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

// What a fixture was built as, where the plug-ins alone do not tell what the page must show.
struct Built {
  // Built as a pack: a pack whatever Tobek's IsSupported says, as long as Meran takes its head
  // (a pack cut inside its second picture, which only a walk past the first picture shows).
  bool pack = false;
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
  NativePlugins(const char* tobekPath, const char* meranPath) : tobek_(tobekPath), meran_(meranPath) {}

  // The answers for the file at `path` (named `name` to the page), built as `built`. Throws when
  // the libraries answer what no viewer could show (a listed entry that does not decode).
  Answer Inspect(const std::string& path, const std::string& name, const Built& built) const;

 private:
  LoadedLibrary tobek_;
  LoadedLibrary meran_;
};

}  // namespace web_fixtures
