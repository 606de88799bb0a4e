# Shared by the scripts that drive the real player under X: a scratch folder
# the player runs from, waiting on its trace log, reading the screen back and
# ending the player. Sourced; the caller has set -euo pipefail.

# Ends the test as skipped (77) unless X and every tool named are there.
need() {  # tool...
  [ -n "${DISPLAY:-}" ] || { echo "needs an X display"; exit 77; }
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "needs $tool"; exit 77; }
  done
}

# Ends the test as skipped (77) unless the movie library is installed.
need_libmpv() {
  [ -e /usr/lib/x86_64-linux-gnu/libmpv.so.2 ] || ldconfig -p | grep -qF libmpv.so.2 || { echo "no libmpv.so.2"; exit 77; }
}

# Runs the calling script again on a session bus of its own, never the
# desktop's; returns at once when it already runs on one.
on_private_bus() {  # the script's arguments
  [ -n "${VALMORA_PRIVATE_BUS:-}" ] || VALMORA_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
}

# Makes $work, the folder that holds the player's copy, lock, socket,
# settings and trace log ($log); on exit every job left is ended and the
# folder removed.
e2e_work() {  # binary
  work=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
  cp "$1" "$work/valmora"
  export TMPDIR=$work XDG_RUNTIME_DIR=$work
  log=$work/valmora.log
  touch "$log"
}

# Makes the test's media in $work/media with the maker program $1 (and its
# further arguments); a maker's skip or failure ends the test with its status.
e2e_media() {  # maker [arguments after the folder]
  mkdir "$work/media"
  local made=0
  "$1" "$work/media" "${@:2}" || made=$?
  [ $made -eq 0 ] || exit $made
}

convert=/usr/bin/convert

fail() { echo "FAIL: $*"; echo "--- log"; tail -n 60 "$log"; exit 1; }

# Waits up to $2 tenths of a second for the log to hold $1 at least $3 times.
wait_log() {
  local count=${3:-1}
  for _ in $(seq "$2"); do
    [ "$(grep -cF -- "$1" "$log" || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}
count_log() { grep -cF -- "$1" "$log" || true; }

# Sends the key $2 to the window $1 until the log holds $3 at least $4
# times. A key sent while the window is still taking the focus can be lost,
# so it goes again, but only after the player has had 5 s to log it: a
# second key reaching a busy player would undo what the first one did.
press_until_logged() {  # window key line count
  local _
  for _ in 1 2 3; do
    xdotool windowfocus --sync "$1" key "$2"
    wait_log "$3" 50 "$4" && return 0
  done
  return 1
}

# Starts the player in the background on the arguments; its id is $player.
start_player() {
  "$work/valmora" "$@" &
  player=$!
}

# The trace lines of a load's outcome, acted on by the player.
loaded_line="-TAppManager.LoadOutcome(Loaded)"
failed_line="TAppManager.LoadOutcome(Failed)"

# Waits up to $1 tenths of a second for $2 (1 by default) load outcomes,
# loaded or failed.
wait_outcomes() {  # tenths [count]
  local want=${2:-1}
  for _ in $(seq "$1"); do
    [ $(( $(count_log "$loaded_line") + $(count_log "$failed_line") )) -ge "$want" ] && return 0
    sleep 0.1
  done
  return 1
}

# Waits for the first playlist entry ($1) to finish loading; fails when it
# did not, or when it finished with an error. $2 says in what conditions.
wait_loaded() {  # what [condition]
  wait_outcomes 150 || fail "$1 did not load${2:+ $2}"
  ! grep -qF -- "$failed_line" "$log" || fail "$1 failed to load${2:+ $2}"
}

# Ends the player with SIGTERM and fails unless it exits with status 0.
stop_player() {  # pid [what the failure says after the status]
  kill -TERM "$1"
  local status=0
  wait "$1" || status=$?
  [ "$status" -eq 0 ] || fail "exit status $status${2:+ $2}"
}

# "W H" of the screen.
screen_size() { xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1], d[2] }'; }

shot() { import -window root "$1"; }

# Screenshots into $1 until the check after it passes, for up to 5 s: a busy
# machine may take a while to show the change. The check runs in a subshell,
# so its failure here ends nothing; the caller checks the last shot again for
# the verdict.
settle() {  # file check...
  local file=$1 _
  shift
  for _ in $(seq 25); do
    shot "$file"
    ("$@") >/dev/null 2>&1 && return 0
    sleep 0.2
  done
  return 0
}

# "r,g,b" of the screen pixel at x,y in a screenshot.
pixel() {
  "$convert" "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}

# True when each channel of "r,g,b" is within 40 of the expected one.
near() {
  local IFS=,
  read -r r g b <<<"$1"
  read -r er eg eb <<<"$2"
  (( r - er < 40 && er - r < 40 && g - eg < 40 && eg - g < 40 && b - eb < 40 && eb - b < 40 ))
}

# A crop WxH+X+Y of a screenshot, as a checksum.
region_sum() {
  "$convert" "$1" -crop "$2" +repage rgb:- | md5sum | cut -d' ' -f1
}

# The colour bars of the test films, left to right.
bars=("235,235,235" "235,235,16" "16,235,235" "16,235,16" "235,16,235" "235,16,16" "16,16,235")
# Fails unless a screenshot shows the bars of a picture at left of width w,
# each at row y; match (near by default) compares a pixel with a bar.
expect_bars() {  # file left y w what [match]
  local file=$1 left=$2 y=$3 w=$4 what=$5 match=${6:-near} i x got
  for i in "${!bars[@]}"; do
    x=$(( left + (2 * i + 1) * w / 14 ))
    got=$(pixel "$file" "$x" "$y")
    "$match" "$got" "${bars[$i]}" || fail "$what: bar $i at $x,$y is $got, expected ${bars[$i]}"
  done
}

# Starts openbox on the display and waits until it manages it; it ends with
# the test's other jobs. Only one window manager per display: another one
# makes this one leave.
start_openbox() {
  openbox --sm-disable >/dev/null 2>&1 &
  # A loaded machine may take a while to start it.
  for _ in $(seq 150); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
    sleep 0.1
  done
  fail "openbox did not start"
}

# The visible window of W x H ($2) of the process $1, if any.
window_sized() {  # pid WxH
  local id
  for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    xdotool getwindowgeometry "$id" | grep -q "Geometry: $2" && { echo "$id"; return 0; }
  done
  return 1
}
