// The steps of a file write (a new file whole, a file put in place), counted so that a test can have the
// process killed at any one of them as if from outside. Header-only: the launcher's settings library
// counts its writes without linking the platform layer.
#pragma once
#include <signal.h>

namespace write_steps {
inline int killAt = 0;  // 0: never
inline int done = 0;
}  // namespace write_steps

// Tests: at the given step the process is killed (SIGKILL); resets the count.
inline void platKillAtWriteStepForTests(int step) {
  write_steps::killAt = step;
  write_steps::done = 0;
}
inline int platWriteStepsForTests() { return write_steps::done; }
inline void platCountWriteStep() {
  ++write_steps::done;
  if (write_steps::killAt > 0 && write_steps::done == write_steps::killAt) raise(SIGKILL);
}
