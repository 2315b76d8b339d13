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
using fixtures::MakeImage;
using fixtures::PackBuilder;
using fixtures::Variant;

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

std::vector<std::pair<std::string, Bytes>> Images() {
  std::vector<std::pair<std::string, Bytes>> images;
  const uint32_t shapes[][2] = {{1, 1}, {3, 3}, {5, 2}, {16, 4}};
  for (Variant variant : fixtures::kAllVariants) {
    for (const auto& shape : shapes) {
      if (variant == Variant::Long4 && shape[0] * shape[1] % 2 == 1) continue;
      images.push_back({std::string(fixtures::VariantName(variant)) + "-" + std::to_string(shape[0]) + "x" +
                            std::to_string(shape[1]),
                        MakeImage(variant, shape[0], shape[1], shape[0] + shape[1])});
    }
  }
  return images;
}

std::vector<std::pair<std::string, Bytes>> Packs() {
  const Bytes pp = MakeImage(Variant::ShortPP, 4, 4);
  const Bytes small4 = MakeImage(Variant::Shortpp, 3, 3);  // 42 bytes: the next image needs re-alignment
  const Bytes dc = MakeImage(Variant::ShortDC, 5, 2);
  const Bytes long4 = MakeImage(Variant::Long4, 4, 2);
  std::vector<std::pair<std::string, Bytes>> packs;
  packs.push_back({"back-to-back", PackBuilder().Add(pp).Add(dc).Add(long4).bytes()});
  packs.push_back({"gaps", PackBuilder().Add(dc).Gap(4).Add(pp).Gap(8).Add(long4).Gap(12).Add(dc).bytes()});
  packs.push_back({"realign", PackBuilder().Add(small4).AlignTo4().Add(pp).Add(dc).bytes()});
  packs.push_back({"lead-word", PackBuilder().OffsetWord(300).Gap(296).Add(pp).Add(dc).bytes()});
  packs.push_back({"lead-zero", PackBuilder().OffsetWord(0).Gap(300).Add(pp).bytes()});
  packs.push_back({"offset-236", PackBuilder().Gap(236).Add(dc).Add(pp).bytes()});
  packs.push_back({"tail-20", PackBuilder().Add(pp).Add(dc).Gap(20).bytes()});
  packs.push_back({"runs-past-end", [&] {
                     Bytes b = PackBuilder().Add(pp).Add(pp).bytes();
                     b.resize(b.size() - 10);
                     return b;
                   }()});
  packs.push_back({"far-lead", PackBuilder().OffsetWord(1800).Gap(1796).Add(dc).Add(pp).bytes()});
  packs.push_back({"small-dc-run", [] {
                     PackBuilder run;
                     for (uint32_t i = 0; i < 40; ++i) run.Add(MakeImage(Variant::ShortDC, 1 + i % 3, 1, i));
                     return run.bytes();
                   }()});
  packs.push_back({"short-pack", PackBuilder().Gap(8).Add(dc).Add(dc).Gap(20).bytes()});
  packs.push_back({"lead-unaligned", PackBuilder().OffsetWord(301).Gap(297).Add(small4).Add(dc).bytes()});
  return packs;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_ROOT\n");
    return 2;
  }
  gRoot = argv[1];
  mkdir(gRoot.c_str(), 0777);
  for (const auto& image : Images()) {
    Bytes header(4, 0);
    fixtures::PutBe32(header, 0, static_cast<uint32_t>(image.second.size()));
    Bytes head16(image.second.begin(), image.second.begin() + std::min<size_t>(16, image.second.size()));
    head16.resize(16, 0);
    header.insert(header.end(), head16.begin(), head16.end());
    Write("recognize", image.first, header);
    Write("meran_is_supported", image.first, image.second);
    Write("meran_picture", image.first, WithLead(static_cast<uint8_t>(image.second.size() % 7), image.second));
    Write("tobek_get_file", image.first, WithLead(0, image.second));
  }
  // The listing's options: start offsets 0, 4 (moves every position) and 3 (moves the grid), and
  // names of each kind: listed, mixed case, from the last entry with a tail, and odd ones.
  const uint8_t listingOptions[][2] = {{0, 0x01}, {4, 0xA0}, {3, 0x42}, {8, 0x7F}};
  size_t n = 0;
  for (const auto& pack : Packs()) {
    const uint8_t* options = listingOptions[n++ % 4];
    Write("tobek_is_supported", pack.first, pack.second);
    Write("tobek_listing", pack.first, WithLead2(options[0], options[1], pack.second));
    // Entry 1 of the pack, and entry 0 three bytes early.
    Write("tobek_get_file", pack.first, WithLead(1, pack.second));
    Write("tobek_get_file", pack.first + "-early", WithLead(0xD0, pack.second));
  }
  return 0;
}
