#!/usr/bin/env bash
# The briefing in a recorded keys.log played back twice: main menu, NEW GAME, the left side, NORMAL, the
# mission menu's START MISSION (the level loads behind the briefing room), the president's three speeches,
# the professor's portrait, the booster list, the Speed Booster bought, the robo's portrait and its
# "Start the mission", then a stretch of the first level. Each playback must take the same modes and
# talk choices (DEBUG.LOG) and write the same synchronisation log as the recording.
set -u
. "$(dirname "$0")/stage_data.sh"
source "$(dirname "$0")/keys_log_playback.sh"
data="$1"
work="$2/briefing_keys_log"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
# A returning player (a side was played before): the start goes to the main menu, not the intro.
sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$work/korvane.ini"
fail=0
# Frames are presented frames. The talk window opens in nine frames; each click leaves it time to open
# and the mouse time to hover. A talker's list entry i lies at y = 390 - (list height) + 24 i, the list
# of a talker box ending at y 380.
cat > "$work/keys.txt" <<'KEYS'
150 move 320 100
160 lclick 320 100
260 move 190 220
270 lclick 190 220
330 move 320 150
340 lclick 320 150
400 move 160 76
410 lclick 160 76
500 move 600 200
510 lclick 600 200
550 lclick 600 200
590 lclick 600 200
630 move 297 430
640 lclick 297 430
680 move 600 200
690 lclick 600 200
730 move 300 313
740 lclick 300 313
780 move 300 145
790 lclick 300 145
830 move 300 337
840 lclick 300 337
880 move 360 437
890 lclick 360 437
930 move 300 265
940 lclick 300 265
1300 move 300 300
KEYS
record_keys_log
grep -E '^(New mode is|Executing choice)' "$work/DEBUG.LOG" > "$work/talk.record"
for m in GUI_MODE_LOADLEVEL GUI_MODE_BRIEFING GUI_MODE_GAMEPLAY; do
  grep -q "New mode is $m\.\.\.$" "$work/talk.record" || { echo "the recording never reached $m"; fail=1; }
done
# The way through the talkers, in this order: the president's speeches, the professor, the purchase
# completed with the money charged, the robo's menu and the start of the level.
expected="R_first R_first_2 R_first_3 R_first_4 P_1 P_inventions P_boosters buy_booster_0 P_price P_price_accepted P_price_accepted_booster menu do_menu play_level"
got=$(sed -n "s/^Executing choice: '\(.*\)'$/\1/p" "$work/talk.record" | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$expected" ] || { echo "talk choices: $got"; echo "expected:     $expected"; fail=1; }
grep -q '^gdata.side = 0$' "$work/DEBUG.LOG" || { echo "the level did not start on the chosen side"; fail=1; }
turns=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${turns:-0}" -ge 10 ] || { echo "the recorded game wrote ${turns:-0} turns to the synchronisation log"; fail=1; }

play_back_twice talk '^(New mode is|Executing choice)'

[ $fail -eq 0 ] && echo "briefing keys.log run: all checks passed"
exit $fail
