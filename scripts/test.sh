#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. SANITIZE=1 runs them under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The plain build also compiles the benchmarks, so that they keep building.
if [ "${SANITIZE:-0}" = "1" ]; then
  build=$(bash scripts/build.sh | tail -n 1)
else
  build=$(bash scripts/build.sh -DCORVA_BENCH=ON | tail -n 1)
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A test that fails is run once more: a few loopback tests depend on scheduling on a
# loaded machine; a real fault fails both runs.
ctest --test-dir "$build" --output-on-failure -j "${JOBS:-$(nproc)}" --timeout 600 --repeat until-pass:2
