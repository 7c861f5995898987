#!/usr/bin/env bash
# Pictures beyond the decoded size through the offline reading: time and peak memory (port 8000).
set -euo pipefail
python3 "$(dirname "$0")/picture_bombs.py" "${1:-build}"
