#!/usr/bin/env bash
# A classic skin drawn at test time (make_classic_skin.sh) as a ".wsz" in
# Skins/: "--skin-check" accepts it and lists its windows and controls, a
# broken archive gives a finding and no crash; the real player shows the
# main sheet cut to region.txt, and clicks at the classic coordinates
# (scaled with the window) pause, play, seek, stop and set the volume, as
# the desktop's media controls (MPRIS) see it.
#   classic_skin.sh VALMORA
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
need dbus-run-session playerctl ffmpeg xdotool zip
on_private_bus "$@"
unset QT_QPA_PLATFORM
e2e_work "$binary"
mkdir -p "$work/Skins" "$work/media"
"$here/make_classic_skin.sh" "$work/sheets" "$work/Skins/Test.wsz"

# The checker: accepted, with what it built.
report=$("$work/valmora" --skin-check "$work/Skins/Test.wsz" 2>/dev/null) || { echo "$report"; fail "--skin-check refused the skin"; }
for line in "WINDOW id=Main at 0,0 275x116" "BUTTON id=Play at 39,88 23x18 link=Player.Play" \
            "SLIDER id=Seek at 16,72 248x10 link=Player.Seek" "SLIDER id=Volume at 107,57 68x13 link=Audio.Volume" \
            "WINDOW id=PlayList at 0,0 275x232" "region.txt shapes the main window" "No problems found."; do
  grep -qF -- "$line" <<<"$report" || { echo "$report"; fail "--skin-check does not list \"$line\""; }
done
# A broken archive and a cut one: a finding, an exit status of 1, no crash.
printf 'PK\003\004 this is no archive' >"$work/Broken.wsz"
head -c 900 "$work/Skins/Test.wsz" >"$work/Cut.wsz"
for bad in Broken Cut; do
  status=0
  out=$("$work/valmora" --skin-check "$work/$bad.wsz" 2>/dev/null) || status=$?
  [ "$status" -eq 1 ] || { echo "$out"; fail "$bad.wsz: --skin-check exit status $status, expected 1"; }
done
grep -qF "no readable ZIP archive" <<<"$out$("$work/valmora" --skin-check "$work/Broken.wsz" 2>/dev/null || true)" \
  || fail "a broken archive is not reported as such"

# 20 s of audio to play.
ffmpeg -v error -f lavfi -i "sine=frequency=440:duration=20" -c:a libmp3lame -b:a 64k "$work/media/tone.mp3" \
  || { echo "ffmpeg cannot make MPEG audio here"; exit 77; }
printf '[Application]\nSkin=Test.wsz\n' >"$work/valmora.ini"
pc() { playerctl -p valmora "$@" 2>/dev/null || true; }
wait_output() {  # command tenths expected
  local got=
  for _ in $(seq "$2"); do
    got=$(eval "$1")
    [ "$got" = "$3" ] && return 0
    sleep 0.1
  done
  echo "\"$1\" printed \"$got\", expected \"$3\""
  return 1
}

start_player "$work/media/tone.mp3"
wait_loaded tone.mp3
wait_output "pc status" 50 Playing || fail "not playing"
grep -qF "OpenSkinAt: classic skin" "$log" || fail "the classic skin was not opened"

# The main window: its size tells the scale the classic coordinates take.
for _ in $(seq 50); do
  win=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1) && [ -n "$win" ] && break
  sleep 0.1
done
[ -n "${win:-}" ] || fail "no window"
eval "$(xdotool getwindowgeometry --shell "$win")"
[ $(( WIDTH * 116 )) -eq $(( HEIGHT * 275 )) ] || fail "the main window is ${WIDTH}x$HEIGHT, not the classic 275x116 shape"
left=$X top=$Y
at() { echo $(( left + $1 * WIDTH / 275 )) $(( top + $2 * HEIGHT / 116 )); }
click() { xdotool mousemove $(at "$1" "$2") click 1; sleep 0.3; }

# The main sheet's colour where no control lies; the corner region.txt cuts away shows the desktop.
settle "$work/shot.png" true
read -r px py < <(at 250 110)
near "$(pixel "$work/shot.png" "$px" "$py")" 48,80,160 || fail "main sheet colour missing at 250,110: $(pixel "$work/shot.png" "$px" "$py")"
read -r px py < <(at 4 4)
! near "$(pixel "$work/shot.png" "$px" "$py")" 48,80,160 || fail "region.txt did not cut the top-left corner"
read -r px py < <(at 44 92)   # the play button's mark on cbuttons.bmp
near "$(pixel "$work/shot.png" "$px" "$py")" 32,128,64 || fail "play button face missing: $(pixel "$work/shot.png" "$px" "$py")"

# Pause (62,88), play (39,88).
click 73 97
wait_output "pc status" 30 Paused || fail "the pause button did not pause"
click 50 97
wait_output "pc status" 30 Playing || fail "the play button did not play"

# Seek: the thumb's centre runs from 14 to 233 on the 248-pixel bar at 16,72;
# a click at 16+124 asks for about half of the 20 s.
click 140 77
pos=$(pc position); pos=${pos%.*}
[ "${pos:-0}" -ge 8 ] && [ "${pos:-0}" -le 13 ] || fail "seek bar click gave position ${pos:-?} s, expected about 10"

# Volume (107,57, 68 wide, the thumb's centre from 7 to 61): low, then high.
click 110 63
vol=$(pc volume)
awk -v v="$vol" 'BEGIN { exit !(v < 0.15) }' || fail "volume after a click near its left end is $vol"
click 172 63
vol=$(pc volume)
awk -v v="$vol" 'BEGIN { exit !(v > 0.9) }' || fail "volume after a click near its right end is $vol"

# Stop (85,88): paused at the start.
click 96 97
wait_output "pc status" 30 Paused || fail "the stop button did not stop"
pos=$(pc position); pos=${pos%.*}
[ "${pos:-9}" -le 1 ] || fail "stop left the position at $pos s"

stop_player "$player"
echo "PASS"
