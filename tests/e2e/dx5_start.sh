#!/usr/bin/env bash
# Starts kv_dx5 headless on a copy of the sample data as the launcher does (with a device switch): the GL
# device opens (EGL, llvmpipe without a GPU), the loading screen and the menu run, the program ends
# normally and the log names the GL renderer. Started without the switch it says where to start and ends
# before anything opens.
set -u
. "$(dirname "$0")/stage_data.sh"
data="$1"
work="$2/dx5_start"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
check() { grep -qF -- "$1" "$work/DEBUG.LOG" || { echo "DEBUG.LOG lacks: $1"; fail=1; }; }

KV_HEADLESS=1 KV_DATA_DIR="$work" timeout 100 "$work/kv_dx5" -nomipmap > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -eq 2 ] || { echo "kv_dx5 without a device switch exited with $rc, not 2"; cat "$work/stdout.txt"; fail=1; }
check "MessageBox [Korvane Error]: Run KORVANE.EXE instead"
for line in "Starting up the net" "GL renderer: " "Launching GUI_MODE_LOADING..." "GUID: "; do
  if grep -qF -- "$line" "$work/DEBUG.LOG"; then echo "kv_dx5 without a device switch went on to: $line"; fail=1; fi
done

rm -f "$work/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work" timeout 100 "$work/kv_dx5" $(device_switch kv_dx5) > "$work/stdout.txt" 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_dx5 exited with $rc"; cat "$work/stdout.txt"; fail=1; }
check "GL renderer: "
check "lowCostMode = 0"
check "Launching GUI_MODE_LOADING..."
check "New mode is GUI_MODE_MENU..."
check "New mode is GUI_MODE_QUIT..."
grep -q "GL renderer: .*OpenGL" "$work/DEBUG.LOG" || { echo "the renderer line names no OpenGL version"; fail=1; }
[ "$(tail -n 1 "$work/DEBUG.LOG")" = "Koniec!" ] || { echo "DEBUG.LOG does not end with Koniec!"; fail=1; }

# The software kind of device identifier (display 0, kind 2) asks Mesa for llvmpipe even where a GPU exists.
rm -f "$work/DEBUG.LOG"
KV_HEADLESS=1 KV_DATA_DIR="$work" timeout 100 "$work/kv_dx5" guid:4B560002000000000000000000000000 > /dev/null 2>&1
rc=$?
[ $rc -eq 0 ] || { echo "kv_dx5 (software GL) exited with $rc"; fail=1; }
grep -q "GL renderer: llvmpipe" "$work/DEBUG.LOG" || { echo "software GL did not give llvmpipe"; fail=1; }
check "GUID: guid:4B56"

# Under a virtual display (a window and its SDL renderer; the GL device still draws off screen).
if command -v xvfb-run > /dev/null; then
  rm -f "$work/DEBUG.LOG"
  KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=150 KV_NO_VSYNC=1 timeout 100 \
    xvfb-run -a -s "-screen 0 1024x768x24" "$work/kv_dx5" $(device_switch kv_dx5) > /dev/null 2>&1
  rc=$?
  [ $rc -eq 0 ] || { echo "kv_dx5 under Xvfb exited with $rc"; fail=1; }
  check "GL renderer: "
  check "New mode is GUI_MODE_MENU..."
  if grep -qF "headless mode" "$work/DEBUG.LOG"; then echo "kv_dx5 under Xvfb ran headless"; fail=1; fi
else
  echo "no xvfb-run: the virtual-display run is left out"
fi

[ $fail -eq 0 ] && echo "kv_dx5 start: all checks passed"
exit $fail
