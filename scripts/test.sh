#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. SANITIZE=1 runs them under
# AddressSanitizer and UndefinedBehaviorSanitizer (all but those labelled "noasan");
# TSAN=1 runs the tests labelled "tsan" (those that run threads and queues, timers,
# logging, the framework, the socket layer's and the session manager's threads, the web
# request component) under ThreadSanitizer.
#
# No test is run twice, except those labelled "timing" (README, "Tests"): a failed one
# of those is run once more, and every test that passed only then is named at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh

# The test programs that hold tests labelled "tsan" (corva_tests ... TSAN).
tsan_programs=(base_tests log_tests framework_tests wnetwork_tests sessionmanager_tests serverselector_tests
               meetingcore_tests webrequest_tests meetingmanager_tests wmultiavmp_tests avqostransfer_tests
               jwp_port_tests video_tests videocode_tests videoenc_tests videoproc_tests aec_common_tests audio_device_tests
               onlinemanager_tests waudio_tests uistandin_tests waudiofilter_tests wrecordfile_tests
               wavdevice_tests confcontainer_tests camera_tests videorender_tests stsvc_tests
               videorendermac_tests)

ctest_args=()
if [ "${SANITIZE:-0}" = "1" ]; then
  # Only the test programs and the tools they run (tests/CMakeLists.txt), not the rest
  # of the tree, which the plain run builds.
  build=$(TARGETS=corva_test_programs bash scripts/build.sh | tail -n 1)
  # Tests labelled "noasan" (README.md, "Tests") run the code of faster tests that do
  # run here, at a length that costs the sanitizer much and finds nothing more.
  ctest_args=(-LE '^noasan$')
elif [ "${TSAN:-0}" = "1" ]; then
  build=$(TARGETS="${tsan_programs[*]}" bash scripts/build.sh | tail -n 1)
  # The tests the run leaves out of suites labelled "tsan" are named, with their
  # reasons, in cmake/Corva.cmake (CORVA_TSAN_SKIP).
  ctest_args=(-L '^tsan$')
  # TSan's own reports fail the test; the suppressions name each one and why.
  export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/scripts/tsan.supp:second_deadlock_stack=1:history_size=4}
else
  # The plain build also compiles the benchmarks, so that they keep building.
  build=$(bash scripts/build.sh -DCORVA_BENCH=ON | tail -n 1)
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
# The AddressSanitizer build is clang's, which reports RapidJSON's own harmless pointer
# arithmetic: fuzz/ubsan.supp lets that one through, as in the fuzz runs.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp}

jobs=${JOBS:-$(nproc)}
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
if ctest --test-dir "$build" --output-on-failure --timeout 600 --rerun-failed; then
  printf 'test.sh: passed only on its retry: %s\n' "${failed[@]}"
  exit 0
fi
exit 1
