#!/usr/bin/env bash
# Configures and builds the tree. SANITIZE=1 builds with ASan + UBSan (clang) in its own folder,
# TSAN=1 with ThreadSanitizer in its own. TARGETS="a b" builds only those targets.
# Extra arguments are passed to cmake's configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
# Every build compiles several sources of a target as one (unity build): their headers
# are read once per batch instead of once per file, and reading them is half of what a
# file costs. UNITY=0 compiles one file at a time (quicker to rebuild after one change).
unity=(-DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=${UNITY_BATCH:-16})
[ "${UNITY:-1}" = "1" ] || unity=(-DCMAKE_UNITY_BUILD=OFF)
if [ "${SANITIZE:-0}" = "1" ]; then
  # clang, with the fuzz build's flags for the libraries (CMakeLists.txt): the fuzz run
  # then finds them in ccache instead of compiling them again.
  build=build-asan
  extra=(-DSANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${unity[@]}")
elif [ "${TSAN:-0}" = "1" ]; then
  build=build-tsan
  extra=(-DTSAN=ON "${unity[@]}")
else
  build=build
  extra=("${unity[@]}")
fi
jobs=${JOBS:-$(nproc)}
# Let ccache reuse objects across clones of the tree in other folders.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja "${extra[@]}" "$@" >/dev/null
targets=()
for t in ${TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j "$jobs" "${targets[@]}"
echo "$build"
