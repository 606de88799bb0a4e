#!/usr/bin/env bash
# "valmora --info FILE..." reads media files and ends without a user
# interface: no display is needed and no settings file is written. Checks
# the built-in text, a report template, and the exit codes (0 all read,
# 1 some file missing, 2 unusable arguments).
#   info.sh VALMORA MAKE_MEDIA REPORT_FOLDER
set -uo pipefail
binary=$1 make_media=$2 reports=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/media"
cp "$binary" "$work/bin/valmora"
"$make_media" "$work/media"
made=$?
[ $made -eq 0 ] || exit $made
# Without a display a user interface could not start at all.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export TMPDIR=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
cd "$work/media"

fail() { echo "FAIL: $*"; exit 1; }
# expect_line FILE TEXT: TEXT is one whole line of FILE.
expect_line() { grep -qxF -- "$2" "$1" || { echo "--- $1:"; cat "$1"; fail "no line '$2'"; }; }

"$work/bin/valmora" --info clip.avi cut.avi tone.wav "Artist - Song.mp3" >out.txt 2>err.txt
code=$?
[ $code -eq 0 ] || { cat err.txt; fail "exit code $code for readable files"; }
expect_line out.txt "clip.avi"
expect_line out.txt "  Format:    AVI"
expect_line out.txt "  Duration:  0:00:02.000 (2 s)"
expect_line out.txt "  Size:      $(stat -c %s clip.avi | sed -E ':a;s/([0-9])([0-9]{3})($| )/\1 \2\3/;ta') bytes ($(stat -c %s clip.avi | awk '{printf "%.3f", int($1/1024)/1024}') MB)"
expect_line out.txt "  Title:     clip"
expect_line out.txt "  Video 1:   MJPG, 320x240 (4:3), 25.00 Hz, 0:00:02.000"
expect_line out.txt "  Audio 1:   Microsoft PCM, 44100 Hz, Stereo, 1411 kbit/s, 0:00:02.000"
expect_line out.txt "  Warning:   the file is shorter than its header says"
[ "$(grep -c 'Warning' out.txt)" -eq 1 ] || fail "only cut.avi is short"
expect_line out.txt "  Format:    WAV"
expect_line out.txt "  Audio 1:   Microsoft PCM, 8000 Hz, Mono, 128 kbit/s, 0:00:01.000"
expect_line out.txt "Artist - Song.mp3"
expect_line out.txt "  Format:    MPEG1.Audio"
expect_line out.txt "  Artist:    Tag Artist"
expect_line out.txt "  Title:     Tag Title"
expect_line out.txt "  Audio 1:   MPEG, 44100 Hz, Stereo, 128 kbit/s, 0:00:00.250"
[ "$(grep -c '^  Format:' out.txt)" -eq 4 ] || fail "four files described"
[ ! -s err.txt ] || { cat err.txt; fail "messages for readable files"; }

[ "$(grep -c '^  Other' out.txt)" -eq 0 ] || fail "no file has streams of another kind"

# Today's files: an MP3 behind an ID3 v2.4 tag and a FLAC file, with their
# tags, format and codec names; no "0 kbit/s" and no tag listed as a stream.
if [ -f tagged.mp3 ] && [ -f song.flac ]; then
  "$work/bin/valmora" --info tagged.mp3 song.flac >out.txt 2>err.txt
  code=$?
  [ $code -eq 0 ] || { cat err.txt; fail "exit code $code for tagged.mp3 and song.flac"; }
  expect_line out.txt "  Format:    MPEG1.Audio"
  expect_line out.txt "  Format:    FLAC"
  [ "$(grep -cx '  Artist:    Gen Artist' out.txt)" -eq 2 ] || { cat out.txt; fail "artist of both files"; }
  [ "$(grep -cx '  Title:     Gen Title' out.txt)" -eq 2 ] || { cat out.txt; fail "title of both files"; }
  [ "$(grep -cx '  Album:     Gen Album' out.txt)" -eq 2 ] || { cat out.txt; fail "album of both files"; }
  grep -q '^  Audio 1:   MPEG, 44100 Hz, Stereo, 128 kbit/s, 0:00:02\.0[0-4][0-9]$' out.txt || { cat out.txt; fail "MP3 stream"; }
  grep -q '^  Audio 1:   FLAC, 44100 Hz, Stereo, [1-9][0-9]* kbit/s, 0:00:02\.000$' out.txt || { cat out.txt; fail "FLAC stream"; }
  ! grep -q 'Other\|0 kbit/s\|x-id3' out.txt || { cat out.txt; fail "a tag listed as a stream, or a zero bit rate"; }
else
  echo "tagged.mp3 or song.flac not made: their encoders are missing"
fi

# Bytes that are no media: named on stderr, left out, exit code 1.
"$work/bin/valmora" --info random.mp3 clip.avi >out.txt 2>err.txt
code=$?
[ $code -eq 1 ] || fail "exit code $code for random bytes named .mp3"
expect_line err.txt "valmora: random.mp3: not a media file I can read"
[ "$(grep -c '^  Format:' out.txt)" -eq 1 ] || { cat out.txt; fail "only clip.avi is described"; }
"$work/bin/valmora" --info-template "$reports/Plain text.txt" random.mp3 >out.txt 2>err.txt
[ $? -eq 1 ] || fail "a template run over random bytes exits 1"
expect_line err.txt "valmora: random.mp3: not a media file I can read"

# A missing file and a folder: named on stderr, the others still described.
"$work/bin/valmora" --info clip.avi missing.avi "$work" "Artist - Song.mp3" >out.txt 2>err.txt
code=$?
[ $code -eq 1 ] || fail "exit code $code with a missing file"
expect_line err.txt "valmora: cannot open missing.avi: No such file or directory"
expect_line err.txt "valmora: cannot open $work: Is a directory"
[ "$(grep -c '^  Format:' out.txt)" -eq 2 ] || fail "the readable files are still described"
"$work/bin/valmora" --info missing.avi >out.txt 2>err.txt
code=$?
[ $code -eq 1 ] && [ ! -s out.txt ] || fail "exit code $code, output '$(cat out.txt)' for only a missing file"

# A report template: the mask line skipped, one line per file.
"$work/bin/valmora" --info-template "$reports/Plain text.txt" clip.avi missing.avi "Artist - Song.mp3" >out.txt 2>err.txt
code=$?
[ $code -eq 1 ] || fail "exit code $code for a template run with a missing file"
[ "$(wc -l <out.txt)" -eq 3 ] || { cat out.txt; fail "column names and two rows expected"; }
head -n1 out.txt | grep -q '^No	File	Format' || fail "column names first"
grep -q '^1	clip.avi	AVI	0:00:02.000	' out.txt || { cat out.txt; fail "row of clip.avi"; }
grep -q '^3	Artist - Song.mp3	MPEG1.Audio	0:00:00.250	4 000	Tag Artist	Tag Title	' out.txt || { cat out.txt; fail "row of the MP3"; }
"$work/bin/valmora" --info --info-template="$reports/Plain text.txt" clip.avi >out.txt 2>err.txt
code=$?
[ $code -eq 0 ] && [ "$(wc -l <out.txt)" -eq 2 ] || fail "--info-template=PATH form: exit code $code"

# A stream's address is named for what it is and never read: nothing
# listens on the discard port, and a folder named like the address holds a
# file that reading would find.
mkdir -p "http:/127.0.0.1:9"
cp clip.avi "http:/127.0.0.1:9/radio.mp3"
"$work/bin/valmora" --info clip.avi "http://127.0.0.1:9/radio.mp3" >out.txt 2>err.txt
code=$?
[ $code -eq 0 ] || { cat err.txt; fail "exit code $code for a stream's address"; }
expect_line out.txt "http://127.0.0.1:9/radio.mp3"
[ "$(grep -c '^  Format:    stream$' out.txt)" -eq 1 ] || { cat out.txt; fail "the address is a stream"; }
[ "$(grep -c '^  Video\|^  Audio' out.txt)" -eq 2 ] || { cat out.txt; fail "only clip.avi has streams described"; }
"$work/bin/valmora" --info --info-template "$reports/Plain text.txt" "https://127.0.0.1:9/film.mp4" >out.txt 2>err.txt
code=$?
[ $code -eq 0 ] || { cat err.txt; fail "exit code $code for a stream's address in a template"; }
grep -q '^1	[^	]*film.mp4	stream	' out.txt || { cat out.txt; fail "row of the stream"; }

# Arguments that cannot be used.
"$work/bin/valmora" --info-template "$work/none.txt" clip.avi >out.txt 2>err.txt
[ $? -eq 2 ] || fail "a missing template is an argument error"
grep -q "cannot read the template $work/none.txt" err.txt || fail "the missing template is named"
"$work/bin/valmora" --info-template "$reports/Plain text.txt" >out.txt 2>err.txt
[ $? -eq 2 ] || fail "a template without files is an argument error"

# The user interface never started: it would have written its settings.
[ -z "$(find "$work/bin" "$work/config" -name '*.ini' 2>/dev/null)" ] || fail "settings were written"
echo "info ok"
