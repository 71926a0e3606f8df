#!/usr/bin/env bash
# Plays a campaign level with kv_battle twice, in separate processes, on a copy of the sample data: both
# logs must be the same, hold computer-player orders and end in an outcome line; with a pinned checksum
# the last checksum line must be that one. Arguments: kv_battle, data, work root, "SIDE LEVEL", the human
# side's script, the number of logic frames, the pinned checksum line (empty: not checked), and optionally
# a file of key lines that the log must hold, in that order (checked with the pinned checksum).
set -u
battle="$1"
data="$2"
work="$3/campaign_run_$(echo "$4" | tr ' ' '_')"
read -r -a level <<< "$4"
script="$5"
length="$6"
pinned="$7"
expect="${8:-}"
rm -rf "$work"
mkdir -p "$work/data"
cp -r "$data"/. "$work/data"/
fail=0
for run in first second; do
  "$battle" --campaign "${level[@]}" --length "$length" "$script" --data "$work/data" --out "$work/$run.log" \
    2> "$work/$run.err" || { echo "kv_battle --campaign $4 failed:"; cat "$work/$run.err"; fail=1; }
done
cmp -s "$work/first.log" "$work/second.log" || { echo "the two runs' logs differ"; fail=1; }
grep -Eq '^(ai|phase): robot' "$work/first.log" || { echo "no computer player gave an order"; fail=1; }
last=$(tail -n 1 "$work/first.log")
case "$last" in
  "outcome: win"|"outcome: loss"|"outcome: none") ;;
  *) echo "the log does not end in an outcome line: '$last'"; fail=1 ;;
esac
if [ -n "$pinned" ]; then
  sum=$(grep '^Battlefield checksum:' "$work/first.log" | tail -n 1)
  [ "$sum" = "$pinned" ] || { echo "last checksum line: '$sum', pinned: '$pinned'"; fail=1; }
fi
if [ -n "$pinned" ] && [ -n "$expect" ]; then
  # Each key line must come after the one before it.
  rest="$work/rest.log"
  cp "$work/first.log" "$rest"
  while IFS= read -r want; do
    case "$want" in ''|'#'*) continue ;; esac
    at=$(grep -n -F -x -m 1 -- "$want" "$rest" | cut -d: -f1)
    if [ -z "$at" ]; then
      echo "missing (in order): '$want'"
      fail=1
      break
    fi
    tail -n +"$((at + 1))" "$rest" > "$rest.next" && mv "$rest.next" "$rest"
  done < "$expect"
fi
echo "$last"
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
