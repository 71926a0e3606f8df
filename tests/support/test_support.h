// Shared test helpers: a temporary working directory and small file writers.
#pragma once
#include <string>

// Makes a fresh directory under the build tree, enters it, and leaves (and removes it) at the end.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  const std::string& path() const { return path_; }
  void write(const std::string& relPath, const std::string& content) const;
  std::string read(const std::string& relPath) const;
  bool exists(const std::string& relPath) const;

 private:
  std::string path_;
  std::string previous_;
};

// Mounts the build's generated pack through a kvpak.lst written into `dir`, as the game would, with the
// loose files the game reads beside it (lang.ini, the menu scenes' lights); whether exactly that pack is mounted.
bool mountBuildDataPack(const ScopedTempDir& dir);

// The whole content of a file ("" when it cannot be read).
std::string readWholeFile(const std::string& path);
