#!/usr/bin/env bash
# Installs what is missing, builds, and runs the client (CorvalinkMac) until its login
# window is on screen, then quits it; under a virtual X display when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=$(bash scripts/build.sh | tail -n 1)
program="$build/mac/CorvalinkMac/CorvalinkMac"
if [ -n "${DISPLAY:-}" ]; then
  "$program" --exit-after-launch
else
  xvfb-run -a "$program" --exit-after-launch
fi
