#!/usr/bin/env bash
# Makes the receipt corpus (64 pictures and their truth, and a 24-megapixel photo) in a scratch
# folder and prints the offline reading's table for it. Usage: run_accuracy.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
/usr/bin/python3 "$here/receipt_corpus.py" "$corpus/pictures" --large "$corpus/large.jpg"
"$build/bench/offline/offline_accuracy" "$corpus/pictures" "$corpus/large.jpg" "${@:2}"
