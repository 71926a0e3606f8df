// VfsFile: every data loader reads through it; names come from the mounted packs first, then the disk.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct PackFile;
struct PackEntry;

class VfsFile {
 public:
  VfsFile();
  VfsFile(const char* path, const char* mode);
  ~VfsFile();
  VfsFile(const VfsFile&) = delete;
  VfsFile& operator=(const VfsFile&) = delete;

  // 1 when something was opened. A mode with 'w' (or 'a', '+') always goes to the disk.
  int Open(const char* path, const char* mode);
  void Close();
  bool IsOpen() const { return disk_ != nullptr || entry_ != nullptr; }
  // Copies up to count bytes; whatever could not be read is zero-filled.
  void Read(void* destination, int count);
  int GetChar();
  void UngetChar(int c);
  // origin 0 from the start, 1 from here, 2 from the end; a pack entry's position stays inside it.
  void Seek(long offset, int origin);
  long Tell();
  bool Eof();
  // Like fgets: at most size - 1 characters read, up to and including a line feed; carriage returns are
  // read and count among them but are not stored.
  char* Gets(char* buffer, int size);
  // Reads a whole line (the line feed is consumed, not stored); what does not fit is dropped, so a long
  // line never turns into stray lines. Carriage returns are dropped, unless `keepCarriageReturns` (the
  // ini reader, whose trim takes them as the white space they are). False at the end of the data.
  bool GetLine(char* buffer, int size, bool keepCarriageReturns = false);
  // Formatted input over GetChar/UngetChar with the C library's conversions. %s and %[ must carry a
  // field width. Returns the number of assignments, or -1 when the input ended before the first one.
  int Scanf(const char* format, ...) __attribute__((format(scanf, 2, 3)));
  // Reads exactly count bytes; false when fewer are left (a disk file has then consumed what was there:
  // a caller that peeks seeks back itself).
  bool ReadExact(void* destination, int count);
  long Size();
  bool FromPack() const { return entry_ != nullptr; }

 private:
  friend class VfsCache;
  int ReadEntryChar();
  int ReadEntryBlock(void* destination, int count);
  FILE* disk_ = nullptr;
  int pushed_ = -1;
  PackEntry* entry_ = nullptr;
  int32_t position_ = 0;
};

// One process-wide cache of a whole small pack entry, for readers that parse character by character.
class VfsCache {
 public:
  static constexpr int CACHE_SIZE = 0x50000;
  // Puts an open pack entry of at most CACHE_SIZE bytes into the cache; disk files are left alone.
  static void LoadFile(VfsFile* file);
  static bool Holds(const VfsFile* file);
  static void Forget(const VfsFile* file);
};

// Ends the program as a read of a file that never opened does: "VFS open failed". Callers that find
// their file missing before reading it end the same way.
void vfsOpenFailed();

// Reads the next line of text held in memory from *pos the way VfsFile::Gets reads a file: up to and
// including a line feed, at most lineSize - 1 characters read, carriage returns among them but dropped
// (the rest of a longer line is the next line), always terminated. False with an empty line when nothing was left to read.
bool readBufferLine(const char* data, size_t size, size_t* pos, char* line, size_t lineSize);

// Reads kvpak.lst and mounts every pack it names; once per process.
void loadPackList();
// Mounts one pack; false when it could not be opened or was refused (a refused pack adds nothing).
bool addBigFile(const char* path);
// Marks the pack list as read with nothing mounted: tools and tests that read only the disk.
void mountNoPacks();
// Packs named in kvpak.lst that exist but were refused as damaged (their paths), since the last mount.
const std::vector<std::string>& refusedPackFiles();
// What was wrong with kvpak.lst itself (unreadable, naming no pack beside a pack, naming packs that were
// not mounted), "" when nothing: a fatal error caused by a missing file names it.
const std::string& packListProblem();
// Closes every pack and forgets the list, so loadPackList reads it again.
void shutdownPackFiles();
int mountedPackCount();
// The names in a mounted pack's directory, in directory order (tools and tests).
std::vector<std::string> packEntryNames(int pack);

constexpr int MAX_PACK_FILES = 31;
constexpr int MAX_PACK_NAME = 99;
