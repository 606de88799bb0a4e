#!/usr/bin/env bash
# A start whose hand-over finds nobody to take it never drops its files:
# a player killed outright leaves its socket behind (the next start takes
# its place), and a player that holds the lock but does not answer gets a
# second player beside it, which plays the files itself.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
command -v flock >/dev/null || { echo "needs flock"; exit 77; }
e2e_work "$binary"
if [ -n "${DISPLAY:-}" ]; then unset QT_QPA_PLATFORM; else export QT_QPA_PLATFORM=offscreen; fi
cd "$work"
touch one.mp3 two.mp3 three.mp3

# A player killed outright: its socket stays, its lock goes with it.
start_player
wait_log "=== Application has been shown" 100 || fail "the first player did not come up"
sleep 0.5
kill -KILL "$player"
wait "$player" 2>/dev/null || true
[ -S "$work/ZRVCore" ] || fail "no socket left by the killed player (where does the hand-over live?)"

# The next start is the running player now and takes the socket over ...
: >"$log"
start_player one.mp3
wait_log "+TPlayer.LoadFile($work/one.mp3)" 100 || fail "the start after the killed player did not play its file"
wait_log "=== Application has been shown" 100 || fail "the start after the killed player did not come up"
sleep 0.5
# ... so a later start hands over to it.
"$work/valmora" two.mp3 || fail "hand-over to the player that took the place failed"
grep -qF "=WM_COPYDATA: " "$log" && grep -qF "|$work/valmora $work/two.mp3" "$log" \
  || fail "the player that took the place did not receive the hand-over"
stop_player "$player"
[ "$(grep -v '^#' "$work/valmora.m3u" | tr -d '\r')" = "$work/two.mp3" ] || fail "two.mp3 is not the playlist after the hand-over"

# A lock held by a player that does not answer (here: held by this script,
# with the killed player's socket file still lying there).
: >"$log"
start_player
wait_log "=== Application has been shown" 100 || fail "the third player did not come up"
sleep 0.5
kill -KILL "$player"
wait "$player" 2>/dev/null || true
exec 9>"$work/ValmoraMediaPlayer"
flock -n 9 || fail "the lock could not be taken for the test"
status=0
"$work/valmora" three.mp3 2>"$work/stderr" 9>&- &
second=$!
# The hand-over waits for a player still starting up (about 5 s), then the
# start plays the file itself instead of ending with success.
wait_log "+TPlayer.LoadFile($work/three.mp3)" 150 || fail "the file was dropped: nobody loaded three.mp3"
kill -0 "$second" 2>/dev/null || { wait "$second" || status=$?; fail "the start ended (status $status) instead of playing"; }
grep -q "^valmora: the running player could not be reached; playing here on its own" "$work/stderr" \
  || { cat "$work/stderr"; fail "no word on stderr about the failed hand-over"; }
grep -qF -- "-TAppManager.DoCreateMessenger(OnItsOwn)" "$log" || fail "the failed hand-over is not in the trace"
stop_player "$second"
exec 9>&-
grep -qF "$work/three.mp3" "$work/valmora.m3u" || fail "the playlist saved at the end lacks three.mp3"
echo "stale hand-over ok"
