# Sourced by the build, test, benchmark and fuzz scripts: the build trees, one per configuration,
# each configured with the same options whichever script builds it. `cmake --install` of the
# trees that make deliverables (native, win32, win64, web) puts them into dist/.
#   native  release: the native shared libraries, libkvr, the kvr tool, the demonstration
#   deb     release, the system install layout under /usr: the desktop integrations, their
#           tests, and what the Debian package holds (scripts/build_deb.sh)
#   asan    debug, AddressSanitizer and UndefinedBehaviorSanitizer: the native tests
#   tsan    ThreadSanitizer: the load tests and the tool's parallel jobs
#   plain   optimised with debug information, no sanitizers: kvr under limits on its memory
#   win32   the 32-bit DLLs (.SPI), their Wine test host and benchmark hosts
#   win64   the 64-bit DLLs (.SPH), their Wine test host and benchmark hosts
#   web     the viewer page, compiled with emscripten
#   bench   release, with the native benchmarks
#   fuzz    clang, the libFuzzer targets

KVR_JOBS=${KVR_JOBS:-$(nproc 2>/dev/null || echo 2)}

# configure_tree NAME: configures build/NAME.
configure_tree() {
  local name=$1
  case $name in
    native) cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF -DKVR_DESKTOP=OFF \
              -DKVR_INSTALL_LAYOUT=dist ;;
    deb) cmake -S . -B build/deb -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF -DKVR_DESKTOP_TESTS=ON \
           -DKVR_INSTALL_LAYOUT=system -DCMAKE_INSTALL_PREFIX=/usr ;;
    asan) cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKVR_SANITIZE=ON -DKVR_BENCH=ON ;;
    tsan) cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_TSAN=ON ;;
    # The sanitizers reserve terabytes of address space, so no limit on it can be set under them.
    plain) cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_DESKTOP=OFF ;;
    win32) cmake -S . -B build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
             -DCMAKE_BUILD_TYPE=Release -DKVR_BENCH=ON ;;
    win64) cmake -S . -B build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
             -DCMAKE_BUILD_TYPE=Release -DKVR_BENCH=ON ;;
    # emscripten's JavaScript optimiser finds Debian's acorn only through NODE_PATH.
    web) NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} \
           emcmake cmake -S . -B build/web -DCMAKE_BUILD_TYPE=Release -DKVR_TESTS=OFF ;;
    bench) cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DKVR_BENCH=ON -DKVR_TESTS=OFF \
             -DKVR_DESKTOP=OFF ;;
    fuzz) CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVR_FUZZ=ON \
            -DKVR_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ ;;
    *) echo "no build tree called $name" >&2; return 1 ;;
  esac
}

# build_tree NAME [TARGET...]: configures and builds build/NAME (only TARGETs when given).
build_tree() {
  local name=$1; shift
  configure_tree "$name"
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} cmake --build "build/$name" -j "$KVR_JOBS" "${targets[@]}"
}

# install_tree NAME: builds build/NAME whole and installs its deliverables into dist/ (named
# here, since the cross toolchains bring install prefixes of their own).
install_tree() {
  build_tree "$1"
  cmake --install "build/$1" --prefix "$PWD/dist"
}
