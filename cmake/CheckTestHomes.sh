#!/usr/bin/env bash
# Every test CTest knows in the build runs with HOME, XDG_CONFIG_HOME and XDG_DATA_HOME
# in a folder of its own that CTest made for this run (cmake/CorvaTestHome.cmake): a
# test added without corva_add_test or the programs' suites would run in the real home.
# cmake/CheckTestHomes.sh BUILD CTEST WORK (WORK: a scratch folder, removed at the end)
set -euo pipefail
build=$1 ctest=$2 work=$3
[ -n "$work" ] || { echo "no scratch folder given" >&2; exit 2; }
rm -rf -- "$work"
mkdir -p -- "$work"
trap 'rm -rf -- "$work"' EXIT
# The listing makes its homes under WORK, apart from those of the run it is part of. It
# runs in WORK over the build's tests, so its log does not replace the log of the run
# it is part of (CTest rewrites Testing/Temporary/LastTest.log even when only listing).
printf 'subdirs("%s")\n' "$build" >"$work/CTestTestfile.cmake"
(cd "$work" && CORVA_TEST_HOMES="$work/homes" timeout 300 "$ctest" --show-only=json-v1) >"$work/listing.json"
# One line per test: name, HOME, XDG_CONFIG_HOME, XDG_DATA_HOME (jq reads the listing once;
# cmake's JSON reader parses the whole text again for every field).
jq -r '
  .tests[] | select(.name | endswith("_NOT_BUILT") | not) |
  ([.properties[]? | select(.name == "ENVIRONMENT") | .value[]]) as $env |
  def value($v): ([$env[] | select(startswith($v + "=")) | ltrimstr($v + "=")] | last) // "";
  [.name, value("HOME"), value("XDG_CONFIG_HOME"), value("XDG_DATA_HOME")] | @tsv' \
  "$work/listing.json" >"$work/homes.tsv"
count=$(wc -l <"$work/homes.tsv")
[ "$count" -gt 0 ] || { echo "ctest listed no test" >&2; exit 1; }
declare -A seen=()
homeless=()
while IFS=$'\t' read -r name home config data; do
  ok=1
  for value in "$home" "$config" "$data"; do
    case "$value" in "$work/homes/"*) ;; *) ok=0 ;; esac
  done
  [ -d "$home" ] || ok=0
  if [ "$ok" = 0 ]; then
    homeless+=("$name")
  elif [ -n "${seen[$home]:-}" ] && [ "${seen[$home]}" != "$name" ]; then
    homeless+=("$name (a home it shares with ${seen[$home]})")
  else
    # Tests of one name in two programs share it: CTest sets properties by name.
    seen[$home]=$name
  fi
done <"$work/homes.tsv"
if [ "${#homeless[@]}" -gt 0 ]; then
  echo "tests that would run with the real home (add them with corva_add_test):" >&2
  printf '  %s\n' "${homeless[@]}" >&2
  exit 1
fi
echo "$count tests, each in a home of its own"
