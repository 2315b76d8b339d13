#!/usr/bin/env bash
# Saves a screenshot of GIMP showing a KVR picture beside its colour map:
#   scripts/gimp_screenshot.sh [PICTURE.kvr] [OUT.png]
# By default the demonstration pack's sunset (256 colours), into integrations/gimp/screenshot.png,
# the README's. GIMP runs on a virtual screen (Xvfb) in a scratch profile that finds the plug-in
# in dist/ and docks the Colormap dialog beside the image.
set -euo pipefail

# Run again on the virtual screen (--on-screen PICTURE OUT LOG): shoots the screen once the
# image's window is up and has drawn.
if [ "${1:-}" = --on-screen ]; then
  picture=$2 out=$3 log=$4
  gimp --no-splash "$picture" > "$log" 2>&1 &
  gimp=$!
  waited=0
  until xwininfo -root -tree | grep -q "$(basename "$picture" .kvr)"; do
    sleep 1
    waited=$((waited + 1))
    if [ $waited -ge 120 ]; then kill "$gimp"; cat "$log" >&2; exit 1; fi
  done
  sleep 5
  import -window root "$out"
  kill "$gimp"
  wait "$gimp" 2> /dev/null || true
  exit 0
fi

out=$(realpath -m "${2:-$(dirname "$0")/../integrations/gimp/screenshot.png}")
picture=${1:+$(realpath "$1")}
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_BUILD_PACKAGES[@]}" gimp xvfb xauth x11-utils imagemagick
install_tree native > /dev/null

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [ -z "$picture" ]; then
  build/native/tools/demo/make_demo_pack "$scratch/demo.kvr" > /dev/null
  dist/kvr extract "$scratch/demo.kvr" 000.KVR -o "$scratch" > /dev/null
  picture="$scratch/sunset.kvr"
  mv "$scratch/000.KVR" "$picture"
fi

profile="$scratch/profile"
mkdir -p "$profile"
cat > "$profile/gimprc" <<EOF
(plug-in-path "\${gimp_plug_in_dir}/plug-ins:$PWD/dist/lib/gimp/2.0/plug-ins")
(single-window-mode yes)
EOF
cp integrations/gimp/screenshot-sessionrc "$profile/sessionrc"

GIMP2_DIRECTORY="$profile" xvfb-run -a -s "-screen 0 1280x800x24" \
  bash "$0" --on-screen "$picture" "$out" "$scratch/gimp.log"
echo "$out"
