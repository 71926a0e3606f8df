// The sample-data generator: each data kind is a step of its own that writes into the context.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class GenContext {
 public:
  GenContext(std::string outDir, std::string srcDir) : outDir_(std::move(outDir)), srcDir_(std::move(srcDir)) {}
  // Game data: read-only, shipped in packs (written by writePacks after every step has run). Paths are
  // written as the game asks for them ('\' allowed).
  void writeData(const std::string& gamePath, const std::vector<uint8_t>& bytes);
  void writeData(const std::string& gamePath, const std::string& text);
  // Writable files (settings, saves) stay loose on disk, never in packs.
  void writeLoose(const std::string& gamePath, const std::vector<uint8_t>& bytes);
  void writeLoose(const std::string& gamePath, const std::string& text);
  const std::string& outDir() const { return outDir_; }
  const std::string& srcDir() const { return srcDir_; }
  // The data files written so far, by game path, in the order written.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& dataFiles() const { return data_; }
  bool failed() const { return failed_; }
  void fail(const std::string& why);
  // --no-packs: the game data is written loose and kvpak.lst lists nothing (for comparing loaders).
  bool noPacks() const { return noPacks_; }
  void setNoPacks(bool on) { noPacks_ = on; }
  // Writes a file under the output directory now (the pack writer and the loose files use it).
  void writeFile(const std::string& gamePath, const uint8_t* bytes, size_t size);

 private:
  std::string outDir_, srcDir_;
  std::vector<std::pair<std::string, std::vector<uint8_t>>> data_;
  bool failed_ = false;
  bool noPacks_ = false;
};

// After the last step: the game data into kvdata.big and kvpak.lst (or loose with --no-packs).
void writePacks(GenContext& ctx);

using GenStepFn = void (*)(GenContext&);
struct GenStepRegistration {
  GenStepRegistration(const char* name, int order, GenStepFn fn);
};
#define GEN_STEP(name, order, fn) static GenStepRegistration gen_step_##name(#name, order, fn)

// Rows of the tab-separated tables under tools/gen (comment lines start with '#').
std::vector<std::vector<std::string>> readTsvDir(const std::string& dir);
std::vector<std::vector<std::string>> readTsv(const std::string& path);

// A 24-bit uncompressed TGA, rows top to bottom; rgb holds width*height*3 bytes in R, G, B order.
std::vector<uint8_t> makeTga24(int width, int height, const std::vector<uint8_t>& rgb);
