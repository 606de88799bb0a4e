#!/usr/bin/env bash
# QuickTime movies in the real player under X: the movie library's engine
# takes ".mov" (the trace names it), the colour bars show inside the skin's
# Video control, a click on the movie pauses it as a click on the control
# does, the end of the movie starts the playlist's next entry. With the
# library made unloadable the main engine plays the same movie. Movies
# whose size comes only with their first picture keep their window.
#   movie.sh VALMORA MAKE_MOVIE_MEDIA
set -euo pipefail
binary=$1 make_media=$2
unset QT_QPA_PLATFORM VALMORA_LIBMPV
source "$(dirname "$0")/lib.sh"
need
need_libmpv
e2e_work "$binary"
e2e_media "$make_media"

# True when each channel of "r,g,b" is on or off as in the expected one: the
# bars reach the screen through a lossy codec and a colour conversion whose
# range and matrix the engine chooses, so only each bar's hue is certain.
same_bar() {
  local IFS=, got want i
  read -r -a got <<<"$1"
  read -r -a want <<<"$2"
  for i in 0 1 2; do
    if (( want[i] > 128 )); then (( got[i] > 150 )) || return 1; else (( got[i] < 110 )) || return 1; fi
  done
}

read -r sw sh < <(screen_size)
left=$(( (sw - 320) / 2 )) top=$(( (sh - 240) / 2 ))

# The bars inside the Video control, which is the movie's size, centred.
check_bars() {
  shot "$1"
  expect_bars "$1" "$left" $(( top + 60 )) 320 "$2" same_bar
}

# --- the movie library's engine
start_player "$work/media/bars.mov" "$work/media/next.mov"
wait_loaded bars.mov
grep -qF -- "TAppManager.MakeEngine=TPlayerQT" "$log" || fail "the trace does not name the movie engine"
grep -qF -- "+TPlayerQT.DoLoadFile($work/media/bars.mov)" "$log" || fail "the movie engine did not load bars.mov"
sleep 0.8
check_bars "$work/qt1.png" "movie engine"

# A click on the movie pauses it: the picture holds.
band="200x40+$(( left + 60 ))+$(( top + 195 ))"
xdotool mousemove $(( left + 160 )) $(( top + 100 )) click 1
wait_log "Execute(Application.OpenPlayPause)" 30 1 || fail "a click on the movie was not taken"
sleep 0.5
shot "$work/paused1.png"
sleep 0.8
shot "$work/paused2.png"
[ "$(region_sum "$work/paused1.png" "$band")" = "$(region_sum "$work/paused2.png" "$band")" ] \
  || fail "the movie moves after a click paused it"

# A second click plays on; the end of the movie starts the next entry.
sleep 0.5
xdotool mousemove $(( left + 160 )) $(( top + 100 )) click 1
wait_log "Execute(Application.OpenPlayPause)" 30 2 || fail "the second click on the movie was not taken"
wait_log "+TPlayer.OnComplete" 80 || fail "the movie did not end"
wait_log "+TPlayerQT.DoLoadFile($work/media/next.mov)" 50 || fail "the next entry did not start"
wait_log "$loaded_line" 50 2 || fail "the next entry did not load"
stop_player "$player" "after SIGTERM"

# --- the library made unloadable: the main engine plays the movie
: >"$log"
VALMORA_LIBMPV= "$work/valmora" "$work/media/bars.mov" &
player=$!
wait_loaded bars.mov "without the library"
grep -qF -- "TAppManager.MakeEngine=TPlayerDS" "$log" || fail "the trace does not name the main engine"
! grep -qF -- "+TPlayerQT.DoLoadFile" "$log" || fail "the movie engine was used without its library"
sleep 0.8
check_bars "$work/ds1.png" "main engine"
stop_player "$player" "after SIGTERM"

# --- movies whose size comes only with their first picture (MPEG-4 part 2
# in QuickTime): they keep their window, take their size, and the player
# lives through a row of them.
if command -v ffmpeg >/dev/null; then
  for i in 1 2 3; do
    ffmpeg -v error -y -f lavfi -i "testsrc=size=400x300:rate=25" -f lavfi -i "sine=frequency=440" -t 1 \
      -c:v mpeg4 -c:a aac "$work/media/late$i.mov"
  done
  : >"$log"
  start_player "$work/media/late1.mov" "$work/media/late2.mov" "$work/media/late3.mov"
  wait_log "+TPlayerQT.DoLoadFile($work/media/late3.mov)" 150 || fail "the row of late-sized movies did not reach its end"
  wait_log "$loaded_line" 50 3 || fail "a late-sized movie did not load"
  grep -qF -- "Movie=0x0" "$log" && fail "a movie with a picture was taken for one without"
  kill -0 "$player" 2>/dev/null || fail "the player died in the row of late-sized movies"
  stop_player "$player" "after the late-sized movies"
fi
echo "ok"
