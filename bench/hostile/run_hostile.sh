#!/usr/bin/env bash
# Peak memory under hostile clients and call times beside slow connections (port 8000).
set -euo pipefail
python3 "$(dirname "$0")/hostile_clients.py" "${1:-build}"
