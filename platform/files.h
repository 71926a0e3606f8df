// Files: names written with '\' or '/' and in any letter case open on Linux.
#pragma once
#include <cstdio>
#include <string>

// Maps a game path ('\' or '/', any case) to the real path on disk. When a component does not exist,
// the rest is kept as written (with '/' separators), so a new file is created under the name given.
std::string platResolvePath(const char* gamePath);
bool platFileExists(const char* gamePath);

// fopen through the mapping.
FILE* platOpenFile(const char* gamePath, const char* mode);

// Writes a whole file through a temporary file in the same directory and an atomic rename.
// A crash or a full disk leaves the old file whole. Returns false (and leaves the old file) on failure.
bool platWriteFileAtomic(const char* gamePath, const void* data, size_t size);
bool platReadWholeFile(const char* gamePath, std::string* out);

bool platRemoveFile(const char* gamePath);
std::string platExecutableDir();  // the directory that holds the running program
std::string platCurrentDir();
