#!/usr/bin/env bash
# Time from starting the process to the first video frame on the screen, for
# "valmora FILE" and "mpv --vo=x11 FILE" side by side in one run, both under
# the same X server (a private Xvfb unless DISPLAY is set) and both drawing
# plain X11 images. The frame is seen from outside: bench_screen_watch reads
# rows of the screen every 2 ms until the colour bars of FILE (made once,
# 640x480 H.264 + AAC) show anywhere. One untimed warm-up run each, then
# alternating runs; prints every run, the medians and valmora / mpv.
#
#   bench/playback/first_frame_vs_mpv.sh [path/to/valmora]     (RUNS=9)
#
# A player that shows no frame within PROBE_TIMEOUT_MS (15000) in its
# warm-up run is reported and left out; the script then ends with status 1.
set -euo pipefail
bench_id=a bench_what="first frame"
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-9}
need_tools mpv
ensure_display 1280x800 "$@"
bench_prepare "${1:-}"
make_bars
load_note

# Prints the milliseconds to the bars; the watcher's own message on failure.
time_to_bars() {
  local timeout=$1 ms rc=0
  shift
  start_player "$@"
  ms=$("$watch" bars --since "$player_start" --pid "$player_pid" --timeout "$timeout") || rc=$?
  stop_process "$player_pid"
  [ $rc -eq 0 ] || return 1
  echo "$ms"
}

names=(valmora mpv)
commands_valmora=("$work/valmora" "$bars")
commands_mpv=("${mpv_play[@]}" "$bars")
declare -A plays=() times=()
for name in "${names[@]}"; do
  declare -n command=commands_$name
  if ms=$(time_to_bars "$probe_timeout_ms" "${command[@]}"); then
    plays[$name]=1
    echo "warm-up: $name $ms ms"
  else
    echo "$name: no video frame on the screen within $probe_timeout_ms ms of starting it with $(basename "$bars"): it is left out"
  fi
  unset -n command
done

for ((i = 1; i <= runs; i++)); do
  line="run $(printf '%2d' "$i"):"
  for name in "${names[@]}"; do
    [ -n "${plays[$name]:-}" ] || continue
    declare -n command=commands_$name
    ms=$(time_to_bars 10000 "${command[@]}") || { echo "$name: no frame in run $i" >&2; exit 1; }
    unset -n command
    times[$name]+="$ms "
    line+=$(printf '   %s %8.1f ms' "$name" "$ms")
  done
  echo "$line"
done

result() { [ -n "${plays[$1]:-}" ] && median ${times[$1]} || echo "-"; }
mv=$(result valmora) mm=$(result mpv)
echo "median of $runs runs: valmora $(shown "$mv" ms), mpv $(shown "$mm" ms), valmora/mpv $(ratio "$mv" "$mm")"
valmora_text="$mv ms"
[ -n "${plays[valmora]:-}" ] || valmora_text="not measured: no frame"
summary_row a "first frame" "$valmora_text" mpv "$mm ms" "$(ratio "$mv" "$mm")" "< 0.80"
[ -n "${plays[valmora]:-}" ] && [ -n "${plays[mpv]:-}" ]
