# Sourced by the whole-program tests that record a keys.log: two playbacks of the recording, each of which
# must write the recording's DEBUG.LOG lines of a pattern (lines of the quit mode aside) and the same
# synchronisation log. Uses $work (with keys.log, <name>.record and sync.record) and sets fail=1.
# The playbacks run in $KV_PLAYBACK_PROGRAM (default kv_soft): a recording made in kv_soft must play the
# same way in the other builds.
# play_back_twice NAME PATTERN
play_back_twice() {
  local name="$1" pattern="$2" run rc
  for run in 1 2; do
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
  cmp "$work/$name.play1" "$work/$name.play2" || { echo "the two playbacks wrote other $name lines"; fail=1; }
}
