# Sourced by the whole-program tests that record a keys.log: two playbacks of the recording, each of which
# must write the recording's DEBUG.LOG lines of a pattern (lines of the quit mode aside) and the same
# synchronisation log. Uses $work (with keys.log, <name>.record and sync.record) and sets fail=1.
# The playbacks run in $KV_PLAYBACK_PROGRAM (default kv_soft): a recording made in kv_soft must play the
# same way in the other builds. Each playback is compared with the recording; the second one checks that
# kv_soft's playback repeats itself. It is left out where it would only run the same work again: in
# another build (its logic is kv_soft's object code, whose repeatability kv_soft's own run checks; the
# one playback's comparison with kv_soft's recording is that build's check) and in the sanitizer build's
# short variant (KV_RUN_LENGTH=short), which looks for memory faults, not for determinism.
# play_back_twice NAME PATTERN (the function named by before_playback, when set, runs before each playback)
play_back_twice() {
  local name="$1" pattern="$2" run rc runs="1 2"
  [ "${KV_RUN_LENGTH:-full}" = short ] && runs=1
  [ "${KV_PLAYBACK_PROGRAM:-kv_soft}" = kv_soft ] || runs=1
  for run in $runs; do
    # A test whose start depends on files the run changes (korvane.ini) sets them back here.
    [ -n "${before_playback:-}" ] && "$before_playback"
    rm -f "$work/DEBUG.LOG"
    KV_HEADLESS=1 KV_DATA_DIR="$work" KV_QUIT_AFTER_FRAMES=100000 KV_SYNC_LOG="$work/sync.play$run" \
      timeout 240 "$work/${KV_PLAYBACK_PROGRAM:-kv_soft}" play > "$work/play$run.txt" 2>&1
    rc=$?
    [ $rc -eq 3 ] || { echo "playback $run exited with $rc, not the stop at the end of keys.log"; fail=1; }
    grep -E "$pattern" "$work/DEBUG.LOG" > "$work/$name.play$run"
    grep -v GUI_MODE_QUIT "$work/$name.record" | diff - "$work/$name.play$run" ||
      { echo "playback $run wrote other $name lines"; fail=1; }
    cmp "$work/sync.record" "$work/sync.play$run" || { echo "playback $run wrote another synchronisation log"; fail=1; }
  done
  [ "$runs" = 1 ] && return 0
  cmp "$work/$name.play1" "$work/$name.play2" || { echo "the two playbacks wrote other $name lines"; fail=1; }
}

# record_keys_log: the recording run of $work/keys.txt (kv_soft record, headless), which must end with
# code 0 and leave a keys.log; sets fail=1 otherwise.
record_keys_log() {
  KV_HEADLESS=1 KV_DATA_DIR="$work" KV_INPUT_SCRIPT="$work/keys.txt" KV_SYNC_LOG="$work/sync.record" \
    timeout 120 "$work/kv_soft" record > "$work/record.txt" 2>&1
  local rc=$?
  [ $rc -eq 0 ] || { echo "recording run exited with $rc"; tail -5 "$work/DEBUG.LOG"; fail=1; }
  [ -s "$work/keys.log" ] || { echo "no keys.log recorded"; fail=1; }
}
