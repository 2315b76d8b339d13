// Runs every case of the Wine test host against the DLLs named on the command line:
//   kvr_host MERAN.SPI TOBEK.SPI
#include <cstdio>
#include <string>

#include "host_harness.h"

namespace {

// Paths may come in Unix form from the build; Wine maps the Unix root to drive Z:.
std::string WindowsPath(std::string path) {
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvr_host MERAN.SPI TOBEK.SPI\n");
    return 2;
  }
  host::Context context;
  context.meranPath = WindowsPath(argv[1]);
  context.tobekPath = WindowsPath(argv[2]);
  return host::RunAllCases(context);
}
