#!/usr/bin/env bash
# A DVD menu driven from the keyboard in the real player under X. While the
# disc shows its menu, Right moves the highlight to the second button and
# Enter (Return, then the keypad's Enter) starts the title that button
# plays, with no alert and no seek; once the title plays, Right seeks again
# as the key map says. The window is titled with the disc's folder name.
# Last, with the aspect set to 16:9, the pointer highlights the button it is
# over in the picture that keeps its 4:3 shape between bars.
#   dvd_keys.sh VALMORA DVDCHECK MAKE_DVD
set -euo pipefail
binary=$1 checker=$2 make_dvd=$3
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
need xdotool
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

# The pointer where the picture really is. With the aspect set to 16:9 the
# 4:3 menu keeps its shape inside a wide place: 576x432 with bars on every
# side. Just inside the second button's left edge is a button only when the
# bars are taken into account (stretched over the wide place, that point
# falls left of the button).
wait_pixel "$bgx" "$bgy" "$grey" 120 || fail "the menu did not come back after the title: $(pixel "$work/now.png" "$bgx" "$bgy")"
xdotool mousemove 0 0
xdotool key shift+3
wait_log "Execute(Video.AspectRatio(16:9))" 30 || fail "Shift+3 did not set the aspect"
sleep 1
# The first and last place of the first stretch of grey along a row or a
# column: the picture's edges.
grey_span() {  # file crop
  "$convert" "$1" -crop "$2" +repage -depth 8 txt:- |
    awk -F'[(),: ]+' 'NR > 1 && !ended { at = ($1 == 0 ? $2 : $1) + 0; r = $3; g = $4; b = $5;
      grey = r > 66 && r < 126 && g > 66 && g < 126 && b > 66 && b < 126;
      if (grey) { if (first == "") first = at; last = at } else if (first != "") ended = 1 }
      END { print first, last }'
}
span_of_width() {  # lowest highest: measures the picture's row span into gl gr
  local _
  for _ in $(seq 30); do
    shot "$work/now.png"
    read -r gl gr < <(grey_span "$work/now.png" "${sw}x1+0+$(( sh / 2 - 60 ))")
    [ -n "$gl" ] && [ $(( gr - gl + 1 )) -ge "$1" ] && [ $(( gr - gl + 1 )) -le "$2" ] && return 0
    sleep 0.1
  done
  return 1
}
hover() {  # x y: the pointer comes to rest there
  xdotool mousemove "$1" "$2"
  sleep 0.2
  xdotool mousemove_relative 0 1
}
# A still menu is redrawn in its new shape with its next picture, after a
# change of highlight; until then it may show stretched over the wide
# place. Either way it is 432 high, and points well inside each button are
# on it in both shapes.
span_of_width 570 770 || fail "no menu picture: grey from ${gl:-none} to ${gr:-none}"
read -r gt gb < <(grey_span "$work/now.png" "1x${sh}+$(( gl + 10 ))+0")
[ -n "$gt" ] && [ $(( gb - gt + 1 )) -ge 426 ] && [ $(( gb - gt + 1 )) -le 438 ] ||
  fail "the menu is not shown 432 high: grey from ${gt:-none} to ${gb:-none}"
place=$(( gr - gl + 1 > 700 ? gl : gl - 96 ))
hy=$(( gt + 440 * 432 / 576 ))
hover "$(( place + 500 ))" "$hy"
wait_pixel "$(( place + 500 ))" "$hy" "$yellow" 30 || fail "the pointer did not highlight the second button"
hover "$(( place + 272 ))" "$hy"
wait_pixel "$(( place + 272 ))" "$hy" "$yellow" 30 || fail "the pointer did not highlight the first button"
span_of_width 570 582 || fail "the menu is not shown 576 wide with bars: grey from ${gl:-none} to ${gr:-none}"
hx=$(( gl + 400 * 576 / 720 + 4 ))
hover "$hx" "$hy"
wait_pixel "$(( hx + 40 ))" "$hy" "$yellow" 30 || fail "the pointer at $hx,$hy did not highlight the second button"
no_alert "for the pointer"

stop_player "$player" "after SIGTERM while playing the disc"
echo "dvd_keys: ok"
