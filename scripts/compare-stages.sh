#!/usr/bin/env bash
# Which tests each CI stage runs at two revisions, and what moved between them:
#   scripts/compare-stages.sh OLD_REV NEW_REV
# Every GoogleTest test (Suite.Test, each instance of a parameterized one) that some
# stage runs at OLD_REV must be run by some stage at NEW_REV; the script fails when one
# is run by none, and when a test of NEW_REV's programs is run by no stage at all.
#
# How: each revision is checked out in a worktree of its own (kept under
# $COMPARE_DIR, default /tmp/corva-compare, so a second run reuses its builds; the
# checkout this runs from serves for its own HEAD when nothing in it is changed) and
# only its test programs are built, plain (JOBS, default 3). For each stage, a folder is
# configured with the stage's options (nothing built there) and given the plain programs
# that the stage's build would make; `ctest -N` then lists the stage's tests through the
# same label filters scripts/test.sh uses, and each test's --gtest_filter is matched
# against its program's --gtest_list_tests. The sanitizer programs would list fewer
# tests (they compile only the sources of their stage), but no test of the dropped
# sources carries the stage's label, so the lists are the same.
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 OLD_REV NEW_REV" >&2; exit 2; }
cd "$(dirname "$0")/.."
repo=$PWD
work=${COMPARE_DIR:-/tmp/corva-compare}
mkdir -p "$work"
export JOBS=${JOBS:-3}

# stage_options STAGE TREE: the configure options of scripts/build.sh for the stage.
stage_options() {
  case $1 in
    plain) if grep -q "CI_PLAIN" "$2/scripts/test.sh"; then echo "-DCMAKE_UNITY_BUILD=ON -DCORVA_PLAIN_STAGE=ON";
           else echo "-DCMAKE_UNITY_BUILD=ON"; fi ;;
    asan) echo "-DSANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_UNITY_BUILD=ON" ;;
    tsan) echo "-DTSAN=ON -DCMAKE_UNITY_BUILD=ON" ;;
  esac
}

# stage_filter STAGE TREE: scripts/test.sh's label filter for the stage at that tree.
stage_filter() {
  case $1 in
    plain) if grep -q "fullcount" "$2/scripts/test.sh"; then echo "-L ^(noasan|timing|fullcount)$ -LE ^noplain$";
           elif grep -q "CI_PLAIN" "$2/scripts/test.sh"; then echo "-L ^(noasan|timing)$ -LE ^noplain$";
           elif grep -q "noplain" "$2/scripts/test.sh"; then echo "-LE ^noplain$"; fi ;;
    asan) echo "-LE ^noasan$" ;;
    tsan) echo "-L ^tsan$" ;;
  esac
}

# stage_targets STAGE TREE: what the stage's build makes. Before tests/stages.cmake the
# ThreadSanitizer stage built the programs named in scripts/test.sh's tsan_programs.
stage_targets() {
  if [ "$1" = tsan ] && grep -q '^tsan_programs=' "$2/scripts/test.sh"; then
    sed -n '/^tsan_programs=(/,/)/p' "$2/scripts/test.sh" | tr -d '()' | sed 's/tsan_programs=//' | tr -s ' \n' ' '
  else
    echo corva_test_programs
  fi
}

# list_revision REV: writes $work/<sha>/<stage>.tests (gtest names a stage runs) and
# $work/<sha>/all.tests (every gtest name of the programs).
list_revision() {
  local rev=$1 sha tree out
  sha=$(git rev-parse --verify "$rev^{commit}")
  tree=$work/$sha/tree
  out=$work/$sha
  mkdir -p "$out"
  # The checkout this script runs from, when it is that revision with nothing changed:
  # its own build/ is then reused (the test programs' objects hold their tree's paths,
  # so another tree's build finds few of them in ccache).
  if [ "$(git rev-parse HEAD)" = "$sha" ] && [ -z "$(git status --porcelain --untracked-files=no)" ]; then
    tree=$repo
  elif [ ! -d "$tree" ]; then
    git worktree add --detach "$tree" "$sha" >/dev/null 2>&1 || git worktree add --detach -f "$tree" "$sha" >/dev/null
  fi
  echo "compare-stages: $rev ($sha): building its test programs, plain" >&2
  # Every test source: a build/ that CI's plain stage configured compiles only its own.
  (cd "$tree" && TARGETS=corva_test_programs bash scripts/build.sh -DCORVA_PLAIN_STAGE=OFF >"$out/build.log" 2>&1) ||
    { tail -n 30 "$out/build.log" >&2; echo "compare-stages: $rev does not build" >&2; exit 1; }
  : >"$out/listings"
  for stage in plain asan tsan; do
    local dir=$out/list-$stage
    # shellcheck disable=SC2046
    cmake -S "$tree" -B "$dir" -G Ninja $(stage_options $stage "$tree") >"$out/configure-$stage.log" 2>&1 ||
      { tail -n 30 "$out/configure-$stage.log" >&2; exit 1; }
    # The programs the stage's build links (tests/<folder>/<name>), from the plain build.
    # shellcheck disable=SC2046
    ninja -C "$dir" -t commands $(stage_targets $stage "$tree") | grep -oE ' -o tests/[^ ]+' | awk '{print $2}' |
      sort -u | while read -r program; do
        [ -x "$tree/build/$program" ] || continue
        mkdir -p "$dir/$(dirname "$program")"
        cp -f "$tree/build/$program" "$dir/$program"
      done
    # shellcheck disable=SC2046
    (cd "$dir" && ctest --show-only=json-v1 $(stage_filter $stage "$tree")) >"$out/$stage.json"
    find "$dir/tests" -type f -perm -u+x -name '*_tests' >>"$out/listings"
  done
  sort -u -o "$out/listings" "$out/listings"
  python3 - "$out" <<'EOF'
import fnmatch, json, os, subprocess, sys
out = sys.argv[1]
names = {}  # program file name -> its gtest names
for path in open(os.path.join(out, "listings")).read().split():
    program = os.path.basename(path)
    if program in names:
        continue
    listing = subprocess.run([path, "--gtest_list_tests"], capture_output=True, text=True, cwd=os.path.dirname(path)).stdout
    found, suite = [], None
    for line in listing.splitlines():
        if line.strip() and not line.startswith(" "):
            suite = line.split()[0].rstrip(".")
        elif line.startswith("  ") and suite:
            found.append(suite + "." + line.split()[0])
    names[program] = found
with open(os.path.join(out, "all.tests"), "w") as f:
    f.write("".join(n + "\n" for p in sorted(names) for n in names[p]))
for stage in ("plain", "asan", "tsan"):
    data = json.load(open(os.path.join(out, stage + ".json")))
    run = set()
    for test in data.get("tests", []):
        command = test.get("command") or []
        if not command:
            continue
        program = os.path.basename(command[0])
        pattern = next((a.split("=", 1)[1] for a in command[1:] if a.startswith("--gtest_filter=")), "*")
        positive = pattern.split("-", 1)[0].split(":")
        negative = pattern.split("-", 1)[1].split(":") if "-" in pattern else []
        for name in names.get(program, []):
            if any(fnmatch.fnmatchcase(name, p) for p in positive) and not any(fnmatch.fnmatchcase(name, p) for p in negative):
                run.add(name)
        if program not in names:
            run.add("?" + test["name"])
    with open(os.path.join(out, stage + ".tests"), "w") as f:
        f.write("".join(n + "\n" for n in sorted(run)))
    print(f"compare-stages: {stage}: {len(data.get('tests', []))} CTest tests, {len(run)} GoogleTest tests", file=sys.stderr)
EOF
  echo "$out"
}

old=$(list_revision "$1")
new=$(list_revision "$2")

python3 - "$old" "$new" <<'EOF'
import collections, os, sys
old, new = sys.argv[1], sys.argv[2]
stages = ("plain", "asan", "tsan")
def load(base):
    where = collections.defaultdict(set)
    for stage in stages:
        for name in open(os.path.join(base, stage + ".tests")).read().split():
            where[name].add(stage)
    return where
before, after = load(old), load(new)
every = set(open(os.path.join(new, "all.tests")).read().split())
def show(s):
    return "+".join(st for st in stages if st in s) or "none"
for stage in stages:
    b = sum(1 for s in before.values() if stage in s)
    a = sum(1 for s in after.values() if stage in s)
    print(f"compare-stages: {stage:5}: {b} tests before, {a} after")
# Moves, by suite where all of a suite's tests moved alike.
moves = collections.defaultdict(list)
for name in sorted(set(before) | set(after)):
    b, a = before.get(name, set()), after.get(name, set())
    if b != a:
        moves[(show(b), show(a))].append(name)
def suite(name):
    bare = name.split("/", 1)[1] if "/" in name.split(".")[0] else name
    return bare.split(".")[0]
lost = []
for (b, a), names in sorted(moves.items()):
    by_suite = collections.defaultdict(list)
    for n in names:
        by_suite[suite(n)].append(n)
    for s, ns in sorted(by_suite.items()):
        total = sum(1 for n in set(before) | set(after) | every if suite(n) == s)
        label = f"{s}.* ({len(ns)})" if len(ns) == total else ", ".join(ns)
        print(f"compare-stages: moved {b} -> {a}: {label}")
    if a == "none" and b != "none":
        lost += names
unrun = sorted(n for n in every if n not in after)
for n in unrun:
    print(f"compare-stages: run by no stage at the new revision: {n}")
for n in lost:
    print(f"compare-stages: LOST (run before, by no stage now): {n}")
print(f"compare-stages: {len(before)} tests before, {len(after)} after, {sum(len(v) for v in moves.values())} moved, "
      f"{len(lost)} lost, {len(unrun)} run by no stage")
sys.exit(1 if lost or unrun else 0)
EOF
