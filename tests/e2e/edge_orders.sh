#!/usr/bin/env bash
# Orders at and beyond the map's edge in a headless battle: the action check refuses a move or a shot at
# the ground on the outermost rows and columns with a log line, and the battle goes on, carrying out the orders that were taken. Then a soak: a few hundred seeded random
# orders of every kind with a cell, over and past the whole map, run long enough for robots to walk and
# shoot where they were sent.
set -u
. "$(dirname "$0")/stage_data.sh"
battle="$1"
data="$2"
mkdir -p "$3"
work="$(cd "$3" && pwd)/edge_orders"
frames="${4:-6000}"
rm -rf "$work"
mkdir -p "$work/data"
stage_data "$data" "$work/data"
export ASAN_OPTIONS=detect_leaks=0
fail=0
say() { echo "$*"; fail=1; }

# lev_01 is 24 x 20 cells.
cat > "$work/edge.txt" <<'EOF'
level lev_01
frames 1500
at 600 0 shoot 16 19 all
at 610 0 shoot 0 10 all
at 620 0 move 0 10 all
at 630 0 move 23 10 all
at 640 0 shoot 22 18 all
at 900 0 move 1 18 all
EOF
"$battle" "$work/edge.txt" --data "$work/data" --out "$work/edge.log" > "$work/edge.out" 2> "$work/edge.err"
rc=$?
[ $rc -eq 0 ] || { say "the battle with orders at the edge exited with $rc"; tail -5 "$work/edge.err"; }
[ "$(grep -c "cell at the map's edge" "$work/edge.log")" -eq 4 ] || say "not four orders refused at the edge"
grep -q 'ACTION_SHOOT_GROUND from player 0 (22,18)' "$work/edge.log" || say "the shot inside the edge was not carried out"
grep -q 'ACTION_MOVE from player 0 (1,18)' "$work/edge.log" || say "the move inside the edge was not carried out"

# The soak: every 10 frames one order of a random player, kind and cell from -2 to 25 each way.
RANDOM=60
{
  echo "level lev_01"
  echo "frames $frames"
  for ((f = 200; f < frames - 200; f += 10)); do
    kinds=(move shoot)
    echo "at $f $((RANDOM % 4)) ${kinds[$((RANDOM % 2))]} $((RANDOM % 28 - 2)) $((RANDOM % 24 - 2)) all"
  done
} > "$work/soak.txt"
"$battle" "$work/soak.txt" --data "$work/data" --out "$work/soak.log" > "$work/soak.out" 2> "$work/soak.err"
rc=$?
[ $rc -eq 0 ] || { say "the soak exited with $rc"; tail -5 "$work/soak.err"; }
grep -q 'ACTION_MOVE from player' "$work/soak.log" || say "the soak carried out no move"
grep -q 'ACTION_SHOOT_GROUND from player' "$work/soak.log" || say "the soak carried out no shot at the ground"
grep -q "cell at the map's edge" "$work/soak.log" || say "the soak refused no order at the edge"

[ $fail -eq 0 ] && echo "orders at the edge: all checks passed"
exit $fail
