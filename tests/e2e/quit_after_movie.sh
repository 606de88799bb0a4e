#!/usr/bin/env bash
# Ending the player just after it went from a QuickTime movie (the movie
# library's engine) to a film of the main engine: a SIGTERM while the film
# loads or starts to play ends the player with status 0, and the settings
# and the playlist are written. The picture's window may go while the
# film's sink still draws into it; that must cost nothing but a line in the
# trace. Several rounds, each ending a little later after the film's load.
#   quit_after_movie.sh VALMORA MAKE_MOVIE_MEDIA
set -euo pipefail
binary=$1 make_media=$2
unset QT_QPA_PLATFORM VALMORA_LIBMPV
source "$(dirname "$0")/lib.sh"
need
need_libmpv
e2e_work "$binary"
e2e_media "$make_media"
# The same film under an extension the main engine takes.
cp "$work/media/bars.mov" "$work/media/film.mp4"

round=0
for delay in 0 0.1 0.25 0.4 0.6 0.8 1.0; do
  round=$(( round + 1 ))
  rm -f "$work/valmora.ini" "$work/valmora.m3u"
  : >"$log"
  start_player "$work/media/next.mov" "$work/media/film.mp4"
  wait_log "+TPlayerQT.DoLoadFile($work/media/next.mov)" 150 || fail "round $round: the movie did not start"
  # The movie plays to its end, then the playlist goes on to the film.
  wait_log "+TPlayer.LoadFile($work/media/film.mp4)" 150 || fail "round $round: the film's load did not start"
  sleep "$delay"
  kill -TERM "$player"
  status=0
  wait "$player" || status=$?
  [ "$status" -eq 0 ] || fail "round $round ($delay s after the film's load): exit status $status"
  # The film's sink stopped drawing before its window went.
  ! grep -q 'X error [0-9]' "$log" || fail "round $round: the sink drew into a window that was gone"
  [ -s "$work/valmora.ini" ] || fail "round $round: no settings written"
  [ "$(grep -v '^#' "$work/valmora.m3u" | tr -d '\r')" = "$work/media/next.mov
$work/media/film.mp4" ] || fail "round $round: the playlist was not written: $(cat "$work/valmora.m3u" 2>&1)"
done
echo "ok"
