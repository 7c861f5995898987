#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a bounded time: `run-fuzz.sh BUILD [SECONDS]
# [TARGET...]`. Each starts from its committed seeds (fuzz/corpus/<target>/) and the inputs it
# found in earlier runs (BUILD/fuzz-corpus/<target>/, never committed); an input that crashes
# one is kept as BUILD/fuzz-crashes/<target>-crash-..., and the run fails at the end.
set -euo pipefail
build=${1:?usage: run-fuzz.sh BUILD [SECONDS] [TARGET...]}
seconds=${2:-30}
shift $(($# < 2 ? $# : 2))
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$build/fuzz-crashes"

failed=()
while read -r name max_len; do
  [ -n "$name" ] || continue
  if [ $# -gt 0 ] && [[ " $* " != *" $name "* ]]; then continue; fi
  mkdir -p "$build/fuzz-corpus/$name"
  echo "== $name (${seconds} s, inputs up to $max_len bytes)"
  dict=()
  if [ -f "$root/fuzz/$name.dict" ]; then dict=(-dict="$root/fuzz/$name.dict"); fi
  if ! "$build/fuzz/${name}_fuzz" "${dict[@]}" -max_total_time="$seconds" -max_len="$max_len" \
      -rss_limit_mb=2048 -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-crashes/$name-" \
      "$build/fuzz-corpus/$name" "$root/fuzz/corpus/$name" 2>"$build/fuzz-crashes/$name.log"; then
    tail -n 40 "$build/fuzz-crashes/$name.log"
    failed+=("$name")
  fi
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' \
    "$build/fuzz-crashes/$name.log" || true
done <"$build/fuzzers.txt"

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/fuzz-crashes/)" >&2
  exit 1
fi
