#!/usr/bin/env bash
# The longest time the player's main thread is held by one handler while a
# file loads, read from the trace log's time stamps: for every file, the
# player is started on it, its trace log kept, and the longest top-level
# "+Name" ... "-Name" span of the main thread is printed, with its name. A
# span that opens a window waiting for the user (the missing-decoder window,
# an alert) is counted up to the moment the window opens; one still open
# when the player is ended after WAIT_S seconds (6) is printed as ">= N ms".
# The files are made once (ffmpeg): H.264/AAC MP4 and Matroska, an MJPEG
# AVI, an uncompressed RGB AVI, an empty file and a pipe nobody writes; spans
# are counted from the load on.
#
#   bench/playback/load_stall.sh [path/to/valmora]
set -euo pipefail
valmora=$(realpath -m "${1:-build/valmora}")
[ -x "$valmora" ] || { echo "no valmora at $valmora: build it or pass its path" >&2; exit 2; }
for tool in ffmpeg xvfb-run; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
wait_s=${WAIT_S:-6}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$valmora" "$work/valmora"
export HOME=$work
media=$work/media
mkdir "$media"
ffmpeg -v error -f lavfi -i testsrc2=size=640x480:rate=25 -f lavfi -i sine -t 5 -c:v libx264 -preset veryfast \
  -c:a aac "$media/h264.mp4"
ffmpeg -v error -i "$media/h264.mp4" -c copy "$media/h264.mkv"
ffmpeg -v error -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine -t 5 -c:v mjpeg -c:a pcm_s16le \
  "$media/mjpeg.avi"
ffmpeg -v error -f lavfi -i smptebars=size=320x240:rate=10 -t 5 -c:v rawvideo -pix_fmt bgr24 "$media/rgb.avi"
: >"$media/empty.avi"
mkfifo "$media/stalled.avi"

# Longest top-level span of the main thread in the log: "ms name", or
# ">= ms name" when it was still open at the end. Time stamps count units of
# 1e-8 day (0.864 ms) in hexadecimal.
longest_span() {  # log ended-at (ms since the epoch)
  tr -d '\r' <"$1" | awk -F: -v ended="$2" -v zone="$(date +%z)" '
    function ms(stamp,   n, i) {
      n = 0
      for (i = 1; i <= length(stamp); i++) n = n * 16 + index("0123456789abcdef", tolower(substr(stamp, i, 1))) - 1
      return n * 0.864 }
    # The stamps count local days since 1899-12-30.
    function epoch_ms(stamp,   offset) {
      offset = (substr(zone, 1, 1) == "-" ? -1 : 1) * (substr(zone, 2, 2) * 60 + substr(zone, 4, 2)) * 60000
      return ms(stamp) - 25569 * 86400000 - offset }
    # "+TPlayer.LoadFile(x)" and "-TPlayer.LoadFile(Error) ..." are one name.
    function key(text) { sub(/^[+-]/, "", text); sub(/[(: ].*$/, "", text); return text }
    function close_top(t,   span) {
      span = (waiting ? until : t) - open
      if (span > best) { best = span; which = names[1] } }
    $1 != $2 { next }
    { t = ms($3); text = substr($0, length($1 $2 $3) + 4) }
    # From the load on: the start-up before it is measured elsewhere.
    key(text) == "TAppManager.OnLoadFromPlayList" { loading = 1 }
    !loading { next }
    depth > 0 && !waiting && (index(text, "CreateWindow(Alert)") || index(text, "CreateWindow(WebRequest)")) {
      waiting = 1; until = t }
    substr(text, 1, 1) == "+" {
      if (depth == 0) { open = t; epoch_ms_open = epoch_ms($3); waiting = 0 }
      names[++depth] = key(text); next }
    substr(text, 1, 1) == "-" && depth > 0 {
      # Entries opened without a close of their own (a load that ends later)
      # end with the handler that opened them.
      for (d = depth; d > 0 && names[d] != key(text); d--) ;
      if (d == 0) next
      depth = d - 1
      if (depth == 0) close_top(t) }
    END {
      # Held to the end: the span lasts until the player was ended.
      if (depth > 0) { span = waiting ? until - open : ended - epoch_ms_open
        if (span >= best) { printf ">= %.0f %s (still open)\n", span, names[1]; exit } }
      printf "%.0f %s\n", best, which }'
}

# One run first, not counted: the media framework builds its plugin
# registry in this fresh home folder.
warm=$work/warm
mkdir "$warm"
cp "$work/valmora" "$warm/valmora"
TMPDIR=$warm XDG_RUNTIME_DIR=$warm timeout -s KILL 8 "$warm/valmora" "$media/h264.mp4" >/dev/null 2>&1 || true

printf '%-12s %s\n' file "longest main-thread span (ms) and its handler"
for file in h264.mp4 h264.mkv mjpeg.avi rgb.avi empty.avi stalled.avi; do
  # A folder of its own for each run: settings, lock, socket and log.
  run=$work/run-$file
  mkdir "$run"
  cp "$work/valmora" "$run/valmora"
  log=$run/valmora.log
  : >"$log"
  TMPDIR=$run XDG_RUNTIME_DIR=$run "$run/valmora" "$media/$file" >/dev/null 2>&1 &
  pid=$!
  sleep "$wait_s"
  ended=$(date +%s%3N)
  # A player whose main thread is held does not take the signal.
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  printf '%-12s %s\n' "$file" "$(longest_span "$log" "$ended")"
done
