#!/usr/bin/env bash
# kv_battle as player 0 of a two-player network game whose other player never comes: the run waits for
# it, and the first SIGTERM (then, in a second run, the first SIGINT) must end it within a few seconds,
# with the signal logged and an error exit, not a second signal or a kill.
set -u
battle="$1"
data="$2"
work="$3/battle_signal"
script="$4"
base="$5"
rm -rf "$work"
mkdir -p "$work"
export ASAN_OPTIONS=detect_leaks=0
fail=0
for sig in TERM INT; do
  dir="$work/$sig"
  mkdir -p "$dir"
  "$battle" "$script" --data "$data" --out "$dir/sync.log" --log-dir "$dir" --net 127.0.0.1,127.0.0.2 \
    --player 0 --port-base "$base" > "$dir/out.txt" 2> "$dir/err.txt" &
  pid=$!
  # The run is in its loop once the handshake waits for the other player and the log stays still for
  # three seconds: the level's load, which the handshake runs beside and which takes the signal only when
  # it ends, writes line after line (on a busy machine and in the sanitizer build for many seconds).
  last=-1
  still=0
  for i in $(seq 600); do
    kill -0 $pid 2>/dev/null || break
    size=$(stat -c %s "$dir/DEBUG.LOG" 2>/dev/null || echo 0)
    if grep -q 'Waiting for ACKs' "$dir/DEBUG.LOG" 2>/dev/null && [ "$size" = "$last" ]; then
      still=$((still + 1))
    else
      still=0
    fi
    [ $still -ge 30 ] && break
    last=$size
    sleep 0.1
  done
  kill -"$sig" $pid
  start=$(date +%s)
  for i in $(seq 150); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then
    echo "SIG$sig: kv_battle still runs 15 s after the first signal"
    kill -KILL $pid
    fail=1
  fi
  wait $pid
  rc=$?
  took=$(($(date +%s) - start))
  [ $rc -eq 1 ] || { echo "SIG$sig: exit code $rc, not 1"; fail=1; }
  [ $took -le 5 ] || { echo "SIG$sig: the run took $took s to end"; fail=1; }
  cat "$dir/DEBUG.LOG" "$dir/err.txt" | grep -q "signal [0-9]* received, quitting" || { echo "SIG$sig: no log line"; fail=1; }
  grep -q 'stopped by a signal' "$dir/err.txt" || { echo "SIG$sig: stderr says:"; cat "$dir/err.txt"; fail=1; }
  [ ! -e "$dir/sync.log" ] || { echo "SIG$sig: a synchronisation log was written"; fail=1; }
done
exit $fail
