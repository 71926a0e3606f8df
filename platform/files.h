// Files: names written with '\' or '/' and in any letter case open on Linux.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "platform/write_steps.h"

// Maps a game path ('\' or '/', any case) to the real path on disk. When a component does not exist,
// the rest is kept as written (with '/' separators), so a new file is created under the name given.
std::string platResolvePath(const char* gamePath);
bool platFileExists(const char* gamePath);

// fopen through the mapping.
FILE* platOpenFile(const char* gamePath, const char* mode);

// Writes a whole file through a temporary file in the same directory and an atomic rename.
// A crash or a full disk leaves the old file whole. Returns false (and leaves the old file) on failure.
// A file replaced keeps its mode; a read-only one is left alone (false, with a log line).
bool platWriteFileAtomic(const char* gamePath, const void* data, size_t size);
// Several files replaced as one: between platBeginFileSet and platCommitFileSet, this thread's atomic
// writes only prepare their new files; the commit puts them all in place. A set interrupted at any point
// (a kill, a full disk) leaves the old files or, once platFinishInterruptedFileSets has run at the next
// start, the new ones: never some of each. Every file of a set lies in one directory. The commit is
// false when any write failed (then nothing was replaced).
void platBeginFileSet();
bool platCommitFileSet();
void platAbortFileSet();
// Finishes the sets whose commit was interrupted in a directory (run at start, before
// platRemoveStaleTempFiles); how many there were.
int platFinishInterruptedFileSets(const char* gameDir);
// False when the file cannot be read; *missing (when given) tells a file that is not there from one that
// is there but unreadable (no permission, a read error).
bool platReadWholeFile(const char* gamePath, std::string* out, bool* missing = nullptr);
// Removes the temporary files that interrupted writes left in a directory: the game's and the launcher's
// (platform/temp_names.h) whose writer no longer runs, and an earlier launcher's untouched for a minute;
// returns how many went.
int platRemoveStaleTempFiles(const char* gameDir);
// Opens a regular file for reading; null for anything else under the name (a FIFO, a device, a
// directory), without waiting on it.
FILE* platOpenRegularFile(const char* gamePath);

bool platRemoveFile(const char* gamePath);
std::string platExecutableDir();  // the directory that holds the running program
std::string platCurrentDir();

// One entry of a directory listing.
struct PlatDirEntry {
  std::string name;
  bool directory = false;
  long long size = 0;        // bytes, files only
  long long accessTime = 0;  // seconds since 1970
};
// The entries of a game directory ("." and ".." included), in no particular order; false when the
// directory cannot be read.
bool platListDirectory(const char* gameDir, std::vector<PlatDirEntry>* out);
