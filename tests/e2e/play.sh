#!/usr/bin/env bash
# Plays real films in the real player under X: the colour bars show inside
# the skin's Video control (centred on the screen at the film's size), the
# picture moves while playing and stops when Space pauses, the end of the
# first film starts the playlist's next entry, a file handed over by a
# second start replaces what plays, and a signal while playing ends the
# player cleanly with its settings and playlist saved.
#   play.sh VALMORA MAKE_PLAY_MEDIA
set -euo pipefail
binary=$1 make_media=$2
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
unset QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/media"
cp "$binary" "$work/valmora"
export TMPDIR=$work XDG_RUNTIME_DIR=$work
touch "$work/valmora.log"
made=0
"$make_media" "$work/media" || made=$?
[ $made -eq 0 ] || exit $made
convert=/usr/bin/convert
log=$work/valmora.log

fail() { echo "FAIL: $*"; echo "--- log"; tail -n 60 "$log"; exit 1; }

# Waits up to $2 tenths of a second for the log to hold $1 at least $3 times.
wait_log() {
  local count=${3:-1}
  for _ in $(seq "$2"); do
    [ "$(grep -cF -- "$1" "$log" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}

# "r,g,b" of the screen pixel at x,y in a screenshot.
pixel() {
  "$convert" "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# True when each channel of "r,g,b" is within 40 of the expected one.
near() {
  local IFS=,
  read -r r g b <<<"$1"
  read -r er eg eb <<<"$2"
  (( ${r#-} - er < 40 && er - r < 40 && g - eg < 40 && eg - g < 40 && b - eb < 40 && eb - b < 40 ))
}

# A crop of the screen, as a checksum.
region_sum() {
  "$convert" "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1
}

shot() { import -window root "$1"; }

"$work/valmora" "$work/media/bars.avi" "$work/media/next.avi" &
player=$!
wait_log "-TAppManager.OnLoadFromPlayList" 150 || fail "bars.avi did not load"
! grep -qF -- "-TAppManager.OnLoadFromPlayList(Error)" "$log" || fail "bars.avi failed to load"
sleep 0.8

# The Video control is the film's size, centred on the screen.
read -r sw sh < <(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }')
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))
shot "$work/playing1.png"
bars=("235,235,235" "235,235,16" "16,235,235" "16,235,16" "235,16,235" "235,16,16" "16,16,235")
for i in "${!bars[@]}"; do
  x=$(( left + (2 * i + 1) * 320 / 14 )) y=$(( top + 60 ))
  got=$(pixel "$work/playing1.png" "$x" "$y")
  near "$got" "${bars[$i]}" || fail "bar $i at $x,$y is $got, expected ${bars[$i]}"
done

# The time code band changes while the film plays.
band="200x40+$(( left + 60 ))+$(( top + 195 ))"
sleep 0.5
shot "$work/playing2.png"
[ "$(region_sum "$work/playing1.png" "$band")" != "$(region_sum "$work/playing2.png" "$band")" ] \
  || fail "the picture does not move while playing"

# Space pauses: the picture holds and the film does not end.
main=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
[ -n "$main" ] || fail "no player window"
# Sends Space until the player has taken its $1-th play/pause command: a
# key sent while the window is still taking the focus can be lost.
press_space() {
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$main" key space
    wait_log "Execute(Application.OpenPlayPause)" 10 "$1" && return 0
  done
  return 1
}
press_space 1 || fail "Space was not taken"
sleep 0.5
shot "$work/paused1.png"
sleep 1.0
shot "$work/paused2.png"
[ "$(region_sum "$work/paused1.png" "$band")" = "$(region_sum "$work/paused2.png" "$band")" ] \
  || fail "the picture moves while paused"
sleep 2.5
! grep -qF -- "+TPlayer.OnComplete" "$log" || fail "the film ended while paused"

# Space again plays on; the end of the film starts the next entry.
press_space 2 || fail "Space was not taken the second time"
wait_log "+TPlayer.OnComplete" 60 || fail "the film did not end after playing on"
wait_log "+TPlayer.LoadFile($work/media/next.avi)" 50 || fail "the next entry did not start"

# A second start hands its file over: the running player plays it instead.
# (Every start truncates the log, so what follows is the running player's.)
"$work/valmora" "$work/media/bars.avi"
wait_log "+TPlayer.LoadFile($work/media/bars.avi)" 50 || fail "the handed-over file did not start"
wait_log "-TAppManager.OnLoadFromPlayList" 50 || fail "the handed-over file did not load"

# Ending while playing: a clean exit with settings and playlist saved.
sleep 0.5
kill -TERM "$player"
status=0
wait "$player" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM while playing"
[ -s "$work/valmora.ini" ] || fail "settings not saved"
grep -qF "$work/media/bars.avi" "$work/valmora.m3u" || fail "playlist not saved"
echo "play: ok"
