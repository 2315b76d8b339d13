#!/usr/bin/env bash
# Each DLL: machine i386, the five exports at ordinals 1-5 with undecorated names, the module
# name, and imports from system DLLs only; then the code check of scripts/check_dll_code.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
objdump=i686-w64-mingw32-objdump
status=0

check() {
  local dll=$1 module=$2; shift 2
  local names=("$@") dump
  [ -f "dist/$dll" ] || { echo "dist/$dll is missing"; status=1; return; }
  dump=$($objdump -p "dist/$dll")
  grep -q 'file format pei-i386' <<<"$dump" || { echo "$dll: not an i386 image"; status=1; }
  grep -qE "^Name[[:space:]]+[0-9a-f]+ $module\$" <<<"$dump" || { echo "$dll: module name is not $module"; status=1; }
  local ordinal=1 name
  for name in "${names[@]}"; do
    # objdump lists "[index] name" with index = ordinal - base (base 1).
    grep -qE "^\s+\[\s*$((ordinal - 1))\] $name\$" <<<"$dump" || { echo "$dll: $name is not at ordinal $ordinal"; status=1; }
    ordinal=$((ordinal + 1))
  done
  local count
  count=$(grep -cE '^\s+\[\s*[0-9]+\] [A-Za-z_@0-9]+$' <<<"$dump" || true)
  [ "$count" = "${#names[@]}" ] || { echo "$dll: $count exports, want ${#names[@]}"; status=1; }
  if grep -qE '^\s+\[\s*[0-9]+\] .*@' <<<"$dump"; then echo "$dll: decorated export names"; status=1; fi
  local imports
  imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | sort -u | tr '\n' ' ')
  for dllname in $imports; do
    case "${dllname,,}" in
      kernel32.dll|msvcrt.dll) ;;
      *) echo "$dll: imports $dllname"; status=1 ;;
    esac
  done
  echo "$dll: $module, i386, exports ${names[*]}, imports $imports"
}

check MERAN.SPI MERAN.SPI GetPluginInfo IsSupported GetPictureInfo GetPicture GetPreview
if [ -f archive/tobek_exports.cpp ]; then
  check TOBEK.SPI TOBEK.SPI GetPluginInfo IsSupported GetArchiveInfo GetFileInfo GetFile
fi
# And the code inside them: no cmov in ours, VEX only in the AVX2 row functions.
scripts/check_dll_code.sh || status=1
exit $status
