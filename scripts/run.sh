#!/usr/bin/env bash
# A meeting on this machine: installs what is missing, builds, starts the local meeting's
# servers (localmeeting, stand-ins on loopback), a second participant (CorvalinkMac on a
# virtual display of its own, sending the virtual camera's moving test picture and
# espeak-ng speech as its microphone) and CorvalinkMac joined to the same room.
#   With a display (DISPLAY set): the meeting window is yours until you leave it.
#   Without one: the client runs under Xvfb for RUN_SECONDS (30), writes a PNG of the
#   window every 5 s and a line of statistics a second, then leaves; exit 0 when it did.
# Everything it starts stops when it ends, also on Ctrl+C. Its files go to RUN_DIR
# (default build/run): the servers' output, the client configuration, the PNGs.
# RUN_BUILD_DIR names a build folder to run from as it is, without installing or building
# (the tests run it so).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${RUN_SECONDS:-30}
if [ -n "${RUN_BUILD_DIR:-}" ]; then
  build=$RUN_BUILD_DIR
else
  bash scripts/install-deps.sh
  build=$(TARGETS="CorvalinkMac localmeeting confserver" bash scripts/build.sh | tail -n 1)
fi
program="$build/mac/CorvalinkMac/CorvalinkMac"
servers="$build/tools/localmeeting/localmeeting"
out=${RUN_DIR:-$build/run}
rm -rf "$out"
mkdir -p "$out/pngs" "$out/second" "$out/you"
chmod 700 "$out/second" "$out/you"

started=()
stop_all() {
  local pid deadline left
  for pid in "${started[@]}"; do kill -TERM -- "-$pid" 2>/dev/null || true; done
  # A group's leader (xvfb-run's shell) can end before the client it started has left:
  # every group has the same 10 s to empty, then what is left of all of them is ended.
  deadline=$(($(date +%s%N) / 1000000 + 10000))
  while :; do
    left=()
    for pid in "${started[@]}"; do kill -0 -- "-$pid" 2>/dev/null && left+=("$pid"); done
    [ "${#left[@]}" -gt 0 ] && [ "$(($(date +%s%N) / 1000000))" -lt "$deadline" ] || break
    sleep 0.1
  done
  for pid in "${left[@]}"; do kill -KILL -- "-$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  started=()
}
trap 'stop_all' EXIT
trap 'echo "run.sh: stopping"; exit 130' INT TERM

# Each started in a process group of its own, so that a stop ends its children too.
start() {
  local log=$1
  shift
  setsid "$@" >"$log" 2>&1 &
  started+=("$!")
}

# Polls the file for a line holding the text; false after the seconds.
wait_for() {
  local file=$1 text=$2 limit=$3 waited=0
  until grep -q -- "$text" "$file" 2>/dev/null; do
    [ "$waited" -lt $((limit * 10)) ] || return 1
    sleep 0.1
    waited=$((waited + 1))
  done
}

echo "run.sh: starting the local meeting's servers (stand-ins on loopback)"
start "$out/localmeeting.txt" env CORVALINK_HOME="$out/servers" "$servers" --config "$out/client.conf"
if ! wait_for "$out/localmeeting.txt" "localmeeting ready" 30; then
  echo "run.sh: the local meeting did not start:" >&2
  cat "$out/localmeeting.txt" >&2
  exit 1
fi
ready=$(grep "localmeeting ready" "$out/localmeeting.txt")
room=$(sed -n 's/.* room=\([0-9]*\).*/\1/p' <<<"$ready")
echo "run.sh: ${ready#localmeeting ready }"

espeak-ng -s 150 -w "$out/speech.wav" \
  "Hello from the second participant. This is the local meeting. One, two, three, four, five." >/dev/null 2>&1
echo "run.sh: the second participant joins room $room with a moving test picture and speech"
start "$out/second.txt" env CORVALINK_HOME="$out/second" XDG_RUNTIME_DIR="$out/second" \
  xvfb-run -a -s "-screen 0 1280x800x24" \
  "$program" --config "$out/client.conf" --join "$room" --name "Second participant" \
  --virtual-camera --mic-file "$out/speech.wav"
# The client joins once the second participant is in, so it meets someone.
if ! wait_for "$out/second.txt" "joined room $room" 40; then
  echo "run.sh: the second participant has not joined within 40 s; your client joins anyway" >&2
fi

client=(env CORVALINK_HOME="$out/you" "$program" --config "$out/client.conf" --join "$room" --name "$(id -un)")
if [ -n "${DISPLAY:-}" ]; then
  echo "run.sh: your client joins room $room on $DISPLAY; leave the meeting to end"
  set +e
  "${client[@]}"
  status=$?
  set -e
else
  echo "run.sh: no display: the client runs under Xvfb for $seconds s, a PNG every 5 s in $out/pngs"
  # Its own process group too (a stop ends xvfb-run's Xvfb), its output on the terminal;
  # a runtime folder of its own, so that it does not hand over to a client of another run.
  setsid env XDG_RUNTIME_DIR="$out/you" xvfb-run -a -s "-screen 0 1280x800x24" "${client[@]}" \
    --stats --png-every 5 --png-dir "$out/pngs" --leave-after "$seconds" &
  pid=$!
  started+=("$pid")
  # It leaves by itself; one that has not, 15 s after, is stopped and the run fails.
  for _ in $(seq $(((seconds + 15) * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "run.sh: the client did not leave within $((seconds + 15)) s; stopping it" >&2
    status=1
  else
    set +e
    wait "$pid"
    status=$?
    set -e
  fi
  echo "run.sh: $(find "$out/pngs" -name '*.png' | wc -l) PNGs in $out/pngs"
fi
stop_all
echo "run.sh: everything stopped (client status $status)"
exit "$status"
