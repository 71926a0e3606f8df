#!/usr/bin/env bash
# The screenshot key in a headless game: D twice writes ref00000.tga and ref00001.tga into the game's
# folder; an independent reader (below, in Python) reads them back as the frame the game showed.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/screenshot_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# The menu (keys during the start-up pictures are dropped): Return starts the level; D twice, Escape
# closes the door back to the menu, Escape quits.
. "$(dirname "$0")/menu_path.sh"
{ echo "$MENU_PATH_FIRST_LEVEL"; printf '400 key D\n430 key D\n460 key ESCAPE\n560 key ESCAPE\n' | shift_frames "$MENU_PATH_DELAY"; } \
  > "$work/keys.txt"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout "$(run_limit 60)" "$work/kv_soft" record > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_soft exited with $rc"; fail=1; }
for n in 0 1; do
  [ -f "$work/ref0000$n.tga" ] || { echo "ref0000$n.tga was not written"; fail=1; }
done
[ -f "$work/ref00002.tga" ] && { echo "a third screenshot appeared"; fail=1; }
[ $fail -eq 0 ] || exit 1

python3 - "$work" <<'PY' || fail=1
import struct, sys
work = sys.argv[1]

def read(path):
    b = open(path, "rb").read()
    idlen, cmap, kind = b[0], b[1], b[2]
    w, h = struct.unpack_from("<HH", b, 12)
    bpp, desc = b[16], b[17]
    assert (idlen, cmap, kind, w, h, bpp, desc & 0x20) == (0, 0, 2, 640, 480, 16, 0), "not a 640x480 16-bit TGA"
    assert len(b) == 18 + 640 * 480 * 2, "size %d" % len(b)
    rows = []
    for r in range(480):
        row = struct.unpack_from("<640H", b, 18 + r * 1280)
        rows.append([((p >> 10) & 31, (p >> 5) & 31, p & 31) for p in row])
    rows.reverse()  # stored bottom-up
    return rows

for n in (0, 1):
    img = read("%s/ref0000%d.tga" % (work, n))
    # The game frame: the battlefield in the middle (many colours), the black viewport border at the top.
    middle = set()
    for y in range(160, 320, 4):
        for x in range(160, 480, 4):
            middle.add(img[y][x])
    assert len(middle) >= 16, "the middle of the picture has %d colours" % len(middle)
    print("ref0000%d.tga: %d colours in the middle" % (n, len(middle)))
PY
# The same keys in kv_dx5, recorded too so the menu keeps the same frame time: its game frame draws the ground, the obstacles and the bases through the GL
# device much as kv_soft draws them (the level pictures' allowances of the hardware build).
mkdir -p "$work/soft"
mv "$work"/ref0000*.tga "$work/soft/"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout 100 "$work/kv_dx5" $(device_switch kv_dx5) record > "$work/stdout-dx5.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_dx5 exited with $rc"; fail=1; }
[ -f "$work/ref00000.tga" ] || { echo "kv_dx5 wrote no screenshot"; exit 1; }
python3 - "$work/soft/ref00000.tga" "$work/ref00000.tga" <<'PY' || fail=1
import struct, sys
def pixels(path):
    b = open(path, "rb").read()
    return [((p >> 10) & 31, (p >> 5) & 31, p & 31) for p in struct.unpack_from("<%dH" % (640 * 480), b, 18)]
soft, dx5 = pixels(sys.argv[1]), pixels(sys.argv[2])
total = 0
far = 0
for p, q in zip(soft, dx5):
    d = [abs(p[c] - q[c]) * 255 // 31 for c in range(3)]
    total += sum(d)
    far += max(d) > 48
mean, share = total / (3 * len(soft)), far / len(soft)
# The dim floor above the base (rows from the top 20..100, columns 230..380): drawn in both pictures.
def lit(img):
    return sum(1 for y in range(20, 100, 4) for x in range(230, 380, 4) if sum(img[(479 - y) * 640 + x]) > 1)
print("kv_dx5 game frame against kv_soft's: mean %.2f, beyond 48 %.1f%%; lit ground samples %d / %d"
      % (mean, 100 * share, lit(dx5), lit(soft)))
assert mean < 6.0 and share < 0.06, "the hardware build's game frame differs too much"
assert lit(dx5) > 0.8 * lit(soft), "the hardware build's game frame lacks the ground"
PY
[ $fail -eq 0 ] && echo "screenshot run: all checks passed"
exit $fail
