#!/usr/bin/env bash
# Tests the Debian package as a user gets it, on this machine, which it changes for a while (it
# must be root; CI's machines are throwaway): builds it (scripts/build_deb.sh), inspects it
# (dpkg-deb -I and -c, readelf), installs it with dpkg -i, uses it with nothing in the
# environment that steers the host programs (tests/desktop/installed_test.py, Eye of GNOME under
# Xvfb among them), removes it with dpkg -r, and checks that nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" = 0 ] || { echo "test_deb.sh installs a package: run it as root" >&2; exit 1; }
scripts/build_deb.sh
package=$(ls dist/deb/kvr_*.deb)
scratch=$PWD/build/deb/package-test
rm -rf "$scratch"
mkdir -p "$scratch"
fail() { echo "FAIL: $*" >&2; exit 1; }
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)

# ---- the package's files ----
dpkg-deb -c "$package" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort > "$scratch/paths"
for path in /usr/bin/kvr "$libdir/libkvr.so.1" /usr/include/kvr.h "$libdir/pkgconfig/kvr.pc" \
            "$(pkg-config --variable=gdk_pixbuf_moduledir gdk-pixbuf-2.0)/libpixbufloader-kvr.so" \
            "$libdir/qt5/plugins/imageformats/libqkvr.so" "$libdir/qt6/plugins/imageformats/libqkvr.so" \
            "$(pkg-config --variable=gimplibdir gimp-2.0)/plug-ins/file-kvr/file-kvr" \
            /usr/share/mime/packages/kvr.xml /usr/share/thumbnailers/kvr.thumbnailer \
            /usr/share/man/man1/kvr.1.gz /usr/share/bash-completion/completions/kvr; do
  grep -qx "$path" "$scratch/paths" || fail "the package lacks $path"
done
# No generated cache: the MIME database, the loaders' cache and ldconfig's are the system's.
if grep -E 'loaders\.cache|/mime/(mime\.cache|globs|magic|image/)|ld\.so\.cache' "$scratch/paths"; then
  fail "the package ships a generated cache"
fi
dpkg-deb -I "$package" > "$scratch/info"
grep -q '^ Package: kvr$' "$scratch/info" || fail "no Package: kvr"
[ "$(dpkg-deb -f "$package" Architecture)" = "$(dpkg --print-architecture)" ] || fail "wrong Architecture"
[ "$(dpkg-deb -I "$package" triggers)" = "activate-noawait ldconfig" ] || fail "triggers: not ldconfig's alone"
for script in preinst postinst prerm postrm; do
  dpkg-deb -I "$package" "$script" > /dev/null 2>&1 && fail "a maintainer script: $script"
done

# Every ELF file: no search path of its own, and the Depends are exactly the packages of the
# libraries they link, and shared-mime-info.
dpkg-deb -x "$package" "$scratch/root"
needed=()
while read -r file; do
  if readelf -d "$file" | grep -E '\((RPATH|RUNPATH)\)'; then fail "$file has a search path"; fi
  mapfile -t -O "${#needed[@]}" needed < <(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
done < <(find "$scratch/root" -type f -exec sh -c 'head -c 4 "$1" | grep -q ELF' sh {} \; -print)
linked=$(for library in $(printf '%s\n' "${needed[@]}" | sort -u | grep -v '^libkvr\.so\.1$'); do
           path=$(ldconfig -p | awk -v l="$library" -v d="/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/" '$1 == l && index($NF, d) { print $NF; exit }')
           dpkg -S "$(readlink -f "$path")" 2>/dev/null || dpkg -S "$path"
         done | cut -d: -f1 | sort -u | tr '\n' ' ')
depends=$(dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u | tr '\n' ' ')
[ "$depends" = "$(echo $linked shared-mime-info | tr ' ' '\n' | sort -u | tr '\n' ' ')" ] ||
  fail "Depends: have $depends, want $linked + shared-mime-info"
echo "$package: $(wc -l < "$scratch/paths") paths, no cache, no search path, depends on $depends"

# ---- installed, used, removed ----
dpkg_retry() {  # another dpkg or apt on this machine may hold the lock for a while
  local try
  for try in $(seq 60); do
    if dpkg "$@" > "$scratch/dpkg.log" 2>&1; then return 0; fi
    grep -q 'lock' "$scratch/dpkg.log" || { cat "$scratch/dpkg.log" >&2; return 1; }
    sleep 5
  done
  cat "$scratch/dpkg.log" >&2
  return 1
}
if dpkg-query -W -f='${db:Status-Status}' kvr 2>/dev/null | grep -q installed; then dpkg_retry -r kvr; fi
loaders_cache=$(pkg-config --variable=gdk_pixbuf_cache_file gdk-pixbuf-2.0)
dpkg_retry -i "$package"
trap 'dpkg_retry -r kvr || true' EXIT
grep -q libpixbufloader-kvr.so "$loaders_cache" || fail "the loaders' cache does not list the loader"

build/deb/tools/demo/make_demo_pack "$scratch/demo.kvr" > /dev/null
env -i HOME="$scratch" PATH=/usr/bin:/bin PYTHONDONTWRITEBYTECODE=1 KVR_DESKTOP_FIXTURES="$PWD/build/deb/desktop-scratch/fixtures" \
  KVR_DESKTOP_SCRATCH="$scratch/tests" KVR_DEMO_PACK="$scratch/demo.kvr" \
  KVR_EOG_SCREENSHOT="$PWD/build/deb/eog-screenshot.png" \
  /usr/bin/python3 -m pytest -q -p no:cacheprovider tests/desktop/installed_test.py

dpkg_retry -r kvr
trap - EXIT
[ "$(dpkg-query -W -f='${db:Status-Status}' kvr 2>/dev/null || echo not-installed)" = not-installed ] ||
  fail "dpkg -r left kvr in state $(dpkg-query -W -f='${db:Status-Status}' kvr)"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then
    # The package's folders that others own too stay; its files and its own folders go.
    [ -d "$path" ] && [ ! -L "$path" ] && dpkg -S "$path" > /dev/null 2>&1 && continue
    [ -d "$path" ] && [ -n "$(ls -A "$path")" ] && continue
    fail "dpkg -r left $path"
  fi
done < "$scratch/paths"
grep -q libpixbufloader-kvr.so "$loaders_cache" && fail "the loaders' cache still lists the loader"
[ -e /usr/share/mime/image/x-kvr.xml ] && fail "the MIME database still has image/x-kvr"
echo "$package: installed, used and removed without a trace"
