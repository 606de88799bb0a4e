#!/usr/bin/env bash
# "valmora --info" against ffprobe on a 1 GiB AVI, once with its full idx1
# index and once with the index cut off, side by side in one run.
#
#   bench/filters/info_vs_ffprobe.sh [BUILD_DIR]      (default: build)
#
# Needs the targets valmora and bench_make_avi in BUILD_DIR (built here when
# missing) and ffprobe (scripts/setup --bench). Uses hyperfine when present,
# otherwise a timed loop. The files are sparse, made under /tmp and removed
# at the end. Prints the times and ffprobe's time over ours, from the means
# and, less sensitive to a busy machine, from the medians.
#
# "valmora --info" reads only the headers of an AVI: neither file makes it
# load or rebuild the index (bench_avi_parser times that in-process).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
valmora=$build/valmora
make_avi=$build/bench/filters/bench_make_avi
runs=${RUNS:-30}

command -v ffprobe >/dev/null || { echo "ffprobe is missing: run scripts/setup --bench" >&2; exit 1; }
if [ ! -x "$valmora" ] || [ ! -x "$make_avi" ]; then
  cmake --build "$build" -j2 --target valmora bench_make_avi
fi

work=$(mktemp -d /tmp/valmora-info-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
indexed=$work/indexed.avi
cut=$work/noindex.avi
"$make_avi" "$indexed"
"$make_avi" "$cut" --no-index
echo "files: $(stat -c '%s bytes' "$indexed") with idx1, $(stat -c '%s bytes' "$cut") without"

# Both tools must accept both files before anything is timed.
for f in "$indexed" "$cut"; do
  "$valmora" --info "$f" >/dev/null
  ffprobe -v error -show_format -show_streams "$f" >/dev/null
done

names=("valmora --info, idx1" "ffprobe, idx1" "valmora --info, no index" "ffprobe, no index")
commands=(
  "$valmora --info $indexed"
  "ffprobe -v error -show_format -show_streams $indexed"
  "$valmora --info $cut"
  "ffprobe -v error -show_format -show_streams $cut"
)
means=()
medians=()
if command -v hyperfine >/dev/null; then
  shell_opt=()
  hyperfine --help | grep -q -- '--shell' && hyperfine --help | grep -q -- '-N' && shell_opt=(-N)
  args=()
  for i in "${!commands[@]}"; do args+=(-n "${names[$i]}" "${commands[$i]}"); done
  hyperfine "${shell_opt[@]}" --warmup 3 --runs "$runs" --output=null --export-csv "$work/times.csv" "${args[@]}"
  # command,mean,stddev,median,user,system,min,max in seconds, one row per
  # command in order (counted from the end: the names hold commas).
  mapfile -t means < <(tail -n +2 "$work/times.csv" | awk -F, '{ printf "%.6f\n", $(NF-6) }')
  mapfile -t medians < <(tail -n +2 "$work/times.csv" | awk -F, '{ printf "%.6f\n", $(NF-4) }')
else
  echo "hyperfine is missing: a timed loop of $runs runs each"
  for i in "${!commands[@]}"; do
    for _ in 1 2 3; do ${commands[$i]} >/dev/null; done
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do ${commands[$i]} >/dev/null; done
    end=$(date +%s%N)
    means+=("$(awk -v ns=$((end - start)) -v n="$runs" 'BEGIN { printf "%.6f", ns / n / 1e9 }')")
    medians+=("${means[$i]}")
  done
fi

echo
printf '%-26s %10s %10s\n' "" "mean" "median"
for i in "${!names[@]}"; do
  printf '%-26s %7.1f ms %7.1f ms\n' "${names[$i]}" "$(awk -v s="${means[$i]}" 'BEGIN { print s * 1000 }')" \
    "$(awk -v s="${medians[$i]}" 'BEGIN { print s * 1000 }')"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "ffprobe / valmora --info, full index:    $(ratio "${means[1]}" "${means[0]}") (means), $(ratio "${medians[1]}" "${medians[0]}") (medians)"
echo "ffprobe / valmora --info, index cut off: $(ratio "${means[3]}" "${means[2]}") (means), $(ratio "${medians[3]}" "${medians[2]}") (medians)"
