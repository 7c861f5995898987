#!/usr/bin/env bash
# Runs every benchmark that the build produced: executables named bench_* under the build tree,
# and scripts named run_*.sh beside their benchmark's sources.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")" && pwd)
find "$build/bench" -maxdepth 2 -type f -name 'bench_*' -perm -u+x | sort | while read -r b; do
  echo "== $b"; "$b"
done
find "$here" -mindepth 2 -maxdepth 2 -name 'run_*.sh' | sort | while read -r s; do
  echo "== $s"; bash "$s" "$build"
done
