#!/usr/bin/env bash
# Installs what is missing, builds, and runs the tests of one CI stage; tests/stages.cmake
# says which stage runs which tests, and why. Plain: every test but those labelled
# "noplain" (a sanitizer stage runs them); CI_PLAIN=1, as .ci/run's plain stage: only
# those the AddressSanitizer stage leaves out ("noasan"), the timing tests, and the loops
# the sanitizer builds run at smaller counts ("fullcount"). SANITIZE=1: under AddressSanitizer and
# UndefinedBehaviorSanitizer, every test but those labelled "noasan" (end-to-end,
# multi-process and real-time suites, which run plain). TSAN=1: the tests labelled
# "tsan" (threaded suites) under ThreadSanitizer.
#
# No test is run twice, except those labelled "timing" (tests/stages.cmake): a failed one
# of those is run once more, alone, and every test that passed only then is named at the end.
#
# CORVA_STEP=build only installs and builds; CORVA_STEP=tests only runs the tests of a
# build made before (.ci/run builds a stage while the stage before it runs its tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
step=${CORVA_STEP:-all}
case "$step" in
  all|build|tests) ;;
  *) echo "test.sh: CORVA_STEP is build, tests or unset, not '$step'" >&2; exit 2 ;;
esac
[ "$step" = tests ] || bash scripts/install-deps.sh

# The build's and the tests' times, each printed when it ends ("test.sh: build took
# 612 s wall, 1180.3 s CPU"), so that .ci/run can say where a stage's time went.
source scripts/clock.sh
clock_file=$(mktemp)
trap 'rm -f "$clock_file"' EXIT
clock_read
build_wall0=$wall_now build_cpu0=$cpu_now

# Builds (scripts/build.sh prints its folder last), or in the tests step only names the
# folder the build step made.
build_in() {
  local folder=$1
  shift
  if [ "$step" = tests ]; then
    [ -f "$folder/CTestTestfile.cmake" ] || { echo "test.sh: no build in $folder to test" >&2; exit 1; }
    build=$folder
  else
    # The build's output is kept, and shown when it fails: a compiler's errors would
    # otherwise be lost with all but its last line.
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
      echo "test.sh: the build FAILED:"
      grep -E -A12 '^FAILED:|error:' "$log" | head -n 80
      tail -n 5 "$log"
      rm -f "$log"
      exit 1
    fi
    build=$(tail -n 1 "$log")
    rm -f "$log"
  fi
}

ctest_args=()
if [ "${SANITIZE:-0}" = "1" ]; then
  # Only the test programs that hold tests of this stage and the tools those tests run
  # (tests/CMakeLists.txt), not the rest of the tree, which the plain run builds.
  build_in build-asan env TARGETS=corva_test_programs bash scripts/build.sh
  ctest_args=(-LE '^noasan$')
elif [ "${TSAN:-0}" = "1" ]; then
  build_in build-tsan env TARGETS=corva_test_programs bash scripts/build.sh
  # The tests the run leaves out of suites labelled "tsan" are named, with their
  # reasons, in tests/stages.cmake (CORVA_TSAN_SKIP).
  ctest_args=(-L '^tsan$')
  # TSan's own reports fail the test; the suppressions name each one and why.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/scripts/tsan.supp:second_deadlock_stack=1:history_size=4}
elif [ "${CI_PLAIN:-0}" = "1" ]; then
  # CI's plain stage (.ci/run): the end-to-end, multi-process and real-time tests that
  # the AddressSanitizer stage leaves out, the timing tests, and the full counts of the
  # loops the sanitizers shorten; the unit and parser suites run under the sanitizer
  # instead. Only their sources are compiled.
  build_in build bash scripts/build.sh -DCORVA_BENCH=ON -DCORVA_PLAIN_STAGE=ON
  ctest_args=(-L '^(noasan|timing|fullcount)$' -LE '^noplain$')
else
  # The plain build also compiles the benchmarks, so that they keep building.
  build_in build bash scripts/build.sh -DCORVA_BENCH=ON -DCORVA_PLAIN_STAGE=OFF
  ctest_args=(-LE '^noplain$')
fi
if [ "$step" != tests ]; then
  clock_since "$build_wall0" "$build_cpu0"
  echo "test.sh: build took $clock_span"
fi
[ "$step" != build ] || exit 0
clock_read
tests_wall0=$wall_now tests_cpu0=$cpu_now
trap 'clock_since "$tests_wall0" "$tests_cpu0"; echo "test.sh: tests took $clock_span"; rm -f "$clock_file"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# Leaks that are not ours (fontconfig's process-long caches) are named in scripts/lsan.supp.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/lsan.supp:print_suppressions=0}
# The AddressSanitizer build is clang's, which reports RapidJSON's own harmless pointer
# arithmetic: fuzz/ubsan.supp lets that one through, as in the fuzz runs.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp}

# Most tests wait (for the processes they start, sockets, the clock) more than they
# compute: at one job per core a two-core machine ran the plain stage's tests at a third
# of its CPU time. Two jobs more than the cores keep it busy. A timing test runs with at
# most half the cores' worth of other tests beside it, one at least
# (cmake/CorvaSuites.cmake).
cores=$(nproc)
jobs=${JOBS:-$(( cores + 2 ))}
export CORVA_TEST_JOBS=$jobs CORVA_TEST_CORES=$cores
if ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 "${ctest_args[@]}"; then
  exit 0
fi

failed_log="$build/Testing/Temporary/LastTestsFailed.log"
[ -s "$failed_log" ] || exit 1
mapfile -t failed < <(cut -d: -f2- "$failed_log")
mapfile -t timing < <(ctest --test-dir "$build" -N -L '^timing$' | sed -n 's/^ *Test *#[0-9]*: //p')
others=()
for t in "${failed[@]}"; do
  [[ " ${timing[*]} " == *" $t "* ]] || others+=("$t")
done
if [ ${#others[@]} -gt 0 ]; then
  printf 'test.sh: failed: %s\n' "${others[@]}"
  exit 1
fi
echo "test.sh: running the failed timing tests once more: ${failed[*]}"
# A build CI runs beside the tests (.ci/run) waits meanwhile, so the retry runs alone.
if [ -n "${CORVA_BUILDS_PGID:-}" ] && kill -STOP -- -"$CORVA_BUILDS_PGID" 2>/dev/null; then
  trap 'kill -CONT -- -"$CORVA_BUILDS_PGID" 2>/dev/null; clock_since "$tests_wall0" "$tests_cpu0"; echo "test.sh: tests took $clock_span"; rm -f "$clock_file"' EXIT
fi
if CORVA_TEST_JOBS=1 ctest --test-dir "$build" --output-on-failure --timeout 600 --rerun-failed; then
  printf 'test.sh: passed only on its retry: %s\n' "${failed[@]}"
  exit 0
fi
exit 1
