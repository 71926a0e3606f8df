#!/usr/bin/env bash
# A LAN game of two kv_soft processes recorded with -w and replayed with -r. First round: one hosts from
# the menus, the other joins by the server's address, and in the game each presses the pause key (the
# pause goes to every player as an order); each writes the game's turns to its traffic file. Second round:
# the same two machines start the same way with -r and no key in the game, so every order they play comes
# from their traffic files. Each replay must write the synchronisation log its recording wrote, pauses
# included, and both machines must have recorded the same turns. Each machine has an address of its own on
# loopback and the test's own ports (korvane.ini [network]).
# lan_game_traffic.sh DATA_DIR WORK_DIR PORT_BASE FRAMES MIN_TURNS
set -u
data="$(cd "$1" && pwd)"
mkdir -p "$2"
work="$(cd "$2" && pwd)/lan_game_traffic"
base="$3"
frames="$4"
min_turns="$5"
rm -rf "$work"
mkdir -p "$work"
fail=0
setup() {  # setup DIR ADDRESS
  local dir="$1"
  mkdir -p "$dir"
  cp -r "$data"/. "$dir"/
  # A returning player: the game opens at the main menu, not the intro of a first start.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$dir/korvane.ini"
  printf '\n[network]\nLocalAddress=%s\nBindAddress=%s\nReplierPort=%d\nLobbyPort=%d\nGamePortBase=%d\n' \
    "$2" "$2" "$base" $((base + 1)) $((base + 10)) >> "$dir/korvane.ini"
  printf '\n[Multiplayer]\nServerName=127.0.0.2\n' >> "$dir/korvane.ini"
}
# Menu rows: the first item at y 100, the second at 160; the ready button at (56, 262).
host_menu_keys() {
  cat <<'KEYS'
150 move 320 160
160 lclick 320 160
260 move 320 100
270 lclick 320 100
400 move 70 258
410 lclick 70 258
KEYS
}
join_menu_keys() {
  cat <<'KEYS'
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
}
run() {  # run DIR OPTION: the game in the background, its pid in $pid
  local dir="$1"
  (cd "$dir" && KV_HEADLESS=1 KV_DATA_DIR="$dir" KV_INPUT_SCRIPT="$dir/keys.txt" KV_SYNC_LOG="$dir/sync.log" \
    KV_QUIT_AFTER_FRAMES="$frames" exec "$dir/kv_soft" "$2" > "$dir/out.txt" 2>&1) &
  pid=$!
}
round() {  # round NAME OPTION: host and join play one game
  local r="$work/$1"
  run "$r/host" "$2"
  local host_pid=$pid
  # The joining machine starts once the host's lobby listens.
  for _ in $(seq 1 300); do
    grep -q 'set-up window (hosting)' "$r/host/DEBUG.LOG" 2>/dev/null && break
    sleep 0.1
  done
  run "$r/join" "$2"
  local join_pid=$pid
  # Each game ends by itself after its frames; a machine left waiting for the other's last turn is ended.
  local deadline=$((SECONDS + 240))
  while kill -0 "$host_pid" 2>/dev/null || kill -0 "$join_pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      echo "$1: a game did not end in time"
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
    grep -q 'New mode is GUI_MODE_GAMEPLAY' "$r/$m/DEBUG.LOG" || { echo "$1/$m: no network game was played"; fail=1; }
  done
}
turns() {
  local c
  c=$(grep -c '^Battlefield checksum' "$1" 2>/dev/null)
  echo "${c:-0}"
}
# The log up to and including its Nth checksum line.
log_head() { awk -v n="$2" '{ print } /^Battlefield checksum/ { if (++c == n) exit }' "$1"; }

# Round one: the game recorded, with a pause ordered by each machine while it runs.
setup "$work/record/host" 127.0.0.2
setup "$work/record/join" 127.0.0.3
printf 'Hosting\n0\n' > "$work/record/host/mp.dat"
printf 'Joining\n1\n' > "$work/record/join/mp.dat"
# Well after both have readied (the joining machine at its frame 910), and well before the end.
{ host_menu_keys; echo "$((frames * 63 / 100)) key P"; } > "$work/record/host/keys.txt"
{ join_menu_keys; echo "$((frames * 70 / 100)) key P"; } > "$work/record/join/keys.txt"
round record -wtraffic.trf

# Round two: the same start, with no key in the game; the turns come from the recordings.
for m in host join; do
  setup "$work/replay/$m" "$([ $m = host ] && echo 127.0.0.2 || echo 127.0.0.3)"
  cp "$work/record/$m/mp.dat" "$work/replay/$m/mp.dat"
  cp "$work/record/$m/traffic.trf" "$work/replay/$m/traffic.trf" 2>/dev/null
done
host_menu_keys > "$work/replay/host/keys.txt"
join_menu_keys > "$work/replay/join/keys.txt"
round replay -rtraffic.trf

for m in host join; do
  rec="$work/record/$m"
  rep="$work/replay/$m"
  [ -s "$rec/traffic.trf" ] || { echo "$m: -w recorded nothing"; fail=1; continue; }
  # One 800-byte record for every turn the recorded game played.
  size=$(stat -c %s "$rec/traffic.trf")
  [ "$size" -eq $(( $(turns "$rec/sync.log") * 800 )) ] ||
    { echo "$m: $size bytes of traffic for $(turns "$rec/sync.log") turns"; fail=1; }
  grep -q '^ACTION_PAUSE from player' "$rec/sync.log" || { echo "$m: no pause reached the recorded game"; fail=1; }
  grep -q 'Replaying the network game' "$rep/DEBUG.LOG" || { echo "$m: the replay did not read its traffic file"; fail=1; }
  a=$(turns "$rec/sync.log")
  b=$(turns "$rep/sync.log")
  n=$(( a < b ? a : b ))
  [ "$n" -ge "$min_turns" ] || { echo "$m: only $n turns to compare (recorded $a, replayed $b)"; fail=1; }
  # The pauses lie within what is compared, so the replay's orders came from the file.
  log_head "$rec/sync.log" "$n" | grep -q '^ACTION_PAUSE from player' ||
    { echo "$m: the compared turns hold no pause"; fail=1; }
  cmp <(log_head "$rec/sync.log" "$n") <(log_head "$rep/sync.log" "$n") ||
    { echo "$m: the replay wrote another synchronisation log than the recording"; fail=1; }
done
# Both machines recorded the same turns, record for record.
h=$(stat -c %s "$work/record/host/traffic.trf" 2>/dev/null || echo 0)
j=$(stat -c %s "$work/record/join/traffic.trf" 2>/dev/null || echo 0)
common=$(( h < j ? h : j ))
[ "$common" -gt 0 ] && { cmp -n "$common" "$work/record/host/traffic.trf" "$work/record/join/traffic.trf" ||
  { echo "the two machines recorded different turns"; fail=1; }; }
[ $fail -eq 0 ] && echo "LAN game recorded with -w and replayed with -r: the same synchronisation logs"
exit $fail
