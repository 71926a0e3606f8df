// kv_gen --out DIR --src SOURCE_DIR [--no-packs]: writes the complete sample data set.
#include "tools/gen/gen.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {
struct Step {
  const char* name;
  int order;
  GenStepFn fn;
};
std::vector<Step>& steps() {
  static std::vector<Step> s;
  return s;
}

// Errors are ignored here; if the directory cannot be made, the open in writeFile fails and is
// reported there.
void makeParent(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::create_directories(p.parent_path(), ec);
}

std::string hostPath(const std::string& gamePath) {
  std::string s = gamePath;
  // Game paths use backslashes, so "effect\\softmenu.tga" becomes effect/softmenu.tga under the
  // output directory.
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}
// Game paths name the same file whatever their letters' case.
bool samePath(const std::string& a, const std::string& b) {
  // Lengths are compared first, then each character is lowered; the unsigned char cast keeps
  // tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool isTexturePath(const std::string& p) {
  // Only the last four characters count, in any case, so "ELEMTXT\\KVROCK.3DF" matches, but a path
  // of exactly ".3df" does not, since it must be longer than four.
  return p.size() > 4 && samePath(p.substr(p.size() - 4), ".3df");
}
}  // namespace

GenStepRegistration::GenStepRegistration(const char* name, int order, GenStepFn fn) {
  // Each registration appends one entry; main sorts by order later, so the order of appending
  // matters only between steps with equal order.
  steps().push_back({name, order, fn});
}

void GenContext::fail(const std::string& why) {
  std::fprintf(stderr, "kv_gen: %s\n", why.c_str());
  // The flag is never cleared; main checks it after each step and stops the run.
  failed_ = true;
}

void GenContext::writeFile(const std::string& gamePath, const uint8_t* bytes, size_t size) {
  std::filesystem::path p = std::filesystem::path(outDir_) / hostPath(gamePath);
  makeParent(p);
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // A failed open also leaves the stream bad, so this one check covers both opening and writing.
  if (!f) fail("cannot write " + p.string());
}

void GenContext::writeData(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
  // Two different textures under one name: a model would silently wear another model's texture (the
  // menu's fire once showed the bomb's pale glow). Writing the same bytes again (a shared file) is fine.
  if (isTexturePath(gamePath)) {
    // The scan is linear over everything buffered so far; identical bytes under the same name
    // pass, and both entries are kept.
    for (const auto& [path, written] : data_)
      if (samePath(path, gamePath) && written != bytes) fail("two different textures written as " + gamePath);
  }
  // Every call appends, even a repeated non-texture path; only ".3df" names are checked for
  // conflicting bytes.
  data_.emplace_back(gamePath, bytes);
}
void GenContext::writeData(const std::string& gamePath, const std::string& text) {
  writeData(gamePath, std::vector<uint8_t>(text.begin(), text.end()));
}
// Loose files go straight to disk: they skip the buffer, the texture check and the pack.
void GenContext::writeLoose(const std::string& gamePath, const std::vector<uint8_t>& bytes) {
  writeFile(gamePath, bytes.data(), bytes.size());
}
void GenContext::writeLoose(const std::string& gamePath, const std::string& text) {
  writeFile(gamePath, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

std::vector<std::vector<std::string>> readTsv(const std::string& path) {
  std::vector<std::vector<std::string>> rows;
  // A file that cannot be opened yields no rows, because the first getline fails.
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    // Strips the carriage return of CRLF files, so the last column carries no stray '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    rows.push_back(cols);
  }
  return rows;
}

std::vector<std::vector<std::string>> readTsvDir(const std::string& dir) {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error_code form, a missing directory just gives an empty list.
  for (const auto& e : std::filesystem::directory_iterator(dir, ec))
    if (e.path().extension() == ".tsv") files.push_back(e.path().string());
  // Sorting fixes the concatenation order, since directory iteration order is unspecified.
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::string>> rows;
  for (const std::string& f : files) {
    auto r = readTsv(f);
    rows.insert(rows.end(), r.begin(), r.end());
  }
  return rows;
}

std::vector<uint8_t> makeTga24(int width, int height, const std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> out(18, 0);
  out[2] = 2;  // uncompressed true colour
  out[12] = static_cast<uint8_t>(width & 255);
  out[13] = static_cast<uint8_t>(width >> 8);
  out[14] = static_cast<uint8_t>(height & 255);
  out[15] = static_cast<uint8_t>(height >> 8);
  out[16] = 24;
  out[17] = 0x20;  // rows top to bottom
  out.reserve(18 + rgb.size());
  // The input is RGB triples, while TGA stores blue, green, red; an incomplete trailing triple is
  // dropped.
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
    out.push_back(rgb[i + 2]);
    out.push_back(rgb[i + 1]);
    out.push_back(rgb[i]);
  }
  return out;
}

int main(int argc, char** argv) {
  std::string out = "DATA", src = ".";
  // Stopping at argc - 1 ensures each value option has an argument; a trailing "--out" with no
  // value is ignored.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[++i];
    else if (std::strcmp(argv[i], "--src") == 0) src = argv[++i];
  }
  bool noPacks = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--no-packs") == 0) noPacks = true;
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  GenContext ctx(out, src);
  ctx.setNoPacks(noPacks);
  // stable_sort keeps registration order among equal orders; the steps shown run meshes (40),
  // mesh_textures (45), menu (48), then parts (55).
  std::stable_sort(steps().begin(), steps().end(), [](const Step& a, const Step& b) { return a.order < b.order; });
  for (const Step& s : steps()) {
    s.fn(ctx);
    if (ctx.failed()) {
      std::fprintf(stderr, "kv_gen: step %s failed\n", s.name);
      return 1;
    }
  }
  // Packing runs only after every step has succeeded, so the buffered data is complete.
  writePacks(ctx);
  return ctx.failed() ? 1 : 0;
}
