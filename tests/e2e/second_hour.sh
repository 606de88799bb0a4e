#!/usr/bin/env bash
# What a user meets in the second hour, on the real player under openbox:
# an album with a damaged, an empty and a missing file in the middle plays
# through to its last entry with one note and no modal window; Enter on that
# note closes it and leaves the player windowed; Down then Delete in the
# focused playlist lowers the volume and removes the entry the user had
# selected; a folder without media handed over keeps the playlist as it was.
#   second_hour.sh VALMORA
set -euo pipefail
binary=$1
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
need xdotool openbox ffmpeg
e2e_work "$binary"

media=$work/media
mkdir "$media" "$work/notes"
for n in 01-good 05-good; do
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=1" "$media/$n.wav"
done
head -c 30000 /dev/urandom >"$media/02-damaged.mp3"
: >"$media/03-empty.mp3"
echo "nothing to play here" >"$work/notes/readme.txt"
album=("$media/01-good.wav" "$media/02-damaged.mp3" "$media/03-empty.mp3" "$media/04-missing.mp3" "$media/05-good.wav")

start_openbox

# Waits up to $2 tenths of a second for the player's window of $1 to go.
wait_gone() {
  for _ in $(seq "$2"); do
    window_sized "$player" "$1" >/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# --- The album plays through -----------------------------------------------
start_player "${album[@]}"
wait_log "+TPlayer.LoadFile($media/05-good.wav)" 300 || fail "the album stopped before its last entry"
wait_log "$loaded_line" 100 2 || fail "05-good.wav did not load"
wait_log 'TAppCore.ShowNotice:3 files were skipped:' 50 || fail "no note told of the files gone past"
! grep -qF "TAppCore.ShowAlert:" "$log" || fail "a modal alert held the album up"
! grep -qF "CreateWindow(WebRequest)" "$log" || fail "a damaged file was taken for a missing decoder"
grep -qF '"04-missing.mp3": not found' "$log" || fail "the missing file was not told as not found"

# --- Enter on the note ------------------------------------------------------
note=$(window_sized "$player" 520x226) || fail "the note is not on screen"
xdotool windowactivate --sync "$note" 2>/dev/null || xdotool windowfocus --sync "$note"
sleep 0.3
xdotool key --clearmodifiers Return
wait_gone 520x226 30 || fail "Enter did not close the note"
! grep -qF "Execute(Video.FullScreen)" "$log" || fail "Enter on the note switched to full screen"

# --- Down then Delete in the focused playlist --------------------------------
main=$(window_sized "$player" 840x500) || fail "no main window"
eval "$(xdotool getwindowgeometry --shell "$main")"
# The built-in skin's playlist rows: the first at 81 px below the window's
# top, 15 px each, beside the picture.
xdotool mousemove $(( X + 600 )) $(( Y + 96 )) click 1
sleep 0.5
volume_downs=$(count_log "Execute(Audio.VolumeDown)")
xdotool key --clearmodifiers Down
wait_log "Execute(Audio.VolumeDown)" 30 $(( volume_downs + 1 )) || fail "Down did not lower the volume"
xdotool key --clearmodifiers Delete
wait_log "Execute(Playlist.Remove(Selected))" 30 || fail "Delete did not reach the playlist"

# --- A folder without media handed over -------------------------------------
"$work/valmora" "$work/notes"
wait_log 'TAppCore.ShowNotice:No playable files in "notes"' 50 || fail "no word on the folder without media"
stop_player "$player" "after the second hour"
expected=$(printf '%s\n' "$media/01-good.wav" "$media/03-empty.mp3" "$media/04-missing.mp3" "$media/05-good.wav")
saved=$(grep -v '^#' "$work/valmora.m3u" | tr -d '\r' | grep -v '^$')
[ "$saved" = "$expected" ] || fail "the playlist is not the album without the selected entry:
$saved"
echo "second hour: ok"
