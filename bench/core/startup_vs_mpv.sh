#!/usr/bin/env bash
# Whole-process start-up: time from starting the process to its first mapped
# top-level window, for valmora with the built-in skin and for
# "mpv --idle --force-window", side by side in one run, both under the same
# X server (a private Xvfb unless DISPLAY is set). Several runs each,
# alternating, after one untimed warm-up run of each; prints every run, the
# medians and the ratio valmora / mpv.
#
#   bench/core/startup_vs_mpv.sh [path/to/valmora] [runs]
#
# Needs mpv and xdotool (scripts/setup --bench).
set -euo pipefail
binary=$(realpath "${1:-build/valmora}")
runs=${2:-9}
for tool in mpv xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup --bench" >&2; exit 2; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$binary" "$runs"
fi
unset QT_QPA_PLATFORM

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
# A copy of its own: settings, lock and socket stay in this folder, and the
# first-run defaults are written by the warm-up run.
cp "$binary" "$work/valmora"
export TMPDIR=$work XDG_RUNTIME_DIR=$work

now_ns() { date +%s%N; }

# Starts the command, polls every 2 ms until a visible window of that process
# exists, prints the milliseconds it took and ends the process.
time_to_window() {
  local start pid elapsed
  start=$(now_ns)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; do
    kill -0 "$pid" 2>/dev/null || { echo "process ended without a window: $*" >&2; return 1; }
    if (( ($(now_ns) - start) > 20000000000 )); then echo "no window after 20 s: $*" >&2; return 1; fi
    sleep 0.002
  done
  elapsed=$(( ($(now_ns) - start) / 1000 ))
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  printf '%d.%03d\n' $((elapsed / 1000)) $((elapsed % 1000))
}

valmora_cmd=("$work/valmora")
# mpv's cheapest window: the plain X11 output, no configuration, no audio
# device; its default GPU output would only be slower under Xvfb.
mpv_cmd=(mpv --idle --force-window --no-config --really-quiet --vo=x11 --ao=null)

time_to_window "${valmora_cmd[@]}" >/dev/null
time_to_window "${mpv_cmd[@]}" >/dev/null

valmora_times=() mpv_times=()
for ((i = 1; i <= runs; i++)); do
  v=$(time_to_window "${valmora_cmd[@]}")
  m=$(time_to_window "${mpv_cmd[@]}")
  valmora_times+=("$v") mpv_times+=("$m")
  printf 'run %2d: valmora %8.1f ms   mpv %8.1f ms\n' "$i" "$v" "$m"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
mv=$(median "${valmora_times[@]}")
mm=$(median "${mpv_times[@]}")
printf 'median: valmora %.1f ms, mpv %.1f ms, ratio valmora/mpv %.2f (%d runs each)\n' "$mv" "$mm" "$(echo "$mv / $mm" | bc -l)" "$runs"
