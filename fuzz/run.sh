#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ into the given folder and runs each for a
# bounded number of inputs. Exits 77 (skipped) when clang or libFuzzer is missing.
# Usage: fuzz/run.sh <out-dir> [runs] [target...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?out dir}
runs=${2:-200000}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_tcp_packet_reader fuzz_session_decrypt)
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

lib="$src/gantrel/sessionmanager"
sources=(
  "$lib/SessionSecurity.cpp" "$lib/SessionSecurityKeys.cpp" "$lib/Aes128.cpp" "$lib/Sm4.cpp"
  "$lib/SessionLog.cpp" "$lib/SessionPacket.cpp" "$lib/TcpPacketReader.cpp"
  "$src/platform/cpu_features.cpp"
)
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$src")

rm -f "$out/probe-$$"*

for target in "${targets[@]}"; do
  bin="$out/$target"
  if [ ! -x "$bin" ] || [ -n "$(find "$src/fuzz/$target.cpp" "${sources[@]}" "$lib"/*.h -newer "$bin" 2>/dev/null)" ]; then
    clang++ "${flags[@]}" "$src/fuzz/$target.cpp" "${sources[@]}" -o "$bin.tmp$$"
    mv "$bin.tmp$$" "$bin"
  fi
  corpus="$out/$target.corpus"
  mkdir -p "$corpus"
  echo "fuzz: $target, $runs runs"
  "$bin" -runs="$runs" -max_len=1024 -seed=1 -print_final_stats=1 "$corpus" 2>&1 | tail -n 3
done
