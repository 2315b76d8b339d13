// The plug-in's tests run it inside GIMP as a user's batch job runs it: gimp-console in batch
// mode with script-fu, a scratch profile whose gimprc adds the build's plug-in folder to GIMP's
// own, and no display. GIMP takes seconds to start, and each plug-in call starts a process, so
// every case of every test file is declared first (DefineCases, at start-up), a few GIMP runs
// side by side do them all before the first test, and the tests then read what GIMP reported
// and the files it wrote.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kvr_fixtures.h"

namespace gimp_test {

using Rgb = std::array<uint8_t, 3>;

// An export asked of a case: file-kvr-save's arguments after GIMP's five; or with by_name GIMP's
// own gimp-file-save (the five alone); or with through_xcf, as opened after a round through
// GIMP's XCF. `file` is a name in the scratch folder.
struct Export {
  std::string file;
  std::string variant = "as-opened";
  int dither = 0;
  int pack = -1;
  bool by_name = false;
  bool through_xcf = false;
};

class CaseList {
 public:
  explicit CaseList(std::string folder) : folder_(std::move(folder)) {}
  const std::string& folder() const { return folder_; }
  // The path of `name` in the scratch folder.
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // Writes `bytes` as `name` in the scratch folder and returns its path.
  std::string Write(const std::string& name, const fixtures::Bytes& bytes) const;

  // A case called `name` (letters, digits, '-' and '.'): GIMP opens `path`, reports the image,
  // runs `edit` (script-fu statements on `image`), then the exports.
  void Open(const std::string& name, const std::string& path, const std::vector<Export>& exports = {},
            const std::string& edit = "");
  // A case of a new white image of `width` × `height`, RGB or else grey, exported as asked.
  void New(const std::string& name, uint32_t width, uint32_t height, bool rgb, const std::vector<Export>& exports);

  // The batch script of every `parts`-th case from the `part`-th, which loads `harness` and
  // reports into `report`.
  std::string Script(const std::string& harness, const std::string& report, unsigned part, unsigned parts) const;

 private:
  std::string Exports(const std::vector<Export>& exports) const;
  std::string folder_;
  std::vector<std::string> cases_;
};

// Called by each test file, at start-up, with a function that declares its cases.
bool DefineCases(void (*define)(CaseList& cases));

struct LayerSeen {
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  int x = -1;
  int y = -1;
  int channels = 0;             // 1 for an indexed layer, 3 for RGB
  std::vector<uint8_t> pixels;  // its pixels from the top row: indexes, or red, green, blue
};

// What GIMP held after opening a case's file. base_type: 0 RGB, 1 grey, 2 indexed.
struct ImageSeen {
  bool opened = false;
  int base_type = -1;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<Rgb> colour_map;
  std::string comment;
  std::vector<LayerSeen> layers;  // from the top of the stack
};

// The case's image as GIMP reported it (a test failure when the case is unknown).
const ImageSeen& Seen(const std::string& name);
// Whether the case's export to `file` succeeded.
bool Exported(const std::string& name, const std::string& file);
// The scratch folder's path of `file`.
std::string ScratchFile(const std::string& file);
// Everything GIMP and the plug-in printed.
const std::string& GimpLog();

}  // namespace gimp_test
