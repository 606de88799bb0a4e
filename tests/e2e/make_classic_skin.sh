#!/usr/bin/env bash
# Draws a classic (Winamp 2 style) skin with ImageMagick: every sheet at its
# classic size, in plain recognisable colours, in BMP of 24, 8 (plain and
# run-length coded), 4 and 1 bits,
# with pledit.txt and region.txt; then packs it as a ".wsz".
#   make_classic_skin.sh FOLDER WSZ
# The main sheet is #3050A0 (a blue no other sheet uses); the region cuts
# the main window's top-left corner off.
set -euo pipefail
dir=$1
wsz=$2
mkdir -p "$dir"
cd "$dir"
bmp24() { local out=$1; shift; convert "$@" -type TrueColor BMP3:"$out"; }

# main.bmp, 24 bits: the blue face with a lighter display area.
convert -size 275x116 xc:'#3050A0' -fill '#101830' -draw 'rectangle 24,22 104,44' \
  -fill '#000000' -draw 'rectangle 109,24 266,36' -type TrueColor BMP3:main.bmp
# cbuttons.bmp, 4 bits (few colours): six buttons side by side, pressed row darker.
convert -size 136x36 xc:'#C8C8C8' -fill '#787878' -draw 'rectangle 0,18 135,35' \
  -fill '#204080' -draw 'rectangle 4,4 18,13' -fill '#208040' -draw 'rectangle 27,4 41,13' \
  -fill '#806020' -draw 'rectangle 50,4 64,13' -fill '#802020' -draw 'rectangle 73,4 87,13' \
  -fill '#602080' -draw 'rectangle 96,4 110,13' -fill '#208080' -draw 'rectangle 118,4 132,11' \
  -type Palette -depth 8 BMP3:cbuttons.bmp
# titlebar.bmp, 4 bits: a title strip and the small buttons.
convert -size 344x87 xc:'#203060' -fill '#E0E0E0' -draw 'rectangle 0,0 26,26' \
  -fill '#4060C0' -draw 'rectangle 27,0 301,13' -fill '#304880' -draw 'rectangle 27,15 301,28' \
  -colors 16 -type Palette BMP3:titlebar.bmp
# posbar.bmp, 4 bits: track and two thumbs.
convert -size 307x10 xc:'#404040' -fill '#E0C020' -draw 'rectangle 248,0 276,9' \
  -fill '#A08010' -draw 'rectangle 278,0 306,9' -colors 16 -type Palette BMP3:posbar.bmp
# volume.bmp and balance.bmp, 8 bits (balance run-length coded): 28
# backgrounds and the thumbs at y=422.
convert -size 68x433 gradient:'#206020-#A02020' -fill '#F0F0F0' -draw 'rectangle 0,422 13,432' \
  -fill '#F0F0F0' -draw 'rectangle 15,422 28,432' -type Palette -depth 8 -compress None BMP3:volume.bmp
convert -size 68x433 gradient:'#206020-#A02020' -fill '#F0F0F0' -draw 'rectangle 0,422 28,432' \
  -type Palette -depth 8 BMP3:balance.bmp
# playpaus.bmp, monoster.bmp, shufrep.bmp: 24 bits.
bmp24 playpaus.bmp -size 42x9 xc:'#000000' -fill '#00FF00' -draw 'rectangle 1,1 7,7' -fill '#FFFF00' -draw 'rectangle 10,1 16,7' \
  -fill '#FF0000' -draw 'rectangle 19,1 25,7'
bmp24 monoster.bmp -size 58x24 xc:'#002000' -fill '#00C000' -draw 'rectangle 0,0 57,11'
bmp24 shufrep.bmp -size 92x85 xc:'#909090' -fill '#505050' -draw 'rectangle 0,15 91,29' -draw 'rectangle 0,45 91,59' \
  -fill '#30A030' -draw 'rectangle 0,30 27,44'
# numbers.bmp, 1 bit: ten digits and a blank, white on black.
convert -size 99x13 xc:black -fill white -font DejaVu-Sans-Mono -pointsize 12 \
  -draw "text 0,11 '0'" -draw "text 9,11 '1'" -draw "text 18,11 '2'" -draw "text 27,11 '3'" \
  -draw "text 36,11 '4'" -draw "text 45,11 '5'" -draw "text 54,11 '6'" -draw "text 63,11 '7'" \
  -draw "text 72,11 '8'" -draw "text 81,11 '9'" -threshold 50% -type Bilevel BMP3:numbers.bmp
# text.bmp, 24 bits: 5x6 cells, each glyph a small bar so the title shows.
convert -size 155x18 xc:'#000000' -fill '#00E000' -draw 'rectangle 0,0 129,1' -draw 'rectangle 0,6 49,8' \
  -type TrueColor BMP3:text.bmp
# pledit.bmp, 4 bits.
convert -size 280x186 xc:'#404858' -fill '#6070A0' -draw 'rectangle 26,0 125,19' \
  -fill '#A03030' -draw 'rectangle 52,42 60,50' -type Palette -depth 8 BMP3:pledit.bmp
printf '[Text]\r\nNormal=#00FF00\r\nCurrent=#FFFFFF\r\nNormalBG=#000000\r\nSelectedBG=#0000C6\r\nFont=Arial\r\n' >pledit.txt
# The main window without its top-left 20x20 corner.
printf '[Normal]\r\nNumPoints=6\r\nPointList=20,0, 275,0, 275,116, 0,116, 0,20, 20,20\r\n' >region.txt
rm -f "$wsz"
zip -q -X "$wsz" ./*.bmp ./*.txt
