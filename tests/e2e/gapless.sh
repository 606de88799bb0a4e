#!/usr/bin/env bash
# Gapless albums in the real player, measured at the sound sink (the
# VALMORA_TRACE_SINK trace of every buffer it takes). Two halves cut from one
# 440 Hz tone play as one: no buffer starts later than the one before ends
# (5 ms at most), no sample jumps further than the tone's own step, no
# sample is added or lost, the second half is not loaded anew, and the
# position and title are the second file's once its sound plays. A film
# after a file of sound, a sound of another rate, and a seek into the last
# seconds take the ordinary way: the next entry is loaded after the end.
#   gapless.sh VALMORA
set -euo pipefail
binary=$1
source "$(dirname "$0")/lib.sh"
need dbus-run-session playerctl ffmpeg awk
on_private_bus "$@"
unset QT_QPA_PLATFORM VALMORA_LIBMPV
e2e_work "$binary"
media=$work/media
mkdir "$media"
# The cut lies a quarter of a wave past a zero crossing, where silence in
# between would show as a jump.
rate=44100 total=264600 cut=132325
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=$rate:duration=6" -c:a pcm_s16le "$media/tone.wav"
ffmpeg -v error -i "$media/tone.wav" -af "atrim=end_sample=$cut" -c:a flac "$media/first.flac"
ffmpeg -v error -i "$media/tone.wav" -af "atrim=start_sample=$cut" -c:a flac "$media/second.flac"
ffmpeg -v error -f lavfi -i "testsrc=size=160x120:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=$rate" -t 2 \
  -c:v mjpeg -q:v 4 -c:a flac "$media/film.mkv"
ffmpeg -v error -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=1" -c:a flac "$media/other_rate.flac"

pc() { playerctl -p valmora "$@"; }
end_line="TGraphHelper:end of stream"
switch_line="TGraphHelper:gapless switch to"

# ------------------------------------------------------------ two halves
VALMORA_TRACE_SINK=1 start_player "$media/first.flac" "$media/second.flac"
wait_loaded first.flac
wait_log "$switch_line $media/second.flac" 80 || fail "no gapless switch to the second half"
sleep 1
# The second file's own time and name, a second into its sound.
at=$(pc position | awk '{ printf "%d", $1 * 10 + 0.5 }')
(( at >= 5 && at <= 20 )) || fail "a second into the second half the position is $at tenths"
title=$(pc metadata title)
[ "$title" = "second.flac" ] || fail "the title is \"$title\" after the switch"
wait_log "$end_line" 60 || fail "the album did not end"
sleep 0.3
# The playlist moved on with the sound: at the end there is no next entry.
wait_log "TPlayList.OnLoad(NoNext)" 20 || fail "the playlist did not stand on the second half at the end"
[ "$(count_log "+TPlayer.LoadFile(")" -eq 1 ] || fail "the second half was loaded anew"
[ "$(count_log "$end_line")" -eq 1 ] || fail "the first half ended the stream"

# Every buffer: its start against the end of the one before (ns) and the
# samples in all. Within half a second of the cut, where the volume the
# player sets at the start has long settled: the first sample of each buffer
# against the last of the one before, the steps between its own samples, and
# the tone's peak there; the tone moves at most 2 pi 440 / 44100 of its peak
# a sample. Only what played before the end counts: the rewind after it
# prerolls again.
read -r buffers worst_gap worst_jump peak samples switch_gap < <(
  sed "/$end_line/q" "$log" | grep -F "TGraphHelper.Sink:" | sed 's/.*TGraphHelper.Sink://' | awk -v cut_ns=$(( cut * 1000000000 / rate )) '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] } }
    { near = v["pts"] > cut_ns - 500000000 && v["pts"] < cut_ns + 500000000 }
    NR > 1 {
      gap = v["pts"] - (pts + dur); if (gap < 0) gap = -gap
      if (gap > worst) worst = gap
      jump = v["first"] - last; if (jump < 0) jump = -jump
      if (near && jump > steep) steep = jump
      if (pts + dur <= cut_ns && v["pts"] + v["duration"] > cut_ns) at_switch = gap
    }
    near && v["step"] > steep { steep = v["step"] }
    near && v["peak"] > peak { peak = v["peak"] }
    { pts = v["pts"]; dur = v["duration"]; last = v["last"]; total += v["samples"] }
    END { printf "%d %.0f %.6f %.6f %d %.0f\n", NR, worst, steep, peak, total, at_switch }')
echo "sink: $buffers buffers, $samples samples; gap at the switch $switch_gap ns, worst gap $worst_gap ns;" \
  "worst sample step near the switch $worst_jump at a peak of $peak"
(( buffers > 100 )) || fail "the sink took $buffers buffers"
(( worst_gap < 5000000 )) || fail "a gap of $worst_gap ns between buffers at the sink"
awk -v p="$peak" 'BEGIN { exit !(p > 0.001) }' || fail "no tone near the switch (peak $peak)"
awk -v j="$worst_jump" -v p="$peak" 'BEGIN { exit !(j <= 1.25 * p * 2 * 3.14159265 * 440 / 44100) }' \
  || fail "the samples jump by $worst_jump at a peak of $peak"
# 5 ms either way: the output's last buffer may round off a sample.
(( samples >= total - 220 && samples <= total + 220 )) || fail "the sink took $samples samples of $total"
stop_player "$player" "after the album"

# ------------------------------------- a film, or another rate, next
for next in film.mkv other_rate.flac; do
  : > "$log"
  start_player "$media/first.flac" "$media/$next"
  wait_loaded first.flac
  wait_log "TGraphHelper:the next file loads the ordinary way" 60 || fail "$next was not refused as the next file"
  wait_outcomes 100 2 || fail "$next was not loaded after the sound"
  ! grep -qF -- "$failed_line" "$log" || fail "$next failed to load"
  grep -qF -- "+TPlayer.LoadFile($media/$next)" "$log" || fail "$next was not loaded anew"
  [ "$(count_log "$switch_line")" -eq 0 ] || fail "$next followed without a load"
  stop_player "$player" "after $next"
done

# ------------------------------------------------- a seek into the end
: > "$log"
start_player "$media/first.flac" "$media/second.flac"
wait_loaded first.flac
sleep 0.3
pc position 2.2
wait_outcomes 60 2 || fail "the second half was not loaded after a seek into the end"
[ "$(count_log "$switch_line")" -eq 0 ] || fail "the second half followed without a load after a seek into the end"
grep -qF -- "+TPlayer.LoadFile($media/second.flac)" "$log" || fail "the second half was not loaded anew"
stop_player "$player" "after the seek"
echo "gapless: ok"
