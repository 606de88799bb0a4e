#!/usr/bin/env bash
# A DVD menu driven from the keyboard in the real player under X. While the
# disc shows its menu, Right moves the highlight to the second button and
# Enter (Return, then the keypad's Enter) starts the title that button
# plays, with no alert and no seek; once the title plays, Right seeks again
# as the key map says. The window is titled with the disc's folder name.
#   dvd_keys.sh VALMORA DVDCHECK MAKE_DVD
set -euo pipefail
binary=$1 checker=$2 make_dvd=$3
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
command -v xdotool >/dev/null || { echo "no xdotool"; exit 77; }
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
e2e_work "$binary"
made=0
"$make_dvd" "$work/films/MY_FILM" twotitles || made=$?
[ $made -eq 0 ] || exit $made
cp "$checker" "$work/"
# Seek steps of 2 s, so that a step stays inside the 6 s title.
printf '[Seek]\r\nKeySeek=2\r\n' >"$work/valmora.ini"

# Waits up to $4 tenths of a second for the screen pixel at $1,$2 to be near $3.
wait_pixel() {
  for _ in $(seq "$4"); do
    shot "$work/now.png"
    near "$(pixel "$work/now.png" "$1" "$2")" "$3" && return 0
    sleep 0.1
  done
  return 1
}
# The id of a shown window whose whole title is $1, waiting up to 10 s.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
no_alert() {
  [ "$(count_log "TAppCore.ShowNotice")" -eq 0 ] || fail "an alert showed $1: $(grep -F TAppCore.ShowNotice "$log" | head -1)"
  [ "$(count_log ":E:")" -eq 0 ] || fail "a step failed $1: $(grep -F ":E:" "$log" | head -1)"
}

start_player "$work/films/MY_FILM/VIDEO_TS/VIDEO_TS.IFO"
wait_loaded "the disc"
main=$(window MY_FILM) || fail "no window titled MY_FILM: $(xwininfo -root -tree | grep -F '"' | head -5)"
xdotool windowfocus --sync "$main"

# The picture is 720x576 at 4:3, shown at 768x576, centred on the screen.
read -r sw sh < <(screen_size)
left=$(( (sw - 768) / 2 )) top=$(( (sh - 576) / 2 ))
at() { echo "$(( left + $1 * 768 / 720 )) $(( top + $2 ))"; }
read -r b1x b1y < <(at 220 440)
read -r b2x b2y < <(at 500 440)
read -r bgx bgy < <(at 50 50)
grey="96,96,96" green="0,160,0" blue="0,0,200" yellow="255,255,0" red="192,0,0"

wait_pixel "$bgx" "$bgy" "$grey" 60 || fail "no menu background at $bgx,$bgy: $(pixel "$work/now.png" "$bgx" "$bgy")"
wait_pixel "$b1x" "$b1y" "$yellow" 30 || fail "first button not highlighted: $(pixel "$work/now.png" "$b1x" "$b1y")"
near "$(pixel "$work/now.png" "$b2x" "$b2y")" "$blue" || fail "second button is $(pixel "$work/now.png" "$b2x" "$b2y")"
# The player tells the keys a menu shows at its next tick.
sleep 0.5

# Right moves the highlight to the second button: no seek, no alert.
xdotool key Right
wait_pixel "$b2x" "$b2y" "$yellow" 30 || fail "Right did not move the highlight: $(pixel "$work/now.png" "$b2x" "$b2y")"
near "$(pixel "$work/now.png" "$b1x" "$b1y")" "$green" || fail "first button still $(pixel "$work/now.png" "$b1x" "$b1y")"
[ "$(count_log "Execute(Player.SeekTo")" -eq 0 ] || fail "Right in the menu seeked"
# Left and Right again: the highlight follows.
xdotool key Left
wait_pixel "$b1x" "$b1y" "$yellow" 30 || fail "Left did not move the highlight back"
xdotool key Right
wait_pixel "$b2x" "$b2y" "$yellow" 30 || fail "Right did not move the highlight again"
no_alert "for the arrows in the menu"

# Enter chooses it: title 2, the test pattern on red, plays; the window
# stays as it was (Enter outside a menu is full screen).
xdotool key Return
wait_pixel "$bgx" "$bgy" "$red" 60 || fail "Enter did not start the second title: $(pixel "$work/now.png" "$bgx" "$bgy")"
[ "$(count_log "Execute(Video.FullScreen")" -eq 0 ] || fail "Enter in the menu went full screen"
sleep 0.5
shot "$work/title1.png"
sleep 0.5
shot "$work/title2.png"
middle="360x288+$(( left + 192 ))+$(( top + 144 ))"
[ "$(region_sum "$work/title1.png" "$middle")" != "$(region_sum "$work/title2.png" "$middle")" ] || fail "the title does not play"
no_alert "for Enter in the menu"

# In the title the arrows seek again: 2 s on, inside the title.
sleep 0.5
xdotool key Right
wait_log "Execute(Player.SeekTo(+Step))" 30 || fail "Right in the title did not seek"
wait_log "TGraphHelper.SetPosition:play at" 30 || fail "the seek did not reach the disc"
shot "$work/now.png"
near "$(pixel "$work/now.png" "$bgx" "$bgy")" "$red" || fail "the seek left the title"
no_alert "for Right in the title"

# The title's end calls the menu again; there the keypad's Enter chooses
# a button as Return did.
wait_pixel "$bgx" "$bgy" "$grey" 100 || fail "the menu did not come back after the title: $(pixel "$work/now.png" "$bgx" "$bgy")"
sleep 0.5
xdotool key KP_Enter
for _ in $(seq 60); do
  shot "$work/now.png"
  ! near "$(pixel "$work/now.png" "$bgx" "$bgy")" "$grey" && break
  sleep 0.1
done
near "$(pixel "$work/now.png" "$bgx" "$bgy")" "$grey" && fail "the keypad's Enter did not choose"
[ "$(count_log "Execute(Video.FullScreen")" -eq 0 ] || fail "the keypad's Enter in the menu went full screen"
no_alert "for the keypad's Enter"

stop_player "$player" "after SIGTERM while playing the disc"
echo "dvd_keys: ok"
