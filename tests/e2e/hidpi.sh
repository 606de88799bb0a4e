#!/usr/bin/env bash
# A skin on a high-density screen (QT_SCALE_FACTOR=2), on the real player
# under X, with a skin made here: its background has a double-size picture
# of another colour, which must be the one shown; a one-pixel checkerboard
# without one must come out as 2 x 2 blocks, never grey; the window's cut
# corner and the buttons' hit areas must be twice their skin size, clicks
# just inside and just outside each edge telling through the trace log.
# The same skin at ratio 1 shows the plain bitmap.
#   hidpi.sh VALMORA
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
need xdotool xwininfo import compare
unset QT_QPA_PLATFORM
e2e_work "$binary"
cd "$work"

# ---- the skin: bitmaps made with ImageMagick, all PNG
skin=$work/Skins/Test
mkdir -p "$skin"
# Background: red with a 10 x 10 cut corner; its double picture blue with
# the corner at twice the size.
$convert -size 160x100 xc:'#C00000' -fill '#FF00FF' -draw 'rectangle 0,0 9,9' "$skin/bg.png"
$convert -size 320x200 xc:'#0000C0' -fill '#FF00FF' -draw 'rectangle 0,0 19,19' "$skin/bg@2x.png"
# A one-pixel checkerboard of black and white, no double picture.
$convert -size 16x16 pattern:gray50 -type TrueColor "$skin/checker.png"
# Four green button faces of 20 x 20, one pixel apart.
$convert -size 83x20 xc:'#00A000' "$skin/btn.png"
cat >"$skin/interface.xml" <<'EOF'
<SKIN>
  <IMAGE id="bg" file="bg.png"><AREA id="Whole" Pos="0,0" Size="160,100" Mask="Color,#FF00FF"/></IMAGE>
  <IMAGE id="checker" file="checker.png"/>
  <IMAGE id="btn" file="btn.png"><AREA id="Face" Pos="0,0" Size="20,20" Repeat="4,1"/></IMAGE>
  <WINDOW id="Main" Size="160,100" BG="bg.Whole">
    <PANEL id="Checker" Pos="20,20" Size="16,16" BG="checker"/>
    <BUTTON id="Left" Pos="60,20" Size="20,20" BG="btn.Face" Link="GUI.ToggleControl(EdgeLeft)"/>
    <BUTTON id="Right" Pos="100,20" Size="20,20" BG="btn.Face" Link="GUI.ToggleControl(EdgeRight)"/>
    <BUTTON id="Low" Pos="60,60" Size="20,20" BG="btn.Face" Link="GUI.ToggleControl(EdgeLow)"/>
  </WINDOW>
</SKIN>
EOF
# The plain checkerboard at twice the size, pixel for pixel.
$convert "$skin/checker.png" -sample 200% "$work/checker2.png"

settings() {  # left top
  printf '[Application]\nSkin=Test\nMainWindow=%s,%s,160,100\n' "$1" "$2" >"$work/valmora.ini"
}

# The Main window's "x y" on the screen, waiting up to 10 s for it.
main_origin() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --pid "$player" --name '^Valmora Media Player' 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      xwininfo -id "$id" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'
      return 0
    fi
    sleep 0.1
  done
  return 1
}

is_blue() { near "$1" "0,0,192"; }
is_red() { near "$1" "192,0,0"; }

# ---- ratio 1: the plain bitmap, the corner cut 10 x 10
settings 40 40
QT_SCALE_FACTOR=1 start_player
read -r x0 y0 <<<"$(main_origin)" || fail "no Main window at ratio 1"
wait_log "Device pixel ratio 1" 50 || fail "the player did not run at ratio 1"
settle "$work/one.png" bash -c "$(declare -f pixel near is_red); convert=$convert; is_red \$(pixel $work/one.png $((x0 + 100)) $((y0 + 80)))"
got=$(pixel "$work/one.png" $((x0 + 100)) $((y0 + 80)))
is_red "$got" || fail "ratio 1: the background is $got, not the plain bitmap's red"
got=$(pixel "$work/one.png" $((x0 + 10)) $((y0 + 5)))
is_red "$got" || fail "ratio 1: just right of the cut corner is $got"
got=$(pixel "$work/one.png" $((x0 + 9)) $((y0 + 5)))
! is_red "$got" || fail "ratio 1: the cut corner shows the background"
stop_player "$player" "at ratio 1"

# ---- ratio 2
: >"$log"
settings 40 40
QT_SCALE_FACTOR=2 start_player
read -r x0 y0 <<<"$(main_origin)" || fail "no Main window at ratio 2"
wait_log "Device pixel ratio 2" 50 || fail "the player did not run at ratio 2"
settle "$work/two.png" bash -c "$(declare -f pixel near is_blue); convert=$convert; is_blue \$(pixel $work/two.png $((x0 + 200)) $((y0 + 160)))"

# The double picture, not the bitmap.
got=$(pixel "$work/two.png" $((x0 + 200)) $((y0 + 160)))
is_blue "$got" || fail "ratio 2: the background is $got, not the double picture's blue"

# The window's shape at twice the size: the 10 x 10 corner is 20 x 20.
for at in "19 5" "5 19" "19 19" "0 0"; do
  read -r dx dy <<<"$at"
  got=$(pixel "$work/two.png" $((x0 + dx)) $((y0 + dy)))
  ! is_blue "$got" || fail "ratio 2: the cut corner at +$dx,+$dy shows the window ($got)"
done
for at in "20 5" "5 20" "20 20"; do
  read -r dx dy <<<"$at"
  got=$(pixel "$work/two.png" $((x0 + dx)) $((y0 + dy)))
  is_blue "$got" || fail "ratio 2: +$dx,+$dy beside the cut corner is $got, not the window"
done

# The checkerboard: 2 x 2 blocks of black and white, exactly, no grey.
$convert "$work/two.png" -crop 32x32+$((x0 + 40))+$((y0 + 40)) +repage "$work/checker-shown.png"
diff=$(compare -metric AE "$work/checker-shown.png" "$work/checker2.png" null: 2>&1 || true)
[ "$diff" = "0" ] || fail "ratio 2: the checkerboard differs from its 2 x 2 blocks in $diff pixels ($($convert "$work/checker-shown.png" -unique-colors txt:- | tail -n +2 | awk '{print $3}' | tr '\n' ' '))"

# Hit areas: one click just outside an edge does nothing, one just inside
# runs the button's link.
click_edge() {  # what x y (outside) x y (inside) link
  local what=$1 ox=$2 oy=$3 ix=$4 iy=$5 line="TEntityManager.Execute($6)"
  xdotool mousemove $((x0 + ox)) $((y0 + oy)) click 1
  sleep 0.5
  [ "$(count_log "$line")" -eq 0 ] || fail "ratio 2: a click outside the $what edge (+$ox,+$oy) ran $6"
  xdotool mousemove $((x0 + ix)) $((y0 + iy)) click 1
  wait_log "$line" 50 || fail "ratio 2: a click inside the $what edge (+$ix,+$iy) did not run $6"
}
# Skin pixels 60..79 across and 20..39 down are screen pixels 120..159 and 40..79.
click_edge left 119 60 120 60 "GUI.ToggleControl(EdgeLeft)"
click_edge right 240 60 239 60 "GUI.ToggleControl(EdgeRight)"
click_edge top 140 119 140 120 "GUI.ToggleControl(EdgeLow)"
[ "$(count_log "TEntityManager.Execute(GUI.ToggleControl(EdgeLow))")" -eq 1 ] || fail "ratio 2: the low button ran twice"
xdotool mousemove $((x0 + 140)) $((y0 + 160)) click 1
xdotool mousemove $((x0 + 140)) $((y0 + 159)) click 1
wait_log "TEntityManager.Execute(GUI.ToggleControl(EdgeLow))" 50 2 || fail "ratio 2: a click inside the bottom edge did not run"
sleep 0.5
[ "$(count_log "TEntityManager.Execute(GUI.ToggleControl(EdgeLow))")" -eq 2 ] || fail "ratio 2: a click below the bottom edge ran the link"
stop_player "$player" "at ratio 2"

# ---- a fractional ratio is rounded to a whole one
: >"$log"
QT_SCALE_FACTOR=1.5 start_player
wait_log "Device pixel ratio 2" 100 || fail "ratio 1.5 was not rounded to 2: $(grep 'Device pixel ratio' "$log")"
stop_player "$player" "at ratio 1.5"
echo "hidpi: ok"
