#!/usr/bin/env bash
# The receipt search in a store of 200,000 receipts through the program's protocol (port 8000:
# run it in a network namespace of its own, as bench/run.sh is).
set -euo pipefail
/usr/bin/python3 "$(dirname "$0")/search_bench.py" "${1:-build}"
