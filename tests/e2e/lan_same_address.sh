#!/usr/bin/env bash
# Two games on one machine that share its address (the joining one has no address of its own): the lobby
# lists both players at that address, so neither game can tell which player it is. Both say so when the
# lobby starts the game and go back to the menu, instead of one failing silently and the other waiting
# for a player 0 that never comes.
# lan_same_address.sh DATA_DIR WORK_DIR PORT_BASE FRAMES (a fifth argument, turns, is not used)
set -u
. "$(dirname "$0")/lan_two_machines.sh"
data="$1"
work="$2/lan_same_address"
base="$3"
frames="$4"
fail=0
lan_pair "$data" "$work" "$base"
# The joining game speaks from 127.0.0.3 but announces the host's address, as a second game on the host's
# machine without settings of its own would.
sed -i 's/^LocalAddress=127\.0\.0\.3$/LocalAddress=127.0.0.2/' "$work/join/korvane.ini"
lan_play "$work/host" "$work/join" "$frames" record "two games at one address"
for m in host join; do
  log="$work/$m/DEBUG.LOG"
  grep -q 'New mode is GUI_MODE_MULTIPLAYER\.\.\.' "$log" || { echo "$m: the lobby never started the game"; fail=1; }
  grep -q "This machine's address 127.0.0.2 is listed for players 0 and 1: no network game" "$log" ||
    { echo "$m: the shared address was not found"; fail=1; }
  if grep -q 'New mode is GUI_MODE_GAMEPLAY' "$log"; then echo "$m: a game was played at a shared address"; fail=1; fi
  grep -q 'Binding our address' "$log" && { echo "$m: the game's socket was opened"; fail=1; }
done
[ $fail -eq 0 ] && echo "two games at one address: both refused the start"
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
