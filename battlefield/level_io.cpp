// Loading and saving a whole level set in its fixed order, and the level .ini (section "shadow").
#include "battlefield/level_io.h"
#include "core/adjust.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "battlefield/animated_obstacles.h"
#include "battlefield/grid.h"
#include "battlefield/ground_tiles.h"
#include "battlefield/obstacle_defs.h"
#include "battlefield/obstacles.h"
#include "battlefield/triggers.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/vfs.h"
#include "engine3d/level_lights.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/static_light.h"
#include "engine3d/texture_slots.h"
#include "platform/files.h"
#include "render/device_hooks.h"
#include "render/render.h"

char gLevelPath[260] = {};

namespace {
// The editor saves beside the game's data: a file that a mounted pack also holds is shadowed by it.
void notePackedCopy(const char* path) {
  VfsFile packed(path, "rb");
  if (packed.IsOpen() && packed.FromPack())
    debugLog("Note: a pack holds %s; the saved copy goes to the disk and the game reads the pack's\n", path);
}

// A part of the level written by its own saver (which logs its own failure line): the pack note first,
// the level saver's line after a failure, and the save goes on with the next part.
bool saveLevelPart(const std::string& file, bool (*save)(const char*)) {
  notePackedCopy(file.c_str());
  if (save(file.c_str())) return true;
  debugLog("Can't write %s\n", file.c_str());
  return false;
}
}  // namespace

bool writeLevelFile(const char* path, const void* data, size_t size) {
  notePackedCopy(path);
  if (!platWriteFileAtomic(path, data, size)) {
    debugLog("Can't write %s\n", path);
    return false;
  }
  return true;
}

void loadLevelIni(const char* path) {
  IniFile ini(path);
  ini.SelectSection("shadow");
  gSunPosition[0] = ini.GetFloat("lightX", 0.0f);
  gSunPosition[1] = ini.GetFloat("lightY", 0.0f);
  gSunPosition[2] = ini.GetFloat("lightZ", -20000.0f);
  shadow_level = ini.GetInt("shadow_level", 20);
  battlefieldAmbient = ini.GetFloat("battlefieldAmbient", 40.0f);
  obstacle_ambient = ini.GetFloat("obstacleAmbient", 40.0f);
  fog_table_scale = ini.GetFloat("fogScale", 0.0f);
  const uint32_t fog = static_cast<uint32_t>(ini.GetInt("fogColor", 0));
  fog_color[0] = static_cast<uint8_t>(fog >> 16);
  fog_color[1] = static_cast<uint8_t>(fog >> 8);
  fog_color[2] = static_cast<uint8_t>(fog);
  levelFogRead();
  // These are the loaded level's light, not settings: adjust.ini keeps the rows it was read with.
  for (const void* v : {static_cast<const void*>(&shadow_level), static_cast<const void*>(&battlefieldAmbient),
                        static_cast<const void*>(&obstacle_ambient), static_cast<const void*>(&fog_table_scale),
                        static_cast<const void*>(fog_color)})
    markRunStateAdjustable(v);
}

std::string levelIniText() {
  char buf[1024];
  const unsigned fog = (static_cast<unsigned>(fog_color[0]) << 16) | (static_cast<unsigned>(fog_color[1]) << 8) |
                       fog_color[2];
  std::snprintf(buf, sizeof(buf),
                "[shadow]\nlightX=%f\nlightY=%f\nlightZ=%f\nshadow_level=%d\nbattlefieldAmbient=%f\n"
                "obstacleAmbient=%f\nfogScale=%f\nfogColor=%u\n",
                static_cast<double>(gSunPosition[0]), static_cast<double>(gSunPosition[1]),
                static_cast<double>(gSunPosition[2]), shadow_level, static_cast<double>(battlefieldAmbient),
                static_cast<double>(obstacle_ambient), static_cast<double>(fog_table_scale), fog);
  return buf;
}

// The shared-vertex pass over the level's obstacles. An animated obstacle has no parts of its own: its
// meshes are held by its companion, which is on no list, and its operations pass to the companion.
void preprocessVertices(Obstacle* list) {
  auto holderOf = [](Obstacle* o) -> const Obstacle* {
    const Obstacle* h = o->IsAnimated() ? static_cast<AnimatedObstacle*>(o)->companion : o;
    return h && h->def && h->parts ? h : nullptr;
  };
  VertexMergeRun run;
  beginVertexMerge(&run);
  for (Obstacle* o = list; o; o = o->next)
    if (holderOf(o)) o->ResetCommonVertices();
  std::vector<MeshObject*> meshes;
  for (Obstacle* o = list; o; o = o->next) {
    const Obstacle* holder = holderOf(o);
    if (!holder) continue;
    for (int i = 0; i < holder->def->partCount; ++i)
      if (holder->parts[i]) meshes.push_back(holder->parts[i]);
  }
  if (!mergeCommonVertices(meshes.data(), static_cast<int>(meshes.size()), &run)) return;
  for (Obstacle* o = list; o; o = o->next)
    if (holderOf(o)) o->RegisterCommonVertices();
  reportCommonVertices(run);
  for (Obstacle* o = list; o; o = o->next)
    if (holderOf(o)) o->AccumulateNormals();
  for (Obstacle* o = list; o; o = o->next)
    if (holderOf(o)) o->NormalizeNormals();
  reportSharedNormals(run);
}

void loadLevel(char* path) {
  gMapCutApplied = 0;
  for (char* p = path; *p; ++p) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  int bank = 1;
  gCutMap = 0;
  if (std::strstr(path, "A-16")) {
    bank = 2;
    gCutMap = 1;
  } else if (std::strstr(path, "B-16")) {
    bank = 4;
    gCutMap = 1;
  }
  switchTextureBank(bank);
  debugLog("Loading level: %s\n", path);
  std::snprintf(gLevelPath, sizeof(gLevelPath), "%s", path);
  const std::string base(path);
  loadLevelIni((base + ".ini").c_str());
  debugLog("Loading obstacles from file %s\n", (base + ".map").c_str());
  // The obstacles of an earlier level go first: the .map reader only adds, so a second load of the
  // same level would otherwise place every obstacle twice.
  clearTriggers();
  // Switch lights belong to the level that made them: the level's glows and switches go before the new
  // map is read, also for loads that no aborted game came before (the editor, the tools).
  clearSwitchObjects();
  deleteAllObstacles();
  loadObstacles((base + ".map").c_str());
  debugLog("Done\n");
  loadBattlefield(path);
  loadLevelLights((base + ".lts").c_str());
  loadTriggers((base + ".trg").c_str());
  debugLog("Preprocessing vertices\n");
  preprocessVertices(gObstacleList);
  debugLog("Done\n");
  debugLog("Recalculating lights\n");
  computeLevelLighting();
  debugLog("Done\n");
  updateLevelData();
  debugLog("Optimizing sound\n");
  optimizeObstacleSounds();
  debugLog("Done\n");
}

bool saveLevel(const char* path) {
  const std::string base(path);
  bool ok = true;
  debugLog("saving level - 1..\n");
  ok &= saveLevelPart(base + ".map", saveObstacles);
  debugLog("saving level - 2..\n");
  ok &= saveBattlefield(path);
  debugLog("saving level - 3..\n");
  ok &= saveLevelPart(base + ".lts", saveLevelLights);
  debugLog("saving level - 4..\n");
  ok &= saveTriggers((base + ".trg").c_str());
  const std::string ini = levelIniText();
  ok &= writeLevelFile((base + ".ini").c_str(), ini.data(), ini.size());
  debugLog("saving level - 5..\n");
  return ok;
}
