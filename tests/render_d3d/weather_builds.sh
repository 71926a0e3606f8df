#!/usr/bin/env bash
# The same level's weather run by the software build and by the Direct3D-style build (drawing every
# frame through its own renderer): the weather state after every frame must be the same in both.
set -u
soft="$1"
d3d="$2"
data="$3"
work="$4/weather_builds"
frames=240
rm -rf "$work"
mkdir -p "$work"
fail=0
KV_HEADLESS=1 timeout 200 "$soft" "$data" "$work/soft" lev_b1 $frames > "$work/soft.txt" 2> "$work/soft.err" ||
  { echo "the software run failed"; cat "$work/soft.err"; fail=1; }
KV_HEADLESS=1 timeout 200 "$d3d" "$data" "$work/d3d" lev_b1 $frames > "$work/d3d.txt" 2> "$work/d3d.err" ||
  { echo "the Direct3D-style run failed"; cat "$work/d3d.err"; fail=1; }
lines=$(wc -l < "$work/soft.txt")
[ "$lines" -eq $frames ] || { echo "the software run printed $lines frames, not $frames"; fail=1; }
cmp -s "$work/soft.txt" "$work/d3d.txt" || { echo "the weather states differ:"; diff "$work/soft.txt" "$work/d3d.txt" | head; fail=1; }
# The run must have had weather in it: storms, clouds and a state that changes from frame to frame.
grep -q "flashes [1-9]" "$work/soft.txt" || { echo "no storm flash in the run"; fail=1; }
grep -q "clouds [1-9]" "$work/soft.txt" || { echo "no smoke cloud in the run"; fail=1; }
distinct=$(awk '{print $4}' "$work/soft.txt" | sort -u | wc -l)
[ "$distinct" -gt $((frames / 2)) ] || { echo "the weather state hardly changes ($distinct states)"; fail=1; }
[ $fail -eq 0 ] && echo "weather: both builds ran the same $frames frames"
exit $fail
