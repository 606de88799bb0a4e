#!/usr/bin/env bash
# Films start where they were left, in the real player on a private session
# bus (playerctl reads and sets the position): a 4-minute film quit at 1:00
# starts again at 1:00 with its note, Ctrl+Backspace starts it over; one
# played to its end starts from the top; a stop keeps where it stopped; a
# killed player keeps what it had saved a few seconds before; the setting
# turns it off; the store keeps at most 1,000 films and a garbage store is
# ignored and replaced.
#   resume.sh VALMORA
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
need dbus-run-session playerctl ffmpeg xdotool
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
mkdir "$work/media"
media=$work/media
store=$work/valmora.resume
header="Valmora resume points 1"

# Four minutes of a small picture, and a second film just like it.
ffmpeg -v error -f lavfi -i "testsrc=duration=240:size=160x120:rate=5" -c:v mjpeg -q:v 10 "$media/film.avi" \
  || { echo "ffmpeg cannot make the film here"; exit 77; }
cp "$media/film.avi" "$media/done.avi"
cp "$media/film.avi" "$media/other.avi"
cp "$media/film.avi" "$media/stopped.avi"

pc() { playerctl -p valmora "$@"; }
# The whole seconds playerctl reads, empty when it cannot.
seconds() { pc position 2>/dev/null | cut -d. -f1 || true; }
# Waits up to $1 tenths of a second for the position to lie in [$2, $3].
wait_position() {  # tenths low high
  local got=
  for _ in $(seq "$1"); do
    got=$(seconds)
    [ -n "$got" ] && [ "$got" -ge "$2" ] && [ "$got" -le "$3" ] && return 0
    sleep 0.1
  done
  echo "position $got s, expected $2..$3 s"
  return 1
}
# Starts the player on $1 and waits until it plays it, on the bus too.
play() {  # file
  : >"$log"
  start_player "$1"
  wait_loaded "$(basename "$1")"
  for _ in $(seq 100); do [ "$(pc status 2>/dev/null || true)" = Playing ] && return 0; sleep 0.1; done
  fail "$(basename "$1") does not play on the bus"
}
# The store's line of a file ("ms title size path"), if any.
entry() { grep -F "	$1" "$store" || true; }
# The kept position of a file in whole seconds, empty when none.
kept() { entry "$1" | awk -F'\t' '{ print int($1 / 1000) }'; }

# A film quit at 1:00 is kept at 1:00.
play "$media/film.avi"
pc position 60
wait_position 50 60 61 || fail "the seek to 1:00"
stop_player "$player" "after the seek to 1:00"
[ "$(head -n 1 "$store")" = "$header" ] || fail "the store begins with \"$(head -n 1 "$store")\""
k=$(kept "$media/film.avi")
[ -n "$k" ] && [ "$k" -ge 60 ] && [ "$k" -le 61 ] || fail "film.avi kept at \"$k\" s, expected 1:00"

# Next time it starts there, says so, and Ctrl+Backspace starts it over.
play "$media/film.avi"
wait_log "TResumePlayback.Resumed($media/film.avi) at 0:01:0" 50 || fail "no resume line"
wait_position 30 60 62 || fail "film.avi did not start again at 1:00"
wait_log "TOnScreenDisplay:Resumed at 0:01:0" 30 || fail "no note over the picture"
main=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
[ -n "$main" ] || fail "no window to press keys in"
press_until_logged "$main" ctrl+BackSpace "TResumePlayback.StartOver($media/film.avi)" 1 || fail "Ctrl+Backspace was not taken"
wait_position 30 0 3 || fail "Ctrl+Backspace did not start over"
stop_player "$player" "after starting over"
[ -z "$(entry "$media/film.avi")" ] || fail "a film started over is still kept: $(entry "$media/film.avi")"

# A film played to its end starts from the top.
play "$media/done.avi"
pc position 236
wait_log "+TPlayer.OnComplete" 150 || fail "done.avi did not end"
sleep 0.5
stop_player "$player" "after the end of done.avi"
[ -z "$(entry "$media/done.avi")" ] || fail "a finished film is kept: $(entry "$media/done.avi")"
play "$media/done.avi"
wait_position 30 0 3 || fail "a finished film did not start from the top"
! grep -qF "TResumePlayback.Resumed" "$log" || fail "a finished film was resumed"
stop_player "$player" "after done.avi again"

# A stop (it pauses and goes back to the start) keeps where it stopped.
play "$media/stopped.avi"
pc position 100
wait_position 50 100 101 || fail "the seek to 1:40"
pc stop
wait_position 50 0 0 || fail "stop did not go back to the start"
sleep 6
stop_player "$player" "after a stop"
k=$(kept "$media/stopped.avi")
[ -n "$k" ] && [ "$k" -ge 100 ] && [ "$k" -le 101 ] || fail "after a stop stopped.avi is kept at \"$k\" s, expected 1:40"

# A killed player loses only the last few seconds.
play "$media/other.avi"
pc position 120
wait_position 50 120 121 || fail "the seek to 2:00"
sleep 11
kill -KILL "$player"
wait "$player" 2>/dev/null || true
k=$(kept "$media/other.avi")
[ -n "$k" ] && [ "$k" -ge 120 ] && [ "$k" -le 132 ] || fail "after a kill other.avi is kept at \"$k\" s, expected 2:00..2:12"
play "$media/other.avi"
wait_position 30 "$k" $((k + 2)) || fail "other.avi did not start where the killed player left it"
stop_player "$player" "after other.avi"

# The setting turns it off: nothing resumed, nothing kept.
printf '[Player]\r\nResume=0\r\n' >"$work/valmora.ini"
before=$(cat "$store")
play "$media/other.avi"
wait_position 30 0 3 || fail "with Resume=0 other.avi did not start from the top"
pc position 90
wait_position 50 90 91 || fail "the seek to 1:30 with Resume=0"
stop_player "$player" "with Resume=0"
! grep -qF "TResumePlayback.Resumed" "$log" || fail "resumed with Resume=0"
[ "$(cat "$store")" = "$before" ] || fail "the store changed with Resume=0"
rm "$work/valmora.ini"

# At most 1,000 films: a full store loses its least recent one.
{
  echo "$header"
  for i in $(seq 1 1000); do printf '60000\t0\t1\t/films/%04d.avi\n' "$i"; done
} >"$store"
play "$media/film.avi"
pc position 70
wait_position 50 70 71 || fail "the seek to 1:10"
stop_player "$player" "with a full store"
[ "$(wc -l <"$store")" -eq 1001 ] || fail "the store holds $(($(wc -l <"$store") - 1)) films, expected 1000"
[ "$(sed -n 2p "$store" | cut -f4)" = "$media/film.avi" ] || fail "the film just left is not the most recent: $(sed -n 2p "$store")"
grep -qF "/films/0999.avi" "$store" || fail "a recent film went"
! grep -qF "/films/1000.avi" "$store" || fail "the least recent film stayed"

# A garbage store is ignored (nothing resumed, no crash) and replaced.
head -c 3000 /dev/urandom >"$store"
play "$media/film.avi"
wait_position 30 0 3 || fail "with a garbage store film.avi did not start from the top"
wait_log "is not a store of resume points" 10 || fail "the garbage store was not noticed"
pc position 80
wait_position 50 80 81 || fail "the seek to 1:20"
stop_player "$player" "with a garbage store"
[ "$(head -n 1 "$store")" = "$header" ] || fail "the garbage store was not replaced"
[ "$(wc -l <"$store")" -eq 2 ] || fail "the replaced store holds $(($(wc -l <"$store") - 1)) films"
k=$(kept "$media/film.avi")
[ "$k" = 80 ] || fail "film.avi kept at \"$k\" s in the replaced store"
echo "resume: ok"
