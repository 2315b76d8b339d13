// Writes the seed corpora of the fuzz targets from the fixture builder: every image variant and
// every pack layout the tests use, kept small. Run from the source tree:
//   make_fuzz_seeds tests/fuzz/corpus
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kvr_fixtures.h"

using fixtures::Bytes;

namespace {

std::string gRoot;

void Write(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::string folder = gRoot + "/" + target;
  mkdir(folder.c_str(), 0777);
  fixtures::WriteFileBytes(folder + "/" + name, bytes);
}

Bytes WithLead(uint8_t lead, const Bytes& bytes) {
  Bytes out(1 + bytes.size(), lead);
  std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
  return out;
}

// Two option bytes before the pack: the listing's second start offset and the entry name asked.
Bytes WithLead2(uint8_t offset, uint8_t name, const Bytes& bytes) {
  Bytes out(2 + bytes.size(), offset);
  out[1] = name;
  std::copy(bytes.begin(), bytes.end(), out.begin() + 2);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_ROOT\n");
    return 2;
  }
  gRoot = argv[1];
  mkdir(gRoot.c_str(), 0777);
  for (const fixtures::NamedBytes& image : fixtures::SampleImages()) {
    Bytes header(4, 0);
    fixtures::PutBe32(header, 0, static_cast<uint32_t>(image.bytes.size()));
    Bytes head16(image.bytes.begin(), image.bytes.begin() + std::min<size_t>(16, image.bytes.size()));
    head16.resize(16, 0);
    header.insert(header.end(), head16.begin(), head16.end());
    Write("recognize", image.name, header);
    Write("meran_is_supported", image.name, image.bytes);
    Write("meran_picture", image.name, WithLead(static_cast<uint8_t>(image.bytes.size() % 7), image.bytes));
    Write("tobek_get_file", image.name, WithLead(0, image.bytes));
    Write("libkvr_decode", image.name, WithLead(static_cast<uint8_t>(image.bytes.size() % 3), image.bytes));
  }
  // The listing's options: start offsets 0, 4 (moves every position) and 3 (moves the grid), and
  // names of each kind: listed, mixed case, from the last entry with a tail, and odd ones.
  const uint8_t listingOptions[][2] = {{0, 0x01}, {4, 0xA0}, {3, 0x42}, {8, 0x7F}};
  size_t n = 0;
  for (const fixtures::NamedBytes& pack : fixtures::SamplePacks()) {
    const uint8_t* options = listingOptions[n++ % 4];
    Write("tobek_is_supported", pack.name, pack.bytes);
    Write("tobek_listing", pack.name, WithLead2(options[0], options[1], pack.bytes));
    // Entry 1 of the pack, and entry 0 three bytes early.
    Write("tobek_get_file", pack.name, WithLead(1, pack.bytes));
    Write("tobek_get_file", pack.name + "-early", WithLead(0xD0, pack.bytes));
    Write("libkvr_pack", pack.name, pack.bytes);
  }
  return 0;
}
