#!/usr/bin/env bash
# A LAN game from the menus: one kv_soft hosts (MULTIPLAYER, HOST GAME, ready), a second one joins by the
# server's address (MULTIPLAYER, JOIN A GAME, SPECIFY SERVER, Enter, ready); the lobby starts the game on
# both, they play in lockstep and must write the same synchronisation log. Each machine has an address
# of its own on loopback and the test's own ports (korvane.ini [network]).
# lan_game_menu.sh DATA_DIR WORK_DIR PORT_BASE FRAMES MIN_TURNS
set -u
. "$(dirname "$0")/lan_two_machines.sh"
data="$1"
work="$2/lan_game_menu"
base="$3"
frames="$4"
min_turns="$5"
fail=0
lan_pair "$data" "$work" "$base"
lan_play "$work/host" "$work/join" "$frames" record "the game"
for m in host join; do
  grep -q 'New mode is GUI_MODE_MULTIPLAYER\.\.\.' "$work/$m/DEBUG.LOG" ||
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
