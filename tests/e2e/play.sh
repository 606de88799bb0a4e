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
source "$(dirname "$0")/lib.sh"
e2e_work "$binary"
e2e_media "$make_media"

start_player "$work/media/bars.avi" "$work/media/next.avi"
wait_loaded bars.avi
sleep 0.8

# The Video control is the film's size, centred on the screen.
read -r sw sh < <(screen_size)
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))
shot "$work/playing1.png"
expect_bars "$work/playing1.png" "$left" $(( top + 60 )) 320 "playing"

# The time code band changes while the film plays.
band="200x40+$(( left + 60 ))+$(( top + 195 ))"
sleep 0.5
shot "$work/playing2.png"
[ "$(region_sum "$work/playing1.png" "$band")" != "$(region_sum "$work/playing2.png" "$band")" ] \
  || fail "the picture does not move while playing"

# Space pauses: the picture holds and the film does not end.
main=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
[ -n "$main" ] || fail "no player window"
press_space() { press_until_logged "$main" space "Execute(Application.OpenPlayPause)" "$1"; }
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
wait_log "+TPlayer.OnComplete" 200 || fail "the film did not end after playing on"
wait_log "+TPlayer.LoadFile($work/media/next.avi)" 50 || fail "the next entry did not start"

# A second start hands its file over: the running player plays it instead.
# (The log is emptied first, so what follows is about the handed-over file.)
: >"$log"
"$work/valmora" "$work/media/bars.avi"
wait_log "+TPlayer.LoadFile($work/media/bars.avi)" 50 || fail "the handed-over file did not start"
wait_log "$loaded_line" 50 || fail "the handed-over file did not load"

# Ending while playing: a clean exit with settings and playlist saved.
sleep 0.5
stop_player "$player" "after SIGTERM while playing"
[ -s "$work/valmora.ini" ] || fail "settings not saved"
grep -qF "$work/media/bars.avi" "$work/valmora.m3u" || fail "playlist not saved"
echo "play: ok"
