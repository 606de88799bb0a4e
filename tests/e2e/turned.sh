#!/usr/bin/env bash
# A film stored on its side with an orientation tag (as phones write upright
# films) stands up in the real player: the main engine and the movie
# library's engine each size the window for the upright 180x320 picture,
# centre it and show the red half on top, the blue half below; in full
# screen (Enter) the picture is upright too, taller than wide.
#   turned.sh VALMORA MAKE_TURNED_MEDIA
set -euo pipefail
binary=$1 make_media=$2
unset QT_QPA_PLATFORM VALMORA_LIBMPV
source "$(dirname "$0")/lib.sh"
need xdotool
e2e_work "$binary"
e2e_media "$make_media"

read -r sw sh < <(screen_size)
# Colours through a lossy codec and a colour conversion whose range and
# matrix the engine chooses: only the hue is certain.
red="255,0,0" blue="0,0,255"
is() {  # shot x y colour
  local IFS=, got want i
  read -r -a got <<<"$(pixel "$1" "$2" "$3")"
  read -r -a want <<<"$4"
  for i in 0 1 2; do
    if (( want[i] > 128 )); then (( got[i] > 150 )) || return 1; else (( got[i] < 110 )) || return 1; fi
  done
}

# The upright picture fills the Video control, which the window sizes to
# 180x320 and centres on the screen: red above, blue below, and the skin,
# not the picture, just left and right of it.
check_upright() {  # shot what
  local left=$(( (sw - 180) / 2 )) top=$(( (sh - 320) / 2 )) x y
  x=$(( left + 90 ))
  # The top row last: the title stands over it for a moment as the film starts.
  settle "$1" is "$1" "$x" $(( top + 20 )) "$red"
  for y in $(( top + 20 )) $(( top + 80 )) $(( top + 140 )); do
    is "$1" "$x" "$y" "$red" || fail "$2: $x,$y is $(pixel "$1" "$x" "$y"), expected red (the upper half)"
  done
  for y in $(( top + 180 )) $(( top + 240 )) $(( top + 300 )); do
    is "$1" "$x" "$y" "$blue" || fail "$2: $x,$y is $(pixel "$1" "$x" "$y"), expected blue (the lower half)"
  done
  for x in $(( left - 30 )) $(( left + 210 )); do
    ! is "$1" "$x" $(( top + 80 )) "$red" || fail "$2: the picture is wider than 180 at $x"
  done
}

for film in turned.mp4 turned.mov; do
  : >"$log"
  start_player "$work/media/$film"
  wait_loaded "$film"
  case $film in
    *.mp4) grep -qF "TGraphHelper.AnalyzeGraph:video 180x320 at 25.000000 fps, turned 90" "$log" \
             || fail "$film: the main engine did not take the upright size: $(grep -F AnalyzeGraph "$log")" ;;
    *.mov) grep -qF "TPlayerQT.DoLoadFile:Movie=180x320, turned 90" "$log" \
             || { grep -qF "TAppManager.MakeEngine=TPlayerQT" "$log" || { echo "$film: no movie library, skipped"; stop_player "$player"; continue; }
                  fail "$film: the movie engine did not take the upright size: $(grep -F Movie= "$log")"; } ;;
  esac
  check_upright "$work/${film%.*}.png" "$film"

  # Full screen (Enter): still upright, taller than wide, in the middle of
  # the screen.
  main=$(xdotool search --onlyvisible --pid "$player" 2>/dev/null | head -n 1 || true)
  [ -n "$main" ] || fail "$film: no player window"
  press_until_logged "$main" Return "Execute(Video.FullScreen)" 1 || fail "$film: Enter did not go full screen"
  full=$work/${film%.*}-full.png
  settle "$full" is "$full" $(( sw / 2 )) $(( sh / 4 )) "$red"
  is "$full" $(( sw / 2 )) $(( sh / 4 )) "$red" || fail "$film: full screen, the upper half is $(pixel "$full" $(( sw / 2 )) $(( sh / 4 )))"
  is "$full" $(( sw / 2 )) $(( sh * 3 / 4 )) "$blue" || fail "$film: full screen, the lower half is $(pixel "$full" $(( sw / 2 )) $(( sh * 3 / 4 )))"
  # An upright 9:16 picture on a wide screen leaves the sides to the black
  # around it.
  ! is "$full" $(( sw / 2 - sh * 9 / 32 - 40 )) $(( sh / 4 )) "$red" || fail "$film: full screen, the picture is too wide"
  stop_player "$player" "after SIGTERM ($film)"
  echo "$film: ok"
done
echo "turned: ok"
