// Obstacle definitions: construction from an element's meshes and masks, the registry and catalogue, the span converter.
#include "battlefield/obstacle_defs.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "battlefield/obstacles.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/startup.h"
#include "engine3d/texture_bank.h"
#include "core/vfs.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_stream.h"
#include "platform/platform.h"

ObstacleDef* gObstacleDefs[MAX_OBSTACLE_DEFS];
int32_t gObstacleDefCount = 0;
ObstacleDef* gObstacleCatalogue[MAX_OBSTACLE_DEFS];
int32_t gObstacleCatalogueCount = 0;

namespace {
// Advanced by removeObstacleDefs. A fatal error met while a definition is built runs the exit path,
// which destroys every definition (this one too): the builder compares the count before it touches
// its own fields again, so a test's recorded exit never leads to a freed definition being used.
uint32_t gDefsGeneration = 0;
}  // namespace

namespace {
constexpr float EMPTY_MIN = 1e7f;
constexpr float EMPTY_MAX = -1e7f;
constexpr int RASTER = 256;
constexpr int PIXELS_PER_CELL = 25;

void upperCase(char* s) {
  for (; *s; ++s) *s = static_cast<char>(std::toupper(static_cast<unsigned char>(*s)));
}

bool containsBox(const char* sectionName) {
  char upper[MSH_SECTION_NAME];
  std::snprintf(upper, sizeof(upper), "%s", sectionName);
  upperCase(upper);
  return std::strstr(upper, "BOX") != nullptr;
}

MeshObject* newMesh() {
  void* block = allocMemory(sizeof(MeshObject), "..\\obstacle", __LINE__);
  return new (block) MeshObject();
}

// Copies s into a fixed field, cut to what the field holds.
template <size_t N>
void copyField(char (&field)[N], const char* s) {
  const size_t n = strnlen(s, N - 1);
  std::memcpy(field, s, n);
  field[n] = 0;
}

// Reads "w,h" from the start of a line as "%d,%d" does: each number read is stored as it is read; false
// when it does not hold two numbers. A number beyond an int does not read.
bool readSizeLine(const char* line, int* w, int* h) {
  char* end = nullptr;
  long a = std::strtol(line, &end, 10);
  if (end == line || a < INT32_MIN || a > INT32_MAX) return false;
  *w = static_cast<int>(a);
  if (*end != ',') return false;
  const char* second = end + 1;
  long b = std::strtol(second, &end, 10);
  if (end == second || b < INT32_MIN || b > INT32_MAX) return false;
  *h = static_cast<int>(b);
  return true;
}

// Cells covered by a footprint span in model units, or -1 when the span is no usable number.
int cellsOfSpan(float span) {
  const float cells = (span + 100.0f) / 200.0f;
  if (!(cells >= 0.0f) || cells > static_cast<float>(OBSTACLE_MAX_CELLS + 1)) return -1;
  return static_cast<int32_t>(lrintf(span + 100.0f)) / 200;
}

// A size field of obstcls.dat: a missing or unreadable number counts as 0, one out of range as -1.
int readSizeField(const char* text) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return 0;
  if (v < -1 || v > OBSTACLE_MAX_CELLS) return -1;
  return static_cast<int>(v);
}

// A pixel coordinate of the free-area raster, kept within a range whose shifts stay in 32 bits.
int rasterCoord(float v) { return spanCoord(v * 0.125f + 0.5f); }
}  // namespace

void destroyMesh(MeshObject* mesh) {
  if (!mesh) return;
  mesh->~MeshObject();
  freeMemory(mesh);
}

ObstacleDef* ObstacleDef::Create(char* elementName, int xs, int ys) {
  auto* def = new ObstacleDef();
  def->Build(elementName, xs, ys);
  return def;
}

namespace {
// A companion definition lives in the game allocator's blocks; its deleting destructor frees it there.
class CompanionObstacleDef final : public ObstacleDef {
 public:
  static void* operator new(size_t size) { return allocMemory(size, "..\\animobst", __LINE__); }
  static void operator delete(void* block) { freeMemory(block); }
};
}  // namespace

ObstacleDef* ObstacleDef::CreateCompanion(char* elementName, int xs, int ys) {
  ObstacleDef* def = new CompanionObstacleDef();
  def->Build(elementName, xs, ys);
  return def;
}

IniFile* openObstacleSettings() {
  // The ini reader ends the program when the file is missing; a caller that gets control back (a test)
  // gets no file.
  auto* ini = new IniFile("obstcls.ini");
  if (iniFileExists("obstcls.ini")) return ini;
  delete ini;
  return nullptr;
}

void ObstacleDef::Build(char* elementName, int xs, int ys) {
  IniFile* ini = openObstacleSettings();
  if (gObstacleDefCount >= MAX_OBSTACLE_DEFS) {
    quitOnError("MAX_OBSTACLE_DEFS - za malo");
    delete ini;
    return;
  }
  gObstacleDefs[gObstacleDefCount++] = this;
  if (!ini) return;  // no obstcls.ini: the fatal error is reported
  const uint32_t generation = gDefsGeneration;
  upperCase(elementName);
  const bool ownBank = std::strstr(elementName, "PODEST") || std::strstr(elementName, "AL-GATE") ||
                       std::strstr(elementName, "CANON") || std::strstr(elementName, "ALIEN-SW");
  gTextureBankMask = ownBank ? 6u : 0xffffffffu;
  hasBlendedPart = 0;
  copyField(element, elementName);
  if (ini) {
    ini->SelectSection(element);
    sound = ini->GetInt("sound", -1);
    soundStartFrame = ini->GetInt("soundStartFrame", 0);
    soundFrameCnt = ini->GetInt("soundFrameCnt", 0);
    soundAttenuation = ini->GetInt("soundAttenuation", 0);
    displaySpeed = ini->GetInt("displaySpeed", 0);
    lightMult = ini->GetFloat("lightMult", 1.0f);
  }
  cellMask = nullptr;
  partCount = 0;
  xsize = xs;
  ysize = ys;
  for (int i = 0; i < 3; ++i) boundsMin[i] = boundsMax[i] = 0.0f;
  const bool partsLoaded = LoadParts(generation);
  if (gDefsGeneration == generation && partsLoaded) {
    LoadCellMask();
    if (gDefsGeneration == generation) {
      CheckBlended();
      LoadFreeAreaMask();
    }
  }
  gTextureBankMask = 0xffffffffu;
  delete ini;
}

bool ObstacleDef::LoadParts(uint32_t generation) {
  const std::string base = std::string("elements\\") + element;
  loadMaterials((base + ".txt").c_str(), 1);
  if (gDefsGeneration != generation) return false;
  const std::string meshPath = base + ".msh";
  debugLog("%d: Loading obstacle from file: %s\n", static_cast<int>(platTicks()), meshPath.c_str());
  VfsFile file;
  if (!file.Open(meshPath.c_str(), "rb")) {
    // The mesh stream's first read of a file that did not open ends the program; the line above names it.
    vfsOpenFailed();
    return false;
  }
  char sectionName[MSH_SECTION_NAME];
  // First pass: count the parts, so the array is made once.
  int count = 0;
  MSHBegin(file);
  for (int code; (code = MSHNextSection(file, sectionName)) != MSH_END;)
    if (code == MSH_MESH && !containsBox(sectionName)) ++count;
  // A stream refused at its header reads as one without sections: an obstacle of no parts would be
  // invisible and block nothing.
  if (MSHFailed()) {
    const std::string reason = MSHFailureReason();
    MSHEnd(file);
    quitOnError("Bad obstacle mesh %s: %s\n", meshPath.c_str(), reason.c_str());
    return false;
  }
  MSHEnd(file);
  if (count > 0) {
    parts = static_cast<MeshObject**>(allocMemory(sizeof(MeshObject*) * static_cast<size_t>(count), __FILE__, __LINE__));
    for (int i = 0; i < count; ++i) parts[i] = nullptr;
  }
  float ground[6] = {EMPTY_MIN, EMPTY_MIN, EMPTY_MIN, EMPTY_MAX, EMPTY_MAX, EMPTY_MAX};
  float foot[6] = {EMPTY_MIN, EMPTY_MIN, EMPTY_MIN, EMPTY_MAX, EMPTY_MAX, EMPTY_MAX};
  bool footprintSeen = false;
  file.Seek(0, 0);
  MSHBegin(file);
  for (int code; (code = MSHNextSection(file, sectionName)) != MSH_END;) {
    if (code != MSH_MESH) continue;
    const bool box = containsBox(sectionName);
    // The second pass may meet more parts than the first counted only if the stream changed: keep to the array.
    if (!box && partCount >= count) break;
    MeshObject* mesh = newMesh();
    if (!mesh->Load(file)) {
      destroyMesh(mesh);
      if (gDefsGeneration != generation) {
        MSHEnd(file);
        return false;
      }
      break;
    }
    if (box) {
      mesh->ExtendBounds(&foot[0], &foot[1], &foot[2], &foot[3], &foot[4], &foot[5]);
      destroyMesh(mesh);
      footprintSeen = true;
      continue;
    }
    parts[partCount++] = mesh;
    for (int i = 0; i < mesh->vertexCount; ++i) {
      const Vertex& v = mesh->vertices[i];
      if (std::fabs(v.z) >= 2.0f) continue;
      ground[0] = std::fmin(ground[0], v.x), ground[1] = std::fmin(ground[1], v.y), ground[2] = std::fmin(ground[2], v.z);
      ground[3] = std::fmax(ground[3], v.x), ground[4] = std::fmax(ground[4], v.y), ground[5] = std::fmax(ground[5], v.z);
    }
    mesh->MapTextures();
  }
  if (MSHFailed()) {
    const std::string reason = MSHFailureReason();
    MSHEnd(file);
    quitOnError("Bad obstacle mesh %s: %s\n", meshPath.c_str(), reason.c_str());
    return false;
  }
  MSHEnd(file);

  const bool fromFootprint = footprintSeen && xsize == 0 && ysize == 0;
  if (!fromFootprint && (xsize == 0 || ysize == 0)) {
    quitOnError("BUBU - nie dales skali losiu!!\n");
    return false;
  }
  // Moves (and, with sizes given, scales) every part and updates it; false when a fatal error in an
  // update has destroyed this definition's parts with every definition.
  auto placeParts = [&](float dx, float dy, bool scale, float sx, float sy) {
    for (int k = 0; k < partCount; ++k) {
      parts[k]->Translate(dx, dy, 0.0f);
      if (scale) parts[k]->Scale(sx, sy, std::fmax(sx, sy));
      parts[k]->Update();
      if (gDefsGeneration != generation) return false;
    }
    return true;
  };
  if (fromFootprint) {
    const char* names[6] = {"minx", "miny", "minz", "maxx", "maxy", "maxz"};
    for (int i = 0; i < 6; ++i) debugLog("%s = %f\n", names[i], static_cast<double>(foot[i]));
    if (!placeParts(-foot[0], -foot[1], false, 1.0f, 1.0f)) return false;
    xsize = cellsOfSpan(foot[3] - foot[0]);
    ysize = cellsOfSpan(foot[4] - foot[1]);
  }
  // A given size is checked before any part is scaled: a huge factor flattens the faces, and the
  // normals' fatal error would then run while the parts are still being changed.
  if (xsize < 0 || ysize < 0 || xsize > OBSTACLE_MAX_CELLS || ysize > OBSTACLE_MAX_CELLS) {
    debugLog("Obstacle %s: size %d x %d refused\n", element, xsize, ysize);
    xsize = ysize = 0;
    quitOnError("BUBU - nie dales skali losiu!!\n");
    return false;
  }
  if (!fromFootprint) {
    if (ground[3] > ground[0] && ground[4] > ground[1]) {
      const float sx = static_cast<float>(xsize) * 200.0f / (ground[3] - ground[0]);
      const float sy = static_cast<float>(ysize) * 200.0f / (ground[4] - ground[1]);
      if (!placeParts(-ground[0], -ground[1], true, sx, sy)) return false;
    } else {
      // Without floor vertices there is nothing to fit to the footprint: the parts keep their size.
      debugLog("Obstacle %s: no ground vertices to scale by\n", element);
      if (!placeParts(0.0f, 0.0f, false, 1.0f, 1.0f)) return false;
    }
  }
  float b[6] = {EMPTY_MIN, EMPTY_MIN, EMPTY_MIN, EMPTY_MAX, EMPTY_MAX, EMPTY_MAX};
  for (int k = 0; k < partCount; ++k) {
    parts[k]->UpdateBounds();
    parts[k]->ExtendBounds(&b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
  }
  debugLog("Obstacle: %s Num sub-obstacles: %d\n", element, partCount);
  const char* names[6] = {"minx", "miny", "minz", "maxx", "maxy", "maxz"};
  for (int i = 0; i < 6; ++i) debugLog("%s = %f\n", names[i], static_cast<double>(b[i]));
  debugLog("%s = %d\n", "xsize", xsize);
  debugLog("%s = %d\n", "ysize", ysize);
  return true;
}

// A mask file that ends before its last row: the rows it lacks mark nothing.
static void logMissingMaskRows(const char* path, int missing) {
  debugLog("Mask %s: %d rows missing at the end of the file\n", path, missing);
}

void ObstacleDef::LoadCellMask() {
  const std::string path = std::string("elements\\") + element + ".m";
  VfsFile file;
  if (!file.Open(path.c_str(), "rb")) return;
  debugLog("loading mask %s\n", path.c_str());
  char line[CELL_MASK_MAX_WIDTH + 1];
  int xs = -1, ys = -1;
  if (!file.GetLine(line, sizeof(line)) || !readSizeLine(line, &xs, &ys) || xs != xsize || ys != ysize) {
    debugLog("loading mask for obstacle '%s'\n", element);
    debugLog("declared and determined sizes are different (xs=%d xsize=%d ys=%d ysize=%d)\n", xs, xsize, ys, ysize);
    quitOnError("BAD\n");
    return;
  }
  const size_t layer = static_cast<size_t>(xs) * static_cast<size_t>(ys);
  char* mask = static_cast<char*>(allocMemory(layer * 2 + 1, __FILE__, __LINE__));
  // Rows shorter than the mask, and rows missing at the end of the file, read as '.' (nothing marked).
  std::memset(mask, '.', layer * 2);
  auto readRows = [&](char* into) {
    for (int j = 0; j < ys; ++j) {
      if (!file.GetLine(line, sizeof(line))) return j;
      const size_t n = std::strlen(line);
      for (int i = 0; i < xs && static_cast<size_t>(i) < n; ++i) into[j * xs + i] = line[i];
    }
    return ys;
  };
  readRows(mask);
  if (!file.GetLine(line, sizeof(line)) || line[0] != '-') {
    freeMemory(mask);
    quitOnError("No level separator in %s.m", element);
    return;
  }
  const int rows = readRows(mask + layer);
  if (rows < ys) logMissingMaskRows(path.c_str(), ys - rows);
  cellMask = mask;
}

void ObstacleDef::CheckBlended() {
  for (int k = 0; k < partCount; ++k) {
    const MeshObject* p = parts[k];
    if (p && p->faceCount > 0 && (p->faces[0].texture & 0x4000)) {
      hasBlendedPart = 1;
      debugLog("Blended part present\n");
    }
  }
}

void ObstacleDef::Draw() {
  for (int k = 0; k < partCount; ++k) parts[k]->Draw();
}

int ObstacleDef::IsActive() { return std::strncmp(name, "tr_", 3) == 0 ? 1 : 0; }

bool ObstacleDef::ReadFreeAreaFile() {
  const std::string path = std::string("elements\\") + element + ".bbm";
  debugLog("Looking for file %s\n", path.c_str());
  VfsFile file;
  if (!file.Open(path.c_str(), "rb")) return false;
  debugLog("Loading mask from file %s\n", path.c_str());
  char line[FREE_AREA_MAX_WIDTH + 1];
  int w = 0, h = 0;
  if (!file.GetLine(line, sizeof(line)) || !readSizeLine(line, &w, &h) || w < 0 || h < 0 ||
      w > FREE_AREA_MAX_WIDTH || h > OBSTACLE_MAX_CELLS) {
    debugLog("Free-area mask %s: bad size line\n", path.c_str());
    return true;  // the file wins over the computed mask even when it is refused: no mask
  }
  freeAreaWidth = w;
  freeAreaHeight = h;
  freeArea = static_cast<uint8_t*>(allocMemory(static_cast<size_t>(w) * static_cast<size_t>(h) + 1, __FILE__, __LINE__));
  std::memset(freeArea, 0, static_cast<size_t>(w) * static_cast<size_t>(h) + 1);
  for (int j = 0; j < h; ++j) {
    if (!file.GetLine(line, sizeof(line))) {
      logMissingMaskRows(path.c_str(), h - j);  // the missing rows stay uncovered
      break;
    }
    const size_t n = std::strlen(line);
    for (int i = 0; i < w && static_cast<size_t>(i) < n; ++i) freeArea[j * w + i] = line[i] == '1' ? 1 : 0;
  }
  return true;
}

void ObstacleDef::LoadFreeAreaMask() {
  uint8_t* raster = static_cast<uint8_t*>(allocMemory(RASTER * RASTER, __FILE__, __LINE__));
  std::memset(raster, 0, RASTER * RASTER);
  int largestX = 0, largestY = 0;
  for (int k = 0; k < partCount; ++k) {
    const MeshObject* p = parts[k];
    for (int f = 0; f < p->faceCount; ++f) {
      const Face& face = p->faces[f];
      if (!faceIndicesValid(face, p->vertexCount)) continue;
      const Vertex* v[3] = {&p->vertices[face.a], &p->vertices[face.b], &p->vertices[face.c]};
      bool low = true;
      for (const Vertex* q : v) low = low && std::fabs(q->z) < free_area_level;
      if (!low) continue;
      int px[3], py[3];
      for (int i = 0; i < 3; ++i) {
        px[i] = rasterCoord(v[i]->x);
        py[i] = rasterCoord(v[i]->y);
        if (px[i] > largestX) largestX = px[i];
        if (py[i] > largestY) largestY = py[i];
      }
      scanTriangle(px[0], py[0], px[1], py[1], px[2], py[2]);
      fillSpans(raster, RASTER);
    }
  }
  if (!ReadFreeAreaFile()) {
    freeAreaWidth = (largestX + PIXELS_PER_CELL - 1) / PIXELS_PER_CELL;
    freeAreaHeight = (largestY + PIXELS_PER_CELL - 1) / PIXELS_PER_CELL;
    // Cells past the raster are never covered, so a mask larger than the raster adds only zeros.
    if (freeAreaWidth > OBSTACLE_MAX_CELLS) freeAreaWidth = OBSTACLE_MAX_CELLS;
    if (freeAreaHeight > OBSTACLE_MAX_CELLS) freeAreaHeight = OBSTACLE_MAX_CELLS;
    if (freeAreaWidth < 1 || freeAreaHeight < 1) {
      debugLog("Zla maska: %d,%d\n", freeAreaWidth, freeAreaHeight);
      freeArea = nullptr;
    } else {
      const size_t n = static_cast<size_t>(freeAreaWidth) * static_cast<size_t>(freeAreaHeight);
      freeArea = static_cast<uint8_t*>(allocMemory(n, __FILE__, __LINE__));
      for (int j = 0; j < freeAreaHeight; ++j) {
        for (int i = 0; i < freeAreaWidth; ++i) {
          bool all = true;
          for (int y = j * PIXELS_PER_CELL; all && y < (j + 1) * PIXELS_PER_CELL; ++y)
            for (int x = i * PIXELS_PER_CELL; all && x < (i + 1) * PIXELS_PER_CELL; ++x)
              all = x < RASTER && y < RASTER && raster[y * RASTER + x] != 0;
          freeArea[j * freeAreaWidth + i] = all ? 1 : 0;
        }
      }
    }
  }
  debugLog("mask size: %d,%d\n", freeAreaWidth, freeAreaHeight);
  // One line per row, also for a mask of no columns ("Zla maska" with a width of 0).
  for (int j = 0; j < freeAreaHeight; ++j) {
    std::string row;
    for (int i = 0; freeArea && i < freeAreaWidth; ++i) row += static_cast<char>('0' + freeArea[j * freeAreaWidth + i]);
    debugLog("%s\n", row.c_str());
  }
  freeMemory(raster);
}

ObstacleDef::~ObstacleDef() {
  for (int i = 0; i < MAX_OBSTACLE_DEFS; ++i)
    if (gObstacleDefs[i] == this) gObstacleDefs[i] = nullptr;
}

void removeObstacleDefs() {
  debugLog("Removing obstacle defs\n");
  ++gDefsGeneration;
  // Placed obstacles point at their definitions: they go first.
  deleteAllObstacles();
  for (int i = gObstacleDefCount - 1; i >= 0; --i) {
    ObstacleDef* def = gObstacleDefs[i];
    if (!def) continue;
    // The parts and masks belong to the definition for the whole process; here it ends.
    for (int k = 0; k < def->partCount; ++k) destroyMesh(def->parts[k]);
    if (def->parts) freeMemory(def->parts);
    if (def->cellMask) freeMemory(def->cellMask);
    if (def->freeArea) freeMemory(def->freeArea);
    delete def;
    gObstacleDefs[i] = nullptr;
  }
  gObstacleDefCount = 0;
  for (ObstacleDef*& entry : gObstacleCatalogue) entry = nullptr;
  gObstacleCatalogueCount = 0;
}

bool loadObstacleCatalogue(const char* path) {
  debugLog("Pre-initializing editor data\n");
  debugLog("Loading obstacle data\n");
  VfsFile file;
  if (!file.Open(path, "rb")) {
    quitOnError("Unable to open '%s'\n", path);
    return false;
  }
  clearObstacleSlots();
  char line[256];
  int count = 0;
  while (file.GetLine(line, sizeof(line))) {
    // Fields: name, element, xsize, ysize, companion element; missing sizes count as 0.
    char fields[5][OBSTACLE_NAME_SIZE] = {};
    int n = 0;
    // Runs of commas and line breaks count as one separator: "Wall,,kvbwall" names the element kvbwall.
    const char* p = line;
    while (n < 5) {
      p += std::strspn(p, ",\n");
      if (!*p) break;
      const size_t len = std::strcspn(p, ",\n");
      std::snprintf(fields[n], sizeof(fields[n]), "%.*s", static_cast<int>(len), p);
      ++n;
      p += len;
    }
    if (fields[0][0] == 0 && fields[1][0] == 0) continue;  // an empty line names nothing
    // A full table is fatal, as the definitions' own.
    if (count >= MAX_OBSTACLE_DEFS) {
      quitOnError("MAX_OBSTACLE_DEFS - za malo");
      return false;
    }
    char element[OBSTACLE_ELEMENT_SIZE];
    copyField(element, fields[1]);
    const int xs = readSizeField(fields[2]);
    const int ys = readSizeField(fields[3]);
    std::string msa = std::string("elements\\") + element + ".msa";
    ObstacleDef* def = nullptr;
    VfsFile anim;
    if (anim.Open(msa.c_str(), "rb")) {
      anim.Close();
      char animPath[OBSTACLE_ELEMENT_SIZE + 16];
      std::snprintf(animPath, sizeof(animPath), "elements\\%s", element);
      // The definition keeps the element name as the catalogue writes it; only its model path is upper-cased.
      def = createAnimatedObstacleDef(animPath, fields[0], xs, ys, fields[4]);
    } else {
      const uint32_t generation = gDefsGeneration;
      def = ObstacleDef::Create(element, xs, ys);
      // A fatal error while it was built has destroyed it with every other definition.
      if (gDefsGeneration != generation) return false;
      copyField(def->name, fields[0]);
    }
    if (!def) continue;
    copyField(def->element, element);
    gObstacleCatalogue[count++] = def;
  }
  gObstacleCatalogueCount = count;
  return true;
}

ObstacleDef* findObstacleDef(const char* name) {
  for (int i = 0; i < gObstacleCatalogueCount; ++i)
    if (gObstacleCatalogue[i] && strcasecmp(gObstacleCatalogue[i]->name, name) == 0) return gObstacleCatalogue[i];
  return nullptr;
}

