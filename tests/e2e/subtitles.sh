#!/usr/bin/env bash
# Subtitles and the text over the picture in the real player, on black films
# made here: an .srt beside the film shows light text in the lower part of
# the picture between its cue's times and none after; S turns it off; a
# Windows-1251 .srt draws the same glyphs as its UTF-8 twin; a Matroska
# subtitle track shows too; an offset of +2 s moves the text's appearance by
# 2 s. A key's note (M: mute) shows at the picture's top left at once and is
# gone within 2 s, in the window and in full screen.
#   subtitles.sh VALMORA
set -euo pipefail
binary=$1
unset QT_QPA_PLATFORM VALMORA_LIBMPV
source "$(dirname "$0")/lib.sh"
need xdotool ffmpeg iconv
e2e_work "$binary"
media=$work/media
mkdir "$media"

ffmpeg -v error -f lavfi -i "color=black:s=320x240:r=25" -t 16 -c:v mjpeg -q:v 3 "$media/film.mkv"
cp "$media/film.mkv" "$media/cyrillic.mkv"
printf '1\r\n00:00:01,000 --> 00:00:04,000\r\nПРИВЕТ МИР\r\n\r\n2\r\n00:00:05,000 --> 00:00:10,000\r\nВторая строка\r\n' \
  >"$media/film.srt"
printf '1\r\n00:00:01,000 --> 00:00:04,000\r\nПРИВЕТ МИР\r\n' | iconv -f UTF-8 -t CP1251 >"$media/cyrillic.srt"
mkdir "$media/inside"
printf '1\n00:00:01,000 --> 00:00:09,000\nInside the film\n' >"$media/inside/track.srt"
ffmpeg -v error -i "$media/film.mkv" -i "$media/inside/track.srt" -map 0 -map 1 -c copy -c:s srt "$media/track.mkv"

read -r sw sh < <(screen_size)
# The window centres its Video control, sized to the film, on the screen.
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))
lower="320x110+$left+$(( top + 125 ))"   # where subtitles stand
corner="200x70+$left+$top"                # where the notes stand

# Light pixels in a crop of a screenshot (the films are black).
light() { "$convert" "$1" -crop "$2" +repage -colorspace Gray -threshold 40% -format "%[fx:int(mean*w*h+0.5)]" info:; }
has_text() { (( $(light "$1" "$2") > 25 )); }
no_text() { (( $(light "$1" "$2") == 0 )); }
# The light pixels of a crop as a checksum: the glyphs' mask.
mask() { "$convert" "$1" -crop "$2" +repage -colorspace Gray -threshold 40% gray:- | md5sum | cut -d' ' -f1; }
# Milliseconds between two trace lines' stamps (days * 1e8, in hex).
stamp() { grep -m1 -F -- "$1" "$log" | cut -d: -f3; }
ms_between() { echo $(( ( 16#$(stamp "$2") - 16#$(stamp "$1") ) * 864 / 1000 )); }

player_window() { xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1; }

# --------------------------------------------- a file beside the film, S off
start_player "$media/film.mkv"
wait_loaded film.mkv
wait_log "TSubtitleTracks:film.srt: 2 cues, UTF-8" 20 || fail "film.srt was not read as UTF-8"
s=$work/shown.png
settle "$s" has_text "$s" "$lower"
has_text "$s" "$lower" || fail "no subtitle in the lower part of the picture ($(light "$s" "$lower") light pixels)"
utf8=$(mask "$s" "$lower")
grep -qF "TGraphHelper:subtitle at 1000 ms: shown" "$log" || fail "the first cue did not start at 1 s: $(grep -F 'subtitle at' "$log")"
wait_log "TGraphHelper:subtitle at 4000 ms: cleared" 60 || fail "the first cue did not end at 4 s"
s=$work/cleared.png
settle "$s" no_text "$s" "$lower"
no_text "$s" "$lower" || grep -qF "subtitle at 5000 ms: shown" "$log" || fail "text stayed after the cue's end"

# The note of a key: M mutes, and the note shows at once at the picture's
# top left and goes within 2 s.
wait_log "subtitle at 5000 ms: shown" 40 || fail "the second cue did not start"
window=$(player_window)
xdotool windowfocus --sync "$window"
# Screenshots as fast as they come after the key, until the note shows:
# the first that has it says how long it took (a screenshot itself takes
# a good part of that), the one 2 s after the key that it is gone.
note_shows() {  # crop what
  local start=$(date +%s%N) s=$work/note.png _
  for _ in $(seq 20); do
    shot "$s"
    has_text "$s" "$1" && break
  done
  has_text "$s" "$1" || fail "$2: the note did not show"
  echo "$2: the note was on screen $(( ($(date +%s%N) - start) / 1000000 )) ms after the key"
  sleep $(( 2 - ($(date +%s%N) - start) / 1000000000 ))
  s=$work/note-gone.png
  shot "$s"
  no_text "$s" "$1" || fail "$2: the note was still there 2 s after the key"
}
xdotool key m
note_shows "$corner" "window"
echo "note set $(ms_between "TEntityManager.Execute(Audio.Mute)" "TOnScreenDisplay:Mute") ms after the key was run"

# S: the only track, then none.
press_until_logged "$window" s "TViewingCommands:subtitles off" 1 || fail "S did not turn subtitles off"
s=$work/off.png
settle "$s" no_text "$s" "$lower"
no_text "$s" "$lower" || fail "S left the subtitle on the picture"
! grep -qF "subtitle at 10000 ms: cleared" "$log" || fail "the film reached the cue's end before S was checked"

# Full screen: the note stands at the top left of the whole-screen picture.
press_until_logged "$window" Return "Execute(Video.FullScreen)" 1 || fail "Enter did not go full screen"
sleep 1
full_left=$(( (sw - sh * 4 / 3) / 2 ))
full_corner="400x200+$full_left+0"
xdotool key m
note_shows "$full_corner" "full screen"
stop_player "$player" "after the UTF-8 film"
echo "beside, off, notes: ok"

# ------------------------------------------------- Windows-1251, same glyphs
# The charset of files that are not UTF-8 is the user's: Cyrillic here, as a
# Russian desktop's first start or the OSD page's switch sets it.
sed -i '/^\[Subtitles\]/,/^\[/ s/^Charset=.*/Charset=204/' "$work/valmora.ini"
grep -q '^Charset=204' "$work/valmora.ini" || fail "no subtitle charset in the saved settings"
: >"$log"
start_player "$media/cyrillic.mkv"
wait_loaded cyrillic.mkv
wait_log "TSubtitleTracks:cyrillic.srt: 1 cues, WINDOWS-1251" 20 || fail "cyrillic.srt was not read as Windows-1251: $(grep -F TSubtitleTracks "$log")"
s=$work/cyrillic.png
settle "$s" has_text "$s" "$lower"
has_text "$s" "$lower" || fail "the Windows-1251 subtitle did not show"
[ "$(mask "$s" "$lower")" = "$utf8" ] || fail "the Windows-1251 text's glyphs differ from the UTF-8 twin's"
stop_player "$player" "after the Windows-1251 film"
echo "charset: ok"

# ------------------------------------------------------- a Matroska track
: >"$log"
start_player "$media/track.mkv"
wait_loaded track.mkv
wait_log "TGraphHelper.RenderFile:subtitle stream" 20 || fail "the film's subtitle track was not found"
s=$work/track.png
settle "$s" has_text "$s" "$lower"
has_text "$s" "$lower" || fail "the film's own subtitle track did not show"
stop_player "$player" "after the film with a track"
echo "track: ok"

# --------------------------------------------------------- offset of +2 s
sed -i '/^\[Subtitles\]/,/^\[/ s/^Offset=.*/Offset=2,00/' "$work/valmora.ini"
grep -q '^Offset=2,00' "$work/valmora.ini" || fail "no subtitle offset in the saved settings"
: >"$log"
start_player "$media/film.mkv"
wait_loaded "film.mkv (offset)"
s=$work/offset.png
settle "$s" has_text "$s" "$lower"
has_text "$s" "$lower" || fail "with an offset, the subtitle did not show"
grep -qF "TGraphHelper:subtitle at 3000 ms: shown" "$log" \
  || fail "with +2 s the first cue did not start at 3 s: $(grep -F 'subtitle at' "$log")"
! grep -qF "subtitle at 1000 ms: shown" "$log" || fail "with +2 s the first cue still started at 1 s"
stop_player "$player" "after the offset film"
echo "offset: ok"
echo "subtitles: ok"
