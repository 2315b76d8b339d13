// make_demo_pack OUT: writes the demonstration pack to the file OUT, a KVR pack of procedurally
// drawn pictures of every variant (see demo_pictures.h), and prints what it holds. scripts/build.sh
// writes it as dist/demo/demo-pack.kvr.
#include <cstdio>
#include <string>
#include <vector>

#include "demo_pictures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_demo_pack OUT\n");
    return 2;
  }
  const std::vector<demo::NamedPicture> named = demo::DemoPack();
  std::vector<demo::Picture> pictures;
  for (const demo::NamedPicture& entry : named) pictures.push_back(entry.picture);
  const std::vector<uint8_t> pack = demo::PackBytes(pictures);

  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(pack.data(), 1, pack.size(), out) != pack.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%s: %zu pictures, %zu bytes\n", argv[1], named.size(), pack.size());
  for (size_t i = 0; i < named.size(); ++i) {
    const demo::Picture& picture = named[i].picture;
    std::printf("  %03zu  %-5s %4u x %-4u %s\n", i, kvr_variant_name(picture.variant), picture.width, picture.height,
                named[i].title);
  }
  return 0;
}
