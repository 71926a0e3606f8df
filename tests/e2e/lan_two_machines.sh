# Sourced by the whole-program tests of a LAN game of two kv_soft processes from the menus: one hosts
# (MULTIPLAYER, HOST GAME, ready), the other joins by the server's address (MULTIPLAYER, JOIN A GAME,
# SPECIFY SERVER, Enter, ready). Each machine has an address of its own on loopback (the host 127.0.0.2,
# the joining one 127.0.0.3) and the test's own ports (korvane.ini [network]).

# lan_setup DATA DIR ADDRESS PORT_BASE: a copy of DATA in DIR for the machine at ADDRESS.
lan_setup() {
  local dir="$2"
  mkdir -p "$dir"
  cp -r "$1"/. "$dir"/
  # A returning player: the game opens at the main menu, not the intro of a first start.
  sed -i 's/^LastSidePlayed=0$/LastSidePlayed=1/' "$dir/korvane.ini"
  printf '\n[network]\nLocalAddress=%s\nBindAddress=%s\nReplierPort=%d\nLobbyPort=%d\nGamePortBase=%d\n' \
    "$3" "$3" "$4" $(($4 + 1)) $(($4 + 10)) >> "$dir/korvane.ini"
  printf '\n[Multiplayer]\nServerName=127.0.0.2\n' >> "$dir/korvane.ini"
}

# lan_pair DATA WORK PORT_BASE: WORK emptied, the host's copy in WORK/host (127.0.0.2) and the joining
# machine's in WORK/join (127.0.0.3), each with its mp.dat and its menu path in keys.txt.
lan_pair() {
  rm -rf "$2"
  mkdir -p "$2"
  lan_setup "$1" "$2/host" 127.0.0.2 "$3"
  lan_setup "$1" "$2/join" 127.0.0.3 "$3"
  printf 'Hosting\n0\n' > "$2/host/mp.dat"
  printf 'Joining\n1\n' > "$2/join/mp.dat"
  lan_host_keys > "$2/host/keys.txt"
  lan_join_keys > "$2/join/keys.txt"
}

# The menu path of each machine, in presented frames. Menu rows: the first item at y 100, the second at
# 160; the ready button at (56, 262). The joining machine readies at its frame 910.
lan_host_keys() {
  cat <<'KEYS'
150 move 320 160
160 lclick 320 160
260 move 320 100
270 lclick 320 100
400 move 70 258
410 lclick 70 258
KEYS
}
lan_join_keys() {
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

# lan_run DIR FRAMES SWITCH: the game in DIR in the background with DIR/keys.txt for FRAMES frames; its
# pid in $pid.
lan_run() {
  local dir="$1"
  (cd "$dir" && KV_HEADLESS=1 KV_DATA_DIR="$dir" KV_INPUT_SCRIPT="$dir/keys.txt" KV_SYNC_LOG="$dir/sync.log" \
    KV_QUIT_AFTER_FRAMES="$2" exec "$dir/kv_soft" "$3" > "$dir/out.txt" 2>&1) &
  pid=$!
}

# lan_play HOST_DIR JOIN_DIR FRAMES SWITCH NAME: both machines play one game; sets fail when one does not
# end in time.
lan_play() {
  lan_run "$1" "$3" "$4"
  local host_pid=$pid
  # The joining machine starts once the host's lobby listens.
  for _ in $(seq 1 300); do
    grep -q 'Server listening\.\.\.' "$1/DEBUG.LOG" 2>/dev/null && break
    sleep 0.1
  done
  lan_run "$2" "$3" "$4"
  local join_pid=$pid
  # Each game ends by itself after its frames; a machine left waiting for the other's last turn is ended.
  local deadline=$((SECONDS + 240))
  while kill -0 "$host_pid" 2>/dev/null || kill -0 "$join_pid" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ]; then
      echo "$5: a game did not end in time"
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
}
