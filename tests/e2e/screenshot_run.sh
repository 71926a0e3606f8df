#!/usr/bin/env bash
# The screenshot key in a headless game: D twice writes ref00000.tga and ref00001.tga into the game's
# folder; an independent reader (below, in Python) reads them back as the frame the game showed.
set -u
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/screenshot_run"
rm -rf "$work"
mkdir -p "$work"
cp -r "$data"/. "$work"/
fail=0
# The menu: Return starts the game; D twice, Escape back to the menu, Escape quits.
printf '100 key RETURN\n200 key D\n230 key D\n260 key ESCAPE\n300 key ESCAPE\n' > "$work/keys.txt"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout 60 "$work/kv_soft" > "$work/stdout.txt" 2>&1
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
    # The game frame: a blue bar (80, 160, 255) 41 pixels wide on rows 236..244, the rest dark.
    bar = (80 >> 3, 160 >> 3, 255 >> 3)
    on_bar = [x for x in range(640) if img[240][x] == bar]
    assert len(on_bar) == 41, "bar pixels on row 240: %d" % len(on_bar)
    assert on_bar[-1] - on_bar[0] == 40, "bar not contiguous"
    assert all(img[230][x] != bar for x in range(640)), "bar above its rows"
    print("ref0000%d.tga: bar at x %d..%d" % (n, on_bar[0], on_bar[-1]))
PY
[ $fail -eq 0 ] && echo "screenshot run: all checks passed"
exit $fail
