#!/usr/bin/env bash
# Peak memory while playing the 1080p H.264 film (30 s with AAC sound, made
# once): VmHWM from /proc/PID/status after 10 s of playback, just before the
# player is ended, for valmora and "mpv --vo=x11", with "gst-play-1.0"
# (ximagesink) beside them as the GStreamer reference. One X server for all
# (a private 2560x1600 Xvfb unless DISPLAY is set), so every picture is
# shown at 1:1. Each player gets an untimed warm-up run that must show a
# moving picture within PROBE_TIMEOUT_MS (15000), or it is left out; every
# run is checked to still show a moving picture when it is read. Runs
# alternate; prints every run, the medians and the ratios.
#
#   bench/playback/rss_vs_mpv.sh [path/to/valmora]     (RUNS=3)
set -euo pipefail
bench_id=d bench_what="peak RSS, 1080p"
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-3}
ensure_display 2560x1600 "$@"
bench_prepare "${1:-}"
make_film
load_note

names=(valmora)
command -v mpv >/dev/null && names+=(mpv) || echo "mpv is missing (scripts/setup --bench): left out"
command -v gst-play-1.0 >/dev/null && names+=(gst-play) \
  || echo "gst-play-1.0 is missing (scripts/setup --bench): left out"
commands_valmora=("$work/valmora" "$film")
commands_mpv=("${mpv_play[@]}" "$film")
commands_gst_play=("${gst_play[@]}" "$film")

# Prints the peak resident set in MiB after 10 s of playing the command.
measure() {
  local kib rc=0
  start_player "$@"
  sleep 10
  kib=$(awk '/^VmHWM:/ { print $2 }' "/proc/$player_pid/status" 2>/dev/null) || kib=""
  "$watch" moving --timeout 2000 >/dev/null || rc=$?
  stop_process "$player_pid"
  [ -n "$kib" ] || { echo "the player ended within 10 s" >&2; return 1; }
  [ $rc -eq 0 ] || { echo "no moving picture on the screen after 10 s" >&2; return 1; }
  awk -v k="$kib" 'BEGIN { printf "%.1f\n", k / 1024 }'
}

declare -A plays=() peaks=()
for name in "${names[@]}"; do
  declare -n command=commands_${name//-/_}
  if probe_moving "${command[@]}"; then
    plays[$name]=1
  else
    echo "$name: no moving picture on the screen within $probe_timeout_ms ms of starting it with $(basename "$film"): it is left out"
  fi
  unset -n command
done

for ((i = 1; i <= runs; i++)); do
  line="run $i:"
  for name in "${names[@]}"; do
    [ -n "${plays[$name]:-}" ] || continue
    declare -n command=commands_${name//-/_}
    mib=$(measure "${command[@]}") || { echo "$name: run $i failed" >&2; exit 1; }
    unset -n command
    peaks[$name]+="$mib "
    line+="   $name $mib MiB"
  done
  echo "$line"
done

result() { [ -n "${plays[$1]:-}" ] && median ${peaks[$1]} || echo "-"; }
echo "median peak RSS over $runs runs:"
for name in "${names[@]}"; do
  if [ -n "${plays[$name]:-}" ]; then printf '  %-9s %s MiB\n' "$name" "$(result "$name")"; else printf '  %-9s not measured\n' "$name"; fi
done
vm=$(result valmora)
valmora_text="$vm MiB"
[ -n "${plays[valmora]:-}" ] || valmora_text="not measured: no picture"
for peer in "${names[@]:1}"; do
  pm=$(result "$peer")
  echo "valmora/$peer $(ratio "$vm" "$pm")"
  summary_row d "peak RSS, 1080p" "$valmora_text" "$peer" "$pm MiB" "$(ratio "$vm" "$pm")" "-"
done
for name in "${names[@]}"; do [ -n "${plays[$name]:-}" ] || exit 1; done
