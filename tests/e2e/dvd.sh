#!/usr/bin/env bash
# A DVD folder played by the real player under X: the disc's first-play
# program brings up its menu inside the Video control (the picture at its
# 4:3 size, centred on the screen), the pointer over the second button
# moves the highlight there, and a click on it starts the title.
#   dvd.sh VALMORA DVDCHECK MAKE_DVD
set -euo pipefail
binary=$1 checker=$2 make_dvd=$3
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
need xdotool
e2e_work "$binary"
made=0
"$make_dvd" "$work/disc" || made=$?
[ $made -eq 0 ] || exit $made
cp "$checker" "$work/"

# Waits up to $4 tenths of a second for the screen pixel at $1,$2 to be near $3.
wait_pixel() {
  for _ in $(seq "$4"); do
    shot "$work/now.png"
    near "$(pixel "$work/now.png" "$1" "$2")" "$3" && return 0
    sleep 0.1
  done
  return 1
}

start_player "$work/disc/VIDEO_TS/VIDEO_TS.IFO"
wait_loaded "the disc"

# The picture is 720x576 at 4:3, shown at 768x576, centred on the screen;
# a point (x, y) of the disc's picture is at (left + x * 768 / 720, top + y).
read -r sw sh < <(screen_size)
left=$(( (sw - 768) / 2 )) top=$(( (sh - 576) / 2 ))
at() { echo "$(( left + $1 * 768 / 720 )) $(( top + $2 ))"; }
read -r b1x b1y < <(at 220 440)
read -r b2x b2y < <(at 500 440)
read -r bgx bgy < <(at 50 50)
grey="96,96,96" green="0,160,0" blue="0,0,200" yellow="255,255,0"

# The menu: grey with the first button highlighted, the second blue.
wait_pixel "$bgx" "$bgy" "$grey" 60 || fail "no menu background at $bgx,$bgy: $(pixel "$work/now.png" "$bgx" "$bgy")"
wait_pixel "$b1x" "$b1y" "$yellow" 30 || fail "first button not highlighted: $(pixel "$work/now.png" "$b1x" "$b1y")"
near "$(pixel "$work/now.png" "$b2x" "$b2y")" "$blue" || fail "second button is $(pixel "$work/now.png" "$b2x" "$b2y")"
cp "$work/now.png" "$work/menu.png"

# The pointer over the second button moves the highlight there.
xdotool mousemove "$b2x" "$b2y"
sleep 0.2
xdotool mousemove_relative 1 0
wait_pixel "$b2x" "$b2y" "$yellow" 30 || fail "hover did not highlight: $(pixel "$work/now.png" "$b2x" "$b2y")"
near "$(pixel "$work/now.png" "$b1x" "$b1y")" "$green" || fail "first button still $(pixel "$work/now.png" "$b1x" "$b1y")"

# A click there starts the title: the grey menu gives way to the test picture.
xdotool click 1
for _ in $(seq 50); do
  shot "$work/now.png"
  ! near "$(pixel "$work/now.png" "$bgx" "$bgy")" "$grey" && ! near "$(pixel "$work/now.png" "$b2x" "$b2y")" "$yellow" && break
  sleep 0.1
done
near "$(pixel "$work/now.png" "$bgx" "$bgy")" "$grey" && fail "the title did not start: still the menu"
sleep 1
shot "$work/title1.png"
sleep 0.5
shot "$work/title2.png"
picture="768x576+$left+$top"
[ "$(region_sum "$work/title1.png" "$picture")" != "$(region_sum "$work/title2.png" "$picture")" ] || fail "the title does not play"

stop_player "$player" "after SIGTERM while playing the disc"
echo "dvd: ok"
