#!/usr/bin/env bash
# The desktop's media controls drive the real player over a private session
# bus: playerctl sees the playing file's title, artist and length, toggles
# play and pause, seeks, sets the volume and the repeat mode, goes to the
# next entry; gdbus watches the change signals, opens a file by its
# file:// address and quits the player, which saves the volume it was given.
# Without a session bus the player plays as before; a second player beside
# the first is published under an instance name.
#   mpris.sh VALMORA
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
need dbus-run-session playerctl gdbus ffmpeg
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
mkdir "$work/media"
media=$work/media

fail() {
  echo "FAIL: $*"
  echo "--- log"; tail -n 60 "$log"
  [ -f "$work/monitor.txt" ] && { echo "--- bus"; tail -n 30 "$work/monitor.txt"; }
  exit 1
}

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

# 20 s of tagged MPEG audio, and a short film after it.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=20" -c:a libmp3lame -b:a 64k -id3v2_version 3 \
  -metadata title="Test Tone" -metadata artist="Valmora Lab" -metadata album="Signals" "$media/song.mp3" \
  || { echo "ffmpeg cannot make MPEG audio here"; exit 77; }
ffmpeg -v error -f lavfi -i "testsrc=duration=4:size=160x120:rate=10" -f lavfi -i "sine=duration=4" \
  -c:v mjpeg -c:a pcm_s16le "$media/film.avi"
cp "$media/song.mp3" "$media/my song #2.mp3"

pc() { playerctl -p valmora "$@"; }
bus_call() {
  gdbus call --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 --method "$@"
}

start_player "$media/song.mp3" "$media/film.avi"
wait_log "TMprisService.Create: published as org.mpris.MediaPlayer2.valmora" 100 || fail "not published on the bus"
wait_loaded song.mp3

gdbus monitor --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 \
  >"$work/monitor.txt" 2>&1 &
sleep 0.5

# Who the player is.
[ "$(bus_call org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 Identity)" = "(<'Valmora'>,)" ] \
  || fail "Identity"
[ "$(bus_call org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 DesktopEntry)" = "(<'valmora'>,)" ] \
  || fail "DesktopEntry"

# The playing file: its tags and its length.
wait_output "pc status" 50 Playing || fail "not playing"
meta=$(pc metadata --format '{{xesam:title}}|{{xesam:artist}}|{{xesam:album}}|{{mpris:length}}|{{xesam:url}}')
IFS='|' read -r title artist album length url <<<"$meta"
[ "$title" = "Test Tone" ] || fail "title is \"$title\" ($meta)"
[ "$artist" = "Valmora Lab" ] || fail "artist is \"$artist\""
[ "$album" = "Signals" ] || fail "album is \"$album\""
[ "$length" -ge 19500000 ] && [ "$length" -le 20500000 ] || fail "length is $length µs, expected about 20 s"
[ "$url" = "file://$media/song.mp3" ] || fail "url is $url"

# Pause through the play button's own command; the change is signalled.
pc play-pause
wait_log "Execute(Application.OpenPlayPause)" 30 || fail "play-pause did not reach the player"
wait_output "pc status" 30 Paused || fail "play-pause did not pause"
for _ in $(seq 30); do grep -q "'PlaybackStatus': <'Paused'>" "$work/monitor.txt" && break; sleep 0.1; done
grep -q "PropertiesChanged ('org.mpris.MediaPlayer2.Player', {.*'PlaybackStatus': <'Paused'>" "$work/monitor.txt" \
  || fail "no PropertiesChanged signal on pause"
pc play-pause
wait_output "pc status" 30 Playing || fail "play-pause did not play on"
pc pause
wait_output "pc status" 30 Paused || fail "pause"

# Seeking to 2 s: the position follows and Seeked is sent.
pc position 2
wait_output "pc position | cut -d. -f1" 30 2 || fail "position 2 did not seek"
for _ in $(seq 30); do grep -q "Player.Seeked (int64 2000000,)" "$work/monitor.txt" && break; sleep 0.1; done
grep -q "Player.Seeked (int64 2000000,)" "$work/monitor.txt" || fail "no Seeked signal"
pc position 3+
wait_output "pc position | cut -d. -f1" 30 5 || fail "a relative seek did not move on by 3 s"

# Volume and repeat are the player's own names.
pc volume 0.5
wait_output "pc volume" 30 0.500000 || fail "volume 0.5"
grep -q "'Volume': <0.5>" "$work/monitor.txt" || fail "no PropertiesChanged signal for the volume"
pc loop Playlist
wait_output "pc loop" 30 Playlist || fail "loop Playlist"
grep -q "'LoopStatus': <'Playlist'>" "$work/monitor.txt" || fail "no PropertiesChanged signal for the repeat"

# The next entry.
pc next
wait_log "+TPlayer.LoadFile($media/film.avi)" 50 || fail "next did not load the next entry"
wait_output "pc metadata --format '{{xesam:url}}'" 50 "file://$media/film.avi" \
  || fail "the track did not change for the desktop"
wait_output "pc status" 50 Playing || fail "the next entry does not play"
# The new entry's address never comes with the previous file's title.
sleep 0.3
! grep "media/film.avi" "$work/monitor.txt" | grep -q "Test Tone" || fail "metadata mixed two tracks"
# Repeat is the playlist's own: next on its last entry starts it again.
pc next
wait_log "+TPlayer.LoadFile($media/song.mp3)" 50 2 || fail "loop Playlist did not make the playlist wrap"
wait_output "pc metadata --format '{{xesam:title}}'" 50 "Test Tone" || fail "the wrapped-to entry"
pc loop None
wait_output "pc loop" 30 None || fail "loop None"
# (playerctl itself refuses while CanGoPrevious is false: ask the player.)
[ "$(bus_call org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player CanGoPrevious)" = "(<false>,)" ] \
  || fail "CanGoPrevious on the first entry without repeat"
bus_call org.mpris.MediaPlayer2.Player.Previous >/dev/null || fail "Previous call"
sleep 0.5
[ "$(grep -cF -- "+TPlayer.LoadFile($media/film.avi)" "$log")" -eq 1 ] || fail "previous wrapped without repeat"

# A file by its address replaces the playlist and plays.
bus_call org.mpris.MediaPlayer2.Player.OpenUri "file://${media// /%20}/my%20song%20%232.mp3" >/dev/null \
  || fail "OpenUri call"
wait_log "+TPlayer.LoadFile($media/my song #2.mp3)" 50 || fail "OpenUri did not load the file"
wait_output "pc metadata --format '{{xesam:url}}'" 50 "file://$media/my%20song%20%232.mp3" || fail "OpenUri metadata"
# Streams' addresses play (the streams test); other schemes are refused.
out=$(bus_call org.mpris.MediaPlayer2.Player.OpenUri "ftp://127.0.0.1/a.mp3" 2>&1 || true)
wait_log "TMprisPlayer.OpenUri: refused ftp://127.0.0.1/a.mp3" 20 || fail "an ftp address was not refused ($out)"

# Shuffle is the playlist's shuffle command.
pc shuffle On
wait_output "pc shuffle" 30 On || fail "shuffle On"
pc shuffle Off
wait_output "pc shuffle" 30 Off || fail "shuffle Off"

pc stop
wait_output "pc status" 30 Stopped || fail "stop"

# Raise brings the main window up.
bus_call org.mpris.MediaPlayer2.Raise >/dev/null || fail "Raise call"
wait_log "Execute(GUI.ShowWindow(Main))" 30 || fail "Raise did not show Main"

# Quit: a clean exit that keeps what the desktop set.
bus_call org.mpris.MediaPlayer2.Quit >/dev/null || fail "Quit call"
status=0
for _ in $(seq 100); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
wait "$player" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status after Quit"
grep -qx "Volume=50" <(tr -d "\r" <"$work/valmora.ini" | sed -n "/^\[Audio\]/,/^\[/p") \
  || fail "Audio.Volume 50 not saved: $(cat "$work/valmora.ini")"

# No session bus: nothing fails, the trace says so.
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$work/valmora" "$media/film.avi" &
player=$!
wait_log "TMprisService.Create: no session bus, the player is not published" 100 || fail "no trace line without a bus"
wait_loaded film.avi "without a bus"
stop_player "$player" "without a bus"
# A second player started beside the first takes the name of an instance.
"$work/valmora" &
first=$!
wait_log "TMprisService.Create: published as org.mpris.MediaPlayer2.valmora" 100 || fail "the first player not published"
"$work/valmora" --new &
second=$!
names=
for _ in $(seq 100); do
  names=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.ListNames)
  grep -qF "'org.mpris.MediaPlayer2.valmora.instance$second'" <<<"$names" && break
  sleep 0.1
done
grep -qF "'org.mpris.MediaPlayer2.valmora'" <<<"$names" || fail "the first player lost its name: $names"
grep -qF "'org.mpris.MediaPlayer2.valmora.instance$second'" <<<"$names" || fail "no instance name for the second: $names"
kill -TERM "$second" "$first"
wait "$second" || fail "the second player did not end cleanly"
wait "$first" || fail "the first player did not end cleanly"
echo "mpris: ok"
