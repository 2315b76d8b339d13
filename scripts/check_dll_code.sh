#!/usr/bin/env bash
# The code of every DLL in dist/ runs on every x86 a viewer may run on:
#   - no cmov in our own code of a 32-bit DLL (Pentium-class processors have none); cmov that
#     the static runtime brings is listed by function but allowed;
#   - no VEX- or EVEX-encoded instruction anywhere but in the AVX2 row functions, which run only
#     where the processor and the system have AVX2;
#   - in a 32-bit DLL, every function of ours that keeps a vector register on the stack aligns its
#     frame in its prologue (the caller guarantees 4 bytes only).
# The DLLs are stripped, so each one's link map (written beside the DLL in its build tree, which
# `cmake --install` copies into dist/) tells which object and function every address belongs to.
# A map is taken only if the DLL it names as its output is byte for byte the one in dist/, and
# it puts every export where the DLL has it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd -P)

# The functions that may hold VEX code: the AVX2 row function of image/logic/direct_colour.cpp
# (the DLLs write every row with ordinary stores; the streaming loop is built natively only).
vex_functions="ExpandDirectRowWide"

status=0

# The machine of a PE image from the two bytes after its "PE\0\0" signature: i386 or x86-64.
pe_machine() {
  local pe machine
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
  case "$machine" in
    014c) echo i386 ;;
    8664) echo x86-64 ;;
    *) echo "unknown-$machine" ;;
  esac
}

# Hexadecimal to number in awk (mawk has no strtonum). Shared by the awk programs below.
awk_hex='function hex(s,   i, n, c) { sub(/^0x/, "", s); n = 0
  for (i = 1; i <= length(s); i++) { c = index("0123456789abcdef", tolower(substr(s, i, 1))); n = n * 16 + c - 1 }
  return n }'

# Every export of the DLL as "address name", the address absolute (image base + RVA).
dll_exports() {
  "$1" -p "$2" | awk "$awk_hex"'
    /^ImageBase/ { base = hex($2) }
    /^Export Address Table -- Ordinal Base/ { table = "address"; next }
    /^\[Ordinal\/Name Pointer\] Table/ { table = "name"; next }
    /^[ \t]*$/ { table = "" }
    table == "address" && /Export RVA/ { gsub(/[][]/, " "); rva[$1] = hex($(NF - 2)) }
    table == "name" { gsub(/[][]/, " "); name[$1] = $2 }
    END { for (i in name) printf "%.0f %s\n", base + rva[i], name[i] }' | sort
}

# The same names as a map places them.
map_exports() {
  awk "$awk_hex"'
    NR == FNR { want[$2] = 1; next }
    $1 ~ /^0x[0-9a-f]+$/ && NF == 2 && ($2 in want) { printf "%.0f %s\n", hex($1), $2 }' <(echo "$2") "$1" | sort -u
}

# The map of the link that made `dll` (see kvr_link_map in cmake/flags.cmake), or nothing when
# no build tree holds one: a map whose output is not this very DLL, or that puts an export
# elsewhere, describes another link.
find_map() {
  local dll=$1 objdump=$2 map output exports format
  exports=$(dll_exports "$objdump" "$dll")
  format=$("$objdump" -f "$dll" | grep -o 'pei-[a-z0-9-]*' | head -1)
  while read -r map; do
    output=$(sed -n "s|^OUTPUT(\(.*\) $format)\$|\1|p" "$map" | head -1)
    [ -n "$output" ] || continue
    # The link names its output as it was given, relative to the folder it ran in: the map's.
    case $output in /*) ;; *) output=$(dirname "$map")/$output ;; esac
    cmp -s "$output" "$dll" || continue
    [ "$(map_exports "$map" "$exports")" = "$exports" ] || continue
    echo "$map"
    return 0
  done < <(find build -name "$(basename "$dll").map" 2>/dev/null | sort)
}

# Reads the map (first file), then the disassembly, and prints one line per finding:
#   <verdict> <mnemonic> <address> <object> <function>
# where the verdict is fail, note (cmov in the runtime), allowed (VEX in an AVX2 row function) or
# aligned, and the mnemonic "stack" stands for a function keeping vectors on the stack.
# The map's .text is cut into input sections, each from one object: ours when the object was
# built in this tree (a relative path, or one under the repository). The function is the
# section's name where each function has a section of its own (.text$<mangled name>), else the
# nearest symbol the map lists at or before the address.
classify='
  NR == FNR {
    if ($0 ~ /^\.text[ \t]/) { intext = 1; next }
    if (intext && $0 ~ /^\.[A-Za-z]/) intext = 0
    if (!intext) next
    if ($0 ~ /^ \.text/) {
      section = $1; waiting = NF < 4
      if (!waiting) add($2, $3, $4)
      next
    }
    if (waiting && $1 ~ /^0x/ && NF >= 3) { add($1, $2, $3); waiting = 0; next }
    waiting = 0
    if ($1 ~ /^0x[0-9a-f]+$/ && NF >= 2 && $2 !~ /^0x/) {
      name = $0; sub(/^[ \t]*0x[0-9a-f]+[ \t]+/, "", name)
      symbols++; symbolAt[symbols] = hex($1); symbolName[symbols] = name
    }
    next
  }
  function add(start, size, object,   fn) {
    if (hex(size) == 0) return
    ranges++; low[ranges] = hex(start); high[ranges] = hex(start) + hex(size); from[ranges] = object
    ours[ranges] = object !~ /^\// || index(object, root "/") == 1
    fn = section; sub(/^\.text\$?/, "", fn); fn_[ranges] = fn
  }
  # Whether a mangled name is one of the allowed functions, global or in an anonymous namespace.
  function allowedName(fn,   k, n, names, encoded) {
    n = split(allowed, names, " ")
    for (k = 1; k <= n; k++) {
      encoded = length(names[k]) names[k]
      if (index(fn, "_Z" encoded) == 1 || index(fn, "_ZN12_GLOBAL__N_1" encoded "E") == 1) return 1
    }
    return 0
  }
  function owner(at,   i) {
    for (i = 1; i <= ranges; i++) if (at >= low[i] && at < high[i]) return i
    return 0
  }
  function nameOf(r, at,   j, best, fn) {
    if (fn_[r] != "") return fn_[r]
    best = -1; fn = "a static function before its first symbol"
    for (j = 1; j <= symbols; j++) {
      if (symbolAt[j] <= at && symbolAt[j] >= low[r] && symbolAt[j] > best) { best = symbolAt[j]; fn = symbolName[j] }
    }
    return fn
  }
  split($0, part, "\t") >= 3 && part[1] ~ /^ *[0-9a-f]+:$/ {
    address = part[1]; gsub(/[ :]/, "", address)
    split(part[2], bytes, " "); first = 1
    while (bytes[first] ~ /^(26|2e|36|3e|64|65|67)$/) ++first
    mnemonic = part[3]; sub(/ .*/, "", mnemonic)
    operands = part[3]; sub(/^[^ ]+ */, "", operands)
    vex = mnemonic ~ /^v/ && bytes[first] ~ /^(c4|c5|62|8f)$/
    cmov = machine == "i386" && mnemonic ~ /^cmov/
    # A vector register against a stack slot, and a prologue that aligns the stack pointer.
    stackVector = machine == "i386" && operands ~ /%[xy]mm/ && operands ~ /\(%e[bs]p/
    realign = machine == "i386" && mnemonic == "and" && operands ~ /^\$0xf+[0-9a-f]0,%esp$/
    if (!vex && !cmov && !stackVector && !realign) next
    at = hex(address); r = owner(at)
    if (r == 0) { print "fail", mnemonic, address, "?", "code-outside-every-input-section"; next }
    if (realign) realigned[r] = 1
    if (stackVector && !(r in stackUse)) { stackUse[r] = address; stackAt[r] = at }
    if (vex) print (ours[r] && allowedName(nameOf(r, at)) ? "allowed" : "fail"), mnemonic, address, from[r], nameOf(r, at)
    if (cmov) print (ours[r] ? "fail" : "note"), mnemonic, address, from[r], nameOf(r, at)
  }
  # The 32-bit calling convention guarantees only 4-byte stack alignment: a function of ours that
  # keeps vectors on the stack must align its frame itself.
  END {
    for (r in stackUse) {
      if (!ours[r]) continue
      print ((r in realigned) ? "aligned" : "fail"), "stack", stackUse[r], from[r], nameOf(r, stackAt[r])
    }
  }'

check() {
  local dll=$1 machine objdump map
  machine=$(pe_machine "$dll")
  case "$machine" in
    i386) objdump=i686-w64-mingw32-objdump ;;
    x86-64) objdump=x86_64-w64-mingw32-objdump ;;
    *) echo "$dll: not an x86 PE image ($machine)"; status=1; return ;;
  esac
  command -v "$objdump" >/dev/null || { echo "$dll: $objdump is not installed"; status=1; return; }
  map=$(find_map "$dll" "$objdump")
  if [ -z "$map" ]; then
    echo "$dll: no build tree holds the link map of this DLL; rebuild and install it"
    status=1
    return
  fi
  local findings allowed=0 notes=0 aligned=0 failures=0 verdict mnemonic address object fn
  findings=$("$objdump" -d -w "$dll" |
             awk -v machine="$machine" -v root="$root" -v allowed="$vex_functions" "$awk_hex$classify" "$map" - |
             c++filt)
  while read -r verdict mnemonic address object fn; do
    case "$verdict" in
      allowed) allowed=$((allowed + 1)) ;;
      aligned) aligned=$((aligned + 1)) ;;
      note) notes=$((notes + 1)); echo "$dll: note: $mnemonic at $address in the static runtime, $fn (${object##*/})" ;;
      fail)
        failures=$((failures + 1))
        case "$mnemonic" in
          cmov*) echo "$dll: $mnemonic at $address in our own $fn ($object)" ;;
          stack) echo "$dll: $fn ($object) keeps a vector on the stack (at $address) in a frame it does not align" ;;
          *) echo "$dll: VEX instruction $mnemonic at $address in $fn ($object), outside the AVX2 row functions" ;;
        esac ;;
    esac
  done <<<"$findings"
  if [ "$failures" != 0 ]; then
    echo "$dll: $failures faults (map $map)"
    status=1
    return
  fi
  local only32=""
  [ "$machine" = i386 ] && only32="; no cmov in our code, $notes in the static runtime; $aligned functions keep vectors on the stack, each in a frame it aligns"
  echo "$dll: $machine; VEX only in the AVX2 row functions ($allowed instructions)$only32 (map $map)"
}

dlls=$(find dist -type f \( -iname '*.spi' -o -iname '*.sph' \) 2>/dev/null | sort)
[ -n "$dlls" ] || { echo "no DLLs in dist/"; exit 1; }
for dll in $dlls; do check "$dll"; done
exit $status
