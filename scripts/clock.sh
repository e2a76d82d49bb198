# Sourced by the CI scripts. clock_read sets wall_now (seconds since the epoch) and
# cpu_now (user + sys seconds of every finished child of this shell so far);
# clock_since WALL0 CPU0 prints "<wall> s wall, <cpu> s CPU" since an earlier read.
# The `times` builtin must run in the calling shell, not in a command substitution's
# subshell, which has no children of its own: hence the variables, and the file
# $clock_file, which the caller names and removes.

clock_read() {
  times >"$clock_file"
  wall_now=$(date +%s)
  cpu_now=$(tail -n 1 "$clock_file" | awk '{
    total = 0
    for (i = 1; i <= NF; ++i) { split($i, p, "m"); total += p[1] * 60 + p[2] }
    printf "%.1f", total
  }')
}

clock_since() {
  local wall0=$1 cpu0=$2
  clock_read
  clock_span=$(awk -v w="$(( wall_now - wall0 ))" -v c0="$cpu0" -v c="$cpu_now" \
    'BEGIN { printf "%d s wall, %.1f s CPU", w, c - c0 }')
}
