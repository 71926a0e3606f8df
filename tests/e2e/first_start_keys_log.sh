#!/usr/bin/env bash
# A new campaign's start in a recorded keys.log played back twice: Escape through the logos, side A chosen, the
# level menu's START MISSION; in the briefing room the president's speeches and his orders, the colonel's advice asked for from them, the spy's game of chance on the one-armed bandit
# (three stops, the percentage in the talk), a booster bought from the professor, and the robo's "Start
# the mission" into the first level. Each playback must take the same modes, talk choices and bandit
# stops (DEBUG.LOG) and write the same synchronisation log as the recording.
set -u
. "$(dirname "$0")/stage_data.sh"
source "$(dirname "$0")/keys_log_playback.sh"
data="$1"
work="$2/first_start_keys_log"
rm -rf "$work"
mkdir -p "$work"
stage_data "$data" "$work"
sed -i 's/^LastSidePlayed=.*/LastSidePlayed=0/' "$work/korvane.ini"
# A new campaign's intro: in play the robo's "New campaign" leads there; the runs enter it right after the
# loading, the recording and both playbacks alike.
export KV_START_MODE=intro
# The intro's script reads the held keys, not the message stream that keys.log records, so a recording
# cannot replay it: the run goes from the logos straight to the side selection (intro_start.sh plays the
# intro itself).
sed -i 's/^disable_intro=.*/disable_intro=1/' "$work/adjust.ini"
fail=0
# Frames are presented frames. A two-entry list of a talker's window has its entries at y 336 and 360;
# a single-choice speech goes on with a click anywhere (600, 200). The bandit takes Space: three stops,
# then a fourth press leaves it.
cat > "$work/keys.txt" <<'KEYS'
1 down ESCAPE
250 move 480 100
260 lclick 480 100
270 up ESCAPE
330 move 160 76
340 lclick 160 76
440 move 600 200
450 lclick 600 200
490 lclick 600 200
530 lclick 600 200
570 move 300 336
580 lclick 300 336
620 move 600 200
630 lclick 600 200
670 move 300 336
680 lclick 300 336
730 move 600 200
740 lclick 600 200
780 lclick 600 200
820 move 237 436
830 lclick 237 436
880 move 300 336
890 lclick 300 336
954 key SPACE
994 key SPACE
1034 key SPACE
1080 key SPACE
1130 move 300 360
1140 lclick 300 360
1190 move 300 360
1200 lclick 300 360
1240 move 297 430
1250 lclick 297 430
1290 move 600 200
1300 lclick 600 200
1350 move 300 313
1360 lclick 300 313
1400 move 300 145
1410 lclick 300 145
1450 move 300 337
1460 lclick 300 337
1500 move 360 437
1510 lclick 360 437
1550 move 300 265
1560 lclick 300 265
1960 move 300 300
KEYS
record_keys_log
pattern='^(New mode is|Executing choice|Bandit)'
grep -E "$pattern" "$work/DEBUG.LOG" > "$work/talk.record"
modes=$(sed -n 's/^New mode is \(.*\)\.\.\.$/\1/p' "$work/talk.record" | tr '\n' ' ')
[ "$modes" = "GUI_MODE_INTRO GUI_MODE_SELECT_SIDE GUI_MODE_LEVELMENU GUI_MODE_LOADLEVEL GUI_MODE_BRIEFING GUI_MODE_GAMEPLAY GUI_MODE_QUIT " ] ||
  { echo "modes: $modes"; fail=1; }
# The colonel's advice stays on show: A_1 once, then A_1_more on the player's click (a second A_1 and
# close_spy at once was the advice lost).
# The spy tells the machine's result by its sign (a section of its own for a loss and for a win, none
# for 0), and "Enough of that." goes back to her offers.
percent=$(sed -n 's/^Bandit: left at \(-\?[0-9]*\) percent$/\1/p' "$work/talk.record" | head -1)
result=""
[ "${percent:-0}" -lt 0 ] && result=" spy_bandit_down"
[ "${percent:-0}" -gt 0 ] && result=" spy_bandit_up"
expected="R_first R_first_2 R_first_3 R_first_4 R_mission R_run_briefing R_briefing_1 R_orders_1 advisor_goto_level A_1 A_1_more close_spy spy spy_bandit spy_bandit_result$result spy P_1 P_inventions P_boosters buy_booster_0 P_price P_price_accepted P_price_accepted_booster menu do_menu play_level"
got=$(sed -n "s/^Executing choice: '\(.*\)'$/\1/p" "$work/talk.record" | tr '\n' ' ' | sed 's/ $//')
[ "$got" = "$expected" ] || { echo "talk choices: $got"; echo "expected:     $expected"; fail=1; }
# The machine lets the player leave only once its game is over: its reels have stopped (or a FREE or
# FAIL ended the game), and the talk goes on with spy_bandit_result above.
grep -q '^Bandit: left at -\?[0-9]* percent$' "$work/talk.record" || { echo "the bandit game did not end"; fail=1; }
grep -q '^gdata.side = 0$' "$work/DEBUG.LOG" || { echo "the level did not start on side A"; fail=1; }
turns=$(grep -c '^Battlefield checksum' "$work/sync.record" 2>/dev/null)
[ "${turns:-0}" -ge 10 ] || { echo "the recorded game wrote ${turns:-0} turns to the synchronisation log"; fail=1; }

# Each playback is a first start again: the recording's side choice was written to korvane.ini.
first_start() { sed -i 's/^LastSidePlayed=.*/LastSidePlayed=0/' "$work/korvane.ini"; }
before_playback=first_start
play_back_twice talk "$pattern"

[ $fail -eq 0 ] && echo "first start keys.log run: all checks passed"
exit $fail
