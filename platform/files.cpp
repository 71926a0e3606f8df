// Path mapping ('\' to '/', case-insensitive look-up), atomic writes.
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/temp_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

namespace {
// An old launcher's temporary file untouched this long was left by a write that ended: a write takes
// moments, and those files carry no process id to ask.
constexpr time_t OLD_LAUNCHER_TEMP_AGE = 60;

bool isDir(const std::string& p) {
  struct stat st;
  return stat(p.empty() ? "." : p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Finds the entry of dir whose name equals name without regard to case; exact match first.
bool findEntry(const std::string& dir, const std::string& name, std::string* found) {
  std::string full = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
  if (exists(full)) {
    *found = name;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool ok = false;
  while (struct dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      *found = e->d_name;
      ok = true;
      break;
    }
  }
  closedir(d);
  return ok;
}
}  // namespace

std::string platResolvePath(const char* gamePath) {
  if (!gamePath) return std::string();
  std::string p = gamePath;
  for (char& c : p)
    if (c == '\\') c = '/';
  std::string result;
  size_t pos = 0;
  if (!p.empty() && p[0] == '/') {
    result = "/";
    pos = 1;
  }
  bool missing = false;
  while (pos <= p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string comp = p.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) {
      if (next >= p.size()) break;
      continue;
    }
    std::string actual = comp;
    if (!missing && comp != "." && comp != "..") {
      std::string dir = result;
      if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
      if (!isDir(dir) || !findEntry(dir, comp, &actual)) {
        actual = comp;
        missing = true;
      }
    }
    if (!result.empty() && result.back() != '/') result += "/";
    result += actual;
    if (next >= p.size()) break;
  }
  return result;
}

bool platFileExists(const char* gamePath) { return exists(platResolvePath(gamePath)); }

FILE* platOpenFile(const char* gamePath, const char* mode) {
  std::string real = platResolvePath(gamePath);
  if (real.empty()) return nullptr;
  return std::fopen(real.c_str(), mode);
}

namespace {
// The open file set of this thread: its files' temporary copies, renamed together on commit.
struct PendingFile {
  std::string tmp, real;
};
struct FileSet {
  bool open = false;
  bool ok = true;
  std::vector<PendingFile> files;
};
thread_local FileSet gFileSet;

constexpr const char* JOURNAL_SUFFIX = ".kvset";

std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
std::string baseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string inDirectory(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

// Writes data to the temporary file beside real (synced, with the old file's mode); its name in *tmp.
bool writeTemporary(const std::string& real, const void* data, size_t size, std::string* tmp) {
  // A file replaced keeps its mode; one its owner made read-only is left as it is.
  struct stat old;
  const bool replacing = stat(real.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing && (old.st_mode & S_IWUSR) == 0) {
    platLog("%s is read-only: left as it is\n", real.c_str());
    return false;
  }
  *tmp = real + GAME_TEMP_INFIX + std::to_string(static_cast<long>(getpid()));
  int fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    platLog("Cannot write %s: %s\n", real.c_str(), std::strerror(errno));
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t left = size;
  bool ok = true;
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (ok && replacing && fchmod(fd, old.st_mode & 07777) != 0) ok = false;
  if (ok && fsync(fd) != 0) ok = false;
  if (close(fd) != 0) ok = false;
  if (!ok) {
    platLog("Cannot write %s: %s\n", real.c_str(), std::strerror(errno));
    unlink(tmp->c_str());
  }
  return ok;
}

bool replaceWithTemporary(const std::string& tmp, const std::string& real) {
  if (rename(tmp.c_str(), real.c_str()) == 0) return true;
  platLog("Cannot write %s: %s\n", real.c_str(), std::strerror(errno));
  unlink(tmp.c_str());
  return false;
}

// The directory's entry is made durable too, so a crash after the call cannot undo a rename.
void syncDirectory(const std::string& dir) {
  const int fd = open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}
}  // namespace

bool platWriteFileAtomic(const char* gamePath, const void* data, size_t size) {
  std::string real = platResolvePath(gamePath);
  if (real.empty()) return false;
  std::string tmp;
  if (gFileSet.open) {
    // Inside a set the new file waits beside the old one until the whole set is written.
    if (!gFileSet.ok) return false;
    if (!writeTemporary(real, data, size, &tmp)) {
      gFileSet.ok = false;
      return false;
    }
    // A file written twice in a set waits once, with its last content (its temporary file was rewritten).
    bool pending = false;
    for (const PendingFile& f : gFileSet.files) pending |= f.real == real;
    if (!pending) gFileSet.files.push_back(PendingFile{tmp, real});
    platCountWriteStep();
    return true;
  }
  if (!writeTemporary(real, data, size, &tmp)) return false;
  platCountWriteStep();
  const bool ok = replaceWithTemporary(tmp, real);
  platCountWriteStep();
  return ok;
}

void platBeginFileSet() {
  gFileSet = FileSet{};
  gFileSet.open = true;
}

bool platCommitFileSet() {
  FileSet set = std::move(gFileSet);
  gFileSet = FileSet{};
  bool ok = set.ok;
  // Every file must lie in one directory: the journal that finishes an interrupted set lies there.
  const std::string dir = set.files.empty() ? std::string() : directoryOf(set.files[0].real);
  for (const PendingFile& f : set.files)
    if (directoryOf(f.real) != dir) {
      platLog("A file set spans directories (%s): not written\n", f.real.c_str());
      ok = false;
    }
  if (!ok || set.files.empty()) {
    // Nothing was replaced: the old files stand as they were.
    for (const PendingFile& f : set.files) unlink(f.tmp.c_str());
    return ok;
  }
  // The journal names each temporary file and what it becomes. Written (atomically) after every new file
  // is whole and before the first rename: a start that finds it finishes the renames, a start that finds
  // temporary files without it removes them. Either way the set is old or new, never mixed.
  std::string journalText = "file set\n";
  for (const PendingFile& f : set.files) journalText += baseNameOf(f.tmp) + "\t" + baseNameOf(f.real) + "\n";
  const std::string journal = set.files[0].real + JOURNAL_SUFFIX;
  std::string journalTmp;
  if (!writeTemporary(journal, journalText.data(), journalText.size(), &journalTmp)) {
    for (const PendingFile& f : set.files) unlink(f.tmp.c_str());
    return false;
  }
  platCountWriteStep();
  if (!replaceWithTemporary(journalTmp, journal)) {
    for (const PendingFile& f : set.files) unlink(f.tmp.c_str());
    return false;
  }
  syncDirectory(dir);
  platCountWriteStep();
  for (const PendingFile& f : set.files) {
    if (rename(f.tmp.c_str(), f.real.c_str()) != 0) {
      // The journal stays: the next start finishes what is left.
      platLog("Cannot write %s: %s; the next start finishes the save\n", f.real.c_str(), std::strerror(errno));
      return false;
    }
    platCountWriteStep();
  }
  syncDirectory(dir);
  unlink(journal.c_str());
  platCountWriteStep();
  return true;
}

void platAbortFileSet() {
  for (const PendingFile& f : gFileSet.files) unlink(f.tmp.c_str());
  gFileSet = FileSet{};
}

int platFinishInterruptedFileSets(const char* gameDir) {
  const std::string dir = platResolvePath(gameDir && *gameDir ? gameDir : ".");
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> journals;
  const size_t suffix = std::strlen(JOURNAL_SUFFIX);
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() > suffix && name.compare(name.size() - suffix, suffix, JOURNAL_SUFFIX) == 0)
      journals.push_back(name);
  }
  closedir(d);
  int finished = 0;
  for (const std::string& name : journals) {
    const std::string journal = dir + "/" + name;
    std::string text;
    if (!platReadWholeFile(journal.c_str(), &text) || text.compare(0, 9, "file set\n") != 0) {
      platLog("%s is no file-set journal: left as it is\n", journal.c_str());
      continue;
    }
    size_t at = 9;
    int renamed = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string tmp = line.substr(0, tab), real = line.substr(tab + 1);
      // Only names in the journal's own directory.
      if (tmp.empty() || real.empty() || tmp.find('/') != std::string::npos || real.find('/') != std::string::npos ||
          tmp == ".." || real == "..")
        continue;
      const std::string from = inDirectory(dir, tmp), to = inDirectory(dir, real);
      if (exists(from) && rename(from.c_str(), to.c_str()) == 0) ++renamed;
    }
    syncDirectory(dir);
    unlink(journal.c_str());
    platLog("Finished a save interrupted in %s: %d files put in place\n", dir.c_str(), renamed);
    ++finished;
  }
  return finished;
}


int platRemoveStaleTempFiles(const char* gameDir) {
  const std::string dir = platResolvePath(gameDir && *gameDir ? gameDir : ".");
  DIR* d = opendir(dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (struct dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    pid_t pid = 0;
    const TempFileKind kind = tempFileKind(name, &pid);
    if (kind == TempFileKind::NotOurs) continue;
    // A writer still running (another copy of the program, or the launcher, in the same directory) keeps
    // its file; this process has written nothing yet, so a file under its own number is left from an
    // earlier run.
    if (kind == TempFileKind::OfProcess && pid != getpid() && pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH)) continue;
    const std::string full = dir + "/" + name;
    struct stat st;
    if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (kind == TempFileKind::OldLauncher && time(nullptr) - st.st_mtime < OLD_LAUNCHER_TEMP_AGE) continue;
    if (unlink(full.c_str()) == 0) {
      platLog("Removed %s, left by an interrupted write\n", full.c_str());
      ++removed;
    }
  }
  closedir(d);
  return removed;
}

FILE* platOpenRegularFile(const char* gamePath) {
  const std::string real = platResolvePath(gamePath);
  if (real.empty()) return nullptr;
  // Opened without blocking, so a FIFO or a device under the name cannot hold the program up.
  const int fd = open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  const int flags = fcntl(fd, F_GETFL);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

bool platReadWholeFile(const char* gamePath, std::string* out, bool* missing) {
  if (missing) *missing = false;
  errno = 0;
  FILE* f = platOpenFile(gamePath, "rb");
  if (!f) {
    if (missing) *missing = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  out->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool platRemoveFile(const char* gamePath) { return std::remove(platResolvePath(gamePath).c_str()) == 0; }

std::string platExecutableDir() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string s = buf;
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? std::string(".") : s.substr(0, slash);
}

std::string platCurrentDir() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

bool platListDirectory(const char* gameDir, std::vector<PlatDirEntry>* out) {
  out->clear();
  std::string real = platResolvePath(gameDir && *gameDir ? gameDir : ".");
  if (real.empty()) real = ".";
  DIR* d = opendir(real.c_str());
  if (!d) return false;
  while (dirent* e = readdir(d)) {
    PlatDirEntry entry;
    entry.name = e->d_name;
    struct stat st;
    const std::string full = real + "/" + entry.name;
    if (stat(full.c_str(), &st) == 0) {
      entry.directory = S_ISDIR(st.st_mode);
      entry.size = entry.directory ? 0 : static_cast<long long>(st.st_size);
      entry.accessTime = static_cast<long long>(st.st_atime);
    }
    out->push_back(std::move(entry));
  }
  closedir(d);
  return true;
}
