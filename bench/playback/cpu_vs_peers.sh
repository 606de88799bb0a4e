#!/usr/bin/env bash
# CPU cost of playing a 1080p H.264 film (30 s with AAC sound, made once):
# CPU seconds (user + system, all threads, from /proc/PID/stat) per second
# of playback over a fixed window, from 2 s to 12 s after the start, for
# valmora, "mpv --vo=x11" and "gst-play-1.0" with ximagesink, all drawing
# plain X11 images at 1:1 on one X server (a private 2560x1600 Xvfb unless
# DISPLAY is set), the sound going to a null output at the clock's pace.
# The private X server's own CPU over the same window is shown beside it:
# drawing costs it work that the player's figure does not include.
# Each player gets an untimed warm-up run that must show a moving picture
# within PROBE_TIMEOUT_MS (15000), or it is left out; every timed run is
# checked to still show a moving picture at its end. Runs alternate.
#
#   bench/playback/cpu_vs_peers.sh [path/to/valmora]     (RUNS=3)
set -euo pipefail
bench_id=b bench_what="CPU s per s, 1080p"
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-3}
ensure_display 2560x1600 "$@"
bench_prepare "${1:-}"
make_film
load_note
xserver=$(private_x_server)
ticks=$(getconf CLK_TCK)

names=(valmora)
command -v mpv >/dev/null && names+=(mpv) || echo "mpv is missing (scripts/setup --bench): left out"
command -v gst-play-1.0 >/dev/null && names+=(gst-play) \
  || echo "gst-play-1.0 is missing (scripts/setup --bench): left out"
commands_valmora=("$work/valmora" "$film")
commands_mpv=("${mpv_play[@]}" "$film")
commands_gst_play=("${gst_play[@]}" "$film")

# utime + stime of a process in clock ticks (the name may hold spaces).
cpu_ticks() {
  local stat
  stat=$(<"/proc/$1/stat") || return 1
  stat=${stat##*) }
  awk '{ print $12 + $13 }' <<<"$stat"
}

# Prints "PLAYER_CPU_PER_S XSERVER_CPU_PER_S" for one run of the command.
measure() {
  local c0 c1 x0=0 x1=0 t0 t1 rc=0
  start_player "$@"
  sleep 2
  c0=$(cpu_ticks "$player_pid") || { echo "the player ended within 2 s" >&2; stop_process "$player_pid"; return 1; }
  [ -z "$xserver" ] || x0=$(cpu_ticks "$xserver")
  t0=${EPOCHREALTIME/[.,]/}
  sleep 10
  c1=$(cpu_ticks "$player_pid") || { echo "the player ended within 12 s" >&2; stop_process "$player_pid"; return 1; }
  [ -z "$xserver" ] || x1=$(cpu_ticks "$xserver")
  t1=${EPOCHREALTIME/[.,]/}
  "$watch" moving --timeout 2000 >/dev/null || rc=$?
  stop_process "$player_pid"
  [ $rc -eq 0 ] || { echo "no moving picture on the screen at the end of the window" >&2; return 1; }
  awk -v c="$((c1 - c0))" -v x="$((x1 - x0))" -v t="$((t1 - t0))" -v hz="$ticks" \
    'BEGIN { printf "%.3f %.3f\n", c / hz / (t / 1e6), x / hz / (t / 1e6) }'
}

declare -A plays=() cpu=() xcpu=()
for name in "${names[@]}"; do
  declare -n command=commands_${name//-/_}
  if probe_moving "${command[@]}"; then
    plays[$name]=1
  else
    echo "$name: no moving picture on the screen within $probe_timeout_ms ms of starting it with $(basename "$film"): it is left out"
  fi
  unset -n command
done

for ((i = 1; i <= runs; i++)); do
  line="run $i:"
  for name in "${names[@]}"; do
    [ -n "${plays[$name]:-}" ] || continue
    declare -n command=commands_${name//-/_}
    read -r c x < <(measure "${command[@]}") || { echo "$name: run $i failed" >&2; exit 1; }
    [ -n "${c:-}" ] || { echo "$name: run $i failed" >&2; exit 1; }
    unset -n command
    cpu[$name]+="$c " xcpu[$name]+="$x "
    line+="   $name $c"
    [ -z "$xserver" ] || line+=" (X server $x)"
  done
  echo "$line"
done

result() { [ -n "${plays[$1]:-}" ] && median ${cpu[$1]} || echo "-"; }
xresult() { [ -n "${plays[$1]:-}" ] && [ -n "$xserver" ] && median ${xcpu[$1]} || echo "-"; }
echo "median CPU seconds per second of playback over $runs runs (X server's beside it):"
for name in "${names[@]}"; do
  if [ -n "${plays[$name]:-}" ]; then
    printf '  %-9s %s  (X server %s)\n' "$name" "$(result "$name")" "$(xresult "$name")"
  else
    printf '  %-9s not measured\n' "$name"
  fi
done
vm=$(result valmora)
valmora_text="$vm"
[ -n "${plays[valmora]:-}" ] || valmora_text="not measured: no picture"
for peer in "${names[@]:1}"; do
  pm=$(result "$peer")
  echo "valmora/$peer $(ratio "$vm" "$pm")"
  goal="-"
  [ "$peer" != mpv ] || goal="<= 1.00"
  summary_row b "CPU s per s, 1080p" "$valmora_text" "$peer" "$pm" "$(ratio "$vm" "$pm")" "$goal"
done
for name in "${names[@]}"; do [ -n "${plays[$name]:-}" ] || exit 1; done
