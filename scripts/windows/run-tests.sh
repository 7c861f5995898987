#!/usr/bin/env bash
# Runs the Windows build's unit and subsystem tests under wine: in a network namespace of their
# own, so that their servers' ports are nobody else's, with a wine prefix made for this run and
# removed after it. The cases labelled linux_only need what only Linux has and are left out.
#
#   run-tests.sh BUILD_FOLDER [JOBS] [ctest arguments...]
set -euo pipefail
build="$(cd "$1" && pwd)"
jobs="${2:-$(nproc)}"
shift $(( $# >= 2 ? 2 : 1 ))

if [ -z "${AVANS_IN_NAMESPACE:-}" ]; then
  unshare_args=(-n)
  [ "$(id -u)" -ne 0 ] && unshare_args=(-r -n)
  exec env AVANS_IN_NAMESPACE=1 unshare "${unshare_args[@]}" bash "$0" "$build" "$jobs" "$@"
fi
ip link set lo up 2>/dev/null || true

export WINEPREFIX
WINEPREFIX="$(mktemp -d "${TMPDIR:-/tmp}/avans-wine-XXXXXX")"
export WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600 -LE linux_only "$@"
