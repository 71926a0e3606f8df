#!/usr/bin/env bash
# Plays a battle script with kv_battle on a copy of the sample data: with drawing off, on and repeated,
# twice in separate processes, and with the logic compiled without optimisation (kv_battle_o0); every
# log must be the same (with the part models loaded, drawn or not: the same as each other), and its last checksum line the pinned one (a change that alters the course of
# the battle must update it on purpose). The script's "frames N" line sets how many logic frames must
# run, and each of its "# expect: TEXT" lines names a text the log must hold. KV_RUN_LENGTH=short (the
# sanitizer build) plays it twice only.
# An arena (a short script set up for one family of rules) passes a seventh argument: the pinned digest of
# its synchronisation lines (every turn's main bases and robots: place, energy, route), which a changed rule
# moves even where the battlefield checksum does not. An arena is played with drawing off, in a second
# process and unoptimised (once only in the sanitizer build); drawing is the long battles' matter.
set -u
. "$(dirname "$0")/../e2e/stage_data.sh"
battle="$1"
data="$2"
script="$4"
work="$3/battle_run_$(basename "$script" .txt)"
pinned="$5"
battle_o0="$6"
digest="${7:-}"
rm -rf "$work"
mkdir -p "$work/data"
stage_data "$data" "$work/data"
fail=0
run() {
  local name="$1"
  local program="$battle"
  shift
  if [ "$name" = o0 ]; then program="$battle_o0"; fi
  "$program" "$script" --data "$work/data" --out "$work/$name.log" "$@" 2> "$work/$name.err" || {
    echo "kv_battle $* failed:"
    cat "$work/$name.err"
    fail=1
  }
}
run off --draw off
if [ -n "$digest" ]; then
  if [ "${KV_RUN_LENGTH:-full}" != short ]; then
    run second --draw off
    run o0 --draw off
    for name in second o0; do
      cmp -s "$work/off.log" "$work/$name.log" || { echo "the $name log differs from the first"; fail=1; }
    done
  fi
  got=$(grep -E '^(main base |robot -?[0-9]+/-?[0-9]+: )' "$work/off.log" | cksum | cut -d' ' -f1)
  [ "$got" = "$digest" ] || { echo "digest of the synchronisation lines: $got, pinned: $digest"; fail=1; }
elif [ "${KV_RUN_LENGTH:-full}" = short ]; then
  # The sanitizer build's variant: the battle once as above and once drawn with the models, for the
  # memory checks; the comparisons of logs are the normal build's.
  run models_on --models --draw on --frames 400 --png-dir "$work"
else
  run on --draw on
  run repeat --draw repeat --repeat 3
  run second --draw off
  run o0 --draw off
  # With the part models loaded (the shot heights come from the models) the robots themselves are drawn,
  # and a few frames are written as pictures: the log must not change either.
  run models --models --draw off
  run models_on --models --draw repeat --repeat 2 --frames 400,1600 --png-dir "$work"
  for name in on repeat second o0; do
    cmp -s "$work/off.log" "$work/$name.log" || { echo "the $name log differs from the log with drawing off"; fail=1; }
  done
  cmp -s "$work/models.log" "$work/models_on.log" || { echo "with the models, the log with drawing differs"; fail=1; }
fi
frames=$(grep -c '^Seed on logic (846)' "$work/off.log")
wanted=$(sed -n 's/^frames \([0-9]*\).*/\1/p' "$script" | head -n 1)
[ "$frames" -ge "${wanted:-1}" ] || { echo "only $frames logic frames ran, the script asks for ${wanted:-1}"; fail=1; }
while IFS= read -r line; do
  grep -qF -- "$line" "$work/off.log" || { echo "the log lacks: $line"; fail=1; }
done < <(sed -n 's/^# expect: //p' "$script")
last=$(grep '^Battlefield checksum:' "$work/off.log" | tail -n 1)
[ "$last" = "$pinned" ] || { echo "last checksum line: '$last', pinned: '$pinned'"; fail=1; }
[ $fail -eq 0 ] && rm -rf "$work"
exit $fail
