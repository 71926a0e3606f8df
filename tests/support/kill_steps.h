// Kill tests: a write run in a child process that is killed (SIGKILL) at its first step, then at its
// second, and so on until it runs to its end; after each, the caller checks what the disk holds.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/files.h"

// Runs write() once per step; check(step, killed) looks at the result of each run. The number of runs.
inline int killAtEachWriteStep(const std::function<void()>& write, const std::function<void(int, bool)>& check) {
  for (int step = 1; step < 1000; ++step) {
    const pid_t child = fork();
    if (child == 0) {
      platKillAtWriteStepForTests(step);
      write();
      _exit(0);
    }
    if (child < 0) {
      ADD_FAILURE() << "fork failed";
      return step - 1;
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) {
      ADD_FAILURE() << "waitpid failed";
      return step;
    }
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << "step " << step << ": status " << status;
    check(step, killed);
    if (!killed) return step;
  }
  ADD_FAILURE() << "the write never ended";
  return 1000;
}
