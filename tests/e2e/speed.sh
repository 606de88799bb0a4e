#!/usr/bin/env bash
# Speed through the desktop's media controls, in the real player on a
# private session bus: MPRIS offers rates from 0.25 to 4 and reads back the
# one set; at Rate 2.0 an 8 s film with sound reaches its end in 4 s, the
# position counting film time (near 7 s after 3.5 s); at 0.5 its first 2 s
# take 4 s.
#   speed.sh VALMORA
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
need dbus-run-session playerctl gdbus ffmpeg
on_private_bus "$@"
unset QT_QPA_PLATFORM VALMORA_LIBMPV
e2e_work "$binary"
media=$work/media
mkdir "$media"
ffmpeg -v error -f lavfi -i "testsrc=size=320x240:rate=25" -f lavfi -i "sine=frequency=440" -t 8 \
  -c:v mjpeg -q:v 4 -c:a flac "$media/film.mkv"

pc() { playerctl -p valmora "$@"; }
property() {  # name
  gdbus call --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"
}
set_rate() {
  gdbus call --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player Rate "<$1>" >/dev/null
}
open_film() {
  gdbus call --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 \
    --method org.mpris.MediaPlayer2.Player.OpenUri "file://$media/film.mkv" >/dev/null
}
# Milliseconds since the trace line's stamp (days * 1e8, in hex) of the
# $2-th line holding $1.
stamp_ms() { echo $(( 16#$(grep -F -- "$1" "$log" | sed -n "${2:-1}p" | cut -d: -f3) * 864 / 1000 )); }
# The position in seconds, as a whole number of tenths.
tenths() { pc position | awk '{ printf "%d", $1 * 10 + 0.5 }'; }

start_player
wait_log "TMprisService.Create: published as org.mpris.MediaPlayer2.valmora" 100 || fail "not published on the bus"
[ "$(property MinimumRate)" = "(<0.25>,)" ] || fail "MinimumRate is $(property MinimumRate)"
[ "$(property MaximumRate)" = "(<4.0>,)" ] || fail "MaximumRate is $(property MaximumRate)"
[ "$(property Rate)" = "(<1.0>,)" ] || fail "Rate is $(property Rate) at start"

# ------------------------------------------------------------------ 2x
set_rate 2.0
[ "$(property Rate)" = "(<2.0>,)" ] || fail "Rate 2.0 reads back as $(property Rate)"
open_film
wait_loaded film.mkv "at 2x"
sleep 3.5
at=$(tenths)
(( at >= 60 && at <= 80 )) || fail "at 2x, 3.5 s after the start the position is ${at} tenths, expected about 70"
wait_log "TGraphHelper:end of stream" 100 || fail "at 2x the film did not end"
took=$(( $(stamp_ms "TGraphHelper:end of stream") - $(stamp_ms "$loaded_line") ))
echo "2x: 8 s of film in $took ms"
(( took >= 3500 && took <= 4500 )) || fail "at 2x the 8 s film took $took ms, expected 4000 +- 500"

# ------------------------------------------------------------------ 0.5x
set_rate 0.5
[ "$(property Rate)" = "(<0.5>,)" ] || fail "Rate 0.5 reads back as $(property Rate)"
open_film
wait_outcomes 150 2 || fail "the film did not load again"
start=$(date +%s%N)
sleep 4
at=$(tenths)
echo "0.5x: ${at} tenths of film after $(( ($(date +%s%N) - start) / 1000000 )) ms"
(( at >= 15 && at <= 25 )) || fail "at 0.5x, 4 s after the start the position is ${at} tenths, expected about 20"
grep -qF "TViewingCommands:speed 0.5x" "$log" || fail "no trace of the speed"
stop_player "$player" "after the speeds"
grep -q '^SpeedPlayRate=9' "$work/valmora.ini" || fail "the speed was not kept: $(grep SpeedPlayRate "$work/valmora.ini")"
echo "speed: ok"
