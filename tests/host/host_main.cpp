// Runs every case of the Wine test host against the DLLs named on the command line:
//   kvr_host MERAN.SPI TOBEK.SPI
#include <cstdio>
#include <string>

#include "host_harness.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kvr_host MERAN.SPI TOBEK.SPI\n");
    return 2;
  }
  host::Context context;
  context.meranPath = host::WindowsPath(argv[1]);
  context.tobekPath = host::WindowsPath(argv[2]);
  return host::RunAllCases(context);
}
