#!/usr/bin/env bash
# Watches a film in the real player under X, without a window manager or
# with openbox: the logo shows while nothing plays; Enter makes the picture
# cover the whole screen (the colour bars reach every edge, nothing of the
# window around it shows, the window manager does not push it back); stay on
# top keeps the picture in the same window; the
# cursor goes after a second of rest and comes back on a move; the bottom
# panel rises at the bottom edge; the left panel opens the video settings
# above the picture; Esc returns to the window at the film's size (managed
# by the window manager again) and does not quit; brightness up brightens
# the picture; a file dropped on the picture replaces the playlist and plays;
# the next film of the playlist plays in full screen too, and the place
# saved then opens the next start whole on the screen.
#   watch.sh VALMORA MAKE_WATCH_MEDIA XPROBE none|openbox
set -euo pipefail
binary=$1 make_media=$2 xprobe=$3 wm=$4
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
e2e_work "$binary"
shots=${WATCH_SHOTS:-$work}

fail() { echo "FAIL ($wm): $*"; echo "--- log"; tail -n 40 "$log"; exit 1; }

read -r sw sh < <(screen_size)
# The film has the screen's shape, so in full screen it fills the screen.
fw=$(( sw / 4 )) fh=$(( sh / 4 ))
e2e_media "$make_media" "$fw" "$fh"

if [ "$wm" = openbox ]; then
  command -v openbox >/dev/null || { echo "no openbox"; exit 77; }
  start_openbox
fi

# Mean luminance (0..1000) of a crop WxH+X+Y of a screenshot.
luminance() {
  "$convert" "$1" -crop "$2" +repage -colorspace Gray -format "%[fx:int(1000*mean)]" info:
}
# The largest visible window of the player: its main window.
player_window() {
  local best="" area=0 id geometry w h
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    geometry=$(xdotool getwindowgeometry "$id" | awk '/Geometry:/ { print $2 }')
    w=${geometry%x*} h=${geometry#*x}
    if (( w * h > area )); then area=$(( w * h )) best=$id; fi
  done
  echo "$best"
}
cursor() { "$xprobe" cursor; }
# Waits up to $2 tenths of a second for the cursor to be $1.
wait_cursor() {
  for _ in $(seq "$2"); do
    [ "$(cursor)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
managed() { [ "$(xwininfo -id "$1" -tree | awk '/Parent window id:/ { print $4 }')" != "$(xwininfo -root | awk '/Window id:/ { print $4 }')" ]; }

# ---------------------------------------------------------------- the logo
start_player
wait_log "=== Application has been shown" 100 || fail "the player did not show"
sleep 1
main=$(player_window "$player")
[ -n "$main" ] || fail "no player window"
eval "$(xdotool getwindowgeometry --shell "$main")"
shot "$shots/logo.png"
# The built-in skin's picture area: 5 px border, 36 px title bar, the
# 300 px playlist on the right, the 84 px control bar below.
vx=$(( X + 5 )) vy=$(( Y + 41 )) vw=$(( WIDTH - 310 )) vh=$(( HEIGHT - 130 ))
backdrop=$(pixel "$shots/logo.png" $(( vx + 4 )) $(( vy + 4 )))
near "$backdrop" "10,11,14" || fail "the picture area is $backdrop, not the skin's video colour"
brightest=$("$convert" "$shots/logo.png" -crop "300x200+$(( vx + (vw - 300) / 2 ))+$(( vy + (vh - 200) / 2 ))" +repage \
  -colorspace Gray -format "%[fx:int(255*maxima)]" info:)
(( brightest > 180 )) || fail "no logo in the middle of the picture area (brightest $brightest)"
kill -TERM "$player"
wait "$player" || fail "the player did not end cleanly"

# ---------------------------------------------------------------- playing
start_player "$work/media/film.avi"
wait_log "$loaded_line" 150 || fail "film.avi did not load"
main=$(player_window "$player")
[ -n "$main" ] || fail "no player window"
left=$(( (sw - fw) / 2 )) top=$(( (sh - fh) / 2 ))
settle "$shots/playing.png" expect_bars "$shots/playing.png" "$left" $(( top + fh / 3 )) "$fw" ""
expect_bars "$shots/playing.png" "$left" $(( top + fh / 3 )) "$fw" "windowed at the film's size, centred"

press() { xdotool windowfocus --sync "$main" key "$@"; }

# ---------------------------------------------------------------- stay on top
# The window goes above the others and back; it stays the same window, and
# the picture keeps showing in it.
press a
wait_log "Execute(GUI.StayOnTop)" 100 || fail "A did not reach the player"
settle "$shots/ontop.png" expect_bars "$shots/ontop.png" "$left" $(( top + fh / 3 )) "$fw" ""
expect_bars "$shots/ontop.png" "$left" $(( top + fh / 3 )) "$fw" "on top"
xdotool getwindowname "$main" >/dev/null 2>&1 || fail "the window was made anew"
if [ "$wm" = openbox ]; then
  xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the window is not kept above"
fi
press a
wait_log "Execute(GUI.StayOnTop)" 100 2 || fail "the second A did not reach the player"
settle "$shots/ontop-off.png" expect_bars "$shots/ontop-off.png" "$left" $(( top + fh / 3 )) "$fw" ""
expect_bars "$shots/ontop-off.png" "$left" $(( top + fh / 3 )) "$fw" "no longer on top"
if [ "$wm" = openbox ]; then
  ! xprop -id "$main" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE || fail "the window is still kept above"
fi

# ---------------------------------------------------------------- full screen
press Return
wait_log "Execute(Video.FullScreen)" 100 || fail "Enter did not reach the player"
# The bars reach the top edge across the whole width, and the left and
# right edges; the bottom band's first block (dark blue) reaches the
# bottom-left corner. Nothing of the window around the picture shows.
fullscreen_shows() {
  local f=$shots/fullscreen.png corner still cb
  expect_bars "$f" 0 0 "$sw" "full screen, top edge"
  expect_bars "$f" 0 $(( sh / 3 )) "$sw" "full screen"
  near "$(pixel "$f" 0 $(( sh / 3 )))" "${bars[0]}" || fail "the left edge is not the white bar"
  near "$(pixel "$f" $(( sw - 1 )) $(( sh / 3 )))" "${bars[6]}" || fail "the right edge is not the blue bar"
  corner=$(pixel "$f" 0 $(( sh - 1 )))
  IFS=, read -r _ _ cb <<<"$corner"
  (( cb > 80 )) || fail "the bottom-left corner is $corner, not the pattern's blue block"
  still=$(pixel "$f" $(( sw * 3 / 10 )) $(( sh - 20 )))
  near "$still" "235,235,235" || fail "the bottom band's white block is $still"
}
settle "$shots/fullscreen.png" fullscreen_shows
sleep 1
[ "$(count_log "Execute(Video.FullScreen)")" -eq 1 ] || fail "one Enter toggled full screen more than once"
fullscreen_shows
eval "$(xdotool getwindowgeometry --shell "$main")"
(( X < 0 && Y < 0 && X + WIDTH > sw && Y + HEIGHT > sh )) \
  || fail "the window ($WIDTH x $HEIGHT at $X,$Y) does not reach beyond the screen"

# The cursor rests: gone after about a second; a move brings it back.
xdotool mousemove $(( sw / 2 )) $(( sh / 2 ))
sleep 0.3
[ "$(cursor)" = shown ] || fail "the cursor is hidden right after a move"
wait_cursor hidden 30 || fail "the cursor stayed after resting"
xdotool mousemove_relative 7 5
wait_cursor shown 5 || fail "the cursor did not come back on a move"

# The bottom edge raises the bottom panel over the picture; the cursor stays.
xdotool mousemove $(( sw / 2 )) $(( sh - 1 ))
sleep 0.6
shot "$shots/fullscreen-panel.png"
panel=$(pixel "$shots/fullscreen-panel.png" $(( sw * 3 / 10 )) $(( sh - 20 )))
IFS=, read -r pr pg pb <<<"$panel"
(( pr + pg + pb < 200 )) || fail "no bottom panel over the picture at the bottom edge ($panel)"
# Every button of the panel has a face for its state (a missing face shows
# as a red cross); the full-screen button shows its second state now.
marks=$("$convert" "$shots/fullscreen-panel.png" -crop "${sw}x80+0+$(( sh - 80 ))" +repage -fuzz 12% \
  -fill black +opaque "#FF0000" -fill white -opaque "#FF0000" -format "%[fx:int(1000000*mean)]" info:)
[ "$marks" -eq 0 ] || fail "the bottom panel shows a missing button face"
sleep 1.4
[ "$(cursor)" = shown ] || fail "the cursor went while over the bottom panel"

# Esc leaves full screen: the film's size, centred, managed again; the
# player goes on.
xdotool mousemove $(( sw / 2 )) $(( sh / 2 ))
press Escape
wait_log "Execute(Video.FullScreen)" 100 2 || fail "Esc did not leave full screen"
sleep 1
kill -0 "$player" 2>/dev/null || fail "Esc in full screen ended the player"
[ "$(count_log "Execute(Application.Exit)")" -eq 0 ] || fail "Esc in full screen asked the player to exit"
settle "$shots/back.png" expect_bars "$shots/back.png" "$left" $(( top + fh / 3 )) "$fw" ""
expect_bars "$shots/back.png" "$left" $(( top + fh / 3 )) "$fw" "back in the window"
if [ "$wm" = openbox ]; then managed "$main" || fail "the window manager did not take the window back"; fi
[ "$(cursor)" = shown ] || fail "the cursor is hidden in the window"

# ---------------------------------------------------------------- picture
crop="${fw}x$(( fh / 2 ))+$left+$top"
before=$(luminance "$shots/back.png" "$crop")
for i in 1 2 3 4; do press KP_Add; done
wait_log "Execute(Video.BrightnessUp)" 100 4 || fail "the keypad + did not brighten"
press equal equal
wait_log "Execute(Video.ZoomInc)" 100 2 || fail "= did not zoom"
brighter_shows() { (( $(luminance "$shots/brighter.png" "$crop") > before + 80 )); }
settle "$shots/brighter.png" brighter_shows
after=$(luminance "$shots/brighter.png" "$crop")
(( after > before + 80 )) || fail "brightness up did not brighten the picture ($before -> $after)"

# The video settings from the left panel, above the full-screen picture.
press Return
wait_log "Execute(Video.FullScreen)" 100 3 || fail "Enter did not go full screen again"
sleep 0.8
xdotool mousemove 5 $(( sh / 2 ))
sleep 0.5
xdotool mousemove 26 152 click 1
wait_log "Execute(GUI.ShowWindow(VideoProps))" 100 || fail "the left panel's video button did nothing"
sleep 0.8
props=$(window_sized "$player" 460x376) || fail "no video settings window"
shot "$shots/videoprops.png"
eval "$(xdotool getwindowgeometry --shell "$props")"
caption=$(pixel "$shots/videoprops.png" $(( X + 200 )) $(( Y + 20 )))
near "$caption" "34,38,46" || fail "the video settings window is not above the picture ($caption at its header)"
# Closed with its OK button; back to the picture and out of full screen.
xdotool mousemove $(( X + WIDTH - 64 )) $(( Y + HEIGHT - 33 )) click 1
sleep 0.5
press Escape
wait_log "Execute(Video.FullScreen)" 100 4 || fail "Esc did not leave full screen the second time"
sleep 0.8

# ---------------------------------------------------------------- drop
eval "$(xdotool getwindowgeometry --shell "$main")"
"$xprobe" drop "$main" $(( sw / 2 )) $(( sh / 2 )) "$work/media/drop.avi" || fail "the drop was refused"
wait_log "+TPlayer.LoadFile($work/media/drop.avi)" 50 || fail "the dropped file did not load"
wait_log "$loaded_line" 50 2 || fail "the dropped file did not finish loading"
dropped_shows() { near "$(pixel "$shots/dropped.png" $(( sw / 2 )) $(( sh / 2 )))" "0,255,0"; }
settle "$shots/dropped.png" dropped_shows
dropped_shows || fail "the dropped film does not show"

stop_player "$player"
grep -qF "$work/media/drop.avi" "$work/valmora.m3u" || fail "the dropped file is not in the playlist"
! grep -qF "$work/media/film.avi" "$work/valmora.m3u" || fail "the drop did not replace the playlist"

# ---------------------------------------------------------------- the next film
# Full screen stays when the playlist moves on; the place saved on the way
# out is the window's, whole on the screen, and the next start opens there.
: >"$log"
start_player "$work/media/film.avi" "$work/media/drop.avi"
wait_log "$loaded_line" 150 || fail "film.avi did not load for the next-film part"
main=$(player_window "$player")
press Return
wait_log "Execute(Video.FullScreen)" 100 || fail "Enter did not go full screen before the next film"
settle "$shots/before-next.png" expect_bars "$shots/before-next.png" 0 $(( sh / 3 )) "$sw" ""
press Next
wait_log "+TPlayer.LoadFile($work/media/drop.avi)" 100 || fail "PageDown did not move on to drop.avi"
wait_log "$loaded_line" 150 2 || fail "drop.avi did not load in full screen"
next_covers() {
  local at
  for at in "2 2" "$(( sw - 3 )) 2" "2 $(( sh - 3 ))" "$(( sw - 3 )) $(( sh - 3 ))" "$(( sw / 2 )) $(( sh / 2 ))"; do
    near "$(pixel "$shots/next.png" ${at% *} ${at#* })" "0,255,0" || return 1
  done
}
settle "$shots/next.png" next_covers
next_covers || fail "the next film does not cover the screen"
stop_player "$player" "after the next film in full screen"
IFS=, read -r px py pw ph < <(sed -n 's/^MainWindow=//p' "$work/valmora.ini" | tr -d '\r')
(( px >= 0 && py >= 0 && px + pw <= sw && py + ph <= sh )) \
  || fail "the saved place ($pw x $ph at $px,$py) is not inside the $sw x $sh screen"
start_player
wait_log "=== Application has been shown" 100 || fail "the player did not show after full screen"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$(player_window "$player")")"
(( X >= 0 && Y >= 0 && X + WIDTH <= sw && Y + HEIGHT <= sh )) \
  || fail "the next start opened at $WIDTH x $HEIGHT at $X,$Y, not inside the screen"
stop_player "$player" "after opening at the saved place"
echo "watch ($wm): ok"
