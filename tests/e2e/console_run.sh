#!/usr/bin/env bash
# The adjustment console inside the running game: unlocked by the access code, opened with F11, a typed
# line sets an adjustable, and the value reaches adjust.ini at exit. Locked, the same keys change nothing.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/console_run"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# Frame 300 lies in the menu: keys given during the start-up pictures are dropped before the menu starts.
printf '300 key F11\n300 text valStart 42\n300 key RETURN\n300 key F11\n' > "$work/keys.txt"

run() {
  KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" timeout "$(run_limit 60)" "$work/kv_soft" > "$work/stdout.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { echo "kv_soft exited with $rc"; fail=1; }
}

# Locked (qy_lock 0 in the sample data): F11 does not open the console, the typed text goes nowhere.
run
grep -q '^valStart=0$' "$work/adjust.ini" || { echo "locked console changed valStart"; grep valStart "$work/adjust.ini"; fail=1; }

# KV_QY_CODE alone unlocks nothing: it only replaces the code qy_lock must hold (as the README says).
KV_QY_CODE=1234 run
grep -q '^valStart=0$' "$work/adjust.ini" || { echo "KV_QY_CODE alone opened the console"; grep valStart "$work/adjust.ini"; fail=1; }
sed -i 's/^qy_lock=0$/qy_lock=1234/' "$work/adjust.ini"
KV_QY_CODE=1234 run
grep -q '^valStart=42$' "$work/adjust.ini" || { echo "qy_lock holding KV_QY_CODE did not unlock"; grep valStart "$work/adjust.ini"; fail=1; }

# Unlocked the README's way, by the access code in adjust.ini: the line sets the adjustable.
sed -i -e 's/^qy_lock=1234$/qy_lock=2860521/' -e 's/^valStart=42$/valStart=0/' "$work/adjust.ini"
run
grep -q '^valStart=42$' "$work/adjust.ini" || { echo "console line did not set valStart"; grep valStart "$work/adjust.ini"; fail=1; }

# Commands of the core, the interface, the robots and the front end run in the real program (their registrations ran
# at start-up); ddump copies the console log into DEBUG.LOG.
printf '300 key F11\n300 text setSideB\n300 key RETURN\n300 text showStatistics\n300 key RETURN\n300 text shoot 1,2\n300 key RETURN\n300 text clearCameraSequence\n300 key RETURN\n300 text showDialog 1\n300 key RETURN\n300 text ddump\n300 key RETURN\n300 key F11\n' > "$work/keys.txt"
run
# In the menu the players of the menu map stand: setSideB turns the local one to side B.
for line in "You're now playing side B" "Total robots: 0 Selected robots: 0" "Usage: shoot x,y,z" "camera sequence cleared" "loading dialog 1"; do
  grep -qF "$line" "$work/DEBUG.LOG" || { echo "console log lacks: $line"; fail=1; }
done

[ $fail -eq 0 ] && echo "console run: all checks passed"
exit $fail
