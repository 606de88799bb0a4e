#!/usr/bin/env bash
# Soak: the real player plays a long playlist of short files, one after the
# other as its playlist advances by itself, and its resident memory, open
# descriptors, threads and the connections on its session bus are read
# every SOAK_EVERY files. The goal: after the warm-up (the first 100 files)
# memory stays within 10 % and descriptors and bus connections stay flat.
#
# The files (made once per run with ffmpeg, about a second each): AVI, MP4
# and Matroska where ffmpeg has the muxers, QuickTime ".mov" for the movie
# library's engine where libmpv is installed, audio only, and a few damaged
# and missing ones, which the playlist goes past by itself (a note tells of
# them). Runs under its own X server (xvfb-run) unless a display is there,
# and always on a session bus of its own.
#
#   bench/playback/soak.sh [path/to/valmora]
#   SOAK_FILES=300 SOAK_EVERY=50 SOAK_KINDS="avi mp4 mkv mov audio" SOAK_BAD=6
#
# Exit status: 0 measured (the verdict is printed), 1 the player died or
# stalled, 2 bad use, 77 skipped because a tool is missing.
set -euo pipefail
valmora=$(realpath -m "${1:-build/valmora}")
[ -x "$valmora" ] || { echo "no valmora at $valmora: build it or pass its path" >&2; exit 2; }
skip() { echo "skipped: $*"; exit 77; }
for tool in ffmpeg dbus-run-session gdbus; do
  command -v "$tool" >/dev/null || skip "$tool is missing"
done
if [ -z "${DISPLAY:-}" ]; then
  command -v xvfb-run >/dev/null || skip "xvfb-run is missing"
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$valmora"
fi
# Bus connections are counted on a bus that only the player uses.
[ -n "${VALMORA_SOAK_BUS:-}" ] || VALMORA_SOAK_BUS=1 exec dbus-run-session -- "$0" "$valmora"
unset QT_QPA_PLATFORM VALMORA_LIBMPV

files=${SOAK_FILES:-300}
every=${SOAK_EVERY:-50}
kinds=${SOAK_KINDS:-avi mp4 mkv mov audio}
bad=${SOAK_BAD:-6}
stall_s=${SOAK_STALL_S:-30}

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
cp "$valmora" "$work/valmora"
export HOME=$work TMPDIR=$work XDG_RUNTIME_DIR=$work
log=$work/valmora.log
media=$work/media
mkdir "$media"

# --- the media --------------------------------------------------------------
has_muxer() { ffmpeg -hide_banner -muxers 2>/dev/null | awk '{ print $2 }' | tr ',' '\n' | grep -qx "$1"; }
has_encoder() { ffmpeg -hide_banner -encoders 2>/dev/null | awk '{ print $2 }' | grep -qx "$1"; }
video_codec=mpeg4
has_encoder libx264 && video_codec=libx264
audio_codec=aac
has_encoder aac || audio_codec=mp2
pictures=(-f lavfi -i "testsrc=size=320x240:rate=25" -f lavfi -i "sine=frequency=440" -t 1)
made=()
declare -A clip
make_kind() {  # kind; sets clip[kind]
  local out
  case $1 in
    avi) out=$media/clip.avi; ffmpeg -v error "${pictures[@]}" -c:v mpeg4 -c:a pcm_s16le "$out" ;;
    mp4) out=$media/clip.mp4; has_muxer mp4 && ffmpeg -v error "${pictures[@]}" -c:v "$video_codec" -c:a "$audio_codec" "$out" ;;
    mkv) out=$media/clip.mkv; has_muxer matroska && ffmpeg -v error "${pictures[@]}" -c:v "$video_codec" -c:a "$audio_codec" "$out" ;;
    mov)
      # The movie library's engine takes ".mov"; without the library the
      # main engine would, which measures nothing new.
      out=$media/clip.mov
      { [ -e /usr/lib/x86_64-linux-gnu/libmpv.so.2 ] || ldconfig -p 2>/dev/null | grep -qF libmpv.so.2; } || return 1
      has_muxer mov && ffmpeg -v error "${pictures[@]}" -c:v "$video_codec" -c:a "$audio_codec" "$out" ;;
    audio)
      if has_encoder libmp3lame && has_muxer mp3; then
        out=$media/clip.mp3; ffmpeg -v error -f lavfi -i "sine=frequency=660" -t 1 -c:a libmp3lame "$out"
      else
        out=$media/clip.wav; ffmpeg -v error -f lavfi -i "sine=frequency=660" -t 1 "$out"
      fi ;;
    *) echo "unknown kind $1" >&2; exit 2 ;;
  esac || return 1
  clip[$1]=$out
}
for kind in $kinds; do
  if make_kind "$kind"; then made+=("$kind"); else echo "no $kind files (muxer, encoder or library missing)"; fi
done
[ ${#made[@]} -gt 0 ] || skip "ffmpeg made none of the kinds asked for"
# Damaged: a cut AVI and noise under a media name; missing: nothing there.
ffmpeg -v error "${pictures[@]}" -c:v mpeg4 -c:a pcm_s16le -f avi - | head -c 6000 >"$media/cut.avi" || true
head -c 20000 /dev/urandom >"$media/noise.avi"

# The playlist: the kinds in turn, the bad ones spread out between the
# sampling points.
list=$work/soak.m3u
bad_files=("$media/cut.avi" "$media/noise.avi" "$media/missing.avi")
bad_step=$(( bad > 0 ? files / bad : files + 1 ))
{
  echo "#EXTM3U"
  for i in $(seq 0 $(( files - 1 ))); do
    if [ "$bad" -gt 0 ] && [ $(( i % bad_step )) -eq $(( bad_step / 2 )) ] && [ $(( i / bad_step )) -lt "$bad" ]; then
      echo "${bad_files[$(( i / bad_step % 3 ))]}"
      continue
    fi
    kind=${made[$(( i % ${#made[@]} ))]}
    src=${clip[$kind]}
    name=$media/f$(printf %03d "$i").${src##*.}
    ln "$src" "$name" 2>/dev/null || cp "$src" "$name"
    echo "$name"
  done
} >"$list"
expected_bad=$(grep -cE "/(cut|noise|missing)\.avi$" "$list" || true)

# --- the run ----------------------------------------------------------------
count() { grep -cF -- "$1" "$log" 2>/dev/null || true; }
loads() { count "+TPlayer.LoadFile("; }
bus_connections() {
  # Every connection has one unique name; the query itself is one of them.
  local n
  n=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.ListNames | grep -o "':[0-9.]*'" | wc -l)
  echo $(( n - 1 ))
}
sample() {  # files
  local rss threads fds sockets
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
  threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
  fds=$(ls "/proc/$pid/fd" | wc -l)
  sockets=$(find "/proc/$pid/fd" -lname 'socket:*' 2>/dev/null | wc -l)
  printf '%6d %9.1f %5d %8d %8d %6d\n' "$1" "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$fds" "$sockets" "$threads" "$(bus_connections)"
  echo "$1 $rss $fds $threads $(bus_connections)" >>"$work/samples"
}

: >"$log"
start=$(date +%s)
"$work/valmora" "$list" >"$work/player.out" 2>&1 &
pid=$!
echo "valmora: $valmora"
echo "playlist: $files files of kinds ${made[*]} ($expected_bad damaged or missing), one second each"
printf '%6s %9s %5s %8s %8s %6s\n' files "RSS MiB" fds sockets threads "bus"
next_sample=1
last_loads=0
last_change=$(date +%s)
while :; do
  kill -0 "$pid" 2>/dev/null || { echo "the player ended after $(loads) files"; tail -n 30 "$log"; exit 1; }
  # Loads begun, and files gone past without one (a missing file).
  n=$(( $(loads) + $(count "OnLoadFromPlayList(NotFound)") ))
  if [ "$n" -ne "$last_loads" ]; then last_loads=$n; last_change=$(date +%s); fi
  if [ "$n" -ge "$next_sample" ]; then
    sample "$n"
    next_sample=$(( next_sample == 1 ? every : next_sample + every ))
  fi
  [ "$n" -lt "$files" ] || break
  if [ $(( $(date +%s) - last_change )) -ge "$stall_s" ]; then
    echo "stalled at file $n ($(sed -n "$(( n + 1 ))p" "$list")): no load for ${stall_s} s"
    tail -n 30 "$log"
    exit 1
  fi
  sleep 0.2
done
[ "$(tail -n 1 "$work/samples" | cut -d' ' -f1)" -ge "$files" ] || sample "$files"
elapsed=$(( $(date +%s) - start ))
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
echo "played $files files in ${elapsed} s; $(count "TAppManager.LoadOutcome(Failed)") gone past; player exit status $status"

# --- the verdict: after the warm-up, from the sample at 100 files (or the
# second sample, for a short run) to the last.
read -r _ rss0 fds0 threads0 bus0 < <(awk -v w=100 '$1 >= w { print; found = 1; exit } NR == 2 { second = $0 }
                                            END { if (!found) print second }' "$work/samples")
read -r _ rss1 fds1 threads1 bus1 < <(tail -n 1 "$work/samples")
growth=$(awk -v a="$rss0" -v b="$rss1" 'BEGIN { printf "%.2f", (b - a) * 100 / a }')
printf 'after warm-up: RSS %+.1f %% (%d -> %d KiB), fds %+d, threads %+d, bus connections %+d\n' \
  "$growth" "$rss0" "$rss1" $(( fds1 - fds0 )) $(( threads1 - threads0 )) $(( bus1 - bus0 ))
if awk -v g="$growth" 'BEGIN { exit !(g <= 10) }' && [ $(( fds1 - fds0 )) -le 2 ] && [ "$bus1" -le "$bus0" ]; then
  echo "goal met: memory within 10 %, descriptors and bus connections flat"
else
  echo "goal missed"
fi
