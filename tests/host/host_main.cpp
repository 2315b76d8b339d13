// Runs every case of the Windows test host against the DLLs named on the command line, through
// their ANSI and their wide exports:
//   kvr_host MERAN.SPI TOBEK.SPI ANSWERS      (32-bit: writes the ANSI answers to ANSWERS)
//   kvr_host MERAN.SPH TOBEK.SPH ANSWERS      (64-bit: holds every answer to those in ANSWERS)
//   kvr_host --code-page 932 MERAN TOBEK      (the cases for a double-byte ANSI code page, run
//                                             under a locale that has it)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host_harness.h"

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--code-page") == 0) {
    host::Context context;
    context.meranPath = host::WindowsPath(argv[3]);
    context.tobekPath = host::WindowsPath(argv[4]);
    return host::RunDoubleByteCases(context, static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)));
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: kvr_host MERAN TOBEK ANSWERS | kvr_host --code-page N MERAN TOBEK\n");
    return 2;
  }
  host::Context context;
  context.meranPath = host::WindowsPath(argv[1]);
  context.tobekPath = host::WindowsPath(argv[2]);
  return host::RunAllCases(context, host::WindowsPath(argv[3]));
}
