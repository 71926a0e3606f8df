// Loading and saving a level set: the level .ini, and the order in which the parts of a level are read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Obstacle;

// The path of the level last loaded, upper-case.
extern char gLevelPath[260];

// Loads the level set named by path (no extension); path is upper-cased in place.
void loadLevel(char* path);
// The shared-vertex pass over the meshes of the obstacles of a list (the level load; the editor's end).
void preprocessVertices(Obstacle* list);
// Reads section "shadow" of a level .ini; a missing file is fatal, a missing key takes its default.
void loadLevelIni(const char* path);
// The .ini text that saveLevel writes for the current values.
std::string levelIniText();
// Writes the .map, battlefield, .lts, .trg and .ini files; false when any of them could not be written.
bool saveLevel(const char* path);
// Writes one file of a level through a temporary file and a rename, noting in the log when a mounted
// pack holds a file of that name (the game goes on reading the pack's copy); false (logged) on failure.
bool writeLevelFile(const char* path, const void* data, size_t size);
