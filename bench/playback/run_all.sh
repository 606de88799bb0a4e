#!/usr/bin/env bash
# The playback benchmarks in one go, each beside its peers, and their figures
# in one table at the end:
#   (a) first_frame_vs_mpv.sh  process start to the first video frame on screen
#   (b) cpu_vs_peers.sh        CPU seconds per second of 1080p H.264 playback
#   (c) seek_vs_mpv.sh         key to the new picture, median of 20 seeks
#   (d) rss_vs_mpv.sh          peak resident memory playing the 1080p film
#   (e) startup_vs_bare_qt.sh  start-up to the "Main" window, no file
#   (f) fullscreen_cpu.sh      CPU paused in full screen, and playing in full
#                              screen against playing in the window
#
#   bench/playback/run_all.sh [path/to/valmora]
#
# Each script starts its own private Xvfb unless DISPLAY is set, and takes
# its own settings from the environment (RUNS, SEEKS, PROBE_TIMEOUT_MS, ...;
# see each script). A benchmark whose tools are missing is skipped with a
# line saying so. Exit status 1 when a benchmark failed or could not measure
# valmora (while valmora does not play films, (a) to (d) say so and end
# after a time-out).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
valmora=$(realpath -m "${1:-build/valmora}")
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
export BENCH_SUMMARY=$summary

benchmarks=(
  "a first_frame_vs_mpv"
  "b cpu_vs_peers"
  "c seek_vs_mpv"
  "d rss_vs_mpv"
  "e startup_vs_bare_qt"
  "f fullscreen_cpu"
)
status=0
for entry in "${benchmarks[@]}"; do
  read -r id script <<<"$entry"
  echo
  echo "=== ($id) $script"
  rows=$(wc -l <"$summary")
  rc=0
  "$here/$script.sh" "$valmora" || rc=$?
  case $rc in
    0 | 77) ;;
    *) status=1 ;;
  esac
  if [ "$(wc -l <"$summary")" -eq "$rows" ]; then
    echo "$id|$script|failed (status $rc): see its output above" >>"$summary"
  fi
done

echo
echo "=== summary ($(date '+%Y-%m-%d %H:%M'), $(nproc) cores, $valmora)"
{
  echo "|benchmark|valmora|peer|peer's|valmora/peer|goal"
  cat "$summary"
} | column -t -s '|' -o '  '
exit $status
