#!/usr/bin/env bash
# CPU cost of watching in full screen. CPU seconds (user + system, all
# threads, from /proc/PID/stat) per second of wall time over 10 s, for
# valmora playing a 720p H.264 film (30 s with AAC sound, made once):
#   paused      in full screen, paused, the cursor hidden (it goes after 1 s
#               of rest): the player should sit idle (goal: below 0.01, 1 %
#               of one core)
#   paused-win  paused in the window: what the player spends paused anyway
#               (its ten-a-second timer), for comparison
#   fullscreen  playing in full screen (the picture scaled to 1920x1080)
#   windowed    playing in the window at the film's own size
# on a private 1920x1080 Xvfb unless DISPLAY is set; the X server's own CPU
# over the same window is shown beside it. Each run starts the player
# afresh, checks that the picture moves (or, paused, holds still) before the
# window, and again after it for the playing modes. Modes alternate.
#
#   bench/playback/fullscreen_cpu.sh [path/to/valmora]     (RUNS=3)
set -euo pipefail
bench_id=f bench_what="CPU s per s, full screen"
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-3}
ensure_display 1920x1080 "$@"
need_tools xdotool
bench_prepare "${1:-}"
make_media film720.mkv -f lavfi -i "testsrc2=size=1280x720:rate=25,hue=h=60*t" \
  -f lavfi -i sine=frequency=440:sample_rate=48000 -t 30 \
  -c:v libx264 -preset veryfast -crf 23 -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k
film=$made
load_note
xserver=$(private_x_server)
ticks=$(getconf CLK_TCK)
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')

cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

# The player's largest visible window: its main window.
player_window() {
  local best="" area=0 id geometry w h
  for id in $(xdotool search --onlyvisible --pid "$player_pid" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry:/ { print $2 }')
    w=${geometry%x*} h=${geometry#*x}
    if ((w * h > area)); then area=$((w * h)) best=$id; fi
  done
  echo "$best"
}

# Prints "PLAYER_CPU_PER_S XSERVER_CPU_PER_S" for one run in the mode.
measure() {
  local mode=$1 c0 c1 x0=0 x1=0 t0 t1 window rc=0
  start_player "$work/valmora" "$film"
  "$watch" moving --timeout "$probe_timeout_ms" >/dev/null \
    || { echo "$mode: no moving picture" >&2; stop_process "$player_pid"; return 1; }
  window=$(player_window)
  [ -n "$window" ] || { echo "$mode: no player window" >&2; stop_process "$player_pid"; return 1; }
  if [ "$mode" = paused ] || [ "$mode" = fullscreen ]; then
    xdotool windowfocus --sync "$window" key Return
    sleep 1
  fi
  if [ "$mode" = paused ] || [ "$mode" = paused-win ]; then
    xdotool windowfocus --sync "$window" key space
    sleep 0.5
    "$watch" moving --timeout 1500 >/dev/null 2>&1 && { echo "paused: the picture still moves" >&2; rc=1; }
  fi
  # The pointer rests in the middle: in full screen the cursor goes.
  xdotool mousemove $((sw / 2)) $((sh / 2))
  sleep 2
  c0=$(cpu_ticks "$player_pid") || { echo "$mode: the player ended" >&2; return 1; }
  [ -z "$xserver" ] || x0=$(cpu_ticks "$xserver")
  t0=${EPOCHREALTIME/[.,]/}
  sleep 10
  c1=$(cpu_ticks "$player_pid") || { echo "$mode: the player ended" >&2; return 1; }
  [ -z "$xserver" ] || x1=$(cpu_ticks "$xserver")
  t1=${EPOCHREALTIME/[.,]/}
  if [ "${mode#paused}" = "$mode" ]; then
    "$watch" moving --timeout 2000 >/dev/null || { echo "$mode: no moving picture at the end" >&2; rc=1; }
  fi
  stop_process "$player_pid"
  [ $rc -eq 0 ] || return 1
  awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v t="$((t1 - t0))" -v hz="$ticks" \
    'BEGIN { printf "%.4f %.4f\n", c / hz / (t / 1e6), x / hz / (t / 1e6) }'
}

modes=(paused paused-win fullscreen windowed)
declare -A cpu=() xcpu=()
for ((i = 1; i <= runs; i++)); do
  line="run $i:"
  for mode in "${modes[@]}"; do
    read -r c x < <(measure "$mode") || { echo "$mode: run $i failed" >&2; exit 1; }
    [ -n "${c:-}" ] || { echo "$mode: run $i failed" >&2; exit 1; }
    cpu[$mode]+="$c " xcpu[$mode]+="$x "
    line+="   $mode $c"
    [ -z "$xserver" ] || line+=" (X $x)"
  done
  echo "$line"
done

echo "median CPU seconds per second over $runs runs of 10 s (X server's beside it):"
for mode in "${modes[@]}"; do
  x="-"
  [ -z "$xserver" ] || x=$(median ${xcpu[$mode]})
  printf '  %-10s %s  (X server %s)\n' "$mode" "$(median ${cpu[$mode]})" "$x"
done
paused=$(median ${cpu[paused]})
summary_row f "CPU s per s, paused full screen" "$paused" "paused window" "$(median ${cpu[paused-win]})" \
  "$(ratio "$paused" "$(median ${cpu[paused-win]})")" "< 0.01"
summary_row f "CPU s per s, 720p full screen" "$(median ${cpu[fullscreen]})" "windowed" \
  "$(median ${cpu[windowed]})" "$(ratio "$(median ${cpu[fullscreen]})" "$(median ${cpu[windowed]})")" "-"
if awk -v p="$paused" 'BEGIN { exit !(p < 0.01) }'; then
  echo "paused in full screen: $paused of a core, below the goal of 0.01"
else
  echo "paused in full screen: $paused of a core, above the goal of 0.01 (paused in the window: $(median ${cpu[paused-win]}))"
fi
