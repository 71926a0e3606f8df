// The network debug log: LogicRand traces, seed lines and the synchronisation log of every turn.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Writes only while the log is enabled (a sink is set, or the host channel is switched on).
void netLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Seed on %s (%d) was %d\n" with the current LogicRand state.
void netLogSeed(const char* module, int line);
// Where the log goes: a C stream (not owned), or a string the caller reads (tests, the battle runner).
void netLogToFile(FILE* file);
void netLogToString(std::string* text);
void netLogDisable();
// Or a function that takes each piece of text (the network's TCP channel to a collecting host).
void netLogToWriter(void (*writer)(const char* text, int length));
// Whether netLogPrintf would write anything: a sink is set or the host channel is switched on.
bool netLogEnabled();
// Beside the sink: the network's channel to a collecting host, written to while *enabled (the adjustable
// enable_net_log) is nonzero, in any game and whatever sink is set; with it 0 a line costs one test.
void netLogHostChannel(const int32_t* enabled, void (*writer)(const char* text, int length));
