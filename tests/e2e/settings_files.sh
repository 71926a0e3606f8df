#!/usr/bin/env bash
# adjust.ini and korvane.ini across whole runs: the hardware builds keep the software renderer's rows,
# damaged files are never zeroed or changed for the worse, and the developer tools never write either.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/settings_files"
levelview="$3"
model="$4"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
# adjust.ini's row for the last side is the same setting, written back at every exit: it says the same.
sed -i 's/^last_side_played=0$/last_side_played=1/' "$work/adjust.ini"
fail=0
orig="$work/adjust.ini.orig"
cp "$work/adjust.ini" "$orig"
korig="$work/korvane.ini.orig"
cp "$work/korvane.ini" "$korig"

# A damaged file may leave the game with zeros it cannot run on; only the file is judged then.
run() {
  KV_HEADLESS=1 KV_DATA_DIR="$work" timeout 60 "$work/$1" $(device_switch "$1") > "$work/stdout.txt" 2>&1
  echo $?
}
# The door's rows are its state as the exit found it (mid-swing, by the frame clock): every build writes
# them as they stand, so they are left out of the comparison.
undoored() { grep -v -E '^door_(advance|dx)=' "$1"; }
same() { cmp -s <(undoored "$1") <(undoored "$2") || { echo "$3"; diff <(undoored "$1") <(undoored "$2") | head -10; fail=1; }; }
has() { grep -qF -- "$2" "$1" || { echo "$3"; fail=1; }; }

grep -q '^wuc_water_color=' "$orig" || { echo "the sample adjust.ini lacks wuc_water_color"; exit 1; }
grep -q '^dxZmul=' "$orig" || { echo "the sample adjust.ini lacks dxZmul"; exit 1; }

# 1. kv_dx5 and kv_glide register none of the software renderer's adjustables: the rows stay, in place,
#    and kv_soft afterwards runs on the same file.
for p in kv_dx5 kv_glide kv_soft; do
  rc=$(run $p)
  [ "$rc" -eq 0 ] || { echo "$p exited with $rc"; fail=1; }
  same "$orig" "$work/adjust.ini" "$p: adjust.ini changed"
done

# 2. Damaged adjust.ini variants, each with the file it must leave behind.
variant() {  # name, expected file
  rc=$(run kv_soft)
  same "$2" "$work/adjust.ini" "adjust.ini $1: changed for the worse (kv_soft exited with $rc)"
}
{ printf '\xef\xbb\xbf'; cat "$orig"; } > "$work/adjust.ini"
variant "with a byte-order mark" "$orig"
tail -n +2 "$orig" > "$work/adjust.ini"
cp "$work/adjust.ini" "$work/expected"
variant "without its section line" "$work/expected"
: > "$work/adjust.ini"
: > "$work/expected"
variant "empty" "$work/expected"
printf 'this is not an ini file\n\001\002\000\377\n' > "$work/adjust.ini"
cp "$work/adjust.ini" "$work/expected"
variant "of junk" "$work/expected"
# Cut inside a line: a cut that happens to fall on a line end looks like a whole shorter file.
half=$(($(wc -c < "$orig") / 2))
[ "$(head -c "$half" "$orig" | tail -c 1 | od -An -c | tr -d ' ')" = '\n' ] && half=$((half - 2))
head -c "$half" "$orig" > "$work/adjust.ini"
# Written back as it stands, its last line still without a line end: the next start knows it is cut.
cp "$work/adjust.ini" "$work/expected"
variant "cut in half" "$work/expected"
sed -e 's/^dxZmul=.*/dxZmul=nan/' -e 's/^valStart=.*/valStart=2147483648/' "$orig" > "$work/adjust.ini"
cp "$work/adjust.ini" "$work/expected"
variant "holding nan and a huge integer" "$work/expected"

# A line beginning with '[' among the rows (a stray [Other] at line 601): the reader stops there, so the
# rows after it read 0 (the game may end on one of them), and at every start the file is written back as
# it stood, never with those rows as 0. Without the stray line the next start runs on it.
sed '601i [Other]' "$orig" > "$work/adjust.ini"
cp "$work/adjust.ini" "$work/expected"
for start in 1 2; do
  variant "with a stray [Other] at line 601, start $start" "$work/expected"
  has "$work/DEBUG.LOG" 'adjust.ini is damaged (line 601, "[Other]", ends its section before the file ends)' \
    "adjust.ini with a stray [Other], start $start: not logged as damaged"
done
sed -i '601d' "$work/adjust.ini"
rc=$(run kv_soft)
[ "$rc" -eq 0 ] || { echo "adjust.ini with the stray line taken out again: kv_soft exited with $rc"; fail=1; }
same "$orig" "$work/adjust.ini" "adjust.ini with the stray line taken out again: changed"

# 3. Damaged korvane.ini variants.
cp "$orig" "$work/adjust.ini"
printf '\xef\xbb\xbf[config]\nMusicVolume=55\n' > "$work/korvane.ini"
run kv_soft > /dev/null
[ "$(grep -c '\[config\]' "$work/korvane.ini")" -eq 1 ] || { echo "korvane.ini with a byte-order mark: a second [config]"; fail=1; }
has "$work/korvane.ini" "MusicVolume=55" "korvane.ini with a byte-order mark: the user's setting was lost"
printf '[config]\nGamma=nan\nMusicVolume=2147483648\n' > "$work/korvane.ini"
run kv_soft > /dev/null
has "$work/korvane.ini" "Gamma=nan" "korvane.ini: Gamma=nan was written back changed"
has "$work/korvane.ini" "MusicVolume=2147483648" "korvane.ini: a huge MusicVolume was written back changed"
printf 'not settings\n\001\000\377\n' > "$work/korvane.ini"
cp "$work/korvane.ini" "$work/expected"
run kv_soft > /dev/null
same "$work/expected" "$work/korvane.ini" "korvane.ini of junk: written"

# A launcher or a game killed while replacing a file left its temporary file: the next start removes the
# ones whose writer no longer runs, an earlier launcher's untouched for a minute, and nothing else.
cp "$orig" "$work/adjust.ini"
cp "$korig" "$work/korvane.ini"
t='$$$.$$$'  # the launcher's temporary files: this and the writer's process id
sh -c 'exit 0' &
dead=$!
wait "$dead"
for name in "$t$dead" "korvane.ini.tmp$dead" "${t}Ab3xYz" "$t$$" "$t.notes" "${t}Cd4wVu"; do
  echo x > "$work/$name"
done
touch -d '2 hours ago' "$work/${t}Ab3xYz"
run kv_soft > /dev/null
for name in "$t$dead" "korvane.ini.tmp$dead" "${t}Ab3xYz"; do
  [ -e "$work/$name" ] && { echo "the start left $name"; fail=1; }
done
for name in "$t$$" "$t.notes" "${t}Cd4wVu"; do
  [ -e "$work/$name" ] || { echo "the start removed $name"; fail=1; }
  rm -f "$work/$name"
done

# 4. Developer tools that end through the fatal exit (a cut light file, a missing model) write neither file.
cp "$orig" "$work/adjust.ini"
cp "$korig" "$work/korvane.ini"
head -c 404 "$data/maps/lev_01/lev_01.lts" > "$work/maps/lev_01/lev_01.lts"
"$levelview" lev_01 -o "$work/out.png" --data "$work" > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -ne 0 ] || { echo "kv_levelview took a cut light file"; fail=1; }
same "$orig" "$work/adjust.ini" "kv_levelview wrote adjust.ini (exit $rc)"
same "$korig" "$work/korvane.ini" "kv_levelview wrote korvane.ini"
"$model" --data "$work" --model 'robots\nosuch' -o "$work/out.png" > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -ne 0 ] || { echo "kv_model drew a model that does not exist"; fail=1; }
same "$orig" "$work/adjust.ini" "kv_model wrote adjust.ini (exit $rc)"
same "$korig" "$work/korvane.ini" "kv_model wrote korvane.ini"

[ $fail -eq 0 ] && echo "settings files: all checks passed"
exit $fail
