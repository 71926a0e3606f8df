#!/usr/bin/env bash
# Four headless kv_battle processes on 127.0.0.1 to 127.0.0.4 play one battle script as a network game,
# each sending its own player's orders. Every player's synchronisation log and -w traffic file must be
# byte-identical.
#   MODE clean:   no faults; then -r replays player 0's traffic file alone to the same log.
#   MODE faults:  each socket loses 20%, repeats 5% and reorders 10% of its datagrams (seeded).
#   MODE vanish:  player 3 kills itself (SIGKILL) mid-game; the three others must drop it at the same
#                 turn and go on identical.
# FRAMES, when not 0, shortens the script (the sanitizer build's short variant).
# Prints each player's bytes sent per second of game time (one turn = 5 logic frames of 32 ms).
set -u
battle="$1"
data="$2"
work="$3/net_battle_$6"
script="$4"
base="$5"
mode="$6"
frames="${7:-0}"
rm -rf "$work"
mkdir -p "$work"
if [ "$frames" != 0 ]; then
  sed "s/^frames .*/frames $frames/" "$script" > "$work/script.txt"
else
  cp "$script" "$work/script.txt"
  frames=$(sed -n 's/^frames \([0-9]*\).*/\1/p' "$script" | head -n 1)
fi
addresses=127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4
players="0 1 2 3"
survivors="0 1 2 3"
[ "$mode" = vanish ] && survivors="0 1 2"
fail=0
pids=()
for p in $players; do
  mkdir -p "$work/p$p"
  extra=()
  # Loopback answers within a millisecond: a lost packet is sent again after 60 ms, not 950.
  [ "$mode" = faults ] && extra+=(--faults "drop=20,dup=5,reorder=10,seed=$((p + 11))" --resend-ms 60)
  if [ "$mode" = vanish ]; then
    extra+=(--drop-seconds 3)
    [ "$p" = 3 ] && extra+=(--vanish-at $((frames * 2 / 5)))
  fi
  timeout 800 "$battle" "$work/script.txt" --data "$data" --out "$work/p$p/sync.log" --log-dir "$work/p$p" \
    --net "$addresses" --player "$p" --port-base "$base" -w "$work/p$p/traffic.bin" "${extra[@]}" \
    2> "$work/p$p/err.txt" &
  pids+=($!)
done
for p in $players; do
  wait "${pids[$p]}"
  rc=$?
  if [ "$mode" = vanish ] && [ "$p" = 3 ]; then
    [ $rc -eq 137 ] || { echo "player 3 should have died of SIGKILL, exit code $rc"; fail=1; }
  elif [ $rc -ne 0 ]; then
    echo "player $p failed ($rc):"
    cat "$work/p$p/err.txt"
    tail -n 20 "$work/p$p/DEBUG.LOG"
    fail=1
  fi
done
[ $fail -eq 0 ] || exit 1
for p in $survivors; do
  [ "$p" = 0 ] && continue
  cmp -s "$work/p0/sync.log" "$work/p$p/sync.log" || { echo "player $p's synchronisation log differs from player 0's"; fail=1; }
  cmp -s "$work/p0/traffic.bin" "$work/p$p/traffic.bin" || { echo "player $p's traffic file differs from player 0's"; fail=1; }
done
ran=$(grep -c '^Seed on logic (846)' "$work/p0/sync.log")
[ "$ran" -ge "$frames" ] || { echo "only $ran logic frames ran, the script asks for $frames"; fail=1; }
turns=$(grep -c '^Battlefield checksum:' "$work/p0/sync.log")
size=$(stat -c %s "$work/p0/traffic.bin")
[ "$size" -eq $((turns * 800)) ] || { echo "traffic file of $size bytes for $turns turns"; fail=1; }
grep -q 'ACTION_ENQUEUE from player 3' "$work/p0/sync.log" || { echo "player 3's orders never arrived"; fail=1; }
if [ "$mode" = clean ]; then
  mkdir -p "$work/replay"
  timeout 600 "$battle" "$work/script.txt" --data "$data" --out "$work/replay/sync.log" --log-dir "$work/replay" \
    -r "$work/p0/traffic.bin" 2> "$work/replay/err.txt" || { echo "replay failed:"; cat "$work/replay/err.txt"; fail=1; }
  cmp -s "$work/p0/sync.log" "$work/replay/sync.log" || { echo "the replayed synchronisation log differs"; fail=1; }
fi
if [ "$mode" = vanish ]; then
  dropped=""
  for p in $survivors; do
    line=$(grep '^Player 3 dropped at turn' "$work/p$p/DEBUG.LOG")
    [ -n "$line" ] || { echo "player $p never dropped player 3"; fail=1; }
    dropped="$dropped$line;"
  done
  echo "drops: $dropped"
  first=$(grep '^Player 3 dropped at turn' "$work/p0/DEBUG.LOG")
  for p in $survivors; do
    [ "$(grep '^Player 3 dropped at turn' "$work/p$p/DEBUG.LOG")" = "$first" ] || { echo "player $p dropped player 3 at another turn"; fail=1; }
  done
  # Once player 3 is out, its place in every turn is empty.
  grep -q 'ACTION_NONE from player 3' "$work/p0/sync.log" || { echo "the logic never saw player 3 leave"; fail=1; }
fi
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
