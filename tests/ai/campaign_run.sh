#!/usr/bin/env bash
# Plays a campaign level with kv_battle twice, in separate processes, on a copy of the sample data: both
# logs must be the same, hold computer-player orders and end in an outcome line; with a pinned checksum
# the last checksum line must be that one. Arguments: kv_battle, data, work root, "SIDE LEVEL", the human
# side's script, the number of logic frames, the pinned checksum line (empty: not checked). A file next to
# the script with the ending .expect instead of .txt pins the full run's key lines: each of its lines (but
# '#' comments) must stand whole in the log, in its order; a line "none: TEXT" says that no line starting
# with TEXT comes between the lines before and after it (or after the last).
set -u
battle="$1"
data="$2"
work="$3/campaign_run_$(echo "$4" | tr ' ' '_')"
read -r -a level <<< "$4"
script="$5"
length="$6"
pinned="$7"
rm -rf "$work"
mkdir -p "$work/data"
cp -r "$data"/. "$work/data"/
fail=0
for run in first second; do
  "$battle" --campaign "${level[@]}" --length "$length" "$script" --data "$work/data" --out "$work/$run.log" \
    2> "$work/$run.err" || { echo "kv_battle --campaign $4 failed:"; cat "$work/$run.err"; fail=1; }
done
cmp -s "$work/first.log" "$work/second.log" || { echo "the two runs' logs differ"; fail=1; }
grep -q '^ai: robot' "$work/first.log" || { echo "no computer player gave an order"; fail=1; }
last=$(tail -n 1 "$work/first.log")
case "$last" in
  "outcome: win"|"outcome: loss"|"outcome: none") ;;
  *) echo "the log does not end in an outcome line: '$last'"; fail=1 ;;
esac
expect="${script%.txt}.expect"
if [ -f "$expect" ] && [ -n "$pinned" ]; then
  missing=$(awk 'BEGIN { i = 0; n = 0 }
                 NR == FNR { if ($0 != "" && substr($0, 1, 1) != "#") want[n++] = $0; next }
                 bad != "" { next }
                 { while (i < n && substr(want[i], 1, 6) == "none: ") forbid = substr(want[i++], 7) }
                 i < n && $0 == want[i] { ++i; forbid = ""; next }
                 forbid != "" && index($0, forbid) == 1 { bad = $0 }
                 END { while (i < n && substr(want[i], 1, 6) == "none: ") ++i
                       if (bad != "") print "a line it rules out: " bad; else if (i < n) print "missing: " want[i] }' \
               "$expect" "$work/first.log")
  [ -z "$missing" ] || { echo "$expect: $missing"; fail=1; }
fi
if [ -n "$pinned" ]; then
  sum=$(grep '^Battlefield checksum:' "$work/first.log" | tail -n 1)
  [ "$sum" = "$pinned" ] || { echo "last checksum line: '$sum', pinned: '$pinned'"; fail=1; }
fi
echo "$last"
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
