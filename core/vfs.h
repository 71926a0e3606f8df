// VfsFile: every data loader reads through it; names come from the mounted packs first, then the disk.
#pragma once
#include <cstdint>
#include <cstdio>

struct PackEntry;

class VfsFile {
 public:
  VfsFile();
  VfsFile(const char* path, const char* mode);
  ~VfsFile();
  VfsFile(const VfsFile&) = delete;
  VfsFile& operator=(const VfsFile&) = delete;

  int Open(const char* path, const char* mode);
  void Close();
  bool IsOpen() const { return disk_ != nullptr || entry_ != nullptr; }
  void Read(void* destination, int count);
  int GetChar();
  void UngetChar(int c);
  void Seek(long offset, int origin);
  long Tell();
  bool Eof();
  char* Gets(char* buffer, int size);
  // Reads exactly count bytes; false (and nothing consumed past the end) when fewer are left.
  bool ReadExact(void* destination, int count);
  long Size();

 private:
  FILE* disk_ = nullptr;
  int pushed_ = -1;
  PackEntry* entry_ = nullptr;
  int32_t position_ = 0;
};

void loadPackList();
