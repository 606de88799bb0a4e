#!/usr/bin/env bash
# Authors a tiny DVD folder for the DVD engine's tests:
#   make_dvd.sh OUT_FOLDER [plain|jumppad|titlemenu|loop|twotitles]
# OUT_FOLDER/VIDEO_TS holds a disc whose first-play program jumps to the
# titleset's root menu: a still picture (2 s, held) on a grey background
# with two drawn buttons, green "play" (button 1, plays title 1 from the
# start) and blue "chapter 2" (button 2, plays title 1 from its second
# chapter). Selected buttons are painted yellow by the menu's highlight.
# Title 1 is 8 s of the test pattern with a tone, in two chapters of 4 s; its
# post command calls the root menu again.
# "jumppad" authors the same disc with jumppad="yes" (every jump goes
# through the video manager). "titlemenu" has the menu as the disc's title
# menu, in the video manager (both buttons play title 1 from its start),
# calls it after the title, and a titleset root menu without buttons. "loop" makes the first-play program jump to a
# video manager menu whose first command jumps to itself: the navigator
# turns that over forever and never shows a picture, the case the player's
# trial start is for. "twotitles" adds title 2, 6 s of a smaller test
# pattern on a red ground (rgb(192,0,0)) in the middle of the picture,
# and its menu's blue button plays title 2 instead of title 1's second
# chapter.
# DVD_TITLE_SECONDS makes title 1 that long instead of 8 s.
# Exit 77 when an authoring tool is missing (the tests skip).
set -euo pipefail
out=$1 variant=${2:-plain}
for tool in ffmpeg spumux dvdauthor; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 77; }
done
# ImageMagick itself, not a stand-in that only reads pictures.
convert=/usr/bin/convert
[ -x "$convert" ] || { echo "missing ImageMagick"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Button rectangles in the 720x576 frame (even rows, as subpictures want).
b1="120,400,320,480"
b2="400,400,600,480"
rect() { local IFS=,; read -r x0 y0 x1 y1 <<<"$1"; echo "$x0,$y0 $x1,$y1"; }
attrs() { local IFS=,; read -r x0 y0 x1 y1 <<<"$1"; echo "x0=\"$x0\" y0=\"$y0\" x1=\"$x1\" y1=\"$y1\""; }

length=${DVD_TITLE_SECONDS:-8}
ffmpeg -loglevel error -nostdin -f lavfi -i testsrc=size=720x576:rate=25:duration=$length \
  -f lavfi -i sine=frequency=440:sample_rate=48000:duration=$length \
  -target pal-dvd -aspect 4:3 -y "$work/title.mpg" &
title_job=$!
if [ "$variant" = twotitles ]; then
  ffmpeg -loglevel error -nostdin -f lavfi -i testsrc=size=360x288:rate=25:duration=6,pad=720:576:180:144:color=0xC00000 \
    -f lavfi -i sine=frequency=660:sample_rate=48000:duration=6 \
    -target pal-dvd -aspect 4:3 -y "$work/title2.mpg"
fi

"$convert" -size 720x576 xc:'rgb(96,96,96)' \
  -fill 'rgb(0,160,0)' -draw "rectangle $(rect "$b1")" \
  -fill 'rgb(0,0,200)' -draw "rectangle $(rect "$b2")" "$work/bg.png"
# The highlight: yellow over the whole button, transparent (black) elsewhere;
# a palette picture, as subpictures have four colours at most.
"$convert" -size 720x576 xc:black \
  -fill 'rgb(255,255,0)' -draw "rectangle $(rect "$b1")" -draw "rectangle $(rect "$b2")" \
  -type Palette -colors 2 PNG8:"$work/highlight.png"
"$convert" -size 720x576 xc:black \
  -fill 'rgb(255,0,255)' -draw "rectangle $(rect "$b1")" -draw "rectangle $(rect "$b2")" \
  -type Palette -colors 2 PNG8:"$work/select.png"

ffmpeg -loglevel error -nostdin -loop 1 -i "$work/bg.png" -f lavfi -i anullsrc=r=48000:cl=stereo -t 2 \
  -target pal-dvd -aspect 4:3 -y "$work/menu_plain.mpg"

cat >"$work/spumux.xml" <<EOF
<subpictures>
  <stream>
    <spu start="00:00:00.00" force="yes" transparent="000000"
         highlight="$work/highlight.png" select="$work/select.png">
      <button name="1" $(attrs "$b1") right="2"/>
      <button name="2" $(attrs "$b2") left="1"/>
    </spu>
  </stream>
</subpictures>
EOF
spumux -s 0 "$work/spumux.xml" <"$work/menu_plain.mpg" >"$work/menu.mpg" 2>"$work/spumux.log" \
  || { cat "$work/spumux.log"; exit 1; }

wait "$title_job"

jumppad="" vmgm_menus=""
case $variant in
  plain) ;;
  jumppad) jumppad=' jumppad="yes"' ;;
  # The first-play program's jump lands on a menu whose first command jumps
  # to that menu again: the navigator runs commands forever, no picture.
  # The menu is the disc's title menu, in the video manager.
  titlemenu) ;;
  twotitles) ;;
  loop) vmgm_menus="<menus><pgc><pre>jump menu 1;</pre><vob file=\"$work/menu_plain.mpg\"/></pgc></menus>" ;;
  *) echo "unknown variant $variant"; exit 2 ;;
esac
first_play="jump titleset 1 menu;"
[ "$variant" = loop ] && first_play="jump vmgm menu 1;"
titleset_menu="<pgc entry=\"root\">
        <vob file=\"$work/menu.mpg\" pause=\"inf\"/>
        <button name=\"1\">jump title 1;</button>
        <button name=\"2\">jump title 1 chapter 2;</button>
      </pgc>"
post="call menu;"
second_title=""
if [ "$variant" = twotitles ]; then
  titleset_menu=${titleset_menu/jump title 1 chapter 2;/jump title 2;}
  second_title="<pgc>
        <vob file=\"$work/title2.mpg\"/>
        <post>call menu;</post>
      </pgc>"
fi
if [ "$variant" = titlemenu ]; then
  vmgm_menus="<menus><video format=\"pal\" aspect=\"4:3\"/><pgc entry=\"title\">
        <vob file=\"$work/menu.mpg\" pause=\"inf\"/>
        <button name=\"1\">jump title 1;</button>
        <button name=\"2\">jump title 1;</button>
      </pgc></menus>"
  first_play="jump vmgm menu entry title;"
  # A root menu without buttons: the root-menu command shows it, not the
  # title menu.
  titleset_menu="<pgc entry=\"root\"><vob file=\"$work/menu_plain.mpg\" pause=\"inf\"/></pgc>"
  post="call vmgm menu entry title;"
fi
cat >"$work/dvd.xml" <<EOF
<dvdauthor dest="$out"$jumppad>
  <vmgm>
    $vmgm_menus
    <fpc>$first_play</fpc>
  </vmgm>
  <titleset>
    <menus>
      <video format="pal" aspect="4:3"/>
      $titleset_menu
    </menus>
    <titles>
      <video format="pal" aspect="4:3"/>
      <pgc>
        <vob file="$work/title.mpg" chapters="0,0:04"/>
        <post>$post</post>
      </pgc>
      $second_title
    </titles>
  </titleset>
</dvdauthor>
EOF
VIDEO_FORMAT=PAL dvdauthor -x "$work/dvd.xml" >"$work/dvdauthor.log" 2>&1 \
  || { cat "$work/dvdauthor.log"; exit 1; }
[ -f "$out/VIDEO_TS/VIDEO_TS.IFO" ] || { cat "$work/dvdauthor.log"; exit 1; }
