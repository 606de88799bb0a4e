#!/usr/bin/env bash
# A skin under edit ("--skin-dev FOLDER") on the real player: a bitmap
# recoloured with ImageMagick shows on screen shortly after it is saved
# (the time is measured and printed); a description that is no longer well
# formed keeps the skin on screen and prints the line of the flaw; fixing it
# applies the skin again, with the bitmap changed meanwhile. A song plays
# throughout: it keeps playing and keeps its position, and the playlist
# still holds the second song.
#   skin_dev.sh VALMORA DEFSKIN.zip
set -euo pipefail
binary=$1
defskin=$2
source "$(dirname "$0")/lib.sh"
need dbus-run-session playerctl ffmpeg import python3
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
mkdir "$work/media"
media=$work/media
out=$work/out.txt

ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=30" -c:a libmp3lame -b:a 64k \
  -metadata title="First Tone" "$media/one.mp3" || { echo "ffmpeg cannot make MPEG audio here"; exit 77; }
ffmpeg -v error -f lavfi -i "sine=frequency=660:duration=30" -c:a libmp3lame -b:a 64k \
  -metadata title="Second Tone" "$media/two.mp3"

# The built-in skin unpacked: the folder under edit.
skin=$work/skin
mkdir "$skin"
python3 -m zipfile -e "$defskin" "$skin"
[ -f "$skin/chrome.bmp" ] || fail "the built-in skin has no chrome.bmp"

pc() { playerctl -p valmora "$@"; }

# The share of the screen in one colour, in thousandths.
share() {  # file colour
  "$convert" "$1" -fill black +opaque "$2" -fill white -opaque "$2" -colorspace Gray -format "%[fx:int(1000*mean)]" info:
}

# Paints the window chrome one colour; the file is written beside and
# renamed over the old one, as editors save.
paint_chrome() {  # colour
  "$convert" "$skin/chrome.bmp" -fill "$1" -colorize 100% "BMP3:$skin/.chrome.bmp.new"
  mv "$skin/.chrome.bmp.new" "$skin/chrome.bmp"
}

# Screenshots until at least 5 thousandths of the screen are $1; prints
# the milliseconds from $2 (date +%s%N) to the end of that screenshot.
wait_colour() {  # colour start-ns
  local file=$work/wait.png now
  for _ in $(seq 60); do
    shot "$file"
    now=$(date +%s%N)
    if [ "$(share "$file" "$1")" -ge 5 ]; then
      echo $(( (now - $2) / 1000000 ))
      return 0
    fi
    sleep 0.05
  done
  return 1
}

start_player --skin-dev "$skin" "$media/one.mp3" "$media/two.mp3" >"$out" 2>&1
wait_log "-TSkinDev.Apply" 100 || fail "the skin under edit was not applied at start"
grep -q "^skin-dev: applied $skin" "$out" || { cat "$out"; fail "no report of the first apply"; }
wait_log "TSkinDev: watching $skin" 50 || fail "the folder is not watched"
wait_loaded one.mp3
for _ in $(seq 50); do [ "$(pc status 2>/dev/null)" = Playing ] && break; sleep 0.1; done
[ "$(pc status)" = Playing ] || fail "not playing"
loads=$(count_log "$loaded_line")
sleep 1.5

# 1. A recoloured bitmap shows.
shot "$work/before.png"
[ "$(share "$work/before.png" "#00C000")" -lt 5 ] || fail "green before the bitmap was painted"
before_pos=$(pc position | cut -d. -f1)
start=$(date +%s%N)
paint_chrome "#00C000"
took=$(wait_colour "#00C000" "$start") || { cat "$out"; fail "the recoloured bitmap never showed"; }
echo "recoloured bitmap on screen after $took ms (screenshot included)"
wait_log "[changed: chrome.bmp]" 30 || fail "the reload did not name the changed file"
# Screenshots of a busy shared machine take their time; the player's own
# part is in its report ("applied ... in N ms").
[ "$took" -le 2000 ] || fail "the change took $took ms to show"

# Playback went on through the reload, from where it was.
[ "$(pc status)" = Playing ] || fail "playback stopped by the reload"
after_pos=$(pc position | cut -d. -f1)
[ "$after_pos" -ge "$before_pos" ] || fail "position went back from $before_pos to $after_pos s"
[ "$(pc metadata xesam:title)" = "First Tone" ] || fail "another file plays after the reload"
[ "$(count_log "$loaded_line")" -eq "$loads" ] || fail "the reload loaded the file again"

# 2. A description that is no longer well formed: the skin on screen stays
# and the line is printed.
applied_count() { grep -c -- '-TSkinDev.Apply$' "$log" || true; }
applied=$(applied_count)
cp "$skin/interface.xml" "$work/interface.good"
python3 - "$skin/interface.xml" <<'PY'
import sys
path = sys.argv[1]
lines = open(path, encoding='utf-8').read().split('\n')
for i, line in enumerate(lines):
    if '<COLOR id="Chrome"' in line:
        lines[i] = line.replace('/>', '>')  # an element left open
        break
open(path, 'w', encoding='utf-8').write('\n'.join(lines))
PY
wait_log "-TSkinDev.Apply(Kept)" 50 || { cat "$out"; fail "the broken description was not refused"; }
grep -q "NOT applied $skin" "$out" || fail "the terminal was not told the skin stays"
grep -Eq "^  interface.xml is not well formed: line [0-9]+: " "$out" || { cat "$out"; fail "no line number printed"; }
grep -qE "TSkinDev:   interface.xml is not well formed: line [0-9]+" "$log" || fail "the trace lacks the finding"
# A bitmap saved while the description is broken is not applied either.
paint_chrome "#0000E0"
wait_log "-TSkinDev.Apply(Kept)" 50 2 || fail "the second change was not looked at"
shot "$work/broken.png"
[ "$(share "$work/broken.png" "#00C000")" -ge 5 ] || fail "the last good skin left the screen"
[ "$(share "$work/broken.png" "#0000E0")" -lt 5 ] || fail "a skin with a broken description was applied"
[ "$(applied_count)" -eq "$applied" ] || fail "a broken skin counted as applied"

# 3. Fixed again: the skin is applied, with the bitmap painted meanwhile.
start=$(date +%s%N)
cp "$work/interface.good" "$skin/interface.xml"
took=$(wait_colour "#0000E0" "$start") || { cat "$out"; fail "the fixed skin was not applied"; }
echo "fixed description on screen after $took ms"
[ "$(tail -n 20 "$out" | grep -c "^skin-dev: applied $skin")" -ge 1 ] || fail "no report of the fixed skin"

# The playlist is the one given: the next entry is the second song.
pos=$(pc position | cut -d. -f1)
[ "$pos" -ge "$after_pos" ] || fail "position went back to $pos s"
pc next
for _ in $(seq 100); do [ "$(pc metadata xesam:title 2>/dev/null)" = "Second Tone" ] && break; sleep 0.1; done
[ "$(pc metadata xesam:title)" = "Second Tone" ] || fail "the playlist lost its second entry"

stop_player "$player"
echo "--- the player's report"
cat "$out"
echo "PASS"
