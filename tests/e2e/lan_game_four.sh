#!/usr/bin/env bash
# A four-player LAN game from the menus, played back from recorded keys.log files. One kv_soft hosts;
# three others find it by searching, join, set their names and sides in the set-up window and chat
# there; the host starts the game when everybody is ready; they play, one sends a line on the in-game
# chat line, and each leaves through the quit question to the statistics screen.
# First the four runs are recorded from input scripts (each writes its keys.log), then the four
# recordings are played back together. In each round the four machines must have played one game: the
# synchronisation logs agree turn for turn up to the first machine's leaving, and every machine played
# at least MIN_TURNS turns of it. Each machine has its own loopback address and the test's own ports.
# lan_game_four.sh DATA_DIR WORK_DIR PORT_BASE GAME_FRAMES MIN_TURNS
set -u
data="$1"
work="$2/lan_game_four"
base="$3"
game_frames="$4"
min_turns="$5"
rm -rf "$work"
mkdir -p "$work"
fail=0
machines="host anna bruno cleo"
declare -A address=([host]=127.0.0.2 [anna]=127.0.0.3 [bruno]=127.0.0.4 [cleo]=127.0.0.5)

setup() {  # setup NAME MP_DAT_NAME MP_DAT_SIDE
  local dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$data"/. "$dir"/
  # A returning player: the game opens at the main menu, not the intro of a first start.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$dir/korvane.ini"
  printf '\n[network]\nLocalAddress=%s\nBindAddress=%s\nReplierPort=%d\nLobbyPort=%d\nGamePortBase=%d\nSearchTargets=%s\n' \
    "${address[$1]}" "${address[$1]}" "$base" $((base + 1)) $((base + 10)) "${address[host]}" >> "$dir/korvane.ini"
  printf '%s\n%s\n' "$2" "$3" > "$dir/mp.dat"
}
setup host Hosting 0
setup anna Anna 1
setup bruno Bruno 1
setup cleo Player 0

# Input scripts, in presented frames, paced to a hundred a second (KV_FRAME_PACE_MS). Every step waits
# well past what it needs (the search alone takes three one-second passes), so a slow machine takes
# the same path. Menu rows: the first item at y 100, the second at 160; the found server's row at
# y 100..125; in the set-up window the name at (160, 125), the side at (160, 145), ready at (70, 258);
# the say line is the field being typed into when the window opens.
# GAME is where the game has surely begun on every machine: the host readies last, at frame 2600.
game=3000
leave=$((game + game_frames))
join_keys() {  # join_keys EXTRA_LINES...
  cat <<KEYS
150 move 320 160
160 lclick 320 160
260 move 320 160
270 lclick 320 160
360 move 320 160
370 lclick 320 160
1200 move 320 110
1210 lclick 320 110
KEYS
  printf '%s\n' "$@"
}
leave_keys() {  # leave_keys FRAME: the quit question and its answer, the statistics screen's OK, the menu
  cat <<KEYS
$1 key ESCAPE
$(($1 + 30)) key Y
$(($1 + 400)) key RETURN
$(($1 + 600)) move 300 300
KEYS
}
{
  cat <<'KEYS'
150 move 320 160
160 lclick 320 160
260 move 320 100
270 lclick 320 100
2590 move 70 258
2600 lclick 70 258
KEYS
  # The host started well before the others: it leaves last, after the chat line has reached it.
  leave_keys $((leave + 400))
} > "$work/host/keys.txt"
{
  join_keys "1500 text ready when you are" "1510 key RETURN" "1700 move 70 258" "1710 lclick 70 258" \
    "$((game + 100)) key C" "$((game + 120)) text good luck, all" "$((game + 140)) key RETURN"
  leave_keys $leave
} > "$work/anna/keys.txt"
{
  join_keys "1500 move 160 145" "1510 lclick 160 145" "1700 move 70 258" "1710 lclick 70 258"
  leave_keys $leave
} > "$work/bruno/keys.txt"
{
  join_keys "1400 move 160 125" "1410 lclick 160 125" "1420 key BACK" "1425 key BACK" "1430 key BACK" \
    "1435 key BACK" "1440 key BACK" "1445 key BACK" "1450 text Cleo" "1460 key RETURN" \
    "1700 move 70 258" "1710 lclick 70 258"
  leave_keys $leave
} > "$work/cleo/keys.txt"

declare -A pid
run() {  # run NAME MODE ROUND: the game in the background
  local dir="$work/$1"
  local extra=()
  [ "$2" = record ] && extra=(KV_INPUT_SCRIPT="$dir/keys.txt" KV_QUIT_AFTER_FRAMES=$((leave + 1100)))
  [ "$2" = play ] && extra=(KV_QUIT_AFTER_FRAMES=$((leave + 5000)))
  rm -f "$dir/DEBUG.LOG"
  (cd "$dir" && exec env KV_HEADLESS=1 KV_FRAME_PACE_MS=10 KV_DATA_DIR="$dir" KV_SYNC_LOG="$dir/sync.$3" "${extra[@]}" \
    "$dir/kv_soft" "$2" > "$dir/out.$3" 2>&1) &
  pid[$1]=$!
}

round() {  # round MODE NAME
  local mode="$1" name="$2" m
  run host "$mode" "$name"
  # The others start once the host's lobby listens.
  for _ in $(seq 1 300); do
    grep -q 'Server listening\.\.\.' "$work/host/DEBUG.LOG" 2>/dev/null && break
    sleep 0.1
  done
  for m in anna bruno cleo; do run "$m" "$mode" "$name"; done
  local deadline=$((SECONDS + 600)) left
  while :; do
    left=0
    for m in $machines; do kill -0 "${pid[$m]}" 2>/dev/null && left=1; done
    [ $left -eq 0 ] && break
    if [ $SECONDS -ge $deadline ]; then
      echo "$name: a game did not end in time"
      fail=1
      for m in $machines; do kill -KILL "${pid[$m]}" 2>/dev/null; done
      break
    fi
    sleep 0.5
  done
  for m in $machines; do wait "${pid[$m]}" 2>/dev/null; cp "$work/$m/DEBUG.LOG" "$work/$m/DEBUG.$name" 2>/dev/null; done
  check "$name"
}

check() {  # check NAME: what one round must show in every machine's log
  local name="$1" m log
  for m in $machines; do
    log="$work/$m/DEBUG.$name"
    grep -q 'New mode is GUI_MODE_MULTIPLAYER\.\.\.' "$log" || { echo "$name $m: the lobby never started the game"; fail=1; }
    grep -q 'New mode is GUI_MODE_GAMEPLAY' "$log" || { echo "$name $m: no network game was played"; fail=1; }
    grep -q 'Player dead. OK.' "$log" || { echo "$name $m: did not leave the game"; fail=1; }
    # The statistics screen opens with the menu's backdrop loaded anew behind it, which the menu of a
    # game left otherwise keeps.
    awk '/Player dead\. OK\./ { d = 1 } d && /Loading menu !!!/ { s = 1 } END { exit !s }' "$log" ||
      { echo "$name $m: no statistics after leaving"; fail=1; }
  done
  for m in anna bruno cleo; do
    # The row of the found server is the only way these machines have to the host.
    grep -q "^Connecting socket to ${address[host]} " "$work/$m/DEBUG.$name" || { echo "$name $m: found no server by searching"; fail=1; }
  done
  grep -q 'gOurPlayer = 0' "$work/host/DEBUG.$name" || { echo "$name: the host is not player 0"; fail=1; }
  # Four players: the four machines are the game's players 0 to 3.
  local numbers
  numbers=$(for m in $machines; do grep -o 'gOurPlayer = [0-9]*' "$work/$m/DEBUG.$name" | tail -n 1; done | sort | tr '\n' ' ')
  [ "$numbers" = "gOurPlayer = 0 gOurPlayer = 1 gOurPlayer = 2 gOurPlayer = 3 " ] ||
    { echo "$name: the machines are players '$numbers', not 0 to 3"; fail=1; }
  # The names set in the window (Cleo changed hers) as the host's lobby server last sent its list, slot
  # by slot. The sides go out in that list too, but no line of the game's shows them.
  local names
  names=$(awk '/^[0-3]: Server sending / { n[$1] = $4 } END { for (k in n) print n[k] }' "$work/host/DEBUG.$name" | sort | tr '\n' ' ')
  [ "$names" = "Anna Bruno Cleo Hosting " ] || { echo "$name: the lobby's last list held '$names'"; fail=1; }
  # No machine refused the in-game chat line when its turn was carried out (the line itself goes to the
  # game console only, which the chat unit test checks).
  for m in $machines; do
    if grep -q '^Refused action 7 ' "$work/$m/DEBUG.$name"; then echo "$name $m: the chat line was refused"; fail=1; fi
  done
  # One game: every machine's synchronisation log is the start of the longest one (each stops where that
  # machine left), and each is long enough.
  local shortest=1000000 longest=0 longest_m=host n
  for m in $machines; do
    n=$(grep -c '^Battlefield checksum' "$work/$m/sync.$name" 2>/dev/null)
    [ "${n:-0}" -lt "$shortest" ] && shortest=${n:-0}
    [ "${n:-0}" -gt "$longest" ] && longest=${n:-0} && longest_m=$m
  done
  [ "$shortest" -ge "$min_turns" ] || { echo "$name: a machine played only $shortest turns"; fail=1; }
  for m in $machines; do
    n=$(grep -c '^Battlefield checksum' "$work/$m/sync.$name" 2>/dev/null)
    cmp -s <(grep '^Battlefield checksum' "$work/$longest_m/sync.$name" | head -n "${n:-0}") \
      <(grep '^Battlefield checksum' "$work/$m/sync.$name") ||
      { echo "$name: $m played another game than $longest_m"; fail=1; }
  done
  echo "$name: four machines, $shortest turns alike"
}

round record recording
for m in $machines; do
  [ -s "$work/$m/keys.log" ] || { echo "$m: no keys.log recorded"; fail=1; }
done
round play playback
[ $fail -eq 0 ] && echo "four-player LAN game from recorded keys.log files: all checks passed"
exit $fail
