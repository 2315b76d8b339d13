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

# What building the deliverables needs (libpng for the kvr tool's PNG files).
KVR_BUILD_PACKAGES=(cmake make g++ g++-mingw-w64-i686 libpng-dev)
# What the tests need on top: unit tests, benchmarks, fuzzing, Wine to run the real DLLs, and a
# JSON parser to read back what kvr prints.
KVR_TEST_PACKAGES=("${KVR_BUILD_PACKAGES[@]}" googletest libgtest-dev libgmock-dev libbenchmark-dev
                   clang libclang-rt-14-dev wine wine32:i386 nlohmann-json3-dev)
