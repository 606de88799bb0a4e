#!/usr/bin/env bash
# Starts the real player in a folder of its own, ends it with a signal the
# way a terminal or the session manager does, and checks that its settings
# were saved and read back by a second run.
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
e2e_work "$binary"
if [ -n "${DISPLAY:-}" ]; then unset QT_QPA_PLATFORM; else export QT_QPA_PLATFORM=offscreen; fi

run_until_signal() {
  "$work/valmora" &
  local pid=$!
  sleep "$2"
  kill "-$1" "$pid"
  wait "$pid"
}

# Waits up to 10 s for a mapped top-level window whose name matches the
# pattern (the skin's "Main" window carries the application's title).
window_mapped() {
  local id
  for _ in $(seq 100); do
    for id in $(xwininfo -root -tree | grep -E "$1" | awk '{print $1}'); do
      xwininfo -id "$id" | grep -q 'Map State: IsViewable' && return 0
    done
    sleep 0.1
  done
  return 1
}

# The first start shows "Main" and writes no settings until it ends.
"$work/valmora" &
pid=$!
if [ -n "${DISPLAY:-}" ]; then
  window_mapped '"Valmora Media Player [0-9]' || { echo "no Main window mapped"; xwininfo -root -tree; exit 1; }
else
  sleep 1.5
fi
[ ! -e "$work/valmora.ini" ] || { echo "settings written before exit"; exit 1; }
kill -TERM "$pid"
wait "$pid"
grep -q '^FirstRun=No' "$work/valmora.ini" || { echo "settings not saved"; exit 1; }
grep -q '=== Application has been hidden' "$work/valmora.log" || { echo "no normal shutdown in the log"; exit 1; }
grep -q '^Language=' "$work/valmora.ini" || { echo "first-run defaults missing"; exit 1; }

# A value changed in the file survives the next run.
sed -i 's/^Volume=45/Volume=63/' "$work/valmora.ini"
run_until_signal INT 1.0
grep -q '^Volume=63' "$work/valmora.ini" || { echo "settings not read back"; exit 1; }
grep -q 'TEntityManager.Destroy: Entity holders left=' "$work/valmora.log" || { echo "registry not torn down"; exit 1; }
echo "start/stop ok"
