#!/usr/bin/env bash
# Cross-builds the libraries of the Windows program from Debian's own source packages into a
# prefix outside the checkout. The prefix is named after a hash of this folder's scripts, so a
# machine builds each set once and a changed recipe makes a new one.
#
#   build-deps.sh                 build every recipe that is not built yet
#   build-deps.sh --print-prefix  print the prefix (nothing is built)
#   build-deps.sh --only NAME...  build only these recipes (by name without number), again
#
# Each recipe (recipes/NN-name.sh, run in numeric order) is a bash fragment run in a subshell
# with the helpers below; a recipe that succeeds leaves a stamp and is not run again.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../.." && pwd)"

key="$(cat "$HERE"/build-deps.sh "$HERE"/toolchain-env.sh "$HERE"/recipes/*.sh \
        $(ls "$HERE"/patches/* 2>/dev/null) "$ROOT"/cmake/windows-toolchain.cmake \
        | sha256sum | cut -c1-12)"
CACHE="${XDG_CACHE_HOME:-$HOME/.cache}/avans"
export PREFIX="${AVANS_WINDOWS_DEPS:-$CACHE/windows-deps-$key}"

if [ "${1:-}" = "--print-prefix" ]; then echo "$PREFIX"; exit 0; fi

only=()
if [ "${1:-}" = "--only" ]; then shift; only=("$@"); fi

export HOST=x86_64-w64-mingw32
export JOBS="${JOBS:-$(nproc)}"
export SOURCES="${AVANS_WINDOWS_SOURCES:-$CACHE/windows-sources}"
export WORK="$PREFIX.work"
export PATCHES="$HERE/patches"
export TOOLCHAIN="$ROOT/cmake/windows-toolchain.cmake"
mkdir -p "$PREFIX/.stamps" "$SOURCES" "$WORK" "$PREFIX/logs"
# shellcheck source=toolchain-env.sh
source "$HERE/toolchain-env.sh"

# fetch NAME: the Debian source package NAME, unpacked with Debian's patches applied, into
# $WORK/NAME; the current directory becomes it. The download is kept between prefixes.
fetch() {
  local name=$1 dsc
  dsc="$(ls "$SOURCES"/"${name}"_*.dsc 2>/dev/null | head -1 || true)"
  if [ -z "$dsc" ]; then
    ensure_deb_src
    (cd "$SOURCES" && apt-get source --download-only -qq "$name" >/dev/null)
    dsc="$(ls "$SOURCES"/"${name}"_*.dsc | head -1)"
  fi
  rm -rf "$WORK/$name"
  dpkg-source --no-check -x "$dsc" "$WORK/$name" >/dev/null
  cd "$WORK/$name"
}

# The registry's source entries, added beside its binary ones when missing.
ensure_deb_src() {
  if apt-get source --help >/dev/null 2>&1 && grep -rqs '^Types:.*deb-src\|^deb-src' \
       /etc/apt/sources.list /etc/apt/sources.list.d/; then return; fi
  local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
  local list=/etc/apt/sources.list.d/debian.sources
  if [ -f "$list" ]; then
    sed 's/^Types: deb$/Types: deb-src/' "$list" | $sudo tee /etc/apt/sources.list.d/avans-deb-src.sources >/dev/null
  else
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | $sudo tee /etc/apt/sources.list.d/avans-deb-src.list >/dev/null
  fi
  $sudo apt-get update -qq
}

# cmake_install [ARGS...]: configure, build and install the CMake project in the current folder.
cmake_install() {
  cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
  cmake --build _build -j "$JOBS"
  cmake --install _build
}

# configure_install [ARGS...]: an autotools project, static only.
configure_install() {
  ./configure --host=$HOST --prefix="$PREFIX" --enable-static --disable-shared "$@"
  make -j "$JOBS"
  make install
}

# meson_install [ARGS...]: a meson project, static only.
meson_install() {
  meson setup _build --cross-file "$MESON_CROSS" --prefix="$PREFIX" --libdir=lib \
    --buildtype=release -Ddefault_library=static "$@"
  ninja -C _build -j "$JOBS"
  ninja -C _build install
}
export -f fetch ensure_deb_src cmake_install configure_install meson_install

status=0
for recipe in "$HERE"/recipes/[0-9][0-9]-*.sh; do
  base="$(basename "$recipe" .sh)"; name="${base#[0-9][0-9]-}"
  if [ ${#only[@]} -gt 0 ]; then
    wanted=0; for o in "${only[@]}"; do [ "$o" = "$name" ] && wanted=1; done
    [ $wanted = 1 ] || continue
  elif [ -e "$PREFIX/.stamps/$base" ]; then
    continue
  fi
  log="$PREFIX/logs/$base.log"
  start=$(date +%s)
  printf 'windows deps: %-16s ' "$name"
  # A plain command, not an if's condition or an || operand: bash ignores set -e inside those,
  # and a recipe whose middle step failed would pass.
  set +e
  (set -euo pipefail; cd "$WORK"; source "$recipe") >"$log" 2>&1
  rc=$?
  set -e
  if [ $rc -eq 0 ]; then
    touch "$PREFIX/.stamps/$base"
    echo "$(( $(date +%s) - start )) s"
  else
    echo "FAILED after $(( $(date +%s) - start )) s; the last lines of $log:"
    tail -30 "$log"
    status=1
    break
  fi
done
exit $status
