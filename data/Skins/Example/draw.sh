#!/usr/bin/env bash
# Draws example.png, the one picture of the example skin, with ImageMagick.
# Run it again after changing it; the picture is kept beside it so that the
# skin works without ImageMagick. Layout (x,y of the first frame, size):
#   Frame   0,0    21x21  the window: rounded corners in magenta (the mask)
#   Play    0,22   24x24  4 faces x 2 states: play, then pause
#   Prev    0,72   24x24  4 faces
#   Next    0,97   24x24  4 faces
#   Close   0,122  14x14  4 faces
#   Track   0,137  21x6   the slider track
#   Thumb   0,144  10x10  2 faces: normal, under the pointer
set -euo pipefail
cd "$(dirname "$0")"
faces=("#2A2F3A" "#3A4150" "#5B8CFF" "#22252C")   # normal, hover, pressed, disabled
ink=("#EEF0F4" "#FFFFFF" "#FFFFFF" "#5A5F6A")
args=(-size 100x155 xc:black)
# The window: a dark body with a blue rim; the corners outside the rim are
# magenta, which the mask makes transparent.
# Drawn without smoothing, so the corners are exactly magenta.
args+=(+antialias -fill "#FF00FF" -draw "rectangle 0,0 20,20"
       -fill "#1B1E25" -stroke "#5B8CFF" -draw "roundrectangle 0,0 20,20 5,5" -stroke none -antialias)
face() {  # x y w h face-index
  args+=(-fill "${faces[$5]}" -draw "roundrectangle $1,$2 $(($1+$3-1)),$(($2+$4-1)) 4,4")
}
for f in 0 1 2 3; do
  x=$((f * 25)); c=${ink[$f]}
  # play (state 0), pause (state 1)
  face $x 22 24 24 $f; args+=(-fill "$c" -draw "polygon $((x+8)),28 $((x+8)),40 $((x+18)),34")
  face $x 47 24 24 $f; args+=(-fill "$c" -draw "rectangle $((x+7)),53 $((x+10)),65" -draw "rectangle $((x+14)),53 $((x+17)),65")
  # previous, next
  face $x 72 24 24 $f; args+=(-fill "$c" -draw "rectangle $((x+6)),78 $((x+8)),90" -draw "polygon $((x+18)),78 $((x+18)),90 $((x+9)),84")
  face $x 97 24 24 $f; args+=(-fill "$c" -draw "polygon $((x+6)),103 $((x+6)),115 $((x+15)),109" -draw "rectangle $((x+16)),103 $((x+18)),115")
done
for f in 0 1 2 3; do
  x=$((f * 15)); c=${ink[$f]}
  args+=(-fill "${faces[$f]}" -draw "rectangle $x,122 $((x+13)),135"
         -stroke "$c" -strokewidth 2 -draw "line $((x+4)),126 $((x+9)),131" -draw "line $((x+9)),126 $((x+4)),131"
         -stroke none -strokewidth 1)
done
# The track: a groove; its middle column and row stretch.
args+=(-fill "#13151A" -draw "roundrectangle 0,137 20,142 2,2")
# The thumb, normal and under the pointer.
args+=(-fill "#BCC2CE" -draw "circle 4,148 4,144" -fill "#5B8CFF" -draw "circle 15,148 15,144")
convert "${args[@]}" -depth 8 -define png:color-type=2 example.png
