#!/usr/bin/env bash
# Installs the npm packages of the browser tests (playwright-core only: it drives Debian's
# chromium and never downloads a browser of its own). Does nothing when they are installed.
set -euo pipefail
cd "$(dirname "$0")/../tests/browser" 2>/dev/null || exit 0
[ -f package.json ] || exit 0
# Resolved rather than looked for: an install cut short leaves the folder without the package.
if ! node -e "require.resolve('playwright-core')" >/dev/null 2>&1; then
  export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
  if [ -f package-lock.json ]; then npm ci --no-audit --no-fund; else npm install --no-audit --no-fund; fi
fi
