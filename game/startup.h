// The entry sequence of a game program (kv_soft, kv_dx5, kv_glide).
#pragma once

// Runs the start-up, the mode loop and the normal end; returns only through the process exit.
int gameMain(int argc, char** argv);
// Gives the core's exit path the statistics, shutdown and release steps of the whole program.
void installQuitHooks();
