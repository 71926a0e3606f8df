// VfsFile over the disk; the packs are mounted by loadPackList.
#include "core/vfs.h"
#include "core/log.h"
#include "core/startup.h"
#include "platform/files.h"

#include <cstring>

struct PackEntry {
  int32_t size;
};

void loadPackList() {}

VfsFile::VfsFile() { loadPackList(); }

VfsFile::VfsFile(const char* path, const char* mode) {
  loadPackList();
  Open(path, mode);
}

VfsFile::~VfsFile() { Close(); }

int VfsFile::Open(const char* path, const char* mode) {
  Close();
  pushed_ = -1;
  disk_ = platOpenFile(path, mode);
  return disk_ ? 1 : 0;
}

void VfsFile::Close() {
  if (disk_) std::fclose(disk_);
  disk_ = nullptr;
  entry_ = nullptr;
  position_ = 0;
}

void VfsFile::Read(void* destination, int count) {
  if (!IsOpen()) quitOnError("VFS open failed\n");
  if (count <= 0) return;
  if (disk_) {
    size_t n = std::fread(destination, 1, static_cast<size_t>(count), disk_);
    position_ += static_cast<int32_t>(n);
  }
}

bool VfsFile::ReadExact(void* destination, int count) {
  if (!IsOpen() || count < 0) return false;
  if (count == 0) return true;
  if (disk_) return std::fread(destination, 1, static_cast<size_t>(count), disk_) == static_cast<size_t>(count);
  return false;
}

int VfsFile::GetChar() {
  if (pushed_ >= 0) {
    int c = pushed_;
    pushed_ = -1;
    return c;
  }
  if (disk_) return std::fgetc(disk_);
  return -1;
}

void VfsFile::UngetChar(int c) { pushed_ = c; }

void VfsFile::Seek(long offset, int origin) {
  if (!IsOpen()) quitOnError("VFS open failed\n");
  pushed_ = -1;
  if (disk_) std::fseek(disk_, offset, origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END);
}

long VfsFile::Tell() {
  if (disk_) return std::ftell(disk_) - (pushed_ >= 0 ? 1 : 0);
  return 0;
}

bool VfsFile::Eof() {
  if (disk_) return pushed_ < 0 && std::feof(disk_);
  return true;
}

long VfsFile::Size() {
  if (!disk_) return 0;
  long here = std::ftell(disk_);
  std::fseek(disk_, 0, SEEK_END);
  long size = std::ftell(disk_);
  std::fseek(disk_, here, SEEK_SET);
  return size;
}

char* VfsFile::Gets(char* buffer, int size) {
  if (!IsOpen()) quitOnError("VFS open failed\n");
  if (size <= 0) return nullptr;
  int n = 0;
  bool any = false;
  while (n < size - 1) {
    int c = GetChar();
    if (c < 0) break;
    any = true;
    if (c == '\r') continue;
    buffer[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[n] = 0;
  return any ? buffer : nullptr;
}
