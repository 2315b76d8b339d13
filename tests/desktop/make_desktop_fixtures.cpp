// Writes the desktop integrations' fixtures into a folder for the tests that run host programs
// (GdkPixbuf through Python, gio, the thumbnailers): each as NAME.kvr and as NAME (no extension),
// and for each entry shown the pixels libkvr decodes, NAME.K.rgb (RGB, rows from the top), with
// manifest.json saying which is which.
//   make_desktop_fixtures FOLDER
#include <kvr.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "desktop_fixtures.h"

namespace {

const char* KindName(desktop::Kind kind) {
  switch (kind) {
    case desktop::Kind::Picture: return "picture";
    case desktop::Kind::Pack: return "pack";
    case desktop::Kind::Unreadable: return "unreadable";
  }
  return "?";
}

std::string EntryJson(const std::string& folder, const std::string& rgb, const kvr_picture_info& info,
                      void* pixels, size_t size) {
  const uint8_t* begin = static_cast<const uint8_t*>(pixels);
  fixtures::WriteFileBytes(folder + "/" + rgb, fixtures::Bytes(begin, begin + size));
  kvr_free(pixels);
  return "{\"width\": " + std::to_string(info.width) + ", \"height\": " + std::to_string(info.height) +
         ", \"depth\": " + std::to_string(info.depth) + ", \"rgb\": \"" + rgb + "\"}";
}

// The pictures libkvr shows of a fixture, the lone picture's or the pack's entries', each
// written as NAME.K.rgb; their JSON list.
std::string WriteEntries(const std::string& folder, const desktop::Fixture& fixture) {
  const fixtures::Bytes& bytes = fixture.bytes;
  void* pixels = nullptr;
  size_t size = 0;
  kvr_picture_info info;
  if (fixture.kind == desktop::Kind::Unreadable) return "";
  if (fixture.kind == desktop::Kind::Picture) {
    if (kvr_decode_alloc(bytes.data(), bytes.size(), KVR_FORMAT_RGB8, &pixels, &size, &info, nullptr) != KVR_OK) {
      throw std::runtime_error(fixture.name + ": libkvr cannot decode it");
    }
    return EntryJson(folder, fixture.name + ".0.rgb", info, pixels, size);
  }
  kvr_pack* pack = nullptr;
  if (kvr_pack_open(bytes.data(), bytes.size(), &pack) != KVR_OK) {
    throw std::runtime_error(fixture.name + ": libkvr cannot walk it");
  }
  std::string list;
  for (size_t index = 0; index < kvr_pack_count(pack); ++index) {
    kvr_entry entry;
    if (kvr_pack_entry(pack, index, &entry) != KVR_OK ||
        kvr_pack_decode_alloc(pack, index, KVR_FORMAT_RGB8, &pixels, &size, nullptr) != KVR_OK) {
      throw std::runtime_error(fixture.name + ": libkvr cannot decode entry " + std::to_string(index));
    }
    if (!list.empty()) list += ", ";
    list += EntryJson(folder, fixture.name + "." + std::to_string(index) + ".rgb", entry.picture, pixels, size);
  }
  kvr_pack_close(pack);
  return list;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_desktop_fixtures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    std::string manifest = "{\"fixtures\": [\n";
    bool first = true;
    for (const desktop::Fixture& fixture : desktop::Fixtures()) {
      fixtures::WriteFileBytes(folder + "/" + fixture.name + ".kvr", fixture.bytes);
      fixtures::WriteFileBytes(folder + "/" + fixture.name, fixture.bytes);
      manifest += std::string(first ? "" : ",\n") + "  {\"name\": \"" + fixture.name + "\", \"kind\": \"" +
                  KindName(fixture.kind) + "\", \"entries\": [" + WriteEntries(folder, fixture) + "]}";
      first = false;
    }
    manifest += "\n]}\n";
    fixtures::WriteFileBytes(folder + "/manifest.json", fixtures::Bytes(manifest.begin(), manifest.end()));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "make_desktop_fixtures: %s\n", failure.what());
    return 1;
  }
  return 0;
}
