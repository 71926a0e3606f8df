#!/usr/bin/env bash
# The level editor inside a running game, recorded into keys.log and played back: Y opens the editor on
# the first level; the level is saved unchanged, then a tile is painted, an obstacle set down and a robot
# added, and it is saved again; both saves are loaded back through the file chooser and saved once more.
# The unchanged save matches the generator's own level, each reloaded level saves to the same files, the
# edited level holds what was placed, the game plays on after the editor, and the playback writes the
# same files as the recording.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/editor_keys_log"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player: the game opens at the main menu, not the intro of a first start.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# The developer keys act only with the access code.
sed -i 's/^qy_lock=.*/qy_lock=2860521/' "$work/adjust.ini"
. "$(dirname "$0")/menu_path.sh"
# Save: the button at 500,70, a name and Return. Load: the button at 500,40, "y", then the chooser: the
# saved levels are the only .map files at the top of maps and come after its directories, in name order
# (edtest before orig): Down to the end, then Up for the one before the last.
save_as() { printf '%d lclick 500 70\n%d text %s\n%d key RETURN\n' "$1" $(($1 + 10)) "$2" $(($1 + 20)); }
load_last() {
  printf '%d lclick 500 40\n%d key Y\n' "$1" $(($1 + 10))
  for i in $(seq 1 40); do printf '%d key DOWN\n' $(($1 + 20 + i)); done
  printf '%d key UP\n' $(($1 + 70))
  [ "$2" = last ] && printf '%d key DOWN\n' $(($1 + 72))
  printf '%d key RETURN\n' $(($1 + 80))
}
{
  echo "$MENU_PATH_FIRST_LEVEL"
  echo "600 key Y"
  save_as 620 orig
  cat <<'KEYS'
700 rclick 320 180
720 key RETURN
740 move 88 30
750 lclick 88 30
770 down R
775 rdown 260 60
780 move 440 180
785 rup 440 180
790 up R
810 key SPACE
830 move 32 32
840 lclick 32 32
860 move 380 100
870 lclick 380 100
890 key I
930 key RETURN
KEYS
  save_as 960 edtest
  load_last 1000 before_last
  save_as 1100 edtest2
  load_last 1140 last
  save_as 1240 orig2
  echo "1300 key ESCAPE"
  echo "1600 move 300 300"
} > "$work/keys.txt"

KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.record" \
  timeout 300 "$work/kv_soft" record > "$work/record.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "recording run exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
log="$work/DEBUG.LOG"
exts="map bf dct flp lts trg ini lgd ir"
# Each of the four saves wrote every file of its level.
for n in orig edtest edtest2 orig2; do
  for e in $exts; do
    [ -s "$work/maps/$n.$e" ] || { echo "the editor did not save maps/$n.$e"; fail=1; }
  done
done
level=$(grep '^Loading level: ' "$log" | grep -v MENUMAP | head -1 | sed 's/^Loading level: //; s/\r$//' | tr 'A-Z\\' 'a-z/')
[ -n "$level" ] || { echo "no level was loaded"; exit 1; }
same() {  # same A B: the level files of two saves agree
  local e
  for e in $exts; do
    cmp -s "$work/maps/$1.$e" "$work/maps/$2.$e" || { echo "$1.$e and $2.$e differ"; fail=1; }
  done
}
# Saved unchanged, the generator's level comes back as it was made.
for e in bf dct flp; do
  cmp -s "$work/$level.$e" "$work/maps/orig.$e" || { echo "the unchanged save's .$e differs from $level.$e"; fail=1; }
done
# The robot list (the generator writes CR LF) and the main bases, whose byte 137 is the drawing's flag of
# a base seen on the screen, not level data.
diff <(tr -d '\r' < "$work/$level.ir") "$work/maps/orig.ir" > /dev/null || { echo "the unchanged save's robots differ"; fail=1; }
cmp -l "$work/$level.lgd" "$work/maps/orig.lgd" | awk '($1 - 138) % 140 != 0 { bad = 1 } END { exit bad }' ||
  { echo "the unchanged save's main bases differ"; fail=1; }
same orig orig2
same edtest edtest2
# The edits: other ground, one obstacle more, one robot more.
cmp -s "$work/maps/orig.bf" "$work/maps/edtest.bf" && { echo "the painted tiles were not saved"; fail=1; }
o=$(grep -c . "$work/maps/orig.map"); e=$(grep -c . "$work/maps/edtest.map")
[ "$e" -eq $((o + 1)) ] || { echo "edtest.map has $e obstacle lines, orig.map $o"; fail=1; }
o=$(head -1 "$work/maps/orig.ir" | tr -d '\r'); e=$(head -1 "$work/maps/edtest.ir" | tr -d '\r')
[ "$e" -eq $((o + 1)) ] || { echo "edtest.ir holds $e robots, orig.ir $o"; fail=1; }
[ -s "$work/keys.log" ] || { echo "no keys.log recorded"; fail=1; }

# The recorded keys.log played back writes the same levels and takes the same modes, in kv_soft or in
# the build that KV_PLAYBACK_PROGRAM names.
grep '^New mode is' "$log" | grep -v GUI_MODE_QUIT > "$work/modes.record"
mkdir -p "$work/recorded"
cp "$work"/maps/*.* "$work/recorded/" 2>/dev/null
rm -f "$work"/maps/orig* "$work"/maps/edtest* "$work/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 timeout 300 "$work/${KV_PLAYBACK_PROGRAM:-kv_soft}" play > "$work/play.txt" 2>&1
rc=$?
[ $rc -eq 3 ] || { echo "playback exited with $rc, not the stop at the end of keys.log"; fail=1; }
grep '^New mode is' "$work/DEBUG.LOG" | diff "$work/modes.record" - || { echo "the playback took other modes"; fail=1; }
for n in orig edtest edtest2 orig2; do
  for e in $exts; do
    cmp -s "$work/recorded/$n.$e" "$work/maps/$n.$e" || { echo "playback wrote another $n.$e"; fail=1; }
  done
done

# The level plays on after the editor: the recording wrote more turns into the synchronisation log than
# the same input stopped where the editor opens (frame 600; the logic stands still while the editor
# runs), in fresh data of its own.
stage_data "$data" "$work/before"
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/before/korvane.ini"
{
  echo "$MENU_PATH_FIRST_LEVEL"
  echo "600 quit"
} > "$work/before/keys.txt"
KV_HEADLESS=1 KV_DATA_DIR="$work/before" KV_INPUT_SCRIPT="$work/before/keys.txt" KV_SYNC_LOG="$work/before/sync.record" \
  timeout 300 "$work/before/kv_soft" record > "$work/before/run.txt" 2>&1
before=$(grep -c '^Battlefield checksum' "$work/before/sync.record" 2>/dev/null)
all=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${before:-0}" -ge 1 ] || { echo "the level wrote no turns before the editor"; fail=1; }
[ $((${all:-0} - ${before:-0})) -ge 10 ] || { echo "the game wrote ${all:-0} turns, ${before:-0} of them before the editor"; fail=1; }

[ $fail -eq 0 ] && echo "editor keys.log run: all checks passed"
exit $fail
