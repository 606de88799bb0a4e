# Shared by the whole-player benchmarks in this folder; sourced, never run.
#
# Every script takes [path/to/valmora] (default build/valmora). Its helpers
# (bench_screen_watch, bench_bare_window) are looked for in bench/playback/
# of the same build folder, or in VALMORA_BENCH_TOOLS, and built there when
# missing; the media is made once and cached in media/ beside them.
# Players are seen only through the screen: on a display of your own, keep
# anything else that moves or shows colour bars off it.
# Exit status of a script: 0 every player measured, 1 a player (valmora
# while it cannot show a film) or a measurement failed, 2 bad use,
# 77 skipped because a tool is missing.

# How long any player may take to show its first picture before it is
# reported as not playing.
probe_timeout_ms=${PROBE_TIMEOUT_MS:-15000}

skip() {
  echo "skipped: $*"
  [ -z "${BENCH_SUMMARY:-}" ] || printf '%s|%s|skipped: %s\n' "$bench_id" "$bench_what" "$*" >>"$BENCH_SUMMARY"
  exit 77
}

need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || skip "$tool is missing (scripts/setup --bench installs it)"
  done
}

# Runs the calling script again under a private X server of the given size
# unless a display is already there, and ends with its status: xvfb-run
# sometimes replaces that with a failure of its own clean-up.
ensure_display() {
  local size=$1
  shift
  if [ -z "${DISPLAY:-}" ]; then
    need_tools xvfb-run
    local status_file rc=0
    status_file=$(mktemp)
    BENCH_STATUS_FILE=$status_file xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$@" || rc=$?
    [ ! -s "$status_file" ] || rc=$(<"$status_file")
    rm -f "$status_file"
    exit "$rc"
  fi
  unset QT_QPA_PLATFORM
  trap on_exit EXIT
}

on_exit() {
  local rc=$?
  stop_all
  [ -z "${work:-}" ] || rm -rf "$work"
  [ -z "${BENCH_STATUS_FILE:-}" ] || echo "$rc" >"$BENCH_STATUS_FILE"
}

# The X server when it is the private one xvfb-run started beside this
# script, so its share of the work can be read too; empty otherwise.
private_x_server() {
  ps -o pid=,comm= --ppid "$PPID" 2>/dev/null | awk '$2 == "Xvfb" { print $1; exit }'
}

# Sets valmora, tools, watch, media and work; copies valmora into work, where
# its settings, lock, socket and log stay for this run.
bench_prepare() {
  valmora=$(realpath -m "${1:-build/valmora}")
  [ -x "$valmora" ] || { echo "no valmora at $valmora: build it or pass its path" >&2; exit 2; }
  local build
  build=$(dirname "$valmora")
  tools=${VALMORA_BENCH_TOOLS:-$build/bench/playback}
  local missing=()
  [ -x "$tools/bench_screen_watch" ] || missing+=(bench_screen_watch)
  [ -x "$tools/bench_bare_window" ] || missing+=(bench_bare_window)
  if [ ${#missing[@]} -gt 0 ] && [ -f "$build/CMakeCache.txt" ]; then
    cmake --build "$build" -j2 --target "${missing[@]}" >&2 || true
  fi
  watch=$tools/bench_screen_watch
  [ -x "$watch" ] || { echo "no $watch (it needs the X11 headers, libx11-dev)" >&2; exit 2; }
  media=$tools/media
  mkdir -p "$media"

  work=$(mktemp -d)
  chmod 700 "$work"
  cp "$valmora" "$work/valmora"
  export TMPDIR=$work XDG_RUNTIME_DIR=$work
}

# Ends the process: TERM, up to 5 s to go (the player saves its settings),
# then KILL.
stop_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

stop_all() {
  local pid
  for pid in $(jobs -p); do stop_process "$pid"; done
}

# Starts a player in the background with the given command; sets player_pid
# and player_start (wall clock in microseconds, as the watcher reads it).
start_player() {
  # A playlist left by an earlier run would make later runs differ.
  rm -f "$work/valmora.m3u"
  player_start=${EPOCHREALTIME/[.,]/}
  "$@" </dev/null >/dev/null 2>&1 &
  player_pid=$!
}

# Starts the command, waits for a moving picture on the screen and ends the
# process: the warm-up run of the playing benchmarks, and their check that a
# player plays at all.
probe_moving() {
  local rc=0
  start_player "$@"
  "$watch" moving --timeout "$probe_timeout_ms" >/dev/null || rc=$?
  stop_process "$player_pid"
  return $rc
}

# Makes a file once into the media cache and sets made to its path:
#   make_media NAME.EXT FFMPEG-ARGS...
# The cached name carries a digest of the arguments, so a changed recipe
# makes a new file.
make_media() {
  local name=$1 digest
  shift
  digest=$(printf '%s\n' "$@" | md5sum | cut -c1-8)
  made=$media/${name%.*}-$digest.${name##*.}
  [ -s "$made" ] && return 0
  need_tools ffmpeg
  echo "making $(basename "$made") once (cached in $media)"
  local part="$media/.part-$$-$name"
  nice -n 5 ffmpeg -v error -nostdin -y "$@" "$part"
  mv "$part" "$made"
}

# Five seconds of SMPTE colour bars, 640x480, H.264 with an AAC tone.
make_bars() {
  make_media bars.mkv -f lavfi -i smptebars=size=640x480:rate=25 \
    -f lavfi -i sine=frequency=1000:sample_rate=48000 -t 5 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p -g 25 -c:a aac -b:a 128k
  bars=$made
}

# Thirty seconds of 1080p H.264 at about 10 Mbit/s with AAC sound, a key
# frame every 2 s: a moving pattern with grain whose hue turns 60 degrees a
# second, so the whole picture changes between any two moments a quarter of
# a second apart, and a seek by 10 s turns it by 240 degrees.
make_film() {
  make_media film1080.mkv -f lavfi -i "testsrc2=size=1920x1080:rate=25,hue=h=60*t,noise=alls=6:allf=t" \
    -f lavfi -i sine=frequency=440:sample_rate=48000 -t 30 \
    -c:v libx264 -preset veryfast -crf 23 -g 50 -pix_fmt yuv420p -c:a aac -b:a 128k
  film=$made
}

# The players, each showing pictures through plain X11 images: mpv's x11
# output and GStreamer's ximagesink (what valmora uses under Xvfb), with no
# configuration and the sound going nowhere at the pace of the clock.
mpv_play=(mpv --no-config --really-quiet --vo=x11 --ao=null)
gst_play=(gst-play-1.0 --no-interactive -q --videosink=ximagesink "--audiosink=fakesink sync=true")

median() {
  printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

# A figure with its unit, or "not measured" for "-".
shown() {
  if [ "$1" = - ]; then echo "not measured"; else echo "$1 $2"; fi
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { n = "^[0-9]+([.][0-9]*)?$"; if (a ~ n && b ~ n && b > 0) printf "%.2f", a / b; else print "-" }'
}

# One row of run_all.sh's table: ID|WHAT|VALMORA|PEER|PEER VALUE|RATIO|GOAL
summary_row() {
  local IFS='|'
  echo "summary: $*"
  [ -z "${BENCH_SUMMARY:-}" ] || echo "$*" >>"$BENCH_SUMMARY"
}

load_note() {
  echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
}
