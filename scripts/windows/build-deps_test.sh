#!/usr/bin/env bash
# Checks the recipe driver of build-deps.sh on a copy of this folder with made-up recipes (no
# compiler or download is needed): a recipe that fails before its last step must fail the run
# and leave no stamp, and a recipe that succeeds must be stamped and not run a second time.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/scripts/windows/recipes" "$tmp/cmake"
cp "$HERE/build-deps.sh" "$HERE/toolchain-env.sh" "$tmp/scripts/windows/"
cp "$HERE/../../cmake/windows-toolchain.cmake" "$tmp/cmake/"
recipes="$tmp/scripts/windows/recipes"
export AVANS_WINDOWS_DEPS="$tmp/prefix" AVANS_WINDOWS_SOURCES="$tmp/sources"
passed=0 failed=0
check() { # check WHAT COMMAND...
  local what=$1; shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}
run() { bash "$tmp/scripts/windows/build-deps.sh" >"$tmp/out" 2>&1; }

echo 'echo run >>"$PREFIX/ran-good"' >"$recipes/01-good.sh"
printf 'false\necho "after the failing step"\n' >"$recipes/02-broken.sh"
check "a recipe whose middle step fails fails the run" eval '! run'
check "the failing recipe is not stamped" test ! -e "$tmp/prefix/.stamps/02-broken"
check "the good recipe is stamped" test -e "$tmp/prefix/.stamps/01-good"

rm "$recipes/02-broken.sh"
check "a run with only good recipes passes" run
check "a stamped recipe is not run again" test "$(wc -l <"$tmp/prefix/ran-good")" = 1

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
