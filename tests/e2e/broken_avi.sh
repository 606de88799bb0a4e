#!/usr/bin/env bash
# Broken AVI files play in the real player under X: a file cut in the middle
# of its data with the index lost, one whose index is garbage and one whose
# data list claims more than the file holds each load through the program's
# own AVI source, show their colour bars, play to their end (the last
# complete frame of the cut file), rewind to the start and play again.
#   broken_avi.sh VALMORA MAKE_BROKEN_MEDIA
set -euo pipefail
binary=$1 make_media=$2
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/media"
cp "$binary" "$work/valmora"
export TMPDIR=$work XDG_RUNTIME_DIR=$work
made=0
"$make_media" "$work/media" || made=$?
[ $made -eq 0 ] || exit $made
log=$work/valmora.log

fail() { cp "$log" "${BROKEN_AVI_KEEP_LOG:-/dev/null}" 2>/dev/null || true; echo "FAIL: $*"; echo "--- log"; grep -vE "FillBuffer|TAVIParser.(GetChunkIdx|ReadDataChunk)" "$log" | tail -n 60; exit 1; }

# Waits up to $2 tenths of a second for the log to hold $1 at least $3 times.
wait_log() {
  local count=${3:-1}
  for _ in $(seq "$2"); do
    [ "$(grep -cF -- "$1" "$log" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

near() {
  local IFS=,
  read -r r g b <<<"$1"
  read -r er eg eb <<<"$2"
  (( ${r#-} - er < 40 && er - r < 40 && g - eg < 40 && eg - g < 40 && b - eb < 40 && eb - b < 40 ))
}

read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))
# The first, third and last of the seven bars of ffmpeg's SMPTE pattern.
bars=("0:191,191,191" "2:0,191,191" "6:0,0,191")

for film in cut garbage wrongsize; do
  : >"$log"
  "$work/valmora" "$work/media/$film.avi" &
  player=$!
  wait_log "-TAppManager.OnLoadFromPlayList" 150 || fail "$film.avi did not load"
  ! grep -qF -- "-TAppManager.OnLoadFromPlayList(Error)" "$log" || fail "$film.avi failed to load"
  grep -qF "TPlayerDS.BuildAdvancedAVISource:DSH.RenderPins=(S_OK)" "$log" \
    || fail "$film.avi did not go through the program's AVI source"
  sleep 0.6
  import -window root "$work/$film.png"
  for bar in "${bars[@]}"; do
    i=${bar%%:*} want=${bar#*:}
    x=$(( left + (2 * i + 1) * 320 / 14 )) y=$(( top + 60 ))
    got=$(pixel "$work/$film.png" "$x" "$y")
    near "$got" "$want" || fail "$film.avi: bar $i at $x,$y is $got, expected $want"
  done
  # To the end (the last complete frame of the cut file); the player then
  # rewinds by itself, a seek that restarts every stream at its start.
  wait_log "+TPlayer.OnComplete" 100 || fail "$film.avi did not play to its end"
  wait_log "TPlayerDS.DoSeek(0:00:00)" 20 || fail "$film.avi: no rewind after the end"
  sleep 0.3
  sed -n "/TPlayerDS.DoSeek(0:00:00)/,\$p" "$log" | grep -F "TMediaStream.SetPos:Counter=0," >/dev/null \
    || fail "$film.avi: the rewind did not restart the source at the start"
  # Space plays it again from there, to the end once more.
  main=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
  [ -n "$main" ] || fail "no player window"
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$main" key space
    wait_log "Execute(Application.OpenPlayPause)" 10 && break
  done
  wait_log "Execute(Application.OpenPlayPause)" 1 || fail "$film.avi: Space was not taken"
  wait_log "+TPlayer.OnComplete" 100 2 || fail "$film.avi did not play to its end after the rewind"
  # Errors of the framework's demuxer tried first do not count.
  ! sed -n '/BuildAdvancedAVISource:DSH.RenderPins/,$p' "$log" | grep -F "TGraphHelper:error" \
    || fail "$film.avi: an error while playing"
  kill -TERM "$player"
  wait "$player" || fail "$film.avi: exit status $? after SIGTERM"
  echo "$film.avi: ok"
done
echo "broken_avi: ok"
