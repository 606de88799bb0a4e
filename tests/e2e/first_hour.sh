#!/usr/bin/env bash
# What a new user meets in the first hour, on the real player under X:
# the command line's own answers (help, version, no display), Esc closing
# only the window it is pressed in, window titles without internal names,
# the main window opening where it was left, a second start bringing the
# minimised player back, and a storm of termination signals that cannot
# stop the player from saving.
#   first_hour.sh VALMORA
set -euo pipefail
binary=$1
[ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
command -v xdotool >/dev/null || { echo "needs xdotool"; exit 77; }
unset QT_QPA_PLATFORM
source "$(dirname "$0")/lib.sh"
e2e_work "$binary"
chmod 700 "$work"
cd "$work"

# The id of a viewable window whose title matches the pattern, waiting up to 10 s.
window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 50); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
press() {  # window, keys...
  local id=$1; shift
  xdotool windowfocus --sync "$id"
  sleep 0.2
  xdotool key "$@"
}
geometry() {  # "x y w h" of a window
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}'
}
title='^Valmora Media Player'

# ---- the command line answers for itself
out=$("$work/valmora" --help) || fail "--help exited $?"
grep -q '^Usage: valmora' <<<"$out" || fail "--help printed no usage"
grep -q -- '--skin-check' <<<"$out" || fail "--help does not list --skin-check"
out=$("$work/valmora" -h) || fail "-h exited $?"
grep -q '^Usage: valmora' <<<"$out" || fail "-h printed no usage"
out=$("$work/valmora" --version) || fail "--version exited $?"
grep -Eq '^Valmora Media Player [0-9]+\.[0-9]+' <<<"$out" || fail "--version printed: $out"
[ ! -e "$work/valmora.ini" ] || fail "--help or --version started the player"
set +e
err=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/valmora" --info 2>&1 >/dev/null); code=$?
set -e
[ $code -eq 1 ] || fail "--info without a display exited $code"
[ "$err" = "valmora: cannot open display" ] || fail "without a display it said: $err"
set +e
err=$(DISPLAY=:7931 "$work/valmora" 2>&1 >/dev/null); code=$?  # a display nobody runs
set -e
[ $code -eq 1 ] || fail "an unreachable display exited $code"
[ "$err" = "valmora: cannot open display" ] || fail "with an unreachable display it said: $err"

# ---- Esc closes only its window; titles carry no internal names
"$work/valmora" &
player=$!
main=$(window "$title") || fail "no Main window"
! xwininfo -root -tree | grep -q '"fr[A-Z]' || fail "a window is titled with its internal name: $(xwininfo -root -tree | grep '"fr')"
press "$main" ctrl+F1
about=$(window '^About$') || fail "Ctrl+F1 showed no About window titled About"
press "$about" Escape
gone '^About$' || fail "Esc did not close About"
kill -0 $player 2>/dev/null || fail "Esc in About ended the player"
window "$title" >/dev/null || fail "Esc in About closed Main too"
press "$main" F10
prefs=$(window '^Preferences$') || fail "F10 showed no Preferences window"
press "$prefs" Escape
gone '^Preferences$' || fail "Esc did not close Preferences"
kill -0 $player 2>/dev/null || fail "Esc in Preferences ended the player"
# Esc in Main ends the player the normal way.
press "$main" Escape
for _ in $(seq 50); do kill -0 $player 2>/dev/null || break; sleep 0.1; done
! kill -0 $player 2>/dev/null || fail "Esc in Main did not end the player"
wait $player || fail "the player exited $? after Esc"
grep -q '^MainWindow=' "$work/valmora.ini" || fail "the main window's place was not saved"

# ---- Main opens where it was left (and back on the screen when it was off it)
sed -i 's/^MainWindow=.*/MainWindow=150,120,700,440/' "$work/valmora.ini"
"$work/valmora" &
player=$!
main=$(window "$title") || fail "no Main window on the second run"
sleep 0.3
[ "$(geometry "$main")" = "150 120 700 440" ] || fail "Main opened at $(geometry "$main"), not 150 120 700 440"
kill -TERM $player
wait $player || fail "the player exited $? after SIGTERM"
grep -q '^MainWindow=150,120,700,440' "$work/valmora.ini" || fail "the place was not kept: $(grep MainWindow "$work/valmora.ini")"
sed -i 's/^MainWindow=.*/MainWindow=5000,4000,700,440/' "$work/valmora.ini"
"$work/valmora" &
player=$!
main=$(window "$title") || fail "no Main window on the third run"
sleep 0.3
read -r x y w h <<<"$(geometry "$main")"
(( x >= 0 && y >= 0 && x + w <= 1280 && y + h <= 800 )) || fail "Main off the screen at $x,$y ${w}x$h"
kill -TERM $player
wait $player || true

# ---- minimised with the tray option on and no tray: a second start brings it back
grep -q '^MinimizeToTray=1' "$work/valmora.ini" || fail "the tray option is not on by default"
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
"$work/valmora" &
player=$!
main=$(window "$title") || fail "no Main window under a window manager"
press "$main" End
sleep 1
xprop -id "$main" WM_STATE | grep -q 'Iconic' || fail "End did not minimise Main: $(xprop -id "$main" WM_STATE)"
"$work/valmora"
sleep 1
xprop -id "$main" WM_STATE | grep -q 'Normal' || fail "a second start did not bring Main back: $(xprop -id "$main" WM_STATE)"
kill -TERM $player
wait $player || true
kill $wm; wait $wm 2>/dev/null || true

# ---- signals keep coming while the player saves
for i in $(seq 4000); do echo "/media/film_$i.avi"; done >"$work/big.lst"
rm -f "$work/valmora.ini" "$work/valmora.m3u"
for round in 1 2 3; do
  "$work/valmora" "$work/big.lst" &
  player=$!
  window "$title" >/dev/null || fail "no Main window with a long playlist"
  # As "timeout" or a session manager does: the whole group, again and again.
  while kill -TERM $player 2>/dev/null; do sleep 0.005; done
  set +e; wait $player; code=$?; set -e
  [ $code -eq 0 ] || fail "round $round: a second SIGTERM killed the player while it saved (exit $code)"
  [ -s "$work/valmora.ini" ] || fail "round $round: no settings saved"
  [ "$(grep -c '^/media/film_' "$work/valmora.m3u")" -eq 4000 ] || fail "round $round: the playlist was not saved whole"
  leftovers=$(ls "$work" | grep -E '^valmora\.(ini|m3u)\.' || true)
  [ -z "$leftovers" ] || fail "round $round: temporary files left: $leftovers"
done
# Three SIGINTs force the end at once, and still leave no temporary file.
"$work/valmora" "$work/big.lst" &
player=$!
window "$title" >/dev/null || fail "no Main window before the interrupts"
kill -INT $player; kill -INT $player; kill -INT $player
set +e; wait $player; code=$?; set -e
[ $code -eq 0 ] || [ $code -eq 130 ] || fail "three SIGINTs: exit $code"
leftovers=$(ls "$work" | grep -E '^valmora\.(ini|m3u)\.' || true)
[ -z "$leftovers" ] || fail "three SIGINTs left temporary files: $leftovers"
echo "first hour ok"
