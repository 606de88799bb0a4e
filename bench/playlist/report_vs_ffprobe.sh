#!/usr/bin/env bash
# The playlist report over a music library, beside ffprobe over the same
# files in the same run: COUNT tagged MP3 files (ID3 v2.3 in front, v1 at
# the end) and COUNT FLAC files (Vorbis comments), entries per second.
#
#   bench/playlist/report_vs_ffprobe.sh [BUILD_DIR]      (default: build)
#   COUNT=500 bench/playlist/report_vs_ffprobe.sh        (default COUNT: 5000)
#
# Needs the targets bench_report and bench_make_tagged_media in BUILD_DIR
# (built here when missing; configure with -DVALMORA_BENCH=ON) and ffprobe
# (scripts/setup --bench). The files are made under /tmp from one encoded
# clip of each kind and removed at the end. The report is written the way
# the report command writes it (built-in HTML template, the detector for
# FLAC, a worker thread); ffprobe runs once per file, as a script walking a
# library would run it. Goal: the report is faster per file than ffprobe.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
count=${COUNT:-5000}
report=$build/bench/playlist/bench_report
make_media=$build/bench/playlist/bench_make_tagged_media

command -v ffprobe >/dev/null || { echo "ffprobe is missing: run scripts/setup --bench" >&2; exit 1; }
if [ ! -x "$report" ] || [ ! -x "$make_media" ]; then
  cmake --build "$build" -j2 --target bench_report bench_make_tagged_media
fi

work=$(mktemp -d /tmp/valmora-report-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
start=$(date +%s%N)
"$make_media" "$work" "$count"
echo "made $count MP3 and $count FLAC files in $(( ($(date +%s%N) - start) / 1000000 )) ms"

now() { date +%s%N; }
per_second() { awk -v n="$1" -v ns="$2" 'BEGIN { printf "%.1f", n / (ns / 1e9) }'; }

results=()
for kind in mp3 flac; do
  files=("$work/$kind"/*."$kind")
  n=${#files[@]}
  # Both tools must read the files before anything is timed.
  ffprobe -v error -show_format -show_streams "${files[0]}" >/dev/null

  start=$(now)
  "$report" "$work/$kind" "$work/report-$kind.htm" >/dev/null
  report_ns=$(( $(now) - start ))
  rows=$(grep -c '<TR bgcolor="#\(EEFFFF\|FFFFEE\)"' "$work/report-$kind.htm")
  [ "$rows" -eq "$n" ] || { echo "the $kind report has $rows rows for $n files" >&2; exit 1; }
  grep -q '<TD>Artist 0<BR>Title number 0</TD>' "$work/report-$kind.htm" ||
    { echo "the $kind report lacks the tags of the first file" >&2; exit 1; }

  start=$(now)
  for f in "${files[@]}"; do
    ffprobe -v error -show_format -show_streams "$f" >/dev/null
  done
  ffprobe_ns=$(( $(now) - start ))

  results+=("$kind $n $report_ns $ffprobe_ns")
done

echo
printf '%-6s %7s %18s %18s %10s\n' "" "files" "report entries/s" "ffprobe files/s" "ratio"
for row in "${results[@]}"; do
  read -r kind n report_ns ffprobe_ns <<<"$row"
  printf '%-6s %7d %18s %18s %9sx\n' "$kind" "$n" "$(per_second "$n" "$report_ns")" "$(per_second "$n" "$ffprobe_ns")" \
    "$(awk -v a="$ffprobe_ns" -v b="$report_ns" 'BEGIN { printf "%.1f", a / b }')"
done
echo "(ratio: ffprobe's time over the report's; above 1 the report is faster per file)"
