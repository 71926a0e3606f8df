#!/usr/bin/env bash
# A game of lev_01 recorded into keys.log by kv_soft and played back by kv_glide (headless, its board on
# GL): orders (a click and a box select the two guards, a ground click moves them) and fighting (Shift, G
# and A held with a ground click: both guards fire at the ground), then T with A held wins. The Glide-style
# build runs the same logic object code, so its playback writes the same synchronisation log byte for byte.
# The D key, early in the level, takes a picture of the game frame in both builds; kv_glide's must be close
# to kv_soft's (the ground, obstacles and robots lit, not left black by a depth buffer the frame did not
# clear).
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/glide_keys_log"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
cp "$work/adjust.ini" "$work/adjust.start"
fail=0
. "$(dirname "$0")/menu_path.sh"
{ echo "$MENU_PATH_FIRST_LEVEL"
  printf '%s\n' '420 lclick 447 143' '425 ldown 400 100' '427 move 520 200' '429 lup 520 200' \
    '432 lclick 376 115' '440 key D' '470 down SHIFT' '471 down G' '472 down A' '474 lclick 200 380' '476 up A' '477 up G' \
    '478 up SHIFT' '620 down A' '621 key T' '622 up A' '740 key RETURN' '820 move 420 300' |
    shift_frames "$MENU_PATH_DELAY"; } | sort -s -n -k1,1 > "$work/keys.txt"

KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.record" \
  timeout 150 "$work/kv_soft" record > "$work/record.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft's recording exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
[ -s "$work/keys.log" ] || { echo "no keys.log recorded"; exit 1; }
mv "$work/ref00000.tga" "$work/picture.soft" 2>/dev/null || { echo "kv_soft's D key wrote no picture"; fail=1; }
grep -q 'ACTION_MOVE from player 0' "$work/sync.record" || { echo "the recording gave no move order"; fail=1; }
grep -q 'ACTION_SHOOT_GROUND from player 0' "$work/sync.record" || { echo "the recording gave no fire order"; fail=1; }
turns=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${turns:-0}" -ge 20 ] || { echo "the recorded battle wrote ${turns:-0} turns to the synchronisation log"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.record"
grep -q 'GUI_MODE_END_OF_LEVEL' "$work/modes.record" || { echo "the recorded level was not won and left"; fail=1; }

# Playback in the Glide-style build: the start values again; a late quit keeps the run from ending early.
cp "$work/adjust.start" "$work/adjust.ini"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 KV_SYNC_LOG="$work/sync.glide" \
  timeout 200 "$work/kv_glide" play > "$work/play.txt" 2>&1
rc=$?
[ $rc -eq 3 ] || { echo "kv_glide's playback exited with $rc, not the stop at the end of keys.log"; tail -5 "$work/DEBUG.LOG"; fail=1; }
grep -q '^Glide initialization successful$' "$work/DEBUG.LOG" || { echo "kv_glide did not open its board"; fail=1; }
grep -qi 'fatal' "$work/DEBUG.LOG" && { echo "kv_glide's DEBUG.LOG names a fatal error"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" > "$work/modes.glide"
grep -v GUI_MODE_QUIT "$work/modes.record" | diff - "$work/modes.glide" || { echo "kv_glide took other modes"; fail=1; }
cmp "$work/sync.record" "$work/sync.glide" || { echo "kv_glide's playback wrote another synchronisation log"; fail=1; }

# The pictures of the D key: mean channel difference (8-bit scale) and the share of pixels where a channel
# differs by more than 48 (the main bases' own look in this build, the recorder's "record" and the small
# map's box account for most of what is left), and of the samples (every fourth pixel each way) that
# kv_soft's picture shows lit, the share kv_glide's shows lit too. Measured with the sample levels' light
# and this build's own game frame: 6.73, 5.02%, 99.9% (the bump maps' emboss and the paler bases widen
# the mean); with the shared frame 6.81, 5.23%, 99.6%; before that light was
# raised, 4.32, 4.32%, 98.9%, and with the ground, obstacles and robots left black: 6.74, 4.61%, 35.7%.
[ -f "$work/ref00000.tga" ] || { echo "kv_glide's D key wrote no picture"; fail=1; }
[ -f "$work/ref00000.tga" ] && { python3 - "$work/picture.soft" "$work/ref00000.tga" <<'PY' || fail=1
import struct, sys
def pixels(path):
    b = open(path, "rb").read()
    assert len(b) == 18 + 640 * 480 * 2, "%s is not a 640x480 16-bit picture" % path
    return [((p >> 10) & 31, (p >> 5) & 31, p & 31) for p in struct.unpack_from("<%dH" % (640 * 480), b, 18)]
soft, glide = pixels(sys.argv[1]), pixels(sys.argv[2])
total = far = 0
for p, q in zip(soft, glide):
    d = [abs(p[c] - q[c]) * 255 // 31 for c in range(3)]
    total += sum(d)
    far += max(d) > 48
mean, share = total / (3 * len(soft)), 100.0 * far / len(soft)
samples = [i for i in range(0, 640 * 480, 4) if (i // 640) % 4 == 0 and sum(soft[i]) > 1]
lit = sum(1 for i in samples if sum(glide[i]) > 1) / max(1, len(samples))
print("kv_glide's game frame against kv_soft's: mean %.2f, beyond 48 %.2f%%; lit where kv_soft's is lit %.1f%%"
      % (mean, share, 100.0 * lit))
# The small map at the top right (inside its red outline, x 521..549 and y 90..112 from the top, for this
# level's map; rows are stored bottom-up; around it the battlefield's own green ground shows): of the
# pixels kv_soft's picture shows in the map's green floor, the share kv_glide's shows green too (with the
# map's texture sampled from an empty texture unit only the marks showed, on black).
def green(p):
    r, g, b = (c * 255 // 31 for c in p)
    return g > r + 24 and g > b + 24
floor = [i for i in range(640 * 480) if 521 <= i % 640 <= 549 and 90 <= 479 - i // 640 <= 112 and green(soft[i])]
shown = sum(1 for i in floor if green(glide[i])) / max(1, len(floor))
print("the small map's floor: %d pixels in kv_soft's picture, %.1f%% of them green in kv_glide's"
      % (len(floor), 100.0 * shown))
assert len(floor) > 100 and shown >= 0.8, "kv_glide's small map does not show its floor"
assert mean <= 7.5 and share <= 6.0, "kv_glide's game frame is too far from kv_soft's"
assert len(samples) > 1000 and lit >= 0.9, "kv_glide's frame is dark where kv_soft's is lit"
PY
}

[ $fail -eq 0 ] && echo "Glide-style playback of kv_soft's keys.log: all checks passed"
exit $fail
