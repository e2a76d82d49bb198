#!/usr/bin/env bash
# Builds the conference core's libFuzzer targets (the body unpacker and the command
# reader) with clang++ into the given folder and runs each for a bounded number of
# inputs, starting from the seeds in fuzz/corpus/<target>/. Exits 77 (skipped) when
# clang or libFuzzer is missing. Same shape as fuzz/run.sh.
# Usage: fuzz/meetingcore.sh <out-dir> [runs] [target...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?out dir}
runs=${2:-200000}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_conf_unpack fuzz_conf_msg_parser)
mkdir -p "$out"

if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ not found, skipped"
  exit 77
fi
probe="$out/probe-$$.cpp"
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' >"$probe"
if ! clang++ -fsanitize=fuzzer "$probe" -o "$out/probe-$$" 2>/dev/null; then
  echo "fuzz: clang++ cannot link libFuzzer, skipped"
  exit 77
fi
rm -f "$out/probe-$$"*

core="$src/clientcommon/meetingcore"
sources=(
  "$core/XmlMsgPacker.cpp" "$core/ConfMsgParser.cpp" "$core/ConfMsgParserRoom.cpp" "$core/ConfValueReader.cpp" "$core/CoreLog.cpp"
  "$core/IConfDataContainer.cpp" "$core/JoinStageStat.cpp"
  "$src/base/WXmlParser.cpp" "$src/base/charset.cpp" "$src/base/guid_text.cpp" "$src/base/WLock.cpp" "$src/base/WClock.cpp"
  "$src/platform/clock.cpp" "$src/platform/random.cpp"
)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -DTIXML_USE_STL -I"$src")
libs=(-ltinyxml -lz)

for target in "${targets[@]}"; do
  bin="$out/$target"
  if [ ! -x "$bin" ] || [ -n "$(find "$src/fuzz/$target.cpp" "${sources[@]}" "$core"/*.h -newer "$bin" 2>/dev/null)" ]; then
    clang++ "${flags[@]}" "$src/fuzz/$target.cpp" "${sources[@]}" "${libs[@]}" -o "$bin.tmp$$"
    mv "$bin.tmp$$" "$bin"
  fi
  corpus="$out/$target.corpus"
  mkdir -p "$corpus"
  cp -n "$src/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
  echo "fuzz: $target, $runs runs"
  # libFuzzer's own failure code is 77, which the tests read as "skipped".
  "$bin" -runs="$runs" -max_len=4096 -seed=1 -error_exitcode=1 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
done
