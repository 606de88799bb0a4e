#!/usr/bin/env bash
# A second start hands its command line to the running player and ends at
# once without saving settings; a start with --new runs on its own.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
# Lock, socket and log of this test only. Only the running player empties
# the log; a start that hands over adds its records to it.
e2e_work "$binary"
if [ -n "${DISPLAY:-}" ]; then unset QT_QPA_PLATFORM; else export QT_QPA_PLATFORM=offscreen; fi

# Relative names are meant from the folder the second start runs in.
cd "$work"
touch "My Song.mp3" second.avi third.mp3 fourth.mp3

"$work/valmora" &
first=$!
sleep 1.5

start=$(date +%s%N)
"$work/valmora" "$work/My Song.mp3" second.avi
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -lt 4000 ] || { echo "second start took ${elapsed_ms} ms"; exit 1; }
grep -q "=WM_COPYDATA: [0-9]*|$work/|$work/valmora \"$work/My Song.mp3\" $work/second.avi" "$work/valmora.log" \
  || { echo "hand-over not received"; cat "$work/valmora.log"; exit 1; }
grep -q -- '-TAppManager.DoCreateMessenger(SecondCopy)' "$work/valmora.log" || { echo "second copy not reported"; exit 1; }
[ ! -e "$work/valmora.ini" ] || { echo "second copy saved settings"; exit 1; }
# The running player's own records are still there, header first, and it
# loads what it was handed.
head -n 1 "$work/valmora.log" | grep -q " |================$work/valmora.log" || { echo "log header gone"; head -n 3 "$work/valmora.log"; exit 1; }
grep -q "^$(printf %.8x "$first"):.*=== Application has been shown" "$work/valmora.log" \
  || { echo "the running player's records were wiped"; cat "$work/valmora.log"; exit 1; }
for _ in $(seq 50); do grep -qF "+TPlayer.LoadFile($work/My Song.mp3)" "$work/valmora.log" && break; sleep 0.1; done
grep -qF "+TPlayer.LoadFile($work/My Song.mp3)" "$work/valmora.log" || { echo "handed file not loaded"; exit 1; }

# A start with a temporary folder of its own finds the same player (the
# lock and the socket are in the user's runtime folder) and leaves its log
# alone.
mkdir "$work/othertmp"
lines=$(wc -l < "$work/valmora.log")
TMPDIR=$work/othertmp "$work/valmora" fourth.mp3 2>"$work/stderr" || { echo "start with another TMPDIR failed"; cat "$work/stderr"; exit 1; }
! grep -q "^valmora:" "$work/stderr" || { echo "start with another TMPDIR complained:"; cat "$work/stderr"; exit 1; }
grep -qF "=WM_COPYDATA: " "$work/valmora.log" && grep -qF "|$work/valmora $work/fourth.mp3" "$work/valmora.log" \
  || { echo "hand-over with another TMPDIR not received"; cat "$work/valmora.log"; exit 1; }
[ "$(wc -l < "$work/valmora.log")" -gt "$lines" ] && head -n 1 "$work/valmora.log" | grep -q " |================" \
  || { echo "the log was emptied by the start with another TMPDIR"; exit 1; }
# Hand it the first two back for what follows (later than half a second,
# so they replace the playlist).
sleep 0.6
"$work/valmora" "$work/My Song.mp3" second.avi

# --new runs beside the first one instead of handing over.
"$work/valmora" --new &
independent=$!
sleep 1.5
kill -0 "$independent" || { echo "--new instance did not stay up"; exit 1; }
kill -TERM "$independent"
wait "$independent"
[ -e "$work/valmora.ini" ] || { echo "settings not saved by the --new instance"; exit 1; }
rm "$work/valmora.ini" "$work/valmora.m3u"

# The first instance's playlist holds the handed-over files (it is saved
# beside the binary when that instance ends).
kill -TERM "$first"
wait "$first"
[ -e "$work/valmora.ini" ] || { echo "settings not saved by the first instance"; exit 1; }
[ "$(grep -v '^#' "$work/valmora.m3u" | tr -d '\r')" = "$work/My Song.mp3
$work/second.avi" ] || { echo "playlist after the hand-over:"; cat "$work/valmora.m3u"; exit 1; }

# A file manager opening a selection starts one process per file at once:
# the first to arrive replaces the playlist, the others add to it.
"$work/valmora" &
first=$!
sleep 1.5
"$work/valmora" third.mp3 &
third=$!
"$work/valmora" fourth.mp3 &
fourth=$!
wait "$third" "$fourth"
kill -TERM "$first"
wait "$first"
[ "$(grep -v '^#' "$work/valmora.m3u" | tr -d '\r' | sort)" = "$work/fourth.mp3
$work/third.mp3" ] || { echo "playlist after a selection of two:"; cat "$work/valmora.m3u"; exit 1; }

# Names with quotes, backslashes and leading dashes arrive exactly as given.
touch 'say "hi" now.avi' 'back\slash.avi' ./-dash.avi '"quoted".avi'
"$work/valmora" &
first=$!
sleep 1.5
"$work/valmora" 'say "hi" now.avi' 'back\slash.avi' -dash.avi '"quoted".avi'
kill -TERM "$first"
wait "$first"
expected="$work/say \"hi\" now.avi
$work/back\\slash.avi
$work/-dash.avi
$work/\"quoted\".avi"
[ "$(grep -v '^#' "$work/valmora.m3u" | tr -d '\r')" = "$expected" ] || { echo "playlist after handing over odd names:"; cat "$work/valmora.m3u"; exit 1; }
echo "hand-over ok"
