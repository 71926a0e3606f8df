#!/usr/bin/env bash
# The same level's weather run by the three builds, each drawing every frame through its own renderer.
# The two hardware builds share the weather and only draw it differently; drawing must never change it,
# so their whole weather state (storms, clouds, gusts and the wind) is the same after every frame. The
# software build shows no weather: with rain and snow switched on its state never leaves the start (no
# fill, no flash, no cloud, no gust).
set -u
soft="$1"
d3d="$2"
glide="$3"
data="$4"
work="$5/weather_builds"
frames=240
rm -rf "$work"
mkdir -p "$work"
fail=0
for build in soft d3d glide; do
  KV_HEADLESS=1 timeout 200 "${!build}" "$data" "$work/$build" lev_b1 $frames > "$work/$build.txt" 2> "$work/$build.err" ||
    { echo "the $build run failed"; cat "$work/$build.err"; fail=1; }
  lines=$(wc -l < "$work/$build.txt")
  [ "$lines" -eq $frames ] || { echo "the $build run printed $lines frames, not $frames"; fail=1; }
done
# Fields: 1 frame, 2 N, 3 weather, 4 checksum, 5 flashes, 6 N, 7 clouds, 8 N, 9 wind, 10 step, 11 angle,
# 12 ticks, 13 x, 14 y.
cmp -s "$work/d3d.txt" "$work/glide.txt" ||
  { echo "the hardware builds' weather differs:"; diff "$work/d3d.txt" "$work/glide.txt" | head -4; fail=1; }
# The hardware run must have had weather in it: storms, clouds, a gust, a state that changes.
grep -q "flashes [1-9]" "$work/d3d.txt" || { echo "no storm flash in the hardware run"; fail=1; }
grep -q "clouds [1-9]" "$work/d3d.txt" || { echo "no smoke cloud in the hardware run"; fail=1; }
awk '$10 != 0 { found = 1 } END { exit !found }' "$work/d3d.txt" || { echo "no gust in the hardware run"; fail=1; }
distinct=$(awk '{print $4}' "$work/d3d.txt" | sort -u | wc -l)
[ "$distinct" -gt $((frames / 2)) ] || { echo "the hardware weather hardly changes ($distinct states)"; fail=1; }
# The software run: one state from the first frame to the last, calm.
soft_states=$(awk '{print $4, $6, $8, $10, $11, $12, $13, $14}' "$work/soft.txt" | sort -u)
[ "$(printf '%s\n' "$soft_states" | wc -l)" -eq 1 ] ||
  { echo "the software build's weather moved:"; printf '%s\n' "$soft_states" | head -3; fail=1; }
[ "$soft_states" = "$(awk 'NR == 1 { print $4, 0, 0, 0, 0, 0, "0x0p+0", "0x0p+0" }' "$work/soft.txt")" ] ||
  { echo "the software build's weather is not at rest: $soft_states"; fail=1; }
[ $fail -eq 0 ] && echo "weather: the hardware builds ran the same $frames frames ($distinct states); the software build showed none"
exit $fail
