// Animated obstacles: definitions from the catalogue, gates and their grid changes, sounds and the sound grouping.
#include "battlefield/animated_obstacles.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "battlefield/grid.h"
#include "battlefield/height_grids.h"
#include "battlefield/obstacle_hooks.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/texture_bank.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_draw.h"
#include "logic/base_services.h"
#include "robots/grid_services.h"

// Load registers each definition here; the destructor sets its slot back to null without lowering
// the count, and only removeAnimatedObstacleDefs resets the count to 0.
AnimatedObstacleDef* gAnimatedObstacleDefs[MAX_ANIMATED_OBSTACLE_DEFS];
int32_t gAnimatedObstacleDefCount = 0;

int32_t fan_break_time = 0, fan_min_speed = 0, fan_break_speed = 0;
float animated_obstacle_dynamic_light_mult = 0.0f;
int32_t spot4_frame_disp = 0, big_spot4_frame_disp = 0;
uint8_t spot4_flash_color[3] = {0, 0, 0}, big_spot4_flash_color[3] = {0, 0, 0};
uint8_t spot3_color[3] = {0, 0, 0}, spot3_flash_color[3] = {0, 0, 0};
float spot3_start_val = 0.0f, spot3_amplitude = 0.0f;
int32_t hide_animated_obstacle_parts = 0;
float animated_obstacle_static_light_mult = 0.0f;
uint8_t spot4_color[3] = {0, 0, 0}, big_spot4_color[3] = {0, 0, 0}, spot_color[3] = {0, 0, 0};
uint8_t spot_flash_color[3] = {0, 0, 0};
float spotlight_range = 0.0f, spot_width = 0.0f;
int32_t spot_alpha = 0;
float spotlight_level = 0.0f, spotlight_full = 0.0f;
int32_t spot_frame_disp = 0;
float spot4_radius = 0.0f, spot4_range = 0.0f, spot4_level = 0.0f, spot4_full = 0.0f;
float big_spot4_radius = 0.0f, big_spot4_range = 0.0f, big_spot4_level = 0.0f, big_spot4_full = 0.0f;
float static_sound_identity_dist = 0.0f;

// Each adjustable pairs a tuning name with the address of one of the globals above, so changing
// the named value changes what the lights, spots, fans and sound grouping read.
static IntAdjustable adj_fan_break_time("fan_break_time", &fan_break_time);
static IntAdjustable adj_fan_min_speed("fan_min_speed", &fan_min_speed);
static IntAdjustable adj_fan_break_speed("fan_break_speed", &fan_break_speed);
static FloatAdjustable adj_ao_dyn("animated_obstacle_dynamic_light_mult", &animated_obstacle_dynamic_light_mult);
static IntAdjustable adj_spot4_frame_disp("spot4_frame_disp", &spot4_frame_disp);
static IntAdjustable adj_big_spot4_frame_disp("big_spot4_frame_disp", &big_spot4_frame_disp);
static ColorAdjustable adj_spot4_flash_color("spot4_flash_color", spot4_flash_color);
static ColorAdjustable adj_big_spot4_flash_color("big_spot4_flash_color", big_spot4_flash_color);
static ColorAdjustable adj_spot3_color("spot3_color", spot3_color);
static ColorAdjustable adj_spot3_flash_color("spot3_flash_color", spot3_flash_color);
static FloatAdjustable adj_spot3_start_val("spot3_start_val", &spot3_start_val);
static FloatAdjustable adj_spot3_amplitude("spot3_amplitude", &spot3_amplitude);
static IntAdjustable adj_hide_parts("hide_animated_obstacle_parts", &hide_animated_obstacle_parts);
static FloatAdjustable adj_ao_static("animated_obstacle_static_light_mult", &animated_obstacle_static_light_mult);
static ColorAdjustable adj_spot4_color("spot4_color", spot4_color);
static ColorAdjustable adj_big_spot4_color("big_spot4_color", big_spot4_color);
static ColorAdjustable adj_spot_color("spot_color", spot_color);
static ColorAdjustable adj_spot_flash_color("spot_flash_color", spot_flash_color);
static FloatAdjustable adj_spotlight_range("spotlight_range", &spotlight_range);
static FloatAdjustable adj_spot_width("spot_width", &spot_width);
static IntAdjustable adj_spot_alpha("spot_alpha", &spot_alpha);
static FloatAdjustable adj_spotlight_level("spotlight_level", &spotlight_level);
static FloatAdjustable adj_spotlight_full("spotlight_full", &spotlight_full);
static IntAdjustable adj_spot_frame_disp("spot_frame_disp", &spot_frame_disp);
static FloatAdjustable adj_spot4_radius("spot4_radius", &spot4_radius);
static FloatAdjustable adj_spot4_range("spot4_range", &spot4_range);
static FloatAdjustable adj_spot4_level("spot4_level", &spot4_level);
static FloatAdjustable adj_spot4_full("spot4_full", &spot4_full);
static FloatAdjustable adj_big_spot4_radius("big_spot4_radius", &big_spot4_radius);
static FloatAdjustable adj_big_spot4_range("big_spot4_range", &big_spot4_range);
static FloatAdjustable adj_big_spot4_level("big_spot4_level", &big_spot4_level);
static FloatAdjustable adj_big_spot4_full("big_spot4_full", &big_spot4_full);
static FloatAdjustable adj_sound_identity("static_sound_identity_dist", &static_sound_identity_dist);

namespace {
// The default crush handler deals the damage with a null attacker.
void crushWithStandin(Robot* robot, float damage) { robotTakeDamage(robot, nullptr, damage); }

// A null source gives an empty name; snprintf cuts a longer source to the buffer and always ends
// it with a terminator.
void copyName(char* dst, size_t size, const char* src) { std::snprintf(dst, size, "%s", src ? src : ""); }

// The anchor rectangle's footprint count, as the plain obstacles keep it.
void changeFootprint(const Obstacle* o, int delta) {
  int x0, y0, x1, y1;
  // Adds delta to each anchor cell's count, wrapping as a byte (255 + 1 gives 0); CreateObstacle
  // adds 1 and the obstacle's destructor takes the same 1 away, so the two must stay paired.
  o->AnchorRect(&x0, &y0, &x1, &y1);
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) gObstacleFootprint[y][x] = static_cast<uint8_t>(gObstacleFootprint[y][x] + delta);
}

// Destroys a plain definition that is still registered (removeObstacleDefs may have destroyed it first).
void destroyPlainDef(ObstacleDef* def) {
  // The pointer is only compared until it is found in the table, so a definition no longer listed
  // is not touched.
  for (int i = 0; i < MAX_OBSTACLE_DEFS; ++i) {
    if (gObstacleDefs[i] != def) continue;
    for (int k = 0; k < def->partCount; ++k) destroyMesh(def->parts[k]);
    if (def->parts) freeMemory(def->parts);
    if (def->cellMask) freeMemory(def->cellMask);
    if (def->freeArea) freeMemory(def->freeArea);
    delete def;
    return;
  }
}

// Without a settings file both readers hand back the default.
float readFloat(IniFile* ini, const char* key, float def) { return ini ? ini->GetFloat(key, def) : def; }
int readInt(IniFile* ini, const char* key, int def) { return ini ? ini->GetInt(key, def) : def; }
}  // namespace

// Closing gates call this hook for a robot on the gate cell; it can be replaced.
void (*gGateCrushRobot)(Robot* robot, float damage) = crushWithStandin;
// When set, it hears every sample an obstacle plays, with its position.
void (*gAnimatedSoundObserver)(int sample, const float position[3]) = nullptr;

namespace {
void playObstacleSample(int sample, int volumeOffset, const float position[3]) {
  // Plays with the global attenuation and start and stop volumes; the definition's own value
  // arrives as the volume offset.
  playSampleAt(sample, volumeOffset, position, 0, sound_attenuation, sound_start_volume, sound_stop_volume, 0.0f);
  if (gAnimatedSoundObserver) gAnimatedSoundObserver(sample, position);
}
}  // namespace

int spotTypeOfName(const char* name) {
  // The digits are tried in the order 2, 3, 4, so a name holding both 2 and 4 (such as SPOT24)
  // gives 1; types 1 and 3 get four lights, 2 the pulsing colour and 0 the single moving light.
  if (std::strchr(name, '2')) return 1;
  if (std::strchr(name, '3')) return 2;
  if (std::strchr(name, '4')) return 3;
  return 0;
}

uint8_t animatedKindOfPath(const char* path) {
  // "spot" is tried first, so a path containing both "spot" and "gateani" is a spot; Load
  // uppercases the path before calling this.
  if (std::strstr(path, "spot") || std::strstr(path, "SPOT")) return ANIM_KIND_SPOT;
  if (std::strstr(path, "19ani") || std::strstr(path, "19ANI")) return ANIM_KIND_SWITCHED;
  if (std::strstr(path, "gateani") || std::strstr(path, "GATEANI")) return ANIM_KIND_GATE;
  return ANIM_KIND_OTHER;
}

namespace {
// Advanced by removeAnimatedObstacleDefs, so a loader can tell that a fatal error has destroyed its definition.
uint32_t gAnimatedDefsRemoved = 0;
uint32_t animatedDefsRemoved() { return gAnimatedDefsRemoved; }
}  // namespace

ObstacleDef* createAnimatedObstacleDef(char* path, const char* name, int xsize, int ysize, const char* companion) {
  // Load registers the definition before its loads; a fatal error in one of them deletes it with
  // the rest, so after such a removal it must neither be used nor deleted again.
  const uint32_t before = animatedDefsRemoved();
  auto* def = new AnimatedObstacleDef();
  def->Load(path, name, xsize, ysize, companion);
  // A fatal error while it loaded has destroyed it with every other definition.
  if (animatedDefsRemoved() != before) return nullptr;
  if (!def->ok) {
    // The destructor also clears its table slot.
    delete def;
    return nullptr;
  }
  return def;
}

void AnimatedObstacleDef::Load(char* path, const char* nm, int xs, int ys, const char* companionElement) {
  IniFile* ini = openObstacleSettings();
  // With a full table the definition is not registered.
  if (gAnimatedObstacleDefCount >= MAX_ANIMATED_OBSTACLE_DEFS) {
    quitOnError("MAX_OBSTACLE_DEFS - za malo");
    delete ini;
    return;
  }
  gAnimatedObstacleDefs[gAnimatedObstacleDefCount++] = this;
  // Already registered: the definition stays with ok unset.
  if (!ini) return;  // no obstcls.ini: the fatal error is reported
  // The caller's buffer is uppercased in place; the file names below are built from it.
  for (char* p = path; *p; ++p)
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  // The mask is put back to all bits at the end of the load.
  gTextureBankMask = std::strstr(path, "ALGATANI") ? 6u : 0xffffffffu;
  kind = animatedKindOfPath(path);
  copyName(name, sizeof(name), nm);
  if (ini) ini->SelectSection(name);
  // An edit scale of 1 draws unscaled; SaveSettings folds it into loadScale.
  editScale = 1.0f;
  loadScale = readFloat(ini, "loadScale", 1.0f);
  companion = nullptr;
  const std::string base(path);
  // Once a fatal error removes the definitions, this object is deleted: after each external load
  // only the local ini may be touched, and model is set only after the check.
  const uint32_t generation = gAnimatedDefsRemoved;
  loadMaterials((base + ".txt").c_str(), 1);
  if (gAnimatedDefsRemoved != generation) {
    delete ini;
    return;
  }
  Animat* loaded = createAnimat((base + ".msh").c_str(), (base + ".vue").c_str(), loadScale);
  if (gAnimatedDefsRemoved != generation) {
    delete ini;
    return;
  }
  model = loaded;
  // Drawn from both sides, as the animated models' loader leaves every obstacle model: the back-face tests
  // pass every face.
  if (model) model->ResetNormals();
  partCount = 0;
  xsize = ysize = 0;
  // The bounds start inverted so the first vertex sets both; a model with no vertices keeps min
  // above max.
  for (int i = 0; i < 3; ++i) boundsMin[i] = 100000.0f, boundsMax[i] = -100000.0f;
  if (model) {
    AnimatRef ref;
    // The registry entry's index and serial are kept for the destructor's release.
    ref.Hold(model);
    modelRegistryIndex = ref.index;
    modelRegistrySerial = ref.serial;
    const MeshObject* mesh = model->mesh;
    for (int v = 0; mesh && v < mesh->vertexCount; ++v) {
      const float c[3] = {mesh->vertices[v].x, mesh->vertices[v].y, mesh->vertices[v].z};
      for (int i = 0; i < 3; ++i) {
        if (c[i] < boundsMin[i]) boundsMin[i] = c[i];
        if (c[i] > boundsMax[i]) boundsMax[i] = c[i];
      }
    }
  }
  // Read as a float, rounded, then cut to a byte: 63.6 gives 64 and 300 gives 44.
  angle = static_cast<uint8_t>(std::lrint(readFloat(ini, "angle", 0.0f)));
  modelLevel = readFloat(ini, "level", 0.0f);
  // Used as the height of the lit point in CalcLighting.
  lightLevel = readFloat(ini, "lightLevel", -100.0f);
  ambient = static_cast<uint8_t>(readInt(ini, "ambient", 0));
  sound = readInt(ini, "sound", -1);
  soundStartFrame = readInt(ini, "soundStartFrame", 0);
  soundFrameCnt = readInt(ini, "soundFrameCnt", 0);
  soundAttenuation = readInt(ini, "soundAttenuation", 0);
  centre[0] = readFloat(ini, "centerX", 0.0f);
  centre[1] = readFloat(ini, "centerY", 0.0f);
  centre[2] = readFloat(ini, "centerZ", 0.0f);
  // The model's centre is a pivot in x and y only; centerZ is kept for SaveSettings to write back.
  if (model) model->pivotX = centre[0], model->pivotY = centre[1];
  char key[24];  // room for any int, which the compiler cannot rule out
  // One displacement for each quarter turn, chosen later by (angle / 64) & 3.
  for (int q = 0; q < 4; ++q) {
    std::snprintf(key, sizeof(key), "disp_x_%d", q);
    dispX[q] = readFloat(ini, key, 0.0f);
    std::snprintf(key, sizeof(key), "disp_y_%d", q);
    dispY[q] = readFloat(ini, key, 0.0f);
  }
  active = static_cast<uint8_t>(readInt(ini, "active", 0));
  frame1 = readInt(ini, "frame1", 0);
  frame2 = readInt(ini, "frame2", 0);
  lightMult = readFloat(ini, "lightMult", 1.0f);
  delete ini;
  if (companionElement && companionElement[0]) {
    char element[OBSTACLE_ELEMENT_SIZE];
    copyName(element, sizeof(element), companionElement);
    ObstacleDef* made = ObstacleDef::CreateCompanion(element, xs, ys);
    // A fatal error in the companion's creation has deleted this object: no member may be written.
    if (gAnimatedDefsRemoved != generation) return;
    companion = made;
    copyName(companion->name, sizeof(companion->name), element);
    copyName(companion->element, sizeof(companion->element), element);
  }
  gTextureBankMask = 0xffffffffu;
  // A definition is usable only with a model; a failed companion does not change this.
  ok = model != nullptr;
}

AnimatedObstacleDef::~AnimatedObstacleDef() {
  // A companion already destroyed by removeObstacleDefs is no longer in that table and is left
  // alone.
  if (companion) destroyPlainDef(companion);
  companion = nullptr;
  // resetAnimatsForTests or a fatal exit may have destroyed the model already.
  // A later model may have taken the entry again (and the address): the serial tells them apart.
  AnimatRef{model, modelRegistryIndex, modelRegistrySerial}.Release();
  model = nullptr;
  // Every slot pointing at this object is cleared; the count does not change.
  for (int i = 0; i < MAX_ANIMATED_OBSTACLE_DEFS; ++i)
    if (gAnimatedObstacleDefs[i] == this) gAnimatedObstacleDefs[i] = nullptr;
}

void AnimatedObstacleDef::CheckBlended() {
  if (companion) companion->CheckBlended();
}

void AnimatedObstacleDef::LoadFreeAreaMask() {
  if (companion) companion->LoadFreeAreaMask();
}

void AnimatedObstacleDef::Draw() {
  if (companion) companion->Draw();
  if (!model) return;
  // An angle of 130 gives quarter 2, so dispX[2] and dispY[2] place the model.
  const int q = (angle / 64) & 3;
  // The definition's own angle and the display frame counter drive this drawing, with no placement
  // or light values.
  if (editScale != 1.0f)
    model->DrawScaled(dispX[q], dispY[q], modelLevel, angle, 0, gFrameCounter, nullptr, editScale, editScale, editScale,
                      -1);
  else
    model->Draw(dispX[q], dispY[q], modelLevel, angle, 0, gFrameCounter, nullptr, -1);
}

void AnimatedObstacleDef::SaveSettings() {
  char key[24];  // room for any int, which the compiler cannot rule out
  // Only placement, scale and light level are written; ambient, sound, active, the frames and
  // lightMult keep what the file holds.
  WriteIniInt("obstcls.ini", name, "angle", angle);
  WriteIniFloat("obstcls.ini", name, "level", modelLevel);
  WriteIniFloat("obstcls.ini", name, "centerX", centre[0]);
  WriteIniFloat("obstcls.ini", name, "centerY", centre[1]);
  WriteIniFloat("obstcls.ini", name, "centerZ", centre[2]);
  // The edit scale is baked in: a loadScale of 2 with an editScale of 1.5 writes 3.
  WriteIniFloat("obstcls.ini", name, "loadScale", loadScale * editScale);
  for (int q = 0; q < 4; ++q) {
    std::snprintf(key, sizeof(key), "disp_x_%d", q);
    WriteIniFloat("obstcls.ini", name, key, dispX[q]);
    std::snprintf(key, sizeof(key), "disp_y_%d", q);
    WriteIniFloat("obstcls.ini", name, key, dispY[q]);
  }
  WriteIniFloat("obstcls.ini", name, "lightLevel", lightLevel);
}

int AnimatedObstacleDef::CreateObstacle(int x, int y, int lvl, int rot, int) {
  // The first free slot is taken by a linear scan; the slot number is what the caller gets.
  int slot = 0;
  while (slot < MAX_OBSTACLES && gObstacles[slot]) ++slot;
  // No slot: neither the obstacle nor its companion is made (the companion would have no owner).
  if (slot == MAX_OBSTACLES) return -1;
  AnimatedObstacle* o;
  if (kind == ANIM_KIND_SPOT) o = new SpotObstacle(spotTypeOfName(name));
  else o = new AnimatedObstacle();
  gObstacles[slot] = o;
  o->model = model;
  o->Prepare();
  o->def = this;
  // Only sounds without a frame count loop on a channel; the others are played frame by frame in
  // DrawOpaque.
  if (sound >= 0 && soundFrameCnt == 0)
    o->soundHandle = startChannel(sound, soundAttenuation, 1, sound_attenuation, sound_start_volume,
                                  sound_stop_volume, 0.0f, 1.0f);
  o->parts = nullptr;
  // Listed always: the trigger and tick passes walk the list.
  o->next = gObstacleList;
  o->prev = nullptr;
  if (gObstacleList) gObstacleList->prev = o;
  gObstacleList = o;
  // Place also moves the channel started above to the model's position.
  o->Place(slot, x, y, lvl, rot, 0);
  o->Prepare();
  // Only the animated obstacle is counted, listed and given the slot; the companion shares the
  // slot number but is reached only through o->companion.
  ++gObstacleCount;
  if (companion) {
    Obstacle* c = new Obstacle();
    c->def = companion;
    if (companion->partCount > 0) {
      // The parts array starts with every pointer null.
      c->parts = static_cast<MeshObject**>(
          allocMemory(sizeof(MeshObject*) * static_cast<size_t>(companion->partCount), "..\\animobst", __LINE__));
      for (int k = 0; k < companion->partCount; ++k) c->parts[k] = nullptr;
    }
    c->cellX = static_cast<int16_t>(x);
    c->cellY = static_cast<int16_t>(y);
    c->level = lvl;
    c->rotation = static_cast<uint8_t>(rot & 3);
    changeFootprint(c, 1);
    // The base Obstacle::Place is called directly, with a last argument of 1, while the animated
    // obstacle's own Place passes 0.
    c->Obstacle::Place(slot, x, y, lvl, rot, 1);
    o->companion = c;
  }
  return slot;
}

// The instances

AnimatedObstacle::AnimatedObstacle() = default;

void* AnimatedObstacle::operator new(size_t size) { return allocMemory(size, "..\\animobst", __LINE__); }
void AnimatedObstacle::operator delete(void* block) { freeMemory(block); }

AnimatedObstacle::~AnimatedObstacle() {
  if (companion) {
    // The footprint added in CreateObstacle is taken away before the companion goes.
    changeFootprint(companion, -1);
    delete companion;
    companion = nullptr;
  }
  if (soundHandle) stopChannel(soundHandle);
  soundHandle = 0;
}

void AnimatedObstacle::Place(int slot, int x, int y, int lvl, int rot, int) {
  // The companion is placed first, with the same cell, level and rotation.
  if (companion) companion->Place(slot, x, y, lvl, rot, 1);
  // A level outside 0 to 4 becomes 0 before it indexes LevelHeightTable.
  if (lvl < 0 || lvl > 4) lvl = 0;
  level = lvl;
  // Cell (3,5) gives a sound position of (700, 1100, -100) and a model position of (700, 1100);
  // the channel is moved to the model position with a height of 0.
  soundPos[0] = (static_cast<float>(x) + 0.5f) * 200.0f;
  soundPos[1] = (static_cast<float>(y) + 0.5f) * 200.0f;
  soundPos[2] = -100.0f;
  modelX = 200.0f * static_cast<float>(x) + 100.0f;
  modelY = 200.0f * static_cast<float>(y) + 100.0f;
  rotation = static_cast<uint8_t>(rot & 3);
  cellX = static_cast<int16_t>(x);
  cellY = static_cast<int16_t>(y);
  modelZ = LevelHeightTable[level];
  // Rotations 0 to 3 give angles 0, 64, 128 and 192.
  angle = rotation * 64;
  if (soundHandle) {
    const float p[3] = {modelX, modelY, 0.0f};
    moveChannel(soundHandle, p);
  }
}

// Mesh and grid work belongs to the companion alone; without a companion these do nothing.
void AnimatedObstacle::FetchCommonColours() { if (companion) companion->FetchCommonColours(); }
void AnimatedObstacle::ResetCommonVertices() { if (companion) companion->ResetCommonVertices(); }
void AnimatedObstacle::RegisterCommonVertices() { if (companion) companion->RegisterCommonVertices(); }
void AnimatedObstacle::AccumulateNormals() { if (companion) companion->AccumulateNormals(); }
void AnimatedObstacle::NormalizeNormals() { if (companion) companion->NormalizeNormals(); }
void AnimatedObstacle::CastShadow() { if (companion) companion->CastShadow(); }
void AnimatedObstacle::ClearVertexLinks() { if (companion) companion->ClearVertexLinks(); }
void AnimatedObstacle::PasteFreeArea() { if (companion) companion->PasteFreeArea(); }
void AnimatedObstacle::AddToHeightGrids() { if (companion) companion->AddToHeightGrids(); }

void AnimatedObstacle::PasteMask() {
  if (companion) {
    companion->PasteMask();
    // The visible bounds are the companion's once its mask is pasted.
    visMinX = companion->visMinX, visMinY = companion->visMinY;
    visMaxX = companion->visMaxX, visMaxY = companion->visMaxY;
  } else {
    // No mask of its own: visible from its cell and the frame around it.
    visMinX = cellX - obstacle_frame, visMinY = cellY - obstacle_frame;
    visMaxX = cellX + obstacle_frame, visMaxY = cellY + obstacle_frame;
  }
}

float AnimatedObstacle::HitDistance(float dx, float dy, float dz) {
  // The companion's distance, if it was hit, is the starting best, so the model's faces only
  // replace it with a nearer hit.
  const float companionHit = companion ? companion->HitDistance(dx, dy, dz) : -1.0f;
  if (!model) return companionHit;
  // The model is tested where and as it is drawn: placement, heading, frame and edit scale.
  const AnimatedObstacleDef* d = Def();
  const int q = (angle / 64) & 3;
  const float x = modelX + d->dispX[q], y = modelY + d->dispY[q], z = modelZ + d->modelLevel;
  const int heading = (angle + d->angle) & 255;
  const float scale = d->editScale;
  const int code = scale != 1.0f ? model->SetPlacementScaled(x, y, z, (heading + 64) & 255, 0, animFrame, scale, scale, scale)
                                 : model->SetPlacement(x, y, z, (heading + 64) & 255, 0, animFrame);
  // A placement code of 0 ends the test with no hit.
  if (code == 0) return -1.0f;
  // Reused from call to call; its faces hold only until the next call.
  static std::vector<AnimatPlacedFace> faces;
  model->PlacedFaces(x, y, z, heading, 0, animFrame, scale, &faces);
  const float ray[3] = {dx, dy, dz};
  float best = companionHit > 0.0f ? companionHit : 1e7f;
  bool hit = companionHit > 0.0f;
  for (const AnimatPlacedFace& f : faces) {
    // The current best is passed as the limit; a negative result means no nearer hit on that face.
    const float t = rayFaceDistance(f.n, f.a, f.b, f.c, ray, best);
    if (t < 0.0f) continue;
    best = t;
    hit = true;
  }
  return hit ? best : -1.0f;
}

void AnimatedObstacle::CalcLighting() {
  if (companion) companion->CalcLighting();
  const AnimatedObstacleDef* d = Def();
  // Each of the 18 sums starts from the ambient level; shared adds its three channels by k % 3, so
  // the sums are six groups of three channels.
  const float start = animated_obstacle_static_light_mult * obstacle_ambient;
  float sums[18];
  for (float& s : sums) s = start;
  const int q = (angle / 64) & 3;
  const float p[3] = {modelX + d->dispX[q], modelY + d->dispY[q], d->lightLevel};
  float shared[3] = {0, 0, 0};
  for (int i = 0; i < gLevelLightCount && i < LEVEL_LIGHT_MAX; ++i) {
    const LightSource& l = gLevelLights[i];
    const float v[3] = {l.x - p[0], l.y - p[1], l.z - p[2]};
    const float d2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // A light counts only while the squared distance is below its range; the negated test also
    // skips a NaN distance.
    if (!(d2 < l.range)) continue;
    // Close lights give full strength: with a range of 1000, a d2 of 50 gives 255, and a d2 of 500
    // gives half of 255 times the static multiplier.
    float c = d2 < 0.09f * l.range ? 255.0f
                                   : std::fmax(1.0f - d2 / l.range, 0.0f) * animated_obstacle_static_light_mult * 255.0f;
    c *= d->lightMult * l.intensity;
    if (c > 255.0f) c = 255.0f;
    // With ambient set a light adds to every group evenly instead of by direction.
    if (d->ambient) {
      shared[0] += c * l.r, shared[1] += c * l.g, shared[2] += c * l.b;
    } else {
      // Split along the light's direction the way the dynamic lights are; a light at the point itself
      // has no direction, and its zero vector adds nothing.
      const float inv = fastInvSqrt(d2);
      const float u[3] = {v[0] * inv, v[1] * inv, v[2] * inv};
      addAnimatDirectionalLight(sums, c * l.r, c * l.g, c * l.b, u);
    }
  }
  for (int k = 0; k < 18; ++k) staticLight[k] = sums[k] + shared[k % 3];
}

void AnimatedObstacle::ModelLight(uint8_t out[18]) const {
  // The static sums from CalcLighting are joined each call by the active dynamic lights at the
  // model's position, then packed into bytes.
  float sums[18];
  for (int k = 0; k < 18; ++k) sums[k] = staticLight[k];
  const int q = (angle / 64) & 3;
  const float p[3] = {modelX + Def()->dispX[q], modelY + Def()->dispY[q], modelZ};
  addActiveLightsToAnimat(p, animated_obstacle_dynamic_light_mult, sums);
  packAnimatLight(sums, out);
}

namespace {
void drawModel(const AnimatedObstacle& o) {
  const AnimatedObstacleDef* d = o.Def();
  // Nothing is drawn without a model or while hide_animated_obstacle_parts is non-zero.
  if (!o.model || hide_animated_obstacle_parts) return;
  uint8_t light[18];
  o.ModelLight(light);
  const int q = (o.angle / 64) & 3;
  const float x = o.modelX + d->dispX[q], y = o.modelY + d->dispY[q], z = o.modelZ + d->modelLevel;
  // The placement angle and the definition's angle add and wrap at 256.
  const int heading = (o.angle + d->angle) & 255;
  // The renderer works out the view-volume code itself (-1): a code of 0 would mean "outside" and draw nothing.
  if (d->editScale != 1.0f)
    o.model->DrawScaled(x, y, z, heading, 0, o.animFrame, light, d->editScale, d->editScale, d->editScale, -1);
  else
    o.model->Draw(x, y, z, heading, 0, o.animFrame, light, -1);
}
}  // namespace

void AnimatedObstacle::DrawAll() {
  // Drawn with no visibility or row test.
  if (companion) companion->DrawAll();
  drawModel(*this);
}

void AnimatedObstacle::DrawOpaque(int pass) {
  // Outside the editor, rows from gPlayableRows on are not drawn.
  if (!gEditorActive && cellY >= gPlayableRows) return;
  if (companion) companion->DrawOpaque(pass);
  const AnimatedObstacleDef* d = Def();
  // Grouped obstacles whose soundOff is set stay silent.
  if (!soundOff && d->sound >= 0 && d->soundFrameCnt > 0) {
    const int32_t t = animFrame + d->soundStartFrame;
    // A sample plays each time the frame crosses a multiple of soundFrameCnt: with a count of 10
    // and a last frame of 7, frame 10 plays (0 < 1) and frames 11 to 19 do not.
    if (lastSoundFrame / d->soundFrameCnt < t / d->soundFrameCnt) {
      playObstacleSample(d->sound, d->soundAttenuation, soundPos);
      lastSoundFrame = t;
    }
  }
  if (IsVisible()) drawModel(*this);
}

void AnimatedObstacle::Tick() {
  if (state == GATE_FROZEN) return;
  if (holdCountdown > 0) {
    // On its last frame the hold releases its own trigger, and the countdown then falls to 0.
    if (holdCountdown == 1) OnTrigger(1);
    --holdCountdown;
  }
  const AnimatedObstacleDef* d = Def();
  if (d->kind == ANIM_KIND_SWITCHED) {
    // Switched obstacles count frames without wrapping while not paused and skip the gate logic.
    if (!paused) ++animFrame;
    return;
  }
  if (!d->active) {
    // An inactive definition takes the companion's frame after ticking it, or just counts up.
    if (companion) {
      companion->Tick();
      animFrame = companion->frame;
    } else {
      ++animFrame;
    }
    return;
  }
  const int n = model ? model->frameCount[0] : 0;
  // Frames wrap at the model's frame count; without frames the frame stays 0.
  auto advance = [&]() { animFrame = n > 0 ? (animFrame + 1) % n : 0; };
  if (state == GATE_RUNNING_TO_1) {
    advance();
    if (animFrame == d->frame1) state = GATE_AT_1;
  } else if (state == GATE_RUNNING_TO_2) {
    advance();
    if (animFrame == d->frame2) state = GATE_AT_2;
  } else if ((state == GATE_AT_1 || state == GATE_AT_2) && state != targetState && d->kind == ANIM_KIND_GATE) {
    // A gate standing at one end whose target differs moves state on by one, modulo 4, and plays
    // the gate sample at its cell centre.
    state = (state + 1) & 3;
    const float p[3] = {(static_cast<float>(cellX) + 0.5f) * 200.0f, (static_cast<float>(cellY) + 0.5f) * 200.0f,
                        -100.0f};
    playObstacleSample(SND_GATE, 0, p);
  }
}

bool AnimatedObstacle::GateCell(int* x, int* y) const {
  // The gate cell lies two cells ahead along the rotation: rotation 0 gives (x+2, y), 1 gives (x,
  // y+2), 2 gives (x-2, y) and 3 gives (x, y-2).
  static const int step[4][2] = {{2, 0}, {0, 2}, {-2, 0}, {0, -2}};
  const int gx = cellX + step[rotation & 3][0], gy = cellY + step[rotation & 3][1];
  // Only the MAX_MAP_SIZE bound is tested, not the level's size.
  if (gx < 0 || gy < 0 || gx >= MAX_MAP_SIZE || gy >= MAX_MAP_SIZE) return false;
  *x = gx, *y = gy;
  return true;
}

void AnimatedObstacle::OnTrigger(int release) {
  // Only active definitions take triggers; every other kind still counts them but changes no cell.
  if (!def->IsActive()) return;
  triggerCount += release ? -1 : 1;
  if (Def()->kind != ANIM_KIND_GATE) return;
  // While any trigger is held the target is AT_2, and AT_1 when none is.
  targetState = triggerCount != 0 ? GATE_AT_2 : GATE_AT_1;
  // The last release does not close at once: a hold starts and the count goes back to 1; when Tick
  // calls OnTrigger(1) at a countdown of 1, the hold is not 0, so the count falls to 0 and the
  // gate closes.
  if (targetState == GATE_AT_1 && holdCountdown == 0) {
    holdCountdown = GATE_HOLD_FRAMES;
    triggerCount = 1;
    targetState = GATE_AT_2;
    return;
  }
  int gx, gy;
  // A gate whose cell lies off the grid changes no cell.
  if (!GateCell(&gx, &gy)) return;
  BattlefieldCell& cell = Battlefield[0][gy][gx];
  if (targetState == GATE_AT_1) {
    // Closing crushes a robot on the gate cell with 10000 damage before the closed flags are set.
    if (Robot* r = RobotMap[0][gy][gx]) gGateCrushRobot(r, 10000.0f);
    cell.flags |= GATE_CLOSED_FLAGS;
  } else {
    cell.flags &= ~GATE_CLOSED_FLAGS;
  }
  const float h = targetState == GATE_AT_1 ? GATE_CLOSED_HEIGHT : 0.0f;
  // The height grid has four entries per cell on each axis: gate cell (3,2) sets rows 8 to 11,
  // columns 12 to 15.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) gHeightTop[(gy * 4 + r) * HEIGHT_GRID_SIZE + gx * 4 + c] = h;
}

// Spots: the body is the companion's; the model's part moves only the lights and the light spots.

namespace {
// A spot holds its light slots for its whole life. A reach of 3 or less squares to 10 or less, which
// marks a slot free: the next allocLight would hand the same slot out again (a four-light spot took
// one slot four times, and an explosion could take a spot's slot). Such a light is held just above
// the free mark instead; below 100 it is dim and lights nothing either way.
constexpr float SPOT_HELD_RANGE2 = 11.0f;

void setLight(int slot, float x, float y, float z, const uint8_t c[3], float range, float full) {
  // Slot 0 and slots past the table are ignored.
  if (slot <= 0 || slot >= DYNAMIC_LIGHT_COUNT) return;
  DynamicLight& l = gDynamicLights[slot];
  l.x = x, l.y = y, l.z = z;
  l.r = c[0], l.g = c[1], l.b = c[2];
  const float range2 = range * range;
  // A range of 2 squares to 4 and is held at 11; the inner radius uses the squared range as it is:
  // a range of 300 with full 0.75 gives 90000 times 0.5625, 50625.
  l.range2 = range2 > SPOT_HELD_RANGE2 ? range2 : SPOT_HELD_RANGE2;
  l.inner2 = range2 * full * full;
}
uint32_t packColour(int32_t alpha, const uint8_t rgb[3]) {
  // Alpha is cut to its low byte, so 300 becomes 44.
  return static_cast<uint32_t>(alpha & 0xFF) << 24 | uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}
}  // namespace

SpotObstacle::SpotObstacle(int type) : spotType(type) {
  // The flash colour is copied when the spot is made; later changes to the adjustable do not reach
  // its main lights.
  const uint8_t* c = type == 1 || type == 3 ? spot4_flash_color : (type == 2 ? spot3_flash_color : spot_flash_color);
  for (int i = 0; i < 3; ++i) flashColour[i] = c[i];
  const int count = type == 1 || type == 3 ? 4 : 1;
  for (int k = 0; k < count; ++k) {
    const int slot = allocLight();
    // A full light table has already been reported; the spot goes without that light.
    if (slot <= 0) break;
    // Four-light spots use slots 1 to 4 of lights, the others slot 0.
    lights[count == 4 ? k + 1 : 0] = slot;
    setLight(slot, 0.0f, 0.0f, 0.0f, flashColour, spotlight_range, 0.75f);
  }
}

SpotObstacle::~SpotObstacle() {
  for (int32_t& slot : lights) {
    // A squared range of 0 marks the slot free again.
    if (slot > 0 && slot < DYNAMIC_LIGHT_COUNT) gDynamicLights[slot].range2 = 0.0f;
    slot = -1;
  }
}

namespace {
// A colour adjustable's three bytes as the spot's 0x00RRGGBB word.
uint32_t spotWord(const uint8_t rgb[3]) {
  // No alpha byte: the light spot takes the colour alone.
  return static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
}
}  // namespace

void SpotObstacle::AddLights() {
  const AnimatedObstacleDef* d = Def();
  if (!model) return;
  const int n = model->frameCount[0];
  const int q = (angle / 64) & 3;
  const float cx = modelX + d->dispX[q], cy = modelY + d->dispY[q];
  // The light spot turns with the obstacle; the definition's angle turns the drawn model only.
  const int heading = angle & 255;
  const float ch = gCosTable[heading], sh = gSinTable[heading];
  const int display = gFrameCounter;
  if (spotType == 0) {
    if (n == 0) return;  // a model without frames: the frame would be divided by zero
    // The second modulo keeps the frame non-negative: with 20 frames, a sum of -3 gives 17.
    const int f = ((display / 2 + spot_frame_disp) % n + n) % n;
    const Point3D v = model->PlacedVertex(lowVertex, 0, f);
    // The vertex is scaled by editScale, then turned by the heading about the displaced centre.
    const float vx = v.x * d->editScale, vy = v.y * d->editScale;
    spotX = cx + vx * ch - vy * sh;
    spotY = cy + vx * sh + vy * ch;
    // The light spot takes the colour as it stands now; the main light keeps the one it was taken with.
    drawLightSpot(spotX, spotY, spotWord(spot_flash_color));
    setLight(lights[0], spotX, spotY, spotlight_level, flashColour, spotlight_range, spotlight_full);
  } else if (spotType == 2) {
    spotX = cx + d->centre[0] * ch - d->centre[1] * sh;
    spotY = cy + d->centre[0] * sh + d->centre[1] * ch;
    // The index runs over even values 0 to 126, the first half of the table.
    const long p = std::lrint(spot3_amplitude * gSinTable[(2 * (display & 63)) & 255] + spot3_start_val);
    // A pulse past 256 (or below 0) holds the channel at 255 (or 0): a byte would wrap round and turn the
    // brightest frames of the pulse dark and the darkest bright.
    uint8_t colour[3];
    for (int i = 0; i < 3; ++i) {
      // A channel of 200 with a pulse of 320 gives 250; a pulse of 400 gives 312, held at 255.
      long v = spot3_flash_color[i] * p / 256;
      colour[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
    drawLightSpot(spotX, spotY, spotWord(colour));
    setLight(lights[0], spotX, spotY, spotlight_level, colour, spotlight_range, spotlight_full);
  } else {
    const bool big = spotType == 3;
    const int disp = big ? big_spot4_frame_disp : spot4_frame_disp;
    const float radius = big ? big_spot4_radius : spot4_radius, range = big ? big_spot4_range : spot4_range;
    const float level = big ? big_spot4_level : spot4_level, full = big ? big_spot4_full : spot4_full;
    const uint8_t* colour = big ? big_spot4_flash_color : spot4_flash_color;
    if (n == 0) return;  // a model without frames: the frame would be divided by zero
    // The ring's turn follows the frame: with 32 frames and a sum of 5, a is 40, and the four
    // lights stand at 40, 104, 168 and 232.
    const int a = ((disp + display / 2) * 256 / n) & 255;
    // The small spot draws one light spot at the centre; the big one draws one at each of its four
    // lights.
    if (!big) drawLightSpot(cx, cy, spotWord(colour));
    for (int k = 0; k < 4; ++k) {
      const int ak = (a + 64 * k) & 255;
      const float x = cx + radius * gCosTable[ak], y = cy + radius * gSinTable[ak];
      if (big) drawLightSpot(x, y, spotWord(colour));
      setLight(lights[k + 1], x, y, level, flashColour, range, full);
    }
  }
}

// The level editor's drawing: the companion, then (hardware builds) the beam in the plain spot colour.
// The game's frame draws the beam only in the effects pass, after the robots, so no cone hides them.
void SpotObstacle::DrawAll() {
  if (companion) companion->DrawAll();
  SpotBeam beam{};
  if (Beam(&beam)) drawSpotBeam(beam, packColour(spot_alpha, spot_color), false);
}

void SpotObstacle::DrawOpaque(int pass) {
  // Only the companion's body is drawn here; the beam waits for DrawEffects.
  if (!gEditorActive && cellY >= gPlayableRows) return;
  if (companion) companion->DrawOpaque(pass);
}

void SpotObstacle::DrawEffects() {
  SpotBeam beam{};
  if (Beam(&beam)) drawSpotBeam(beam, BeamColour(), true);
}

bool SpotObstacle::Beam(SpotBeam* out) const {
  const AnimatedObstacleDef* d = Def();
  // No beam without a model or a definition.
  if (!model || !d) return false;
  const int q = (angle / 64) & 3;
  *out = SpotBeam{model,        modelX + d->dispX[q], modelY + d->dispY[q], modelZ + d->modelLevel,
                  (angle + d->angle) & 255, gFrameCounter / 2, d->editScale};
  return true;
}

uint32_t SpotObstacle::BeamColour() const {
  // Types 1 and 3 use the spot4 colour, type 2 pulses, any other type uses the plain spot colour.
  if (spotType == 1 || spotType == 3) return packColour(spot_alpha, spot4_color);
  if (spotType != 2) return packColour(spot_alpha, spot_color);
  // The pulse runs over the first half of the sine table (0..1); a channel past 255 is held at 255.
  const long level = std::lrint(spot3_amplitude * gSinTable[(2 * gFrameCounter) & 0x7F] + spot3_start_val);
  uint8_t pulsed[3];
  for (int k = 0; k < 3; ++k) {
    // A channel of 128 at level 300 gives 150.
    const long c = (static_cast<long>(spot3_color[k]) * level) >> 8;
    pulsed[k] = static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
  }
  return packColour(spot_alpha, pulsed);
}

void SpotObstacle::Prepare() {
  if (!model || !model->mesh) return;
  lowVertex = highVertex = lowPart = highPart = 0;
  // The loop bounds expect vertexStarts to hold partCount + 1 entries.
  if (model->mesh->vertexCount < 1) return;
  // Both searches start at index 0: the model's first vertex, in part 0.
  float low = model->mesh->vertices[0].z, high = low;
  for (int part = 0; part < model->partCount && part < MAX_OBJECT_PARTS; ++part) {
    for (int v = model->vertexStarts[part]; v < model->vertexStarts[part + 1] && v < model->mesh->vertexCount; ++v) {
      const float z = model->mesh->vertices[v].z;
      // highVertex ends on the lowest z and lowVertex on the highest; ties keep the earlier
      // vertex, and spot type 0 follows lowVertex.
      if (z < low) low = z, highVertex = v, highPart = part;
      if (z > high) high = z, lowVertex = v, lowPart = part;
    }
  }
}

void removeAnimatedObstacleDefs() {
  debugLog("Removing animated obstacle defs\n");
  // Advanced first, so a loader that is running can see the removal.
  ++gAnimatedDefsRemoved;
  // Placed obstacles read their definitions while they are taken down (footprints, companions): they go first.
  deleteAllObstacles();
  for (int i = gAnimatedObstacleDefCount - 1; i >= 0; --i) {
    AnimatedObstacleDef* d = gAnimatedObstacleDefs[i];
    gAnimatedObstacleDefs[i] = nullptr;
    if (!d) continue;
    // Catalogue entries pointing at the definition are cleared so none is left holding it once it
    // is deleted.
    for (int c = 0; c < MAX_OBSTACLE_DEFS; ++c)
      if (gObstacleCatalogue[c] == d) gObstacleCatalogue[c] = nullptr;
    delete d;
  }
  gAnimatedObstacleDefCount = 0;
}

void saveObstacleTuning() {
  // Both loops stop at the table size as well as at the count.
  for (int i = 0; i < gObstacleDefCount && i < MAX_OBSTACLE_DEFS; ++i)
    if (gObstacleDefs[i]) gObstacleDefs[i]->SaveSettings();
  // The animated definitions are in a table of their own, not among the plain ones above.
  for (int i = 0; i < gAnimatedObstacleDefCount && i < MAX_ANIMATED_OBSTACLE_DEFS; ++i)
    if (gAnimatedObstacleDefs[i]) gAnimatedObstacleDefs[i]->SaveSettings();
}

void optimizeObstacleSounds() {
  debugLog("%s = %d\n", "registeredAnimatedObstacleDefsNo", gAnimatedObstacleDefCount);
  debugLog("%s = %d\n", "registeredObstacleDefsNo", gObstacleDefCount);
  std::vector<ObstacleDef*> defs;
  // Animated definitions come first, then the plain ones; each definition with a sound is grouped
  // on its own.
  for (int i = 0; i < gAnimatedObstacleDefCount; ++i)
    if (gAnimatedObstacleDefs[i]) defs.push_back(gAnimatedObstacleDefs[i]);
  for (int i = 0; i < gObstacleDefCount && i < MAX_OBSTACLE_DEFS; ++i)
    if (gObstacleDefs[i]) defs.push_back(gObstacleDefs[i]);
  for (ObstacleDef* d : defs) {
    if (d->sound < 0) continue;
    std::vector<Obstacle*> cand;
    for (Obstacle* o = gObstacleList; o; o = o->next) {
      if (o->def == d) cand.push_back(o);
      // Companions are not in the obstacle list, so they are gathered through their animated
      // owner.
      if (o->IsAnimated()) {
        Obstacle* c = static_cast<AnimatedObstacle*>(o)->companion;
        if (c && c->def == d) cand.push_back(c);
      }
    }
    // Every candidate is switched back on first, so a second run starts afresh.
    for (Obstacle* o : cand) o->soundOff = 0;
    int groups = 0;
    const float limit2 = static_sound_identity_dist * static_sound_identity_dist;
    // Squared, a negative distance would join everything within its size: no distance is below it.
    const bool anyNear = static_sound_identity_dist >= 0;
    while (!cand.empty()) {
      std::vector<Obstacle*> group{cand[0]};
      cand[0]->soundOff = 1;
      // A candidate joins only if it lies within the distance of every member already in the
      // group: with a limit of 400, obstacles at 0, 300 and 600 make groups {0, 300} and {600}.
      for (size_t k = 1; k < cand.size(); ++k) {
        bool near = anyNear;
        for (Obstacle* m : group) {
          const float dx = cand[k]->soundPos[0] - m->soundPos[0], dy = cand[k]->soundPos[1] - m->soundPos[1],
                      dz = cand[k]->soundPos[2] - m->soundPos[2];
          // With a negative distance near starts false, so each group keeps one member.
          if (dx * dx + dy * dy + dz * dz > limit2) near = false;
        }
        if (near) {
          group.push_back(cand[k]);
          cand[k]->soundOff = 1;
        }
      }
      // The members leave the array; each freed place takes the last candidate.
      for (Obstacle* m : group) {
        for (size_t k = 0; k < cand.size(); ++k) {
          if (cand[k] != m) continue;
          cand[k] = cand.back();
          cand.pop_back();
          break;
        }
      }
      debugLog("Group size: %d\n", static_cast<int>(group.size()));
      float mean[3] = {0, 0, 0};
      for (Obstacle* m : group)
        for (int i = 0; i < 3; ++i) mean[i] += m->soundPos[i];
      Obstacle* first = group[0];
      // The group's first member keeps the sound, moved to the members' mean position; the rest
      // are silenced, and their looping channels are stopped.
      first->soundOff = 0;
      for (int i = 0; i < 3; ++i) first->soundPos[i] = mean[i] / static_cast<float>(group.size());
      for (size_t k = 1; k < group.size(); ++k) {
        group[k]->soundOff = 1;
        if (group[k]->IsAnimated()) {
          auto* a = static_cast<AnimatedObstacle*>(group[k]);
          if (a->soundHandle) stopChannel(a->soundHandle);
          a->soundHandle = 0;
        }
      }
      ++groups;
    }
    debugLog("Group no: %d\n", groups);
  }
}

int animatedObstacleKind(Obstacle* obstacle) {
  // Null, plain and definition-less obstacles give 0.
  if (!obstacle || !obstacle->IsAnimated() || !obstacle->def) return 0;
  return static_cast<const AnimatedObstacleDef*>(obstacle->def)->kind;
}

void setAnimatedObstacleState(Obstacle* obstacle, int state) {
  if (!obstacle || !obstacle->IsAnimated()) return;
  // The state is written as given, with no check; Tick acts on it from then on.
  static_cast<AnimatedObstacle*>(obstacle)->state = state;
}
