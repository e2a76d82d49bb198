#!/usr/bin/env bash
# Installs what is missing, builds, and runs the framework check (tools/corvalink).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=$(bash scripts/build.sh | tail -n 1)
"$build/tools/corvalink/frameworkcheck"
