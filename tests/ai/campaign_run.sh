#!/usr/bin/env bash
# Plays a campaign level with kv_battle twice, in separate processes, on a copy of the sample data: both
# logs must be the same, hold computer-player orders and end in an outcome line; with a pinned checksum
# the last checksum line must be that one. Arguments: kv_battle, data, work root, "SIDE LEVEL", the human
# side's script, the number of logic frames, the pinned checksum line (empty: not checked) and, optionally,
# a file of key lines the log must hold (the phases reached, orders given, machine steps, the outcome;
# '#' lines and blank lines are notes; a first line "# in order" asks for them in that order).
set -u
. "$(dirname "$0")/../e2e/stage_data.sh"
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
stage_data "$data" "$work/data"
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
  # after the one before it (the first such line after the last one found). One pass of awk over the log,
  # where a grep per line cost more than the two runs.
  ordered=0
  [ "$(head -n 1 "$expect")" = "# in order" ] && ordered=1
  awk -v ordered=$ordered -v q="'" '
    BEGIN { k = 1 }
    FILENAME == ARGV[1] { if ($0 != "" && substr($0, 1, 1) != "#") want[++n] = $0; next }
    ordered { if (k <= n && $0 == want[k]) k++; next }
    { seen[$0] = 1 }
    END {
      if (ordered) {
        if (k <= n) { print "missing (in order): " q want[k] q; exit 1 }
        exit 0
      }
      bad = 0
      for (i = 1; i <= n; i++) if (!(want[i] in seen)) { print "the log lacks: " q want[i] q; bad = 1 }
      exit bad
    }' "$expect" "$work/first.log" || fail=1
fi
echo "$last"
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
