// Shared test helpers: a temporary working directory and small file writers.
#pragma once
#include <chrono>
#include <string>
#include <thread>

// Polls the condition every 10 ms until it holds or timeoutMs have passed; whether it held.
template <typename Condition>
bool pollUntil(int timeoutMs, Condition done) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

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

// Writes the sample display settings file (video.ini, as the generator writes it) into the current
// directory, where the Direct3D-style display's opening looks for it.
void writeSampleVideoSettings();

// The whole content of a file ("" when it cannot be read).
std::string readWholeFile(const std::string& path);
