#!/usr/bin/env bash
# Obstacles in the level editor of each build, found in the pictures it presents: every cell of the
# obstacle chooser (Space) that holds a definition shows it drawn, and an obstacle chosen there and set
# down on the first level shows where it was set down, also after the level is saved and loaded again.
set -u
. "$(dirname "$0")/stage_data.sh"
. "$(dirname "$0")/menu_path.sh"
data="$1"
mkdir -p "$2"
base="$(cd "$2" && pwd)/editor_obstacles"
rm -rf "$base"
fail=0
say() { echo "$*"; fail=1; }
export ASAN_OPTIONS=detect_leaks=0

# Frames: 800 the editor before (pointer aside), 850 the chooser with the pointer on its last cell,
# 950 the editor after the wall (the chooser's first definition) was set down at 150,340 and the pointer
# moved aside, 1150 after the level was saved and loaded again.
keys() {
  echo "$MENU_PATH_FIRST_LEVEL"
  printf '%s\n' '600 key Y' '700 move 300 300' '810 key SPACE' '830 move 630 120' '860 move 32 32' '870 lclick 32 32' \
    '890 move 150 340' '900 lclick 150 340' '920 move 300 300' \
    '960 lclick 500 70' '970 text edobst' '980 key RETURN' '1000 lclick 500 40' '1010 key Y'
  # The chooser lists the directories first; the saved level is the only .map file at the top of maps.
  for i in $(seq 1 40); do echo "$((1020 + i)) key DOWN"; done
  printf '%s\n' '1080 key RETURN' '1100 move 300 300' '1200 key ESCAPE' '1300 quit'
}

# The sanitizer build's short variant looks at the software build alone (the editor's code is shared).
programs="kv_soft kv_dx5 kv_glide"
[ "${KV_RUN_LENGTH:-full}" = short ] && programs=kv_soft
for program in $programs; do
  work="$base/$program"
  mkdir -p "$work"
  stage_data "$data" "$work"
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
  # The developer keys act only with the access code.
  sed -i 's/^qy_lock=.*/qy_lock=2860521/' "$work/adjust.ini"
  keys > "$work/keys.txt"
  (cd "$work" && KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_DUMP_FRAMES=800,850,950,1150 \
    KV_DUMP_DIR="$work" timeout "$(run_limit 300)" "$work/$program" $(device_switch "$program") record > "$work/stdout.txt" 2>&1)
  rc=$?
  [ $rc -eq 0 ] || say "$program: exited with $rc"
  log="$work/DEBUG.LOG"
  # The saved level holds one wall more than the level the editor opened on (where it stands is the
  # pictures' to say).
  level=$(grep '^Loading level: ' "$log" | grep -v MENUMAP | head -1 | sed 's/^Loading level: //; s/\r$//' | tr 'A-Z\\' 'a-z/')
  walls=$(grep -ci '^wall,' "$work/$level.map" 2>/dev/null)
  saved=$(grep -ci '^wall,' "$work/maps/edobst.map" 2>/dev/null)
  [ -n "$level" ] && [ "${saved:-0}" -eq $((${walls:-0} + 1)) ] ||
    say "$program: the saved level holds ${saved:-0} walls, ${level:-the level} ${walls:-0}"
  grep -qi 'Loading level: maps\\edobst$' "$log" || say "$program: the saved level was not loaded again"
  defs=$(grep -c "^Obstacle: .* Num sub-obstacles" "$log")
  python3 - "$work" "$program" "$defs" <<'PY' || fail=1
import sys

work, program, defs = sys.argv[1], sys.argv[2], int(sys.argv[3])


def frame(n):
    data = open(f"{work}/frame-{n}.ppm", "rb").read()
    magic, size, depth, pixels = data.split(b"\n", 3)
    w, h = map(int, size.split())
    return w, pixels


def lit(n, x0, y0, x1, y1, level=40):
    """Pixels of the box (inclusive) with a channel above level."""
    w, p = frame(n)
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1) if max(p[(y * w + x) * 3:(y * w + x) * 3 + 3]) > level)


def changed(a, b, x0, y0, x1, y1):
    w, p = frame(a)
    _, q = frame(b)
    return sum(1 for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
               if max(abs(p[i] - q[i]) for i in range((y * w + x) * 3, (y * w + x) * 3 + 3)) > 24)


ok = True
if defs < 10:
    print(f"{program}: only {defs} obstacle definitions were loaded")
    ok = False
# Every cell of the chooser's first row holds a definition; inside its outline something is drawn.
for cell in range(min(defs, 10)):
    x0, y0 = cell * 64 + 2, 2
    n = lit(850, x0, y0, x0 + 59, y0 + 59)
    if n < 12:
        print(f"{program}: chooser cell {cell} shows no definition ({n} lit pixels)")
        ok = False
# The wall where it was set down: its pixels differ from the ground seen there before.
box = (110, 290, 200, 390)
for after, what in ((950, "after it was set down"), (1150, "after the level was loaded again")):
    n = changed(800, after, *box)
    if n < 300:
        print(f"{program}: the wall does not show {what} ({n} pixels changed)")
        ok = False
sys.exit(0 if ok else 1)
PY
done
[ $fail -eq 0 ] && echo "editor obstacles: all checks passed"
exit $fail
