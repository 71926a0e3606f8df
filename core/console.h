// The adjustment console: its text log and the printf-style writer the whole program uses.
#pragma once

void consolePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
