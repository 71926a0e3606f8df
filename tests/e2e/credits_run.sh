#!/usr/bin/env bash
# The credits (no menu leads to them; KV_START_MODE=credits starts them after the loading): the credits
# level starts with its robots and no level script, pages of credits.dat come up in letters, Escape
# closes the door and the menu comes back; then a run
# whose credits.dat is only a heading page plays its text to the end and returns to the menu by itself,
# and one without credits.dat goes back to the menu at once.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/credits_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
say() { echo "$*"; fail=1; }
log="$work/DEBUG.LOG"

# Frames are presented frames ("record": the door moves a step a frame). Escape leaves the credits well
# after the first page came up.
cat > "$work/keys.txt" <<'KEYS'
1800 key ESCAPE
1900 move 300 300
KEYS
# run_credits NAME: the credits from the keys of keys.txt, to the end of the input; they must have gone
# back to the menu.
run_credits() {
  KV_START_MODE=credits KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout "$(run_limit 150)" \
    "$work/kv_soft" record > "$work/$1.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { say "$1: kv_soft exited with $rc"; tail -5 "$log"; }
  local modes
  modes=$(grep '^New mode is' "$log" | tr '\n' ' ')
  case "$modes" in
    *"GUI_MODE_CREDITS... New mode is GUI_MODE_MENU... "*) ;;
    *) say "$1: the credits did not go back to the menu: $modes" ;;
  esac
}
run_credits run
grep -qiF 'Loading level: maps\credits\credits' "$log" || say "the credits level was not loaded"
grep -q '^HERE!$' "$log" || say "the credits mode did not end its own way"

# The generated text's first two pages alone: both show, the text ends, two seconds later the door
# closes by itself and the menu comes back; no key is pressed in the credits.
head -n 7 "$data/credits.dat" > "$work/credits.dat"
cat > "$work/keys.txt" <<'KEYS'
100000000 move 300 300
KEYS
mv "$log" "$work/run1.log"
KV_START_MODE=credits KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" "$work/kv_soft" record > "$work/run2.txt" 2>&1 &
pid=$!
for _ in $(seq 1 $(($(run_limit 240) * 10))); do
  grep -q '^HERE!$' "$log" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
sleep 0.5
kill -TERM "$pid" 2>/dev/null
wait "$pid"
rc=$?
[ $rc -eq 0 ] || { say "the second run exited with $rc"; tail -5 "$log"; }
grep -q '^Next desc: 1 (1)$' "$log" || say "the first page (the heading alone) never came up"
grep -q '^->Korvane$' "$log" || say "the first page's text is not the generated credits"
# The second page: its heading line with an '@' makes the small block two lines.
grep -q '^Next desc: 5 (2)$' "$log" || say "the second page never came up"
grep -q '^Next desc: 0 (0)$' "$log" || say "the end of the text was not reached"
modes=$(grep '^New mode is' "$log" | tr '\n' ' ')
case "$modes" in
  *"GUI_MODE_CREDITS... New mode is GUI_MODE_MENU... "*) ;;
  *) say "the credits did not end back at the menu: $modes" ;;
esac

# Without credits.dat the mode ends as soon as the scene is set up, back at the menu, and says nothing of
# the missing file.
rm -f "$work/credits.dat"
mv "$log" "$work/run2.log"
cat > "$work/keys.txt" <<'KEYS'
600 move 300 300
KEYS
run_credits run3
grep -q '^Next desc' "$log" && say "a page came up without credits.dat"
grep -qF 'credits.dat' "$log" && say "the missing credits.dat is written into the log"

[ $fail -eq 0 ] && echo "credits run: all checks passed"
exit $fail
