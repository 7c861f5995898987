#!/usr/bin/env bash
# The operations through the real protocol against the Python peers and the floors (port 8000).
set -euo pipefail
/usr/bin/python3 "$(dirname "$0")/protocol_bench.py" "${1:-build}"
