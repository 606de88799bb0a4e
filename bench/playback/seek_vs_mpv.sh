#!/usr/bin/env bash
# Seek latency as a person meets it: from the key that seeks to the new
# picture on the screen, for valmora and mpv side by side in one run, both
# driven the same way from outside with xdotool on the 1080p H.264 film
# (30 s, a key frame every 2 s, made once) under one X server (a private
# 2560x1600 Xvfb unless DISPLAY is set).
#
# Each session starts the player, finds the moving picture on the screen,
# focuses the player's window and pauses with Space; then, SEEKS/SESSIONS
# times: plays a random 0.2-0.6 s burst (Space, Space), and presses Right
# or Left (randomly, kept inside the film), while bench_screen_watch waits
# for the paused picture to hold still, sends the key and times the change
# of the picture. valmora seeks 10 s with Right/Left; mpv is given the same
# bindings (--input-conf) and the same kind of seek: exact, unless valmora's
# settings ask for key-frame seeks ([Video] KeyFrameSeek=1). mpv draws no
# on-screen display, which would change the screen before the new frame.
# Sessions alternate between the players; the random choices repeat for
# both. Prints every seek, the medians and valmora / mpv.
#
#   bench/playback/seek_vs_mpv.sh [path/to/valmora]     (SEEKS=20 SESSIONS=2)
set -euo pipefail
bench_id=c bench_what="seek to visible frame"
source "$(dirname "$0")/lib.sh"
seeks=${SEEKS:-20}
sessions=${SESSIONS:-2}
need_tools mpv xdotool
ensure_display 2560x1600 "$@"
bench_prepare "${1:-}"
make_film
load_note
film_seconds=30 step=10

# The probe of valmora is also its first run, which writes its settings:
# they tell which kind of seek it makes.
declare -A plays=() latencies=()
if probe_moving "$work/valmora" "$film"; then
  plays[valmora]=1
else
  echo "valmora: no moving picture on the screen within $probe_timeout_ms ms of starting it with $(basename "$film"): it is left out"
fi
key_frame_seek=$(awk -F= '{ sub(/\r$/, "") } /^\[/ { section = $0 } section == "[Video]" && $1 == "KeyFrameSeek" { print $2 }' \
  "$work/valmora.ini" 2>/dev/null || true)
if [ "$key_frame_seek" = 1 ]; then hr_seek=no kind="key-frame"; else hr_seek=yes kind="exact"; fi
echo "valmora's settings ask for $kind seeks: mpv makes the same (--hr-seek=$hr_seek)"

printf 'RIGHT seek %d\nLEFT seek -%d\n' "$step" "$step" >"$work/mpv-input.conf"
commands_valmora=("$work/valmora" "$film")
commands_mpv=("${mpv_play[@]}" --input-conf="$work/mpv-input.conf" --hr-seek="$hr_seek"
  --osd-level=0 --no-osc --keep-open=yes "$film")
names_valmora="Valmora Media Player" names_mpv=""
if probe_moving "${commands_mpv[@]}"; then
  plays[mpv]=1
else
  echo "mpv: no moving picture on the screen within $probe_timeout_ms ms: it is left out"
fi

# The visible window of the process whose name holds $2.
player_window() {
  local window
  for window in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    [[ $(xdotool getwindowname "$window" 2>/dev/null) == *"$2"* ]] && { echo "$window"; return 0; }
  done
  return 1
}

key() { xdotool key --delay 0 "$@"; }
now_ms() { local t=${EPOCHREALTIME/[.,]/}; echo $((t / 1000)); }

# Ends the session's player with a message; false.
session_failed() {
  echo "$*" >&2
  stop_process "$player_pid"
  return 1
}

# One session of the named player: prints one latency in ms per line.
seek_session() {
  local name=$1 count=$2 seed=$3
  declare -n command=commands_$name title=names_$name
  local region x y w h window position since k direction ms rc burst t
  start_player "${command[@]}"
  region=$("$watch" moving --timeout "$probe_timeout_ms") || { session_failed "$name: no moving picture"; return 1; }
  read -r x y w h <<<"$region"
  window=$(player_window "$player_pid" "$title") || { session_failed "$name: no window to send keys to"; return 1; }
  xdotool mousemove 0 0 windowfocus "$window" 2>/dev/null || true
  sleep 0.2
  key space
  # Where the film stands, from the process start; a little behind that
  # for the time the player took to start.
  position=$(( $(now_ms) - player_start / 1000 - 500 ))
  RANDOM=$seed
  for ((k = 1; k <= count; k++)); do
    burst=$((200 + RANDOM % 401))
    t=$(now_ms)
    key space
    sleep "$(awk -v b="$burst" 'BEGIN { printf "%.3f", b / 1000 }')"
    key space
    position=$((position + $(now_ms) - t))
    if ((position + step * 1000 > (film_seconds - 5) * 1000)); then direction=Left
    elif ((position - step * 1000 < 1500)); then direction=Right
    elif ((RANDOM % 2)); then direction=Right
    else direction=Left
    fi
    rc=0
    ms=$("$watch" seek --region "$x,$y,$w,$h" --timeout 5000 -- xdotool key --delay 0 "$direction") || rc=$?
    case $rc in
      0) ;;
      4) session_failed "$name: the picture kept moving after Space: the player did not pause, or something beside the film keeps moving in the box watched ($x,$y ${w}x$h)"; return 1 ;;
      1) session_failed "$name: no new picture within 5 s of the key $direction"; return 1 ;;
      *) session_failed "$name: the seek could not be timed (status $rc)"; return 1 ;;
    esac
    if [ "$direction" = Right ]; then position=$((position + step * 1000)); else position=$((position - step * 1000)); fi
    printf '%s\n' "$ms"
    printf '  %-7s seek %2d %-5s to %5.1f s: %7.1f ms\n' "$name" "$k" "$direction" "$(awk -v p="$position" 'BEGIN { print p / 1000 }')" "$ms" >&2
  done
  stop_process "$player_pid"
}

per_session=$(( (seeks + sessions - 1) / sessions ))
for ((s = 1; s <= sessions; s++)); do
  for name in valmora mpv; do
    [ -n "${plays[$name]:-}" ] || continue
    out=$(seek_session "$name" "$per_session" "$((16 * s))") || { stop_all; echo "$name: session $s failed" >&2; exit 1; }
    latencies[$name]+="$out "
  done
done

result() { [ -n "${plays[$1]:-}" ] && median ${latencies[$1]} || echo "-"; }
vm=$(result valmora) mm=$(result mpv)
echo "median of $((per_session * sessions)) seeks ($kind): valmora $(shown "$vm" ms), mpv $(shown "$mm" ms), valmora/mpv $(ratio "$vm" "$mm")"
valmora_text="$vm ms"
[ -n "${plays[valmora]:-}" ] || valmora_text="not measured: no picture"
summary_row c "seek to visible frame" "$valmora_text" mpv "$mm ms" "$(ratio "$vm" "$mm")" "<= 1.00"
[ -n "${plays[valmora]:-}" ] && [ -n "${plays[mpv]:-}" ]
