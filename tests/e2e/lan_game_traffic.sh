#!/usr/bin/env bash
# A LAN game of two kv_soft processes recorded with -w and replayed with -r. First round: one hosts from
# the menus, the other joins by the server's address, and in the game each presses the pause key (the
# pause goes to every player as an order); each writes the game's turns to its traffic file. Second round:
# the same two machines start the same way with -r and no key in the game, so every order they play comes
# from their traffic files. Each replay must write the synchronisation log its recording wrote, pauses
# included, and both machines must have recorded the same turns.
# lan_game_traffic.sh DATA_DIR WORK_DIR PORT_BASE FRAMES MIN_TURNS
set -u
. "$(dirname "$0")/lan_two_machines.sh"
data="$(cd "$1" && pwd)"
mkdir -p "$2"
work="$(cd "$2" && pwd)/lan_game_traffic"
base="$3"
frames="$4"
min_turns="$5"
rm -rf "$work"
mkdir -p "$work"
fail=0
declare -A address=([host]=127.0.0.2 [join]=127.0.0.3)
turns() {
  local c
  c=$(grep -c '^Battlefield checksum' "$1" 2>/dev/null)
  echo "${c:-0}"
}
# The log up to and including its Nth checksum line.
log_head() { awk -v n="$2" '{ print } /^Battlefield checksum/ { if (++c == n) exit }' "$1"; }

# Round one: the game recorded, with a pause ordered by each machine while it runs (well after both have
# readied, and well before the end).
for m in host join; do lan_setup "$data" "$work/record/$m" "${address[$m]}" "$base"; done
printf 'Hosting\n0\n' > "$work/record/host/mp.dat"
printf 'Joining\n1\n' > "$work/record/join/mp.dat"
{ lan_host_keys; echo "$((frames * 63 / 100)) key P"; } > "$work/record/host/keys.txt"
{ lan_join_keys; echo "$((frames * 70 / 100)) key P"; } > "$work/record/join/keys.txt"
lan_play "$work/record/host" "$work/record/join" "$frames" -wtraffic.trf record

# Round two: the same start, with no key in the game; the turns come from the recordings.
for m in host join; do
  lan_setup "$data" "$work/replay/$m" "${address[$m]}" "$base"
  cp "$work/record/$m/mp.dat" "$work/replay/$m/mp.dat"
  cp "$work/record/$m/traffic.trf" "$work/replay/$m/traffic.trf" 2>/dev/null
done
lan_host_keys > "$work/replay/host/keys.txt"
lan_join_keys > "$work/replay/join/keys.txt"
lan_play "$work/replay/host" "$work/replay/join" "$frames" -rtraffic.trf replay

for m in host join; do
  rec="$work/record/$m"
  rep="$work/replay/$m"
  for r in record replay; do
    grep -q 'New mode is GUI_MODE_GAMEPLAY' "$work/$r/$m/DEBUG.LOG" || { echo "$r/$m: no network game was played"; fail=1; }
  done
  [ -s "$rec/traffic.trf" ] || { echo "$m: -w recorded nothing"; fail=1; continue; }
  # One 800-byte record for every turn the recorded game played.
  size=$(stat -c %s "$rec/traffic.trf")
  [ "$size" -eq $(( $(turns "$rec/sync.log") * 800 )) ] ||
    { echo "$m: $size bytes of traffic for $(turns "$rec/sync.log") turns"; fail=1; }
  grep -q '^ACTION_PAUSE from player' "$rec/sync.log" || { echo "$m: no pause reached the recorded game"; fail=1; }
  ! grep -q 'Cannot open the traffic file' "$rep/DEBUG.LOG" || { echo "$m: the replay did not read its traffic file"; fail=1; }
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
if [ "$common" -gt 0 ]; then
  cmp -n "$common" "$work/record/host/traffic.trf" "$work/record/join/traffic.trf" ||
    { echo "the two machines recorded different turns"; fail=1; }
fi
[ $fail -eq 0 ] && echo "LAN game recorded with -w and replayed with -r: the same synchronisation logs"
exit $fail
