#!/usr/bin/env bash
# Builds the Debian package dist/deb/kvr_<version>_<architecture>.deb from the deb build tree
# (scripts/build_trees.sh): what `cmake --install` puts under /usr in the system layout, the
# programs and libraries stripped as Debian ships them, depending on the packages of the
# libraries they link (found by dpkg-shlibdeps) and on shared-mime-info, whose trigger refreshes
# the MIME database. It ships no generated cache: the loaders' cache, the MIME database and
# ldconfig's cache are refreshed by triggers on install and removal.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
. scripts/build_trees.sh
ensure_packages "${KVR_BUILD_PACKAGES[@]}"
build_tree deb

stage=$PWD/build/deb/package
root=$stage/root
control=build/deb/deb-control
rm -rf "$stage"
mkdir -p "$root/DEBIAN" "$stage/debian"
DESTDIR="$root" cmake --install build/deb > "$stage/install.log"

# Programs and shared objects stripped of what only a debugger reads; libraries not executable.
mapfile -t elves < <(find "$root/usr" -type f -exec sh -c 'head -c 4 "$1" | grep -q "ELF"' sh {} \; -print | sort)
for file in "${elves[@]}"; do
  strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file"
done
find "$root/usr" -name '*.a' -exec strip --strip-debug {} +
find "$root/usr" -type f -name '*.so*' -exec chmod 0644 {} +
find "$root" -type d -exec chmod 0755 {} +

# The packages of the libraries they link; libkvr.so.1 is this package's own.
printf 'Source: kvr\n\nPackage: kvr\nArchitecture: any\n' > "$stage/debian/control"
cp "$control/shlibs" "$stage/debian/shlibs.local"
linked=$(cd "$stage" && dpkg-shlibdeps -O -xkvr -l"$root/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)" \
           "${elves[@]}" 2>"$stage/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p')
depends="$linked, shared-mime-info"

cp "$control/shlibs" "$control/triggers" "$root/DEBIAN/"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
sed -e "s/%INSTALLED_SIZE%/$size/" -e "s/%DEPENDS%/$depends/" "$control/control.in" > "$root/DEBIAN/control"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root"/DEBIAN/*

version=$(sed -n 's/^Version: //p' "$root/DEBIAN/control")
architecture=$(sed -n 's/^Architecture: //p' "$root/DEBIAN/control")
mkdir -p dist/deb
package=dist/deb/kvr_${version}_${architecture}.deb
rm -f dist/deb/kvr_*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" > /dev/null
echo "$package: $(stat -c %s "$package") bytes, Depends: $depends"
