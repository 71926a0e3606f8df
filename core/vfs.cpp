// The pack-file system: kvpak.lst, BIG packs ("VFSD" ... "DSFV"), VfsFile and the one-file cache.
#include "core/vfs.h"
#include "core/log.h"
#include "core/startup.h"
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>

struct PackEntry {
  PackFile* pack;
  std::string name;  // upper-cased
  int64_t offset;    // of the data in the pack
  int32_t size;
};

struct PackFile {
  FILE* stream = nullptr;
  int64_t position = -1;  // where the stream is known to stand; -1 unknown
  std::string path;
  std::vector<std::unique_ptr<PackEntry>> entries;  // directory order
  std::map<std::string, PackEntry*> byName;         // a later directory entry replaces an earlier one
};

namespace {
bool gPackListLoaded = false;
std::vector<std::unique_ptr<PackFile>> gPacks;  // mount order
std::vector<std::string> gRefusedPacks;         // listed packs that were there but could not be read
// What was wrong with kvpak.lst itself; "" when nothing. (Constructed on first use: static start-up
// code of other files mounts no packs before this file's objects exist.)
std::string& packListProblemText() {
  static std::string text;
  return text;
}

// A listed name as a message shows it: bytes that are no text as \xNN, and no more than 40 of them.
std::string shownPackName(const char* name) {
  std::string out;
  size_t n = 0;
  for (; name[n] && n < 40; ++n) {
    const unsigned char c = static_cast<unsigned char>(name[n]);
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (name[n]) out += "...";
  return out;
}

VfsFile* gCachedFile = nullptr;
uint8_t gCacheBuffer[VfsCache::CACHE_SIZE];

// The key a name is found by: ASCII letters in upper case. A pack names its folders with '\\'; a name
// asked for with '/' finds no entry and goes to the disk.
std::string upperCopy(const char* s) {
  std::string u = s;
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return u;
}

uint32_t loadLe32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

// Reads the whole directory of an open pack into pack; false (with a log line) when anything is wrong,
// so a truncated or corrupt pack is refused whole.
bool readDirectory(PackFile& pack, const char* path) {
  FILE* f = pack.stream;
  if (std::fseek(f, 0, SEEK_END) != 0) return false;
  long endPos = std::ftell(f);
  if (endPos < 0 || std::fseek(f, 0, SEEK_SET) != 0) return false;
  const int64_t fileSize = endPos;
  uint8_t head[8];
  if (std::fread(head, 1, 4, f) != 4 || std::memcmp(head, "VFSD", 4) != 0) {
    debugLog("Invalid VFSD signature: %s\n", path);
    return false;
  }
  if (std::fread(head, 1, 4, f) != 4) {
    debugLog("Invalid BIG file %s: truncated directory\n", path);
    return false;
  }
  uint32_t count = loadLe32(head);
  // Every entry takes at least its length byte and its size field.
  if (static_cast<int64_t>(count) > (fileSize - 12) / 5) {
    debugLog("Invalid BIG file %s: %u entries cannot fit\n", path, count);
    return false;
  }
  int64_t pos = 8;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t len;
    char name[256];
    uint8_t sizeField[4];
    if (std::fread(&len, 1, 1, f) != 1 || len > MAX_PACK_NAME || std::fread(name, 1, len, f) != len ||
        std::fread(sizeField, 1, 4, f) != 4) {
      debugLog("Invalid BIG file %s: bad directory entry %u\n", path, i);
      return false;
    }
    name[len] = 0;
    pos += 1 + len + 4;
    uint32_t size = loadLe32(sizeField);
    if (size > 0x7FFFFFFFu || static_cast<int64_t>(size) > fileSize - pos - 4) {
      debugLog("Invalid BIG file %s: entry %u runs past the end\n", path, i);
      return false;
    }
    auto e = std::make_unique<PackEntry>();
    e->pack = &pack;
    e->name = upperCopy(std::string(name, len).c_str());
    e->offset = pos;
    e->size = static_cast<int32_t>(size);
    pos += size;
    if (std::fseek(f, static_cast<long>(pos), SEEK_SET) != 0) return false;
    pack.byName[e->name] = e.get();
    pack.entries.push_back(std::move(e));
  }
  if (std::fread(head, 1, 4, f) != 4 || std::memcmp(head, "DSFV", 4) != 0) {
    debugLog("Invalid DSFV signature: %s\n", path);
    return false;
  }
  pack.position = -1;
  return true;
}

bool seekPack(PackFile* pack, int64_t where) {
  if (pack->position == where) return true;
  if (std::fseek(pack->stream, static_cast<long>(where), SEEK_SET) != 0) {
    pack->position = -1;
    return false;
  }
  pack->position = where;
  return true;
}

bool isWriteMode(const char* mode) {
  return std::strchr(mode, 'w') != nullptr || std::strchr(mode, 'a') != nullptr || std::strchr(mode, '+') != nullptr;
}
}  // namespace

bool addBigFile(const char* path) {
  if (static_cast<int>(gPacks.size()) >= MAX_PACK_FILES) {
    debugLog("Too many BIG files, %s skipped\n", path);
    return false;
  }
  FILE* f = platOpenFile(path, "rb");
  if (!f) return false;
  auto pack = std::make_unique<PackFile>();
  pack->stream = f;
  pack->path = path;
  if (!readDirectory(*pack, path)) {
    std::fclose(f);
    gRefusedPacks.emplace_back(path);
    return false;
  }
  gPacks.push_back(std::move(pack));
  return true;
}

namespace {
// The packs (*.big) in the data directory that are neither mounted nor refused as damaged, as a message
// lists them.
std::string packsBesideNotMounted() {
  std::vector<PlatDirEntry> entries;
  std::string out;
  if (!platListDirectory(".", &entries)) return out;
  auto baseKey = [](const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return upperCopy(slash == std::string::npos ? path.c_str() : path.c_str() + slash + 1);
  };
  std::vector<std::string> taken;
  for (const auto& p : gPacks) taken.push_back(baseKey(p->path));
  for (const std::string& p : gRefusedPacks) taken.push_back(baseKey(p));
  std::vector<std::string> names;
  for (const PlatDirEntry& e : entries) {
    const std::string key = upperCopy(e.name.c_str());
    const size_t n = key.size();
    if (e.directory || n <= 4 || key.compare(n - 4, 4, ".BIG") != 0) continue;
    if (std::find(taken.begin(), taken.end(), key) == taken.end()) names.push_back(e.name);
  }
  std::sort(names.begin(), names.end());  // the same message whatever order the directory lists them in
  for (const std::string& name : names) out += (out.empty() ? "'" : ", '") + shownPackName(name.c_str()) + "'";
  return out;
}
}  // namespace

void loadPackList() {
  if (gPackListLoaded) return;
  gPackListLoaded = true;
  FILE* list = platOpenFile("kvpak.lst", "rt");
  if (!list) {
    quitOnError("Unable to open 'kvpak.lst'\n");
    return;
  }
  // Whole lines: a name too long for the buffer is refused, never split into a second name.
  char name[260];
  // What went wrong is kept for a fatal error's message: a file that cannot be found is usually only the
  // consequence of a pack that was not mounted.
  std::string missing;
  int listed = 0, missingCount = 0, tooLongLines = 0;
  for (;;) {
    size_t n = 0;
    bool any = false, tooLong = false;
    int c;
    while ((c = std::fgetc(list)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (n + 1 < sizeof name) name[n++] = static_cast<char>(c);
      else tooLong = true;
    }
    if (!any) break;
    if (n > 0 && name[n - 1] == '\r') --n;
    name[n] = 0;
    if (tooLong) {
      debugLog("kvpak.lst: line too long, skipped\n");
      ++tooLongLines;
    } else if (n > 0) {
      debugLog("Adding BIG file %s\n", name);
      ++listed;
      const size_t refusedBefore = gRefusedPacks.size();
      if (!addBigFile(name) && gRefusedPacks.size() == refusedBefore) {
        // Refused packs are named as damaged elsewhere; this one was not there or not taken.
        if (missingCount++ < 3) missing += (missing.empty() ? "'" : ", '") + shownPackName(name) + "'";
      }
    }
    if (c == EOF) break;
  }
  const bool unreadable = std::ferror(list) != 0;
  const int readError = errno;
  std::fclose(list);
  std::string problem;
  if (unreadable) problem = std::string("kvpak.lst cannot be read (") + std::strerror(readError) + ")";
  else if (tooLongLines && listed == 0) problem = "kvpak.lst holds only overlong lines";
  if (missingCount > 0) {
    if (!problem.empty()) problem += "; ";
    problem += std::string("kvpak.lst names ") + (missingCount == 1 ? "a pack that cannot be opened: " : "packs that cannot be opened: ") + missing;
    if (missingCount > 3) problem += " and " + std::to_string(missingCount - 3) + " more";
  }
  if (listed == 0 || missingCount > 0) {
    // A list that names no pack, or a pack that is not there (a damaged name), leaves the pack that does
    // lie beside it unmounted: that pack is what the message must name.
    const std::string unmounted = packsBesideNotMounted();
    if (!unmounted.empty()) {
      if (!problem.empty()) problem += "; ";
      problem += (listed == 0 && !unreadable ? "kvpak.lst names no pack; not mounted: " : "not mounted: ") + unmounted;
    }
  }
  if (gPacks.empty() && !problem.empty()) problem += "; no pack is mounted";
  // Kept for a fatal error's message: a pack that cannot be opened is skipped without a line of its own.
  packListProblemText() = problem;
}

const std::string& packListProblem() { return packListProblemText(); }

void mountNoPacks() {
  shutdownPackFiles();
  gPackListLoaded = true;
}

const std::vector<std::string>& refusedPackFiles() { return gRefusedPacks; }

void shutdownPackFiles() {
  gCachedFile = nullptr;
  gRefusedPacks.clear();
  packListProblemText().clear();
  for (auto& p : gPacks)
    if (p->stream) std::fclose(p->stream);
  gPacks.clear();
  gPackListLoaded = false;
}

int mountedPackCount() { return static_cast<int>(gPacks.size()); }

std::vector<std::string> packEntryNames(int pack) {
  std::vector<std::string> names;
  if (pack < 0 || pack >= static_cast<int>(gPacks.size())) return names;
  for (const auto& e : gPacks[static_cast<size_t>(pack)]->entries) names.push_back(e->name);
  return names;
}

VfsFile::VfsFile() { loadPackList(); }

VfsFile::VfsFile(const char* path, const char* mode) {
  loadPackList();
  Open(path, mode);
}

VfsFile::~VfsFile() { Close(); }

int VfsFile::Open(const char* path, const char* mode) {
  Close();
  entry_ = nullptr;
  position_ = 0;
  pushed_ = -1;
  if (!path || !mode) return 0;
  if (!isWriteMode(mode) && std::strlen(path) <= MAX_PACK_NAME) {
    std::string key = upperCopy(path);
    for (const auto& pack : gPacks) {
      auto it = pack->byName.find(key);
      if (it != pack->byName.end()) {
        entry_ = it->second;
        position_ = 0;
        return 1;
      }
    }
  }
  disk_ = platOpenFile(path, mode);
  return disk_ ? 1 : 0;
}

void VfsFile::Close() {
  if (disk_) std::fclose(disk_);
  if (gCachedFile == this) gCachedFile = nullptr;
  disk_ = nullptr;
  // A pack entry, its position and a pushed-back character stay until the next Open.
}

int VfsFile::ReadEntryChar() {
  if (position_ >= entry_->size) return -1;
  PackFile* pack = entry_->pack;
  if (!seekPack(pack, entry_->offset + position_)) return -1;
  // One reader at a time per pack (its position is ours to track), so the stream needs no lock.
  int c = getc_unlocked(pack->stream);
  if (c == EOF) {
    // The end of the stream moves nothing; after a read error the stream's place is not known.
    if (std::ferror(pack->stream)) pack->position = -1;
    return -1;
  }
  ++pack->position;
  ++position_;
  return c;
}

int VfsFile::ReadEntryBlock(void* destination, int count) {
  int left = entry_->size - position_;
  if (count > left) count = left;
  if (count <= 0) return 0;
  PackFile* pack = entry_->pack;
  if (!seekPack(pack, entry_->offset + position_)) return 0;
  size_t got = std::fread(destination, 1, static_cast<size_t>(count), pack->stream);
  pack->position += static_cast<int64_t>(got);
  position_ += static_cast<int32_t>(got);
  return static_cast<int>(got);
}

void VfsFile::Read(void* destination, int count) {
  if (!IsOpen()) {
    vfsOpenFailed();
    return;
  }
  if (count <= 0) return;
  pushed_ = -1;  // the position already stands on the pushed-back byte
  int got = 0;
  if (gCachedFile == this) {
    int left = entry_->size - position_;
    got = count < left ? count : left;
    if (got > 0) {
      std::memcpy(destination, gCacheBuffer + position_, static_cast<size_t>(got));
      position_ += got;
    } else {
      got = 0;
    }
  } else if (disk_) {
    got = static_cast<int>(std::fread(destination, 1, static_cast<size_t>(count), disk_));
  } else {
    got = ReadEntryBlock(destination, count);
  }
  if (got < count) std::memset(static_cast<uint8_t*>(destination) + got, 0, static_cast<size_t>(count - got));
}

bool VfsFile::ReadExact(void* destination, int count) {
  if (!IsOpen() || count < 0) return false;
  if (count == 0) return true;
  if (disk_) return std::fread(destination, 1, static_cast<size_t>(count), disk_) == static_cast<size_t>(count);
  if (entry_->size - position_ < count) return false;
  pushed_ = -1;
  if (gCachedFile == this) {
    std::memcpy(destination, gCacheBuffer + position_, static_cast<size_t>(count));
    position_ += count;
    return true;
  }
  return ReadEntryBlock(destination, count) == count;
}

int VfsFile::GetChar() {
  if (disk_) return std::fgetc(disk_);
  if (!entry_) return -1;
  if (gCachedFile == this) {
    // The cache holds the whole entry, so the byte at the position is the one read; a pushed-back
    // character is dropped here, as a Read drops it, or it would come back once the cache moves on.
    pushed_ = -1;
    if (position_ >= entry_->size) return -1;
    return gCacheBuffer[position_++];
  }
  if (pushed_ >= 0) {
    int c = pushed_;
    pushed_ = -1;
    ++position_;
    return c;
  }
  return ReadEntryChar();
}

void VfsFile::UngetChar(int c) {
  if (c < 0) return;
  if (disk_) {
    std::ungetc(c, disk_);
    return;
  }
  if (!entry_ || position_ <= 0) return;
  pushed_ = c & 0xFF;
  --position_;
}

void VfsFile::Seek(long offset, int origin) {
  if (!IsOpen()) {
    vfsOpenFailed();
    return;
  }
  pushed_ = -1;
  if (disk_) {
    // 0, 1 and 2 are SEEK_SET, SEEK_CUR and SEEK_END; the library refuses any other origin and the
    // position stays.
    std::fseek(disk_, offset, origin);
    return;
  }
  int64_t to;
  switch (origin) {
    case 0: to = offset; break;
    case 1: to = static_cast<int64_t>(position_) + offset; break;
    case 2: to = static_cast<int64_t>(entry_->size) + offset; break;
    default: return;
  }
  // Kept inside the entry: a position before it would read the neighbouring entry's bytes.
  if (to < 0) to = 0;
  if (to > entry_->size) to = entry_->size;
  position_ = static_cast<int32_t>(to);
}

long VfsFile::Tell() {
  if (disk_) return std::ftell(disk_);
  if (entry_) return position_;
  return 0;
}

bool VfsFile::Eof() {
  if (disk_) return std::feof(disk_) != 0;
  if (entry_) return position_ >= entry_->size;
  return true;
}

long VfsFile::Size() {
  if (entry_) return entry_->size;
  if (!disk_) return 0;
  long here = std::ftell(disk_);
  std::fseek(disk_, 0, SEEK_END);
  long size = std::ftell(disk_);
  std::fseek(disk_, here, SEEK_SET);
  return size;
}

void vfsOpenFailed() { quitOnError("VFS open failed\n"); }

namespace {
// The one line reader behind VfsFile::Gets and readBufferLine: next() gives a byte or -1 at the end.
// At most lineSize - 1 characters are read, the dropped carriage returns among them. True when anything
// was read, a lone carriage return included.
template <typename NextChar>
bool fillLine(NextChar next, char* line, size_t lineSize) {
  size_t n = 0, read = 0;
  bool any = false;
  while (read + 1 < lineSize) {
    const int c = next();
    if (c < 0) break;
    any = true;
    ++read;
    if (c == '\r') continue;
    line[n++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[n] = 0;
  return any;
}
}  // namespace

bool readBufferLine(const char* data, size_t size, size_t* pos, char* line, size_t lineSize) {
  if (!line || lineSize == 0) return false;
  return fillLine([&]() { return *pos < size ? static_cast<int>(static_cast<uint8_t>(data[(*pos)++])) : -1; },
                  line, lineSize);
}

char* VfsFile::Gets(char* buffer, int size) {
  if (!IsOpen()) {
    vfsOpenFailed();
    return nullptr;
  }
  if (!buffer || size <= 0) return nullptr;
  return fillLine([this]() { return GetChar(); }, buffer, static_cast<size_t>(size)) ? buffer : nullptr;
}

bool VfsFile::GetLine(char* buffer, int size, bool keepCarriageReturns) {
  if (!IsOpen() || !buffer || size <= 0) return false;
  int n = 0;
  bool any = false;
  for (;;) {
    int c = GetChar();
    if (c < 0) break;
    any = true;
    if (c == '\n') break;
    if (c == '\r' && !keepCarriageReturns) continue;
    if (n < size - 1) buffer[n++] = static_cast<char>(c);
  }
  buffer[n] = 0;
  return any;
}

void VfsCache::LoadFile(VfsFile* file) {
  if (!file || !file->entry_ || file->entry_->size > CACHE_SIZE) return;
  gCachedFile = nullptr;
  int32_t here = file->position_;
  int pushed = file->pushed_;
  file->position_ = 0;
  int got = file->ReadEntryBlock(gCacheBuffer, file->entry_->size);
  file->position_ = here;
  file->pushed_ = pushed;
  if (got == file->entry_->size) gCachedFile = file;
}

bool VfsCache::Holds(const VfsFile* file) { return file && gCachedFile == file; }

void VfsCache::Forget(const VfsFile* file) {
  if (gCachedFile == file) gCachedFile = nullptr;
}
