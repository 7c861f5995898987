#!/usr/bin/env bash
# A burst of 16 offline readings: CPU, threads, memory and a list call's wait (port 8000).
set -euo pipefail
python3 "$(dirname "$0")/parallel_readings.py" "${1:-build}"
