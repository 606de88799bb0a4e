#!/usr/bin/env bash
# Network streams, served by a small server on 127.0.0.1 only: a film over
# HTTP opened through the desktop's media controls (OpenUri) shows its
# picture and seeks by byte range; an HLS playlist of three segments plays
# to its end; an internet radio shows its ICY title and a change of it
# within 2 s, has no length and takes no seek, and its server going away
# ends it with a message; a film whose server stops mid-stream, from an M3U
# playlist, ends with a message and the next entry plays. Prints the time
# from the address to the loaded film.
#   streams.sh VALMORA
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need dbus-run-session playerctl gdbus ffmpeg python3 import
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
mkdir "$work/served" "$work/radio" "$work/dropped" "$work/local"

fail() {
  echo "FAIL: $*"
  echo "--- log"; tail -n 80 "$log"
  for f in "$work"/*/requests.log; do [ -f "$f" ] && { echo "--- $f"; tail -n 20 "$f"; }; done
  exit 1
}

# Starts a server on folder $1 (further options after it); its port is $port.
serve() {  # folder [options]
  rm -f "$1/port"
  python3 "$here/stream_server.py" "$1" "$1/port" "${@:2}" &
  server=$!
  for _ in $(seq 50); do [ -s "$1/port" ] && break; sleep 0.1; done
  [ -s "$1/port" ] || fail "the test server did not start"
  port=$(cat "$1/port")
}

pc() { playerctl -p valmora "$@"; }
bus_call() {
  gdbus call --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 --method "$@"
}
player_get() { bus_call org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"; }
# Waits up to $2 tenths of a second for the command $1 to print $3.
wait_output() {
  local got=
  for _ in $(seq "$2"); do
    got=$(eval "$1" 2>/dev/null || true)
    [ "$got" = "$3" ] && return 0
    sleep 0.1
  done
  echo "\"$1\" printed \"$got\", expected \"$3\""
  return 1
}
# Seconds since the epoch, with fractions, and the seconds between two of them.
now() { date +%s.%N; }
since() { python3 -c 'import sys; print("%.2f" % (float(sys.argv[2]) - float(sys.argv[1])))' "$1" "${2:-$(now)}"; }

# A 20 s yellow film with sound, its index first so it plays as it comes.
ffmpeg -v error -f lavfi -i "color=c=yellow:size=320x240:rate=10:duration=20" -f lavfi -i "sine=duration=20" \
  -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p -c:a aac -movflags +faststart "$work/served/film.mp4" \
  || { echo "ffmpeg cannot make H.264 films here"; exit 77; }
# Six seconds of HLS in three segments of two.
ffmpeg -v error -f lavfi -i "testsrc=duration=6:size=160x120:rate=10" -f lavfi -i "sine=duration=6" \
  -c:v libx264 -preset ultrafast -g 10 -pix_fmt yuv420p -c:a aac -f hls -hls_time 2 -hls_list_size 0 \
  -hls_playlist_type vod -hls_segment_filename "$work/served/seg%d.ts" "$work/served/list.m3u8"
[ "$(grep -c '^seg[0-9].ts$' "$work/served/list.m3u8")" -eq 3 ] || fail "the HLS playlist has not three segments"
# The radio's music: MPEG audio at 128 kbit/s, sent as fast as it plays.
ffmpeg -v error -f lavfi -i "sine=frequency=330:duration=20" -c:a libmp3lame -b:a 128k "$work/radio/music.mp3"
ffmpeg -v error -f lavfi -i "sine=frequency=550:duration=3" "$work/local/next.wav"

serve "$work/served"
films=$port
serve "$work/radio" --rate 16000
radio_server=$server
radio=$port

start_player
wait_log "TMprisService.Create: published as org.mpris.MediaPlayer2.valmora" 100 || fail "not published on the bus"
shot "$work/before.png"
yellow() {  # screenshot → how many pixels are near yellow
  "$convert" "$1" -fuzz 12% -fill white -opaque "rgb(255,255,0)" -fill black +opaque white -format "%[fx:int(mean*w*h)]" info:
}
before=$(yellow "$work/before.png")

# The film by its address, through the desktop's media controls.
film_url="http://127.0.0.1:$films/files/film.mp4"
asked=$(now)
bus_call org.mpris.MediaPlayer2.Player.OpenUri "$film_url" >/dev/null || fail "OpenUri refused the address"
wait_loaded "the film over HTTP"
loaded=$(now)
wait_output "pc status" 50 Playing || fail "the film does not play"
echo "FIGURE: address to loaded film over the loopback: $(since "$asked" "$loaded") s (OpenUri to the load's outcome)"
# Its picture: far more yellow on the screen than before.
for _ in $(seq 25); do
  shot "$work/film.png"
  [ $(( $(yellow "$work/film.png") - before )) -gt 5000 ] && break
  sleep 0.2
done
[ $(( $(yellow "$work/film.png") - before )) -gt 5000 ] || fail "no picture of the film: $(yellow "$work/film.png") yellow pixels, $before before"
[ "$(player_get CanSeek)" = "(<true>,)" ] || fail "the film over HTTP cannot seek: $(player_get CanSeek)"
length=$(pc metadata mpris:length)
[ "$length" -ge 19500000 ] && [ "$length" -le 20500000 ] || fail "the film's length is $length µs"
# A seek to 12 s asks the server for a range from inside the file.
pc position 12
wait_log "TPlayerDS.DoSeek(0:00:12)" 50 || fail "the seek did not reach the player"
for _ in $(seq 50); do
  grep -q '^/files/film.mp4 bytes=[1-9][0-9]*-' "$work/served/requests.log" && break
  sleep 0.1
done
grep -q '^/files/film.mp4 bytes=[1-9][0-9]*-' "$work/served/requests.log" || fail "the seek asked for no range"
for _ in $(seq 50); do
  at=$(pc position 2>/dev/null | cut -d. -f1)
  [ "${at:-0}" -ge 12 ] && break
  sleep 0.1
done
[ "${at:-0}" -ge 12 ] && [ "${at:-0}" -le 16 ] || fail "after the seek the film is at ${at:-?} s"

# An HLS playlist plays through: every segment is fetched and the end comes.
bus_call org.mpris.MediaPlayer2.Player.OpenUri "http://127.0.0.1:$films/files/list.m3u8" >/dev/null
wait_outcomes 200 2 || fail "the HLS playlist did not load"
[ "$(count_log "$failed_line")" -eq 0 ] || fail "the HLS playlist failed to load"
wait_log "+TPlayer.OnComplete" 200 || fail "the HLS playlist did not play to its end"
for seg in seg0.ts seg1.ts seg2.ts; do
  grep -q "^/files/$seg " "$work/served/requests.log" || fail "segment $seg was never fetched"
done

# A radio: its title from the stream, no length, no seek.
echo "First Song" >"$work/radio/title.txt"
bus_call org.mpris.MediaPlayer2.Player.OpenUri "http://127.0.0.1:$radio/radio/music.mp3" >/dev/null
wait_outcomes 200 3 || fail "the radio did not load"
[ "$(count_log "$failed_line")" -eq 0 ] || fail "the radio failed to load"
grep -q "^/radio/music.mp3 " "$work/radio/requests.log" || fail "the radio was never asked for"
wait_output "pc metadata xesam:title" 50 "First Song" || fail "the radio's title"
[ "$(player_get CanSeek)" = "(<false>,)" ] || fail "a radio can seek: $(player_get CanSeek)"
echo "Second Song" >"$work/radio/title.txt"
changed=$(now)
wait_output "pc metadata xesam:title" 50 "Second Song" || fail "the radio's title did not change"
took=$(since "$changed")
echo "FIGURE: a radio's new title shown after $took s"
python3 -c 'import sys; sys.exit(float(sys.argv[1]) >= 2.0)' "$took" || fail "the new title took $took s to show"
grep -q "stream without a length" "$log" || fail "the radio was given a length"
seeks=$(count_log "TPlayerDS.DoSeek(")
bus_call org.mpris.MediaPlayer2.Player.Seek 10000000 >/dev/null || true
sleep 0.5
[ "$(count_log "TPlayerDS.DoSeek(")" -eq "$seeks" ] || fail "a seek reached the radio"
[ -z "$(pc metadata mpris:length 2>/dev/null)" ] || fail "the radio has a length: $(pc metadata mpris:length)"
# The radio's server goes away: the radio ends with a message.
kill "$radio_server"
wait_log "TAppManager.LoadOutcome(FailedWhilePlaying):Play.StreamLost" 250 || fail "the radio's end was not told as a lost connection"
stop_player "$player"

# A film whose server stops a third of the way, first in an M3U playlist,
# and a file of this machine after it.
film_bytes=$(stat -c %s "$work/served/film.mp4")
cp "$work/served/film.mp4" "$work/dropped/"
serve "$work/dropped" --rate $(( film_bytes / 20 )) --stop-after $(( film_bytes / 3 ))
printf '#EXTM3U\r\n#EXTINF:20,Dropped film\r\nhttp://127.0.0.1:%s/files/film.mp4\r\n%s\r\n' "$port" "$work/local/next.wav" \
  >"$work/local/list.m3u"
: >"$log"
start_player "$work/local/list.m3u"
wait_loaded "the film that will drop"
wait_log "TAppManager.LoadOutcome(FailedWhilePlaying):Play.StreamLost" 300 || fail "the dropped film did not end with a lost connection"
wait_outcomes 100 2 || fail "the next entry did not load after the dropped film"
wait_log "TPlayer.LoadFile($work/local/next.wav)" 10 || fail "the next entry is not the local file"
[ "$(count_log "$loaded_line")" -ge 2 ] || fail "the local file after the dropped film did not play"
stop_player "$player"
echo "PASS"
