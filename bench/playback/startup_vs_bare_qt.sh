#!/usr/bin/env bash
# Start-up without a file: time from starting the process to its first
# viewable "Main" window (the X window titled "Valmora Media Player ..."), for valmora with
# the built-in skin, beside bench_bare_window, a Qt Widgets program that
# shows one frameless 320x200 window and nothing else: the floor any Qt
# player stands on. Both under the same X server (a private Xvfb unless
# DISPLAY is set); bench_screen_watch polls the window tree every 1 ms. One
# untimed warm-up run each, then alternating runs; prints every run, the
# medians and valmora / bare window. valmora also starts at device pixel
# ratio 2 (QT_SCALE_FACTOR=2: the built-in skin drawn from its double-size
# sheets on a window of four times the pixels), compared with itself at 1.
#
#   bench/playback/startup_vs_bare_qt.sh [path/to/valmora]     (RUNS=15)
set -euo pipefail
bench_id=e bench_what="start-up, no file"
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-15}
ensure_display 1280x800 "$@"
bench_prepare "${1:-}"
bare=$tools/bench_bare_window
[ -x "$bare" ] || { echo "no $bare: build the target bench_bare_window" >&2; exit 2; }
load_note

# Prints the milliseconds to the window named $1 of the command after it.
time_to_window() {
  local name=$1 ms rc=0
  shift
  start_player "$@"
  ms=$("$watch" window --since "$player_start" --pid "$player_pid" --name "$name" --timeout 20000) || rc=$?
  stop_process "$player_pid"
  [ $rc -eq 0 ] || { echo "$1: no window \"$name\" (status $rc)" >&2; return 1; }
  echo "$ms"
}

# The first valmora run writes its first-run settings; both warm-ups bring
# the libraries into the page cache.
v=$(time_to_window "Valmora Media Player" "$work/valmora")
d=$(time_to_window "Valmora Media Player" env QT_SCALE_FACTOR=2 "$work/valmora")
b=$(time_to_window "bare window" "$bare")
echo "warm-up: valmora $v ms, valmora at ratio 2 $d ms, bare window $b ms"

valmora_times=() double_times=() bare_times=()
for ((i = 1; i <= runs; i++)); do
  v=$(time_to_window "Valmora Media Player" "$work/valmora")
  d=$(time_to_window "Valmora Media Player" env QT_SCALE_FACTOR=2 "$work/valmora")
  b=$(time_to_window "bare window" "$bare")
  valmora_times+=("$v") double_times+=("$d") bare_times+=("$b")
  printf 'run %2d: valmora %8.1f ms   at ratio 2 %8.1f ms   bare window %8.1f ms\n' "$i" "$v" "$d" "$b"
done

mv=$(median "${valmora_times[@]}")
md=$(median "${double_times[@]}")
mb=$(median "${bare_times[@]}")
echo "median of $runs runs: valmora $mv ms, bare window $mb ms, valmora/bare $(ratio "$mv" "$mb")"
echo "median of $runs runs: valmora at ratio 2 $md ms, at ratio 1 $mv ms, ratio 2 / ratio 1 $(ratio "$md" "$mv")"
summary_row e "start-up, no file" "$mv ms" "bare Qt window" "$mb ms" "$(ratio "$mv" "$mb")" "<= 1.25"
summary_row e "start-up at pixel ratio 2" "$md ms" "valmora at ratio 1" "$mv ms" "$(ratio "$md" "$mv")" "<= 1.2"
