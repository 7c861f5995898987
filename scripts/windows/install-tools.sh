#!/usr/bin/env bash
# The Debian packages that cross-build, test and package the Windows program: mingw-w64 with
# posix threads, wine to run the tests, NSIS for the installer, the build systems the libraries
# use (nasm assembles libjpeg-turbo's SIMD code, gperf makes fontconfig's object table), and
# dpkg-dev to unpack their source packages. Idempotent, like install-deps.sh.
set -euo pipefail
PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine wine64 nsis
  cmake ninja-build meson pkg-config dpkg-dev autoconf automake libtool gettext autopoint nasm
  python3 xz-utils tcl gperf
)
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
