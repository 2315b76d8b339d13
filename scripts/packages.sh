# Sourced by the build and test scripts: makes sure the Debian packages they need are present.
# As root, missing packages are installed; otherwise the exact apt-get line is printed.

kvr_missing_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" != "installed" ]; then
      missing+=("$pkg")
    fi
  done
  echo "${missing[@]}"
}

# ensure_packages NAME... : installs what is missing, or explains how to.
ensure_packages() {
  local missing
  missing=$(kvr_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local needs_i386=0
  case " $missing " in *":i386 "*) needs_i386=1 ;; esac
  if [ "$(id -u)" != 0 ]; then
    echo "Missing Debian packages: $missing" >&2
    echo "Install them with:" >&2
    if [ $needs_i386 = 1 ]; then
      echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y --no-install-recommends $missing" >&2
    else
      echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends $missing" >&2
    fi
    exit 1
  fi
  echo "Installing missing Debian packages: $missing"
  if [ $needs_i386 = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  # shellcheck disable=SC2086
  apt-get install -y -q --no-install-recommends $missing
}

# ensure_npm_packages [dev] : the npm packages of package-lock.json in node_modules/ (the viewer
# page's), with "dev" also those of its browser tests; `npm ci` runs only when they are missing
# or the lock file changed since it last ran.
ensure_npm_packages() {
  local mode=${1:-page} stamp=node_modules/.kvr-npm-ci lock have
  lock=$(sha256sum package-lock.json | cut -d' ' -f1)
  have=$(cat "$stamp" 2>/dev/null || true)
  if [ "$have" = "$lock dev" ] || [ "$have" = "$lock $mode" ]; then return 0; fi
  if [ "$mode" = dev ]; then
    npm ci --ignore-scripts --no-audit --no-fund
  else
    npm ci --omit=dev --ignore-scripts --no-audit --no-fund
  fi
  echo "$lock $mode" > "$stamp"
}

# The viewer page is built with emscripten, whose JavaScript optimiser needs Debian's acorn, and
# assembled with Node, with esbuild to bundle its PNG encoder; npm installs its packages.
# Debian's nodejs leaves npm to a package of its own, other builds of nodejs bring it along:
# asked for only when there is no npm command.
KVR_NPM_PACKAGE=()
command -v npm >/dev/null 2>&1 || KVR_NPM_PACKAGE=(npm)
KVR_WEB_BUILD_PACKAGES=(cmake make emscripten node-acorn nodejs esbuild "${KVR_NPM_PACKAGE[@]}")

# What building the deliverables needs.
KVR_BUILD_PACKAGES=(cmake make g++ g++-mingw-w64-i686 g++-mingw-w64-x86-64 "${KVR_WEB_BUILD_PACKAGES[@]}")
# The kvr tool: PNG files in (libpng) and out (compressed by libdeflate), palette quantisation
# for its encoder.
KVR_BUILD_PACKAGES+=(libpng-dev libdeflate-dev libimagequant-dev)
# The Python package's wheel, built by Debian's interpreter with its pip, setuptools and wheel.
KVR_BUILD_PACKAGES+=(python3 python3-pip python3-setuptools python3-wheel)
# The desktop integrations and the Debian package: GdkPixbuf's and Qt's development files, the
# folders pkg-config names (bash-completion's among them), help2man for the man page, dpkg-dev's
# dpkg-shlibdeps for the package's dependencies.
KVR_BUILD_PACKAGES+=(pkgconf libgdk-pixbuf-2.0-dev qtbase5-dev qt6-base-dev bash-completion help2man dpkg-dev)
# The GIMP plug-in: GIMP 2.10's plug-in library.
KVR_BUILD_PACKAGES+=(libgimp2.0-dev)
# What the tests need on top: unit tests, benchmarks, fuzzing, Wine (its 32-bit and 64-bit
# loaders) to run the real DLLs, the locales' sources (a Japanese locale is generated for a run
# of the DLLs under code page 932), Chromium for the viewer page, a JSON parser to read back what
# kvr prints, pngcheck to check the PNG files it writes, pkg-config to build libkvr's example
# against the installed library, for the Python package a virtual environment that sees Debian's
# pytest, Pillow and NumPy, and GIMP to run its plug-in in.
KVR_TEST_PACKAGES=("${KVR_BUILD_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
                   clang libclang-rt-14-dev wine wine32:i386 wine64 locales chromium nlohmann-json3-dev
                   pngcheck
                   pkgconf python3-venv python3-pytest python3-pil python3-numpy gimp)
# The desktop integrations' host programs, run by Debian's /usr/bin/python3 with pytest: GdkPixbuf
# through python3-gi, Qt through python3-pyqt5, gio, xdg-mime (with the Perl module it needs
# without a desktop), shared-mime-info, gdk-pixbuf-thumbnailer, man, and Eye of GNOME under Xvfb,
# whose screen ImageMagick's import takes.
KVR_TEST_PACKAGES+=(python3-gi gir1.2-gdkpixbuf-2.0 python3-pyqt5 libglib2.0-bin xdg-utils
                    libfile-mimeinfo-perl shared-mime-info libgdk-pixbuf2.0-bin man-db eog xvfb xauth
                    imagemagick)
