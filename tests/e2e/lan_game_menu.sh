#!/usr/bin/env bash
# A LAN game from the menus: one kv_soft hosts (MULTIPLAYER, HOST GAME, ready), a second one joins by the
# server's address (MULTIPLAYER, JOIN A GAME, SPECIFY SERVER, Enter, ready); the lobby starts the game on
# both, they play in lockstep and must write the same synchronisation log. Each machine has an address
# of its own on loopback and the test's own ports (korvane.ini [network]).
# lan_game_menu.sh DATA_DIR WORK_DIR PORT_BASE FRAMES MIN_TURNS
set -u
data="$1"
work="$2/lan_game_menu"
base="$3"
frames="$4"
min_turns="$5"
rm -rf "$work"
mkdir -p "$work"
fail=0
setup() {  # setup NAME ADDRESS
  local dir="$work/$1"
  mkdir -p "$dir"
  cp -r "$data"/. "$dir"/
  # A returning player: the game opens at the main menu, not the intro of a first start.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$dir/korvane.ini"
  printf '\n[network]\nLocalAddress=%s\nBindAddress=%s\nReplierPort=%d\nLobbyPort=%d\nGamePortBase=%d\n' \
    "$2" "$2" "$base" $((base + 1)) $((base + 10)) >> "$dir/korvane.ini"
  printf '\n[Multiplayer]\nServerName=127.0.0.2\n' >> "$dir/korvane.ini"
}
setup host 127.0.0.2
setup join 127.0.0.3
printf 'Hosting\n0\n' > "$work/host/mp.dat"
printf 'Joining\n1\n' > "$work/join/mp.dat"
# Menu rows: the first item at y 100, the second at 160; the ready button at (56, 262).
cat > "$work/host/keys.txt" <<'KEYS'
150 move 320 160
160 lclick 320 160
260 move 320 100
270 lclick 320 100
400 move 70 258
410 lclick 70 258
KEYS
cat > "$work/join/keys.txt" <<'KEYS'
150 move 320 160
160 lclick 320 160
260 move 320 160
270 lclick 320 160
360 move 320 100
370 lclick 320 100
460 key RETURN
900 move 70 258
910 lclick 70 258
KEYS
run() {  # run NAME: the game in the background, its pid in $pid
  local dir="$work/$1"
  (cd "$dir" && KV_HEADLESS=1 KV_DATA_DIR="$dir" KV_INPUT_SCRIPT="$dir/keys.txt" KV_SYNC_LOG="$dir/sync.log" \
    KV_QUIT_AFTER_FRAMES="$frames" exec "$dir/kv_soft" record > "$dir/out.txt" 2>&1) &
  pid=$!
}
run host
host_pid=$pid
# The joining machine starts once the host's lobby listens.
for _ in $(seq 1 300); do
  grep -q 'set-up window (hosting)' "$work/host/DEBUG.LOG" 2>/dev/null && break
  sleep 0.1
done
run join
join_pid=$pid
# Each game ends by itself after its frames; a machine left waiting for the other's last turn is ended.
deadline=$((SECONDS + 240))
while kill -0 "$host_pid" 2>/dev/null || kill -0 "$join_pid" 2>/dev/null; do
  if [ $SECONDS -ge $deadline ]; then
    echo "a game did not end in time"
    fail=1
    break
  fi
  if ! kill -0 "$host_pid" 2>/dev/null || ! kill -0 "$join_pid" 2>/dev/null; then
    sleep 5
    kill -TERM "$host_pid" "$join_pid" 2>/dev/null
    sleep 2
    kill -KILL "$host_pid" "$join_pid" 2>/dev/null
    break
  fi
  sleep 0.5
done
wait "$host_pid" "$join_pid" 2>/dev/null
for m in host join; do
  grep -q 'Multiplayer screen: the network game starts' "$work/$m/DEBUG.LOG" ||
    { echo "$m: the lobby never started the game"; fail=1; }
  grep -q 'New mode is GUI_MODE_GAMEPLAY' "$work/$m/DEBUG.LOG" || { echo "$m: no network game was played"; fail=1; }
done
grep -q 'gOurPlayer = 0' "$work/host/DEBUG.LOG" || { echo "the host is not player 0"; fail=1; }
grep -q 'gOurPlayer = 1' "$work/join/DEBUG.LOG" || { echo "the joining machine is not player 1"; fail=1; }
# The same game on both: the shorter synchronisation log is the start of the longer, and long enough.
h=$(grep -c '^Battlefield checksum' "$work/host/sync.log" 2>/dev/null)
j=$(grep -c '^Battlefield checksum' "$work/join/sync.log" 2>/dev/null)
n=$(( ${h:-0} < ${j:-0} ? ${h:-0} : ${j:-0} ))
[ "$n" -ge "$min_turns" ] || { echo "only $n turns were played on both machines (host ${h:-0}, joining ${j:-0})"; fail=1; }
cmp <(grep '^Battlefield checksum' "$work/host/sync.log" | head -n "$n") \
    <(grep '^Battlefield checksum' "$work/join/sync.log" | head -n "$n") ||
  { echo "the two machines played different games"; fail=1; }
[ $fail -eq 0 ] && echo "LAN game from the menus: $n turns alike on both machines"
exit $fail
