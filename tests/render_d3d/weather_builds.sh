#!/usr/bin/env bash
# The same level's weather run by the software build and by the Direct3D-style build (drawing every
# frame through its own renderer). Drawing must never change the weather, so until the first gust the
# whole weather state is the same in both after every frame. A gust blows along (sine, cosine) of its
# angle in the software build and along (cosine, sine) in the hardware builds, and the particles it
# pushes part ways from there on; the gust itself (step, angle, ticks, strength) still runs the same in
# both, so every frame's wind must be the other build's with its pair swapped.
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
# Fields: 1 frame, 2 N, 3 weather, 4 checksum, 5 flashes, 6 N, 7 clouds, 8 N, 9 wind, 10 step, 11 angle,
# 12 ticks, 13 x, 14 y.
paste -d' ' "$work/soft.txt" "$work/d3d.txt" | awk -v n=14 '
  NF != 2 * n { print "frame line " NR ": not two runs side by side"; bad = 1; exit }
  {
    if (!gust && $10 != 0) gust = $2
    if (!gust) {
      for (i = 1; i <= n; ++i) if ($i != $(i + n)) { print "frame " $2 ": the weather differs before any gust"; bad = 1; exit }
      same++
    }
    if ($10 != $(10 + n) || $11 != $(11 + n) || $12 != $(12 + n) || $13 != $(14 + n) || $14 != $(13 + n)) {
      print "frame " $2 ": the wind is not the mirror of the other build: " $10, $11, $12, $13, $14 " / " $(10 + n), $(11 + n), $(12 + n), $(13 + n), $(14 + n)
      bad = 1; exit
    }
    if ($10 != 0 && $13 != $14) mirrored++
  }
  END {
    if (bad) exit 1
    if (!gust) { print "no gust in the run"; exit 1 }
    if (mirrored < 10) { print "only " mirrored + 0 " frames of a gust with a lopsided wind"; exit 1 }
    printf "weather: the same state for %d frames before the first gust (frame %d); %d gust frames mirrored\n", same, gust, mirrored
  }' || fail=1
# The run must have had weather in it: storms and clouds before the gust, a state that changes.
grep -q "flashes [1-9]" "$work/soft.txt" || { echo "no storm flash in the run"; fail=1; }
grep -q "clouds [1-9]" "$work/soft.txt" || { echo "no smoke cloud in the run"; fail=1; }
distinct=$(awk '{print $4}' "$work/soft.txt" | sort -u | wc -l)
[ "$distinct" -gt $((frames / 2)) ] || { echo "the weather state hardly changes ($distinct states)"; fail=1; }
[ $fail -eq 0 ] && echo "weather: both builds ran the same $frames frames, their wind mirrored"
exit $fail
