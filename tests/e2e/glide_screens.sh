#!/usr/bin/env bash
# The Glide-style build's menu and editor screens in kv_glide headless (its board on llvmpipe), against
# kv_soft (frame_compare.py states the measure):
# - the main menu grown in (frame 240): the four entries, planks and inscriptions, over kv_soft's, in
#   8 x 8-block means (kv_soft shows a flat picture behind them, kv_glide the live menu level);
# - the editor on the first level (frame 1080, the help box shown): the frame outside the help box against
#   kv_soft's; inside it kv_glide writes the box opaque black, where kv_soft blends a half-white one.
# - the editor in lights mode (frame 1190): a light added at the camera and lowered until its reach
#   meets the ground, against kv_soft's outside the reach marker; kv_glide blends that marker at half
#   alpha over the scene, where kv_soft draws it opaque.
# Each frame is also held to kv_glide's own golden picture (tests/e2e/golden/glide-*.png).
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
mkdir -p "$2"
work="$(cd "$2" && pwd)/glide_screens"
src="$3"
golden="$src/tests/e2e/golden"
faildir="$(cd "$2" && pwd)/glide_screens_failures"
compare="$src/tests/e2e/frame_compare.py"
rm -rf "$work" "$faildir"
mkdir -p "$work"
fail=0
. "$(dirname "$0")/menu_path.sh"

fresh() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  stage_data "$data" "$work/run"
  # A returning player (a side was played before): the start goes to the main menu, not the intro.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/run/korvane.ini"
}

# run_game NAME PROGRAM FRAMES QUIT: a recorded run of the keys in $work/keys.txt, dumping the frames
# (a comma-separated list).
run_game() {
  local name="$1" program="$2" frame="$3" quit="$4"
  mkdir -p "$work/$name"
  rm -f "$work/run/DEBUG.LOG"
  KV_HEADLESS=1 KV_DATA_DIR="$work/run" KV_INPUT_SCRIPT="$work/keys.txt" KV_QUIT_AFTER_FRAMES="$quit" \
    KV_DUMP_FRAMES="$frame" KV_DUMP_DIR="$work/$name" timeout 150 "$work/run/$program" record \
    > "$work/$name/stdout.txt" 2>&1
  cp "$work/run/DEBUG.LOG" "$work/$name/DEBUG.LOG" 2>/dev/null
  local f
  for f in ${frame//,/ }; do
    [ -f "$work/$name/frame-$f.ppm" ] || { echo "$name: $program dumped no frame $f"; fail=1; }
  done
}

# The main menu at frame 240, the pointer on the first entry: the camera's first flight is well on its way,
# so the live menu level fills the picture behind the entries.
fresh
echo "100 move 320 100" > "$work/keys.txt"
# The clock moves with the presented frames, so frame 240 is the same moment on a fast and a busy machine.
KV_FRAME_CLOCK_MS=33 run_game menu-soft kv_soft 240 250
KV_FRAME_CLOCK_MS=33 run_game menu-glide kv_glide 240 250
grep -q 'Initializing Glide' "$work/menu-glide/DEBUG.LOG" || { echo "the menu run was not the Glide-style build"; fail=1; }
python3 "$compare" menu "$work/menu-glide/frame-240.ppm" "$work/menu-soft/frame-240.ppm" "$golden/glide-menu.png" \
  "$faildir" 2.0 10.0 0.06 block=8 222,90,420,112 222,155,418,180 215,220,430,244 222,286,420,308 ||
  fail=1

# The editor on the first level (Y with the developer keys' code), its help box shown (F1), frame 1080.
# The editor camera starts where the game's was; held LEFT and UP take it to the level's top-left
# corner, where it stops, then held RIGHT and DOWN move it a fixed way in: the picture does not depend
# on the level's start camera.
fresh
sed -i 's/^qy_lock=.*/qy_lock=2860521/' "$work/run/adjust.ini"
{ echo "$MENU_PATH_FIRST_LEVEL"; echo "600 key Y"; echo "610 down LEFT"; echo "610 down UP"; echo "1000 up LEFT";
  echo "1000 up UP"; echo "1005 down RIGHT"; echo "1005 down DOWN"; echo "1040 up RIGHT"; echo "1040 up DOWN";
  echo "1050 key F1"; echo "1060 move 240 200";
  # Then the help box off, lights mode (L), the camera moved left over lit ground, a light added under
  # it (Enter), held minus on the keypad (0x6D) lowering the light from 500 above the ground to 200, so
  # its reach shows, and held Insert bringing the camera down from 3000 to 900 above the ground, so the
  # markers are large.
  echo "1085 key F1"; echo "1086 key L"; echo "1087 down LEFT"; echo "1107 up LEFT"; echo "1109 key RETURN";
  echo "1111 down 0x6D"; echo "1131 up 0x6D"; echo "1111 down INSERT"; echo "1181 up INSERT"; echo "1185 move 420 440";
} > "$work/keys.txt"
run_game editor-soft kv_soft 1080,1190 1200
run_game editor-glide kv_glide 1080,1190 1200
python3 "$compare" editor-outside-help "$work/editor-glide/frame-1080.ppm" "$work/editor-soft/frame-1080.ppm" \
  "$golden/glide-editor.png" "$faildir" 2.0 3.0 0.02 0,301,639,479 401,0,639,300 0,0,19,300 20,0,400,19 || fail=1
# Inside the help box: kv_glide's is black but for the help text, kv_soft's half white.
python3 - "$work/editor-glide/frame-1080.ppm" "$work/editor-soft/frame-1080.ppm" <<'PY' || fail=1
import sys
def dark_share(path):
    data = open(path, "rb").read()
    _, size, _, pixels = data.split(b"\n", 3)
    w, _ = map(int, size.split())
    # Left of the help text (x 20..45) and below it (y 250..300): the box alone.
    boxes = [(20, 20, 45, 300), (20, 250, 400, 300)]
    dark = total = 0
    for x0, y0, x1, y1 in boxes:
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                i = (y * w + x) * 3
                total += 1
                dark += max(pixels[i:i + 3]) <= 8
    return dark / total
g, s = dark_share(sys.argv[1]), dark_share(sys.argv[2])
print("editor help box: black pixels kv_glide %.1f%%, kv_soft %.1f%%" % (g * 100, s * 100))
if g < 0.99:
    print("kv_glide's help box is not opaque black")
    sys.exit(1)
PY

# Lights mode, frame 1190: outside the selected light's reach marker (236..248, 232..245) against kv_soft's.
python3 "$compare" editor-lights "$work/editor-glide/frame-1190.ppm" "$work/editor-soft/frame-1190.ppm" \
  "$golden/glide-editor-lights.png" "$faildir" 2.0 3.0 0.02 0,0,639,231 0,246,639,479 0,232,235,245 249,232,639,245 ||
  fail=1
# Inside it: where kv_soft draws the marker's black texels opaque, kv_glide blends them at half alpha, so
# the ground shows through at about half its brightness around the marker.
python3 - "$work/editor-glide/frame-1190.ppm" "$work/editor-soft/frame-1190.ppm" <<'PY' || fail=1
import sys
def read(path):
    data = open(path, "rb").read()
    _, size, _, pixels = data.split(b"\n", 3)
    return int(size.split()[0]), pixels
w, glide = read(sys.argv[1])
_, soft = read(sys.argv[2])
def bright(p, x, y):
    i = (y * w + x) * 3
    return p[i] + p[i + 1] + p[i + 2]
marker = [(x, y) for y in range(232, 246) for x in range(236, 249) if bright(soft, x, y) == 0]
ring = [(x, y) for y in range(226, 254) for x in range(228, 257) if not (234 <= x <= 250 and 230 <= y <= 247)]
if len(marker) < 40:
    print("kv_soft shows no opaque marker at the selected light (%d black pixels)" % len(marker))
    sys.exit(1)
inside = sum(bright(glide, x, y) for x, y in marker) / len(marker)
around = sum(bright(glide, x, y) for x, y in ring) / len(ring)
print("reach marker: kv_glide %.1f inside, %.1f around (ratio %.2f), kv_soft black on %d pixels" %
      (inside, around, inside / around, len(marker)))
if not 0.35 <= inside / around <= 0.65:
    print("kv_glide's reach marker is not blended at half alpha")
    sys.exit(1)
PY

[ $fail -eq 0 ] && echo "kv_glide screens: all checks passed"
exit $fail
