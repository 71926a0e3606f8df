#!/usr/bin/env bash
# Plays a campaign level with kv_battle twice, in separate processes, on a copy of the sample data: both
# logs must be the same, hold computer-player orders and end in an outcome line; with a pinned checksum
# the last checksum line must be that one. Arguments: kv_battle, data, work root, "SIDE LEVEL", the human
# side's script, the number of logic frames, the pinned checksum line (empty: not checked) and, optionally,
# a file of key lines the log must hold (the phases reached, orders given, machine steps, the outcome;
# '#' lines and blank lines are notes; a first line "# in order" asks for them in that order).
set -u
battle="$1"
data="$2"
# One work directory per level and script: two runs of one level may go side by side.
work="$3/campaign_run_$(echo "$4" | tr ' ' '_')_$(basename "$5" .txt)"
read -r -a level <<< "$4"
script="$5"
length="$6"
pinned="$7"
expect="${8:-}"
# An empty data argument would copy the whole file system ("/.").
[ -n "$data" ] && [ -f "$data/kvdata.big" ] || { echo "no sample data in '$data'"; exit 2; }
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
if [ -n "$expect" ] && [ ! -f "$expect" ]; then
  echo "no file $expect"; fail=1
elif [ -n "$expect" ]; then
  # Every line must be in the log; a file whose first line is "# in order" also asks that each line come
  # after the one before it.
  ordered=0
  [ "$(head -n 1 "$expect")" = "# in order" ] && ordered=1
  rest="$work/rest.log"
  cp "$work/first.log" "$rest"
  while IFS= read -r want; do
    case "$want" in ''|'#'*) continue ;; esac
    at=$(grep -n -F -x -m 1 -- "$want" "$rest" | cut -d: -f1)
    if [ -z "$at" ]; then
      [ $ordered -eq 1 ] && echo "missing (in order): '$want'" || echo "the log lacks: '$want'"
      fail=1
      [ $ordered -eq 1 ] && break
      continue
    fi
    if [ $ordered -eq 1 ]; then
      tail -n +"$((at + 1))" "$rest" > "$rest.next" && mv "$rest.next" "$rest"
    fi
  done < "$expect"
fi
echo "$last"
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
