#!/usr/bin/env bash
# What the project ships carries no test hooks, as `cmake --install` put it into dist/.
#   scripts/check_shipped.sh native: the native libraries
#   - none carries the test-only build of the portable layer (its record of calls, planted
#     faults and counts) or any other test hook;
#   - libkvr.so.1 exports kvr_* functions and nothing else, under its versioned soname;
#   - libkvr's C example builds with `cc example.c $(pkg-config --cflags --libs kvr)` against the
#     installed files and decodes a picture with them; linked with libkvr.a it does the same; and
#     the README shows it whole.
#   scripts/check_shipped.sh web: the viewer page's WebAssembly (in dist/web/engine.js), by the
#   names of every function linked into it (the symbol map its link writes beside it in
#   build/web) and the names its script exports.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# Names only the test-only layer defines (platform/testing), and the hooks it fills in; and the
# names under which the page once read that layer's counts.
hooks='Portable(ResetCalls|CallCount|CallOp|FailCall|FailOp|FailAll|OpenFiles|LiveLocalBlocks|LiveFixedBlocks|LockCount|Enter|Count)|PlatformOpName|CanComeUpShort|CallRecord|PlantedFault|PlatformHost'

if [ "${1:-native}" = web ]; then
  module=build/web/web/kvr.js
  # The module's WebAssembly, as its script carries it, is the one inside the page's engine.
  wasm=$(grep -o 'data:application/octet-stream;base64,[A-Za-z0-9+/=]\{64,\}' "$module" | head -n 1)
  if [ -z "$wasm" ] || ! grep -qF "$wasm" dist/web/engine.js; then
    echo "dist/web/engine.js does not carry the WebAssembly of $module"; exit 1
  fi
  found=$( (cut -d: -f2- "$module.symbols"; grep -oE '_[A-Za-z0-9_]+' dist/web/engine.js) | grep -E "$hooks" || true)
  if [ -n "$found" ]; then
    echo "dist/web/engine.js carries test instrumentation:"; echo "$found" | sort -u; exit 1
  fi
  echo "dist/web/engine.js: no test instrumentation among the $(wc -l < "$module.symbols") functions of its WebAssembly"
  exit 0
fi

for library in dist/libtobek.so dist/libmeran.so dist/libkvr.so.1 dist/libkvr.a; do
  if [ ! -f "$library" ]; then echo "$library is missing"; status=1; continue; fi
  found=$(nm -C "$library" 2>/dev/null | grep -E "$hooks" || true)
  if [ -n "$found" ]; then
    echo "$library carries test instrumentation:"; echo "$found"; status=1
  else
    echo "$library: no test instrumentation"
  fi
done

soname=$(objdump -p dist/libkvr.so.1 | awk '$1 == "SONAME" { print $2 }')
[ "$soname" = libkvr.so.1 ] || { echo "libkvr.so.1: soname $soname"; status=1; }
others=$(nm -D --defined-only dist/libkvr.so.1 | awk '{ print $NF }' | grep -v '^kvr_' || true)
if [ -n "$others" ]; then
  echo "libkvr.so.1 exports more than kvr_*:"; echo "$others"; status=1
else
  echo "libkvr.so.1: soname $soname, exports $(nm -D --defined-only dist/libkvr.so.1 | grep -c ' kvr_') kvr_* functions and nothing else"
fi

# The README shows the example whole: its first C block is the file.
if diff <(sed -n '/^```c$/,/^```$/p' README.md | sed '1d;$d') libkvr/example.c > /dev/null; then
  echo "README.md: shows libkvr/example.c whole"
else
  echo "README.md: its C example is not libkvr/example.c"; status=1
fi

# The example, built as the README says, against the installed files only.
scratch=build/example
rm -rf "$scratch"
mkdir -p "$scratch"
cp libkvr/example.c "$scratch/"
export PKG_CONFIG_PATH="$PWD/dist"
(cd "$scratch" && cc -Wall -Wextra -Werror example.c $(pkg-config --cflags --libs kvr) -o example)
# The same against the static library, with what it needs in turn.
(cd "$scratch" && cc -Wall -Wextra -Werror example.c $(pkg-config --cflags kvr) "$PWD/../../dist/libkvr.a" \
   $(pkg-config --static --libs-only-l kvr | sed 's/-lkvr//') -o example-static)
build/native/tools/demo/make_demo_pack "$scratch/demo.kvr" > /dev/null
LD_LIBRARY_PATH="$PWD/dist" "$scratch/example" "$scratch/demo.kvr" > "$scratch/demo.ppm"
"$scratch/example-static" "$scratch/demo.kvr" > "$scratch/demo-static.ppm"
# The demonstration pack's first picture is 320 x 200: a 15-byte PPM header and 3 bytes a pixel.
if [ "$(head -c 15 "$scratch/demo.ppm" | tr '\n' ' ')" = "P6 320 200 255 " ] &&
   [ "$(stat -c %s "$scratch/demo.ppm")" = $((15 + 320 * 200 * 3)) ] &&
   cmp -s "$scratch/demo.ppm" "$scratch/demo-static.ppm"; then
  echo "libkvr/example.c: built with pkg-config against dist/ (shared and static), decodes $scratch/demo.kvr"
else
  echo "libkvr/example.c: wrong output for $scratch/demo.kvr"; status=1
fi
exit $status
