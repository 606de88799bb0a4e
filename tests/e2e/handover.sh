#!/usr/bin/env bash
# A second start hands its command line to the running player and ends at
# once without saving settings; a start with --new runs on its own.
set -euo pipefail
binary=$1
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$binary" "$work/valmora"
if [ -n "${DISPLAY:-}" ]; then unset QT_QPA_PLATFORM; else export QT_QPA_PLATFORM=offscreen; fi
# Lock, socket and log of this test only.
export TMPDIR=$work XDG_RUNTIME_DIR=$work
# The log is truncated by every start, so the second start's view of it is what remains.
touch "$work/valmora.log"

"$work/valmora" &
first=$!
sleep 1.5

start=$(date +%s%N)
"$work/valmora" "$work/My Song.mp3" second.avi
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$elapsed_ms" -lt 4000 ] || { echo "second start took ${elapsed_ms} ms"; exit 1; }
grep -q "=WM_COPYDATA: [0-9]*|$work/|$work/valmora \"$work/My Song.mp3\" second.avi" "$work/valmora.log" \
  || { echo "hand-over not received"; cat "$work/valmora.log"; exit 1; }
grep -q -- '-TAppManager.DoCreateMessenger(SecondCopy)' "$work/valmora.log" || { echo "second copy not reported"; exit 1; }
[ ! -e "$work/valmora.ini" ] || { echo "second copy saved settings"; exit 1; }

# --new runs beside the first one instead of handing over.
"$work/valmora" --new &
independent=$!
sleep 1.5
kill -0 "$independent" || { echo "--new instance did not stay up"; exit 1; }
kill -TERM "$independent" "$first"
wait "$independent" "$first"
[ -e "$work/valmora.ini" ] || { echo "settings not saved by the running instances"; exit 1; }
echo "hand-over ok"
