#!/usr/bin/env bash
# Each DLL: its machine, the module name, the five ANSI exports at ordinals 1-5 and the five wide
# exports by name, all undecorated and nothing else, and imports from system DLLs only; then the
# code check of scripts/check_dll_code.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

# check FILE MACHINE MODULE NAME1..NAME5: the wide names are the five with a W added.
check() {
  local dll=$1 machine=$2 module=$3; shift 3
  local names=("$@") dump objdump
  [ -f "dist/$dll" ] || { echo "dist/$dll is missing"; status=1; return; }
  case $machine in
    i386) objdump=i686-w64-mingw32-objdump ;;
    x86-64) objdump=x86_64-w64-mingw32-objdump ;;
  esac
  dump=$($objdump -p "dist/$dll")
  grep -q "file format pei-$machine\$" <<<"$dump" || { echo "$dll: not a $machine image"; status=1; }
  grep -qE "^Name[[:space:]]+[0-9a-f]+ $module\$" <<<"$dump" || { echo "$dll: module name is not $module"; status=1; }
  local ordinal=1 name
  for name in "${names[@]}"; do
    # objdump lists "[index] name" with index = ordinal - base (base 1).
    grep -qE "^\s+\[\s*$((ordinal - 1))\] $name\$" <<<"$dump" || { echo "$dll: $name is not at ordinal $ordinal"; status=1; }
    grep -qE "^\s+\[\s*[0-9]+\] ${name}W\$" <<<"$dump" || { echo "$dll: no export ${name}W"; status=1; }
    ordinal=$((ordinal + 1))
  done
  local count
  count=$(grep -cE '^\s+\[\s*[0-9]+\] [A-Za-z_@0-9]+$' <<<"$dump" || true)
  [ "$count" = "$((2 * ${#names[@]}))" ] || { echo "$dll: $count exports, want $((2 * ${#names[@]}))"; status=1; }
  if grep -qE '^\s+\[\s*[0-9]+\] .*@' <<<"$dump"; then echo "$dll: decorated export names"; status=1; fi
  local imports
  imports=$(grep 'DLL Name:' <<<"$dump" | awk '{print $3}' | sort -u | tr '\n' ' ')
  for dllname in $imports; do
    case "${dllname,,}" in
      kernel32.dll|msvcrt.dll) ;;
      *) echo "$dll: imports $dllname"; status=1 ;;
    esac
  done
  echo "$dll: $module, $machine, exports ${names[*]} at 1-5 and their W forms, imports $imports"
}

meran=(GetPluginInfo IsSupported GetPictureInfo GetPicture GetPreview)
tobek=(GetPluginInfo IsSupported GetArchiveInfo GetFileInfo GetFile)
check MERAN.SPI i386 MERAN.SPI "${meran[@]}"
check TOBEK.SPI i386 TOBEK.SPI "${tobek[@]}"
check x64/MERAN.SPH x86-64 MERAN.SPH "${meran[@]}"
check x64/TOBEK.SPH x86-64 TOBEK.SPH "${tobek[@]}"
# And the code inside them: no cmov in ours, VEX only in the AVX2 row functions.
scripts/check_dll_code.sh || status=1
exit $status
