#!/usr/bin/env bash
# The load session in the real player, on a private session bus:
# - a file that never answers (a pipe nobody writes, standing in for a
#   stalled share): the window answers at once (the About window opens
#   within a second) and the load gives up with a message after its bound;
# - while the missing-decoder window is open, a key (which stays in the
#   window), a hand-over and the desktop's Next and OpenUri arrive: nothing
#   loads until the window has closed, the player lives, and the last
#   command wins;
# - a decoder found only in the codec folder plays its file's sound; failing
#   while playing, it stops the file, a message says so and the playlist
#   moves on within 2 s;
# - an uncompressed RGB AVI shows its picture.
#   session.sh VALMORA MAKE_SESSION_MEDIA VOXWARE_PLUGIN
set -euo pipefail
binary=$1 make_media=$2 plugin=$3
source "$(dirname "$0")/lib.sh"
need dbus-run-session gdbus xdotool
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
e2e_media "$make_media"
media=$work/media
# The decoder beside the program, where the codec table looks for it.
mkdir -p "$work/Codecs/voxware"
cp "$plugin" "$work/Codecs/voxware/libgstvoxware.so"

now_ms() { date +%s%3N; }
main_window() {
  local id _
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
bus_call() {
  gdbus call --session --dest org.mpris.MediaPlayer2.valmora --object-path /org/mpris/MediaPlayer2 --method "$@"
}
# The part of the log from the last line holding $1 on.
log_from_last() { awk -v key="$1" 'index($0, key) { part = "" } { part = part $0 "\n" } END { printf "%s", part }' "$log"; }

# --- A file that never answers ---------------------------------------------
mkfifo "$media/stalled.avi"
start_player "$media/stalled.avi"
wait_log "+TPlayer.LoadFile($media/stalled.avi)" 100 || fail "the stalled file's load did not start"
main=$(main_window) || fail "no player window while the file loads"
took=
for _ in 1 2; do
  start=$(now_ms)
  xdotool windowfocus --sync "$main" key ctrl+F1
  if wait_log "+TUIManager.CreateWindow(About)" 10; then
    took=$(( $(now_ms) - start ))
    break
  fi
done
[ -n "$took" ] || fail "the About window did not open within a second while the file was loading"
! grep -qF -- "$failed_line" "$log" || fail "the load gave up before the About window was asked for"
echo "About opened in $took ms while the stalled file loaded"
wait_log "$failed_line:Load.NoAnswer" 100 || fail "the load of a file that never answers did not give up"
wait_log "+TUIManager.CreateWindow(Alert)" 20 || fail "no message for the file that never answers"
stop_player "$player" "after a file that never answered"

# --- Commands while the missing-decoder window is open ----------------------
: >"$log"
start_player "$media/odd.avi"
wait_log "TMprisService.Create: published as org.mpris.MediaPlayer2.valmora" 100 || fail "not published on the bus"
wait_log "+TUIManager.CreateWindow(WebRequest)" 150 || fail "the missing-decoder window did not open for odd.avi"
sleep 0.5
# What the log holds from here on is what came while the window was open;
# the hand-over goes first.
: >"$log"
"$work/valmora" "$media/handed.avi"
wait_log "=WM_COPYDATA:" 50 || fail "the hand-over did not reach the player"
# A key typed into the window stays in it.
xdotool key --clearmodifiers Next
# Straight to the bus: playerctl asks first whether there is a next entry.
bus_call org.mpris.MediaPlayer2.Player.Next >/dev/null || fail "Next was refused"
bus_call org.mpris.MediaPlayer2.Player.OpenUri "file://$media/opened.avi" >/dev/null \
  || fail "OpenUri was refused"
sleep 1
kill -0 "$player" 2>/dev/null || fail "the player died while the missing-decoder window was open"
[ "$(count_log "+TPlayer.LoadFile(")" -eq 0 ] || fail "a load ran while the missing-decoder window was open"
xdotool key --clearmodifiers Escape
wait_log "+TPlayer.LoadFile($media/opened.avi)" 100 || fail "the last command's file did not load after the window closed"
wait_log "$loaded_line" 100 || fail "opened.avi did not finish loading"
last=$(grep -F -- "+TPlayer.LoadFile(" "$log" | tail -n 1 | tr -d "\r")
[[ "$last" == *"LoadFile($media/opened.avi)" ]] || fail "the last load was not the last command's: $last"
log_from_last "+TPlayer.LoadFile($media/opened.avi)" | grep -qF -- "$loaded_line" \
  || fail "opened.avi did not load after the window closed"
stop_player "$player" "after the commands sent while the missing-decoder window was open"

# --- A decoder from the codec folder; failing while playing ------------------
: >"$log"
start_player "$media/vox.avi" "$media/voxfail.avi" "$media/after.avi"
wait_loaded vox.avi
grep -qF -- "LoadCodecPlugin($work/Codecs/voxware/libgstvoxware.so)=1" "$log" \
  || fail "the decoder in the codec folder was not loaded"
grep -qF -- "audio yes" "$log" || fail "vox.avi plays without its sound"
! grep -qF -- "CreateWindow(WebRequest)" "$log" || fail "the missing-decoder window opened though the decoder was there"
wait_log "+TPlayer.LoadFile($media/voxfail.avi)" 100 || fail "vox.avi did not play on to voxfail.avi"
wait_log "TPlayer.PlaybackFailed(Play.DecoderFailed)" 100 || fail "the decoder's failure while playing was not taken"
failed_at=$(now_ms)
wait_log "+TPlayer.LoadFile($media/after.avi)" 20 || fail "the playlist did not move on within 2 s of the failure"
echo "the playlist moved on $(( $(now_ms) - failed_at )) ms after the failure was logged"
grep -qF -- 'TAppCore.ShowNotice:"voxfail.avi" stopped playing' "$log" || fail "no message said voxfail.avi stopped"
wait_loaded after.avi
shot "$work/notice.png"
stop_player "$player" "after a decoder failed while playing"

# --- An uncompressed RGB AVI -----------------------------------------------
: >"$log"
start_player "$media/rgb.avi"
wait_loaded rgb.avi
read -r sw sh < <(screen_size)
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))
# The first, third and last of the seven bars of ffmpeg's SMPTE pattern.
check_rgb() {
  local bar i want x got
  for bar in "0:191,191,191" "2:0,191,191" "6:0,0,191"; do
    i=${bar%%:*} want=${bar#*:}
    x=$(( left + (2 * i + 1) * 320 / 14 ))
    got=$(pixel "$work/rgb.png" "$x" "$(( top + 60 ))")
    near "$got" "$want" || { echo "bar $i at $x is $got, expected $want"; return 1; }
  done
}
settle "$work/rgb.png" check_rgb
check_rgb || fail "rgb.avi does not show its colour bars"
stop_player "$player" "after rgb.avi"
echo "session: ok"
