#!/usr/bin/env bash
# adjust.ini across whole runs of kv_soft: left byte-identical when nothing changed it, a changed value read
# and written back, a missing key written with its default, left alone with disable_adjustables_save, a
# cut-short file never taken for whole on a later start, and whole after the program is killed at any moment.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/adjust_ini"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
# adjust.ini's row for the last side is the same setting, written back at every exit: it says the same.
sed -i 's/^last_side_played=0$/last_side_played=1/' "$work/adjust.ini"
grep -q '^last_side_played=1$' "$work/adjust.ini" || { echo "the sample adjust.ini lacks last_side_played=0"; exit 1; }
fail=0
orig="$work/adjust.ini.orig"
cp "$work/adjust.ini" "$orig"

run() {
  KV_HEADLESS=1 KV_DATA_DIR="$work" timeout 60 "$work/kv_soft" > "$work/stdout.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { echo "$1: kv_soft exited with $rc"; fail=1; }
}
# The door's rows are its state as the exit found it (mid-swing, by the frame clock): every build writes
# them as they stand, so they are left out of the comparison.
undoored() { grep -v -E '^door_(advance|dx)=' "$1"; }
same() { cmp -s <(undoored "$1") <(undoored "$2") || { echo "$3"; diff <(undoored "$1") <(undoored "$2") | head -10; fail=1; }; }

grep -q '^valSub=0$' "$orig" || { echo "the sample adjust.ini lacks valSub=0"; exit 1; }
grep -q '^valStart=0$' "$orig" || { echo "the sample adjust.ini lacks valStart=0"; exit 1; }

# 1. Nothing changed it: the same bytes.
run unchanged
same "$orig" "$work/adjust.ini" "unchanged run: adjust.ini differs"

# 2. A value changed before the run is read and written back (and nothing else moves).
sed 's/^valSub=0$/valSub=7/' "$orig" > "$work/adjust.ini"
cp "$work/adjust.ini" "$work/expected"
run changed
same "$work/expected" "$work/adjust.ini" "changed value: not written back as read"

# 3. A key missing before the run is written with the registered default, in its place.
grep -v '^valStart=' "$orig" > "$work/adjust.ini"
run missing
same "$orig" "$work/adjust.ini" "missing key: not written with its default"

# 4. Comments, blank lines and other sections are read past; the file is regenerated.
{ echo "# notes"; echo "[Other]"; echo "valSub=99"; echo; cat "$orig"; } > "$work/adjust.ini"
run foreign
same "$orig" "$work/adjust.ini" "foreign lines: the file was not regenerated"

# 5. disable_adjustables_save: the file stays byte for byte as it was, missing key and all.
grep -v '^valStart=' "$orig" | sed 's/^disable_adjustables_save=0$/disable_adjustables_save=1/' > "$work/adjust.ini"
cp "$work/adjust.ini" "$work/expected"
run disabled
same "$work/expected" "$work/adjust.ini" "disable_adjustables_save: the file was written"

# 6. Cut short in the middle of a row's value, about a hundred rows before its end: every start keeps the
# rows it has and adds none of the lost ones (they would come back as 0), so the file stays cut, byte for
# byte, and is known as cut at every start.
rows=$(wc -l < "$orig")
keep=$((rows - 102))
head -n "$keep" "$orig" > "$work/adjust.ini"
sed -n "$((keep + 1))p" "$orig" | sed 's/=\(..\).*/=\1/' | tr -d '\n' >> "$work/adjust.ini"
tail -c 1 "$work/adjust.ini" | od -An -c | grep -q '\\n' && { echo "the cut file ends with a line end"; exit 1; }
cp "$work/adjust.ini" "$work/cut"
for start in 1 2 3; do
  run "cut, start $start"
  same "$work/cut" "$work/adjust.ini" "cut file, start $start: adjust.ini was changed"
  grep -q "adjust.ini is damaged (its last line has no line end)" "$work/DEBUG.LOG" ||
    { echo "cut file, start $start: not logged as damaged"; fail=1; }
done

# 7. Killed at different moments: the file is always the whole old one (the new one is the same bytes).
cp "$orig" "$work/adjust.ini"
for delay in 0.05 0.15 0.3 0.5 0.8; do
  KV_HEADLESS=1 KV_DATA_DIR="$work" "$work/kv_soft" > /dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  kill -9 "$pid" 2> /dev/null
  wait "$pid" 2> /dev/null
  same "$orig" "$work/adjust.ini" "killed after ${delay}s: adjust.ini is not whole"
done
leftovers=$(find "$work" -maxdepth 1 -name 'adjust.ini.tmp*' | wc -l)
[ "$leftovers" -eq 0 ] || echo "note: $leftovers temporary file(s) of killed writes remain (harmless)"

[ $fail -eq 0 ] && echo "adjust.ini: all checks passed"
exit $fail
