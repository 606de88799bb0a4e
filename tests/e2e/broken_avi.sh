#!/usr/bin/env bash
# Broken AVI files play in the real player under X: a file cut in the middle
# of its data with the index lost, one whose index is garbage and one whose
# data list claims more than the file holds each load through the program's
# own AVI source, show their colour bars, play to their end (the last
# complete frame of the cut file) in about their length, rewind to the start
# and play again. A cut film with MP3 sound (variable-rate audio) does the
# same: its sound is timed a frame a chunk, not a byte a sample.
#   broken_avi.sh VALMORA MAKE_BROKEN_MEDIA
set -euo pipefail
binary=$1 make_media=$2
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
e2e_work "$binary"
e2e_media "$make_media"
# The source's per-sample lines would hide what went wrong.
fail() { echo "FAIL: $*"; echo "--- log"; grep -vE "FillBuffer|TAVIParser.(GetChunkIdx|ReadDataChunk)" "$log" | tail -n 60; exit 1; }

read -r sw sh < <(screen_size)
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))
# The first, third and last of the seven bars of ffmpeg's SMPTE pattern.
bars=("0:191,191,191" "2:0,191,191" "6:0,0,191")

for film in cut garbage wrongsize cutmp3; do
  : >"$log"
  start_player "$work/media/$film.avi"
  wait_loaded "$film.avi"
  loaded_at=$(date +%s%N)
  grep -qF "TPlayerDS.BuildAdvancedAVISource:DSH.RenderPins=(S_OK)" "$log" \
    || fail "$film.avi did not go through the program's AVI source"
  sleep 0.6
  shot "$work/$film.png"
  for bar in "${bars[@]}"; do
    i=${bar%%:*} want=${bar#*:}
    x=$(( left + (2 * i + 1) * 320 / 14 )) y=$(( top + 60 ))
    got=$(pixel "$work/$film.png" "$x" "$y")
    near "$got" "$want" || fail "$film.avi: bar $i at $x,$y is $got, expected $want"
  done
  # To the end (the last complete frame of the cut file); the player then
  # rewinds by itself, a seek that restarts every stream at its start.
  wait_log "+TPlayer.OnComplete" 200 || fail "$film.avi did not play to its end"
  # None of the films is longer than 3 s.
  took=$(( ($(date +%s%N) - loaded_at) / 1000000 ))
  [ "$took" -le 7000 ] || fail "$film.avi took $took ms to play to its end"
  wait_log "TPlayerDS.DoSeek(0:00:00)" 20 || fail "$film.avi: no rewind after the end"
  sleep 0.3
  sed -n "/TPlayerDS.DoSeek(0:00:00)/,\$p" "$log" | grep -F "TMediaStream.SetPos:Counter=0," >/dev/null \
    || fail "$film.avi: the rewind did not restart the source at the start"
  # Space plays it again from there, to the end once more.
  main=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
  [ -n "$main" ] || fail "no player window"
  press_until_logged "$main" space "Execute(Application.OpenPlayPause)" 1 || fail "$film.avi: Space was not taken"
  wait_log "+TPlayer.OnComplete" 200 2 || fail "$film.avi did not play to its end after the rewind"
  # Errors of the framework's demuxer tried first do not count.
  ! sed -n '/BuildAdvancedAVISource:DSH.RenderPins/,$p' "$log" | grep -F "TGraphHelper:error" \
    || fail "$film.avi: an error while playing"
  stop_player "$player" "after SIGTERM ($film.avi)"
  echo "$film.avi: ok"
done
echo "broken_avi: ok"
