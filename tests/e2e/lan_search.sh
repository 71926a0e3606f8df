#!/usr/bin/env bash
# Two headless kv_lan processes on 127.0.0.2 and 127.0.0.3 each host a lobby and search for the other:
# each must find the other once, under its host name. The search's three one-second passes leave room
# for the other process to start late on a loaded machine. Then the reply-time measurement: on loopback it
# proposes 5 frames per turn, with 200 ms added to every datagram it proposes 10.
set -u
lan="$1"
work="$2/lan_search"
base="$3"
rm -rf "$work"
mkdir -p "$work/a" "$work/b"
fail=0
say() { echo "$1"; fail=1; }
"$lan" --address 127.0.0.2 --port-base "$base" --name machine-a --host 4 --search 127.0.0.3 --pass-ms 1000 \
  --stay-ms 4500 --log-dir "$work/a" > "$work/a.out" 2>&1 &
pa=$!
"$lan" --address 127.0.0.3 --port-base "$base" --name machine-b --host 2 --search 127.0.0.2 --pass-ms 1000 \
  --stay-ms 4500 --log-dir "$work/b" > "$work/b.out" 2>&1 &
pb=$!
wait $pa || say "machine a failed"
wait $pb || say "machine b failed"
[ "$(grep -c '^found' "$work/a.out")" = 1 ] || say "machine a did not find exactly one server"
[ "$(grep -c '^found' "$work/b.out")" = 1 ] || say "machine b did not find exactly one server"
grep -qx "found 127.0.0.3 machine-b 2" "$work/a.out" || say "machine a did not find machine b"
grep -qx "found 127.0.0.2 machine-a 4" "$work/b.out" || say "machine b did not find machine a"

# Reply times: b answers echo requests (no lobby needed); a measures b and itself.
"$lan" --address 127.0.0.3 --port-base "$base" --name machine-b --stay-ms 6000 > "$work/b2.out" 2>&1 &
pb=$!
sleep 0.3
"$lan" --address 127.0.0.2 --port-base "$base" --ping 127.0.0.2,127.0.0.3 > "$work/fast.out" 2>&1 || say "fast ping failed"
"$lan" --address 127.0.0.2 --port-base "$base" --ping 127.0.0.2,127.0.0.3 --faults latency=200 > "$work/slow.out" 2>&1 ||
  say "slow ping failed"
kill $pb 2>/dev/null
wait $pb 2>/dev/null
grep -qx "proposal 5" "$work/fast.out" || say "loopback did not propose 5: $(cat "$work/fast.out")"
grep -qx "proposal 10" "$work/slow.out" || say "200 ms of delay did not propose 10: $(cat "$work/slow.out")"
if [ $fail = 0 ]; then
  rm -rf "$work"
  echo "both machines found each other; proposals 5 and 10"
else
  for f in "$work"/*.out; do echo "== $f"; cat "$f"; done
fi
exit $fail
