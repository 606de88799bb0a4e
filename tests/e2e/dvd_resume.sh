#!/usr/bin/env bash
# A disc starts where it was left, in its title: a DVD folder authored at
# test time with a 75 s title behind its menu; Enter plays the title, Right
# seeks to 0:40, the player quits; the store keeps the disc's folder, the
# title and the time, and the next start plays that title from 0:40 (read
# through playerctl on a private bus) and hands its note to the on-screen
# display (a disc's picture carries no text, so the trace tells it).
#   dvd_resume.sh VALMORA DVDCHECK MAKE_DVD
set -euo pipefail
binary=$1 checker=$2 make_dvd=$3
source "$(dirname "$0")/lib.sh"
need xdotool dbus-run-session playerctl
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
made=0
DVD_TITLE_SECONDS=75 "$make_dvd" "$work/films/LONG_FILM" plain || made=$?
[ $made -eq 0 ] || exit $made
cp "$checker" "$work/"
disc=$work/films/LONG_FILM
ifo=$disc/VIDEO_TS/VIDEO_TS.IFO
store=$work/valmora.resume
# One step of the seek keys lands well inside the title.
printf '[Seek]\r\nKeySeek=40\r\n' >"$work/valmora.ini"

pc() { playerctl -p valmora "$@"; }
seconds() { pc position 2>/dev/null | cut -d. -f1 || true; }
wait_position() {  # tenths low high
  local got=
  for _ in $(seq "$1"); do
    got=$(seconds)
    [ -n "$got" ] && [ "$got" -ge "$2" ] && [ "$got" -le "$3" ] && return 0
    sleep 0.1
  done
  echo "position $got s, expected $2..$3 s"
  return 1
}
main_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^LONG_FILM\$" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

start_player "$ifo"
wait_loaded "the disc"
main=$(main_window) || fail "no window titled LONG_FILM"
xdotool windowfocus --sync "$main"
# The menu's first button plays the title.
wait_log "DVD.InMenu" 50 || true
sleep 1
xdotool key Return
wait_position 80 1 20 || fail "Enter in the menu did not start the title"
xdotool key Right
wait_position 50 40 50 || fail "Right did not seek into the title"
sleep 1
stop_player "$player" "after seeking in the title"
line=$(grep -F "	$disc" "$store" || true)
[ -n "$line" ] || fail "the disc is not kept: $(cat "$store")"
IFS=$'\t' read -r ms title size path <<<"$line"
[ "$title" = 1 ] || fail "kept title $title, expected 1"
[ "$size" = "$(stat -c %s "$ifo")" ] || fail "kept size $size"
kept=$((ms / 1000))
[ "$kept" -ge 40 ] && [ "$kept" -le 52 ] || fail "kept at $kept s, expected 0:40..0:52"

: >"$log"
start_player "$ifo"
wait_loaded "the disc again"
wait_log "TResumePlayback.Resumed($ifo) at 0:00:" 80 || fail "the disc was not resumed"
grep -qF "in title 1" "$log" || fail "not resumed in title 1: $(grep -F TResumePlayback "$log")"
wait_position 50 "$kept" $((kept + 3)) || fail "the disc did not start again at $kept s"
wait_log "TOnScreenDisplay:Resumed at 0:00:" 30 || fail "no note for the on-screen display"
stop_player "$player" "after the resume"
echo "dvd_resume: ok"
