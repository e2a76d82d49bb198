#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, folder build-fuzz: the project's libraries with
# -fsanitize=fuzzer-no-link,address,undefined, the flags of the AddressSanitizer build's
# libraries, whose objects ccache hands over) and runs each for a bounded time, from
# its seed corpus in fuzz/corpus/<target>/. What a run finds stays in
# build-fuzz/runs/<target>/. A crash fails the run and prints its reproducer.
# Usage: fuzz/run.sh [seconds per target, default 30] [target...]
# FUZZ_TOTAL=<seconds> instead splits that many seconds evenly over the targets (at
# least 5 s each), so that every target runs and the whole run stays bounded as
# targets are added. FUZZ_JOBS targets run at a time (default 2); JOBS builds.
# Inputs are at most 4,096 bytes, unless fuzz/corpus/<target>.max_len holds another
# limit for that target (a record read whole, larger than that).
# CORVA_STEP=build only builds; CORVA_STEP=tests only runs the targets a build step made
# (.ci/run builds them while the stage before runs its tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-30}
step=${CORVA_STEP:-all}
case "$step" in
  all|build|tests) ;;
  *) echo "fuzz: CORVA_STEP is build, tests or unset, not '$step'" >&2; exit 2 ;;
esac
shift $(( $# > 0 ? 1 : 0 ))

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
# The build's and the fuzzing's times, each printed when it ends (as scripts/test.sh does).
source scripts/clock.sh
clock_file=$(mktemp)
trap 'rm -f "$clock_file"' EXIT
clock_read
build_wall0=$wall_now build_cpu0=$cpu_now
# A unity build, as in scripts/build.sh.
# The build's own output is kept out of the stage's log unless it fails: Ninja prints a
# compiler's errors on standard output, so a failed build would otherwise say nothing.
mkdir -p build-fuzz
build_log=build-fuzz/build.log
build_failed() {
  echo "fuzz: build FAILED"
  tail -n 60 "$build_log"
  df -h . | sed 's/^/fuzz: disk: /'
  exit 1
}
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
# Only the fuzz targets and the libraries they link, not the tools.
build_targets=()
for target in "${targets[@]}"; do build_targets+=(--target "$target"); done
if [ "$step" != tests ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DFUZZ=ON -DCORVA_TESTS=OFF -DCMAKE_UNITY_BUILD=ON \
    -DCMAKE_UNITY_BUILD_BATCH_SIZE="${UNITY_BATCH:-16}" >"$build_log" 2>&1 || build_failed
  cmake --build build-fuzz -j "${JOBS:-$(nproc)}" "${build_targets[@]}" >>"$build_log" 2>&1 || build_failed
  clock_since "$build_wall0" "$build_cpu0"
  echo "fuzz: build took $clock_span"
fi
[ "$step" != build ] || exit 0
clock_read
runs_wall0=$wall_now runs_cpu0=$cpu_now

if [ -n "${FUZZ_TOTAL:-}" ]; then
  seconds=$(( FUZZ_TOTAL / ${#targets[@]} ))
  [ "$seconds" -ge 5 ] || seconds=5
fi

# RapidJSON's own harmless pointer arithmetic is the only report let through (see the file).
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Targets that save settings or logs write them into a home of the run's own, never the user's.
rm -rf build-fuzz/home && mkdir -p build-fuzz/home
export HOME=$root/build-fuzz/home XDG_CONFIG_HOME=$root/build-fuzz/home/.config \
       XDG_DATA_HOME=$root/build-fuzz/home/.local/share XDG_CACHE_HOME=$root/build-fuzz/home/.cache

run_one() {
  local target=$1
  local bin=build-fuzz/fuzz/$target
  local dir=build-fuzz/runs/$target
  mkdir -p "$dir/corpus" "$dir/crashes"
  [ -d "fuzz/corpus/$target" ] || { echo "fuzz: $target has no seed corpus in fuzz/corpus/$target" >"$dir/result"; return 1; }
  local max_len=4096
  if [ -f "fuzz/corpus/$target.max_len" ]; then
    max_len=$(tr -d '[:space:]' <"fuzz/corpus/$target.max_len")
    [[ "$max_len" =~ ^[1-9][0-9]{0,6}$ ]] ||
      { echo "fuzz: fuzz/corpus/$target.max_len holds no length in bytes" >"$dir/result"; return 1; }
  fi
  # New inputs go to the run's own corpus; the seeds in the tree are only read.
  if "$bin" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len="$max_len" -print_final_stats=1 \
       -artifact_prefix="$dir/crashes/" "$dir/corpus" "fuzz/corpus/$target" >"$dir/log" 2>&1; then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -n 1)
    echo "fuzz: $target: ${runs:-?} inputs in $seconds s, no crash" >"$dir/result"
    return 0
  fi
  {
    echo "fuzz: $target FAILED"
    grep -E 'ERROR|SUMMARY|runtime error|^    #[0-9]' "$dir/log" | head -n 40
    for crash in "$dir"/crashes/*; do
      [ -f "$crash" ] || continue
      echo "fuzz: reproducer $crash ($(stat -c %s "$crash") bytes), replay with: $bin $crash"
      od -An -tx1 -v "$crash" | head -n 16
    done
    echo "fuzz: full log in $dir/log"
  } >"$dir/result"
  return 1
}

jobs=${FUZZ_JOBS:-2}
failed=0
running=0
for target in "${targets[@]}"; do
  rm -rf "build-fuzz/runs/$target/crashes"
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done

for target in "${targets[@]}"; do cat "build-fuzz/runs/$target/result"; done
clock_since "$runs_wall0" "$runs_cpu0"
echo "fuzz: fuzzing took $clock_span"
[ "$failed" -eq 0 ] || { echo "fuzz: a target failed"; exit 1; }
echo "fuzz: ${#targets[@]} targets, $seconds s each, no crash"
