#!/bin/bash
# valmora --skin-check on the built-in skin (as its ZIP and unpacked into a
# folder): no problems, exit 0. Then on a broken copy: each problem named,
# exit 1. Offscreen: no display is used.
set -u
VALMORA=$1
DEFSKIN=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK   # the trace log and any settings stay in the scratch folder
unset DISPLAY
fail() { echo "FAIL: $*"; exit 1; }

"$VALMORA" --skin-check "$DEFSKIN" >"$WORK/zip.txt" 2>&1
CODE=$?
cat "$WORK/zip.txt"
[ $CODE -eq 0 ] || fail "the built-in skin (ZIP) exited $CODE"
grep -q "No problems found." "$WORK/zip.txt" || fail "no clean verdict for the built-in skin"
grep -q "^  Main: WINDOW id=Main" "$WORK/zip.txt" || fail "the Main window is not listed"
grep -q "PlayList id=.* link=PlayList entity=registered" "$WORK/zip.txt" || fail "the playlist control is not listed as registered"

mkdir "$WORK/skin"
python3 -m zipfile -e "$DEFSKIN" "$WORK/skin" || fail "cannot unpack $DEFSKIN"
"$VALMORA" --skin-check "$WORK/skin" >"$WORK/dir.txt" 2>&1
CODE=$?
[ $CODE -eq 0 ] || { cat "$WORK/dir.txt"; fail "the built-in skin (folder) exited $CODE"; }
cmp -s <(grep -v '^Skin:' "$WORK/zip.txt") <(grep -v '^Skin:' "$WORK/dir.txt") || fail "folder and ZIP reports differ"

# The broken copy: one bitmap removed, a window full of bad references.
IMAGE=$(grep -o '<IMAGE[^>]*' "$WORK/skin/interface.xml" | head -1)
IMAGE_ID=$(sed -n 's/.* id="\([^"]*\)".*/\1/p' <<<"$IMAGE")
IMAGE_FILE=$(sed -n 's/.* file="\([^"]*\)".*/\1/p' <<<"$IMAGE")
[ -n "$IMAGE_FILE" ] || fail "no IMAGE found in the built-in skin"
rm -f "$WORK/skin/$IMAGE_FILE"
python3 - "$WORK/skin/interface.xml" <<'PY'
import sys
path = sys.argv[1]
text = open(path, encoding='utf-8').read()
end = text.rindex('</')
broken = '''<WINDOW id="Broken" Size="100,100">
  <PANEL id="NoImage" BG="NoSuchImage.Area"/>
  <TEXT id="NoFont" Font="NoSuchFont"/>
  <PANEL id="NoMenu" Popup="NoSuchMenu"/>
  <GROUP id="NoTemplate" group="NoSuchGroup"/>
</WINDOW>
'''
open(path, 'w', encoding='utf-8').write(text[:end] + broken + text[end:])
PY
"$VALMORA" --skin-check "$WORK/skin" >"$WORK/broken.txt" 2>&1
CODE=$?
cat "$WORK/broken.txt"
[ $CODE -eq 1 ] || fail "the broken skin exited $CODE, not 1"
for Expected in "IMAGE $IMAGE_ID: missing member \"$IMAGE_FILE\"" \
                "unknown IMAGE \"NoSuchImage\"" "unknown FONT \"NoSuchFont\"" \
                "unknown MENU \"NoSuchMenu\"" "unknown TGROUP \"NoSuchGroup\""; do
    grep -qF "$Expected" "$WORK/broken.txt" || fail "problem not reported: $Expected"
done
grep -q "^Problems (5):" "$WORK/broken.txt" || fail "the broken skin should have exactly 5 problems"
grep -q "^  Broken: WINDOW id=Broken" "$WORK/broken.txt" || fail "the broken window is not listed"

"$VALMORA" --skin-check "$WORK/none" >/dev/null 2>&1
[ $? -eq 1 ] || fail "a missing path must exit 1"
echo "skin check: all cases passed"
