// The network debug log: LogicRand traces, seed lines and the synchronisation log of every turn.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

// Writes only while the log is enabled (a sink is set).
void netLogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Seed on %s (%d) was %d\n" with the current LogicRand state.
void netLogSeed(const char* module, int line);
// Where the log goes: a C stream (not owned), or a string the caller reads (tests, the battle runner).
void netLogToFile(FILE* file);
void netLogToString(std::string* text);
void netLogDisable();
// Or a function that takes each piece of text (the network's TCP channel to a collecting host).
void netLogToWriter(void (*writer)(const char* text, int length));
bool netLogEnabled();
