// The interface graphics set-up: player colours, the small-map slot, the effect graphics start-up
// sequence and the start level's background meshes.
#include "ui/logicgfx.h"

#include "battlefield/weather.h"
#include "ui/small_map.h"
#include "logic/beam_graphics.h"
#include "logic/bitmap.h"
#include "logic/area_common.h"
#include "logic/effect_models.h"
#include "battlefield/grid.h"
#include "battlefield/obstacles.h"
#include "battlefield/grid_types.h"
#include "battlefield/main_bases.h"
#include "battlefield/taran.h"
#include "battlefield/switches.h"
#include "battlefield/soul_dust.h"
#include "core/adjust.h"
#include "core/image.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/modes.h"
#include "ui/loading_screen.h"
#include "robots/robot_draw.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/level_lights.h"
#include "engine3d/materials.h"
#include "engine3d/menu_scene.h"
#include "engine3d/camera.h"
#include "engine3d/mesh_object.h"
#include "engine3d/mesh_stream.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"
#include "ui/bounds.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/overlay_marks.h"
#include "robots/legs_special.h"
#include "ui/view.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int32_t mapTextureNo = -1;
static KeptTextureSlot keptMapSlot(&mapTextureNo);
int32_t gSideHeadCount[2] = {}, gSideLegsCount[2] = {};
char gBoostersAvailable[32] = "++++++++", gHeadsAvailable[32] = "++++++++", gLegsAvailable[32] = "++++++++";
int32_t gSideHeads[16] = {}, gSideLegs[16] = {};
uint16_t gPlayerBoundColour[4] = {}, gPlayerFillColour[4] = {};
uint8_t gPlayerMapColour[4] = {};
int32_t camera_rot_angle = 0;
float camera_x = 0.0f, camera_y = 0.0f;

// The interface graphics settings (the small map's in ui/small_map.cpp, the marks' and base status's in
// ui/overlay_marks.cpp), registered here in one block so adjust.ini and the console list them in this order.
static ColorAdjustable adj_beserk_color("beserk_color", beserk_color);
static FloatAdjustable adj_map_scale("map_scale", &map_scale);
static FloatAdjustable adj_map_frame_scale("map_frame_scale", &map_frame_scale);
static IntAdjustable adj_map_disp_x("map_disp_x", &map_disp_x);
static IntAdjustable adj_map_disp_y("map_disp_y", &map_disp_y);
static FloatAdjustable adj_map_disp_scale("map_disp_scale", &map_disp_scale);
static IntAdjustable adj_anti_aliased_map("anti_aliased_map", &anti_aliased_map);
static IntAdjustable adj_map_frame("map_frame", &map_frame);
static ColorAdjustable adj_map_color("map_color", map_color);
static ColorAdjustable adj_on_map_color("on_map_color", on_map_color);
static IntAdjustable adj_on_map_base_size("on_map_base_size", &on_map_base_size);
static IntAdjustable adj_bases_blink("bases_blink", &bases_blink);
static FloatAdjustable adj_map_oow("map_oow", &map_oow);
static IntAdjustable adj_map_alpha("map_alpha", &map_alpha);
static IntAdjustable adj_all_visible("all_visible", &all_visible);
static IntAdjustable adj_scanner_volume("scanner_volume", &scanner_volume);
static IntAdjustable adj_show_reload_counter("show_reload_counter", &show_reload_counter);
static IntAdjustable adj_show_coords("show_coords", &show_coords);
static IntAdjustable adj_show_findpaths("show_findpaths", &show_findpaths);
static IntAdjustable adj_pointed_timeout("pointed_timeout", &pointed_timeout);
static IntAdjustable adj_mine_ind_x("mine_ind_x", &mine_ind_x);
static IntAdjustable adj_mine_ind_y("mine_ind_y", &mine_ind_y);
static FloatAdjustable adj_booster_load_scale("booster_load_scale", &booster_load_scale);
static FloatAdjustable adj_shop_booster_load_scale("shop_booster_load_scale", &shop_booster_load_scale);
static IntAdjustable adj_hide_sliders("hide_sliders", &hide_sliders);
static ColorAdjustable adj_slider_fg("slider_fg", slider_fg);
static ColorAdjustable adj_slider_bg("slider_bg", slider_bg);
static IntAdjustable adj_base_status_left("base_status_left", &base_status_left);
static IntAdjustable adj_base_status_right("base_status_right", &base_status_right);
static IntAdjustable adj_base_status_top("base_status_top", &base_status_top);
static IntAdjustable adj_base_status_increase("base_status_increase", &base_status_increase);
static IntAdjustable adj_base_status_height("base_status_height", &base_status_height);
static IntAdjustable adj_energy_display_speed("energy_display_speed", &energy_display_speed);
static IntAdjustable adj_hide_ramkas("hide_ramkas", &hide_ramkas);
static IntAdjustable adj_base_status_alpha("base_status_alpha", &base_status_alpha);
static IntAdjustable adj_base_status_koniczykas_alpha("base_status_koniczykas_alpha", &base_status_koniczykas_alpha);
static IntAdjustable adj_draw_koniczynkas("draw_koniczynkas", &draw_koniczynkas);
static IntAdjustable adj_koniczynka_offset_x("koniczynka_offset_x", &koniczynka_offset_x);
static IntAdjustable adj_koniczynkas_rotating("koniczynkas_rotating", &koniczynkas_rotating);
static IntAdjustable adj_click_mark_timeout("click_mark_timeout", &click_mark_timeout);
static FloatAdjustable adj_click_mark_level("click_mark_level", &click_mark_level);
static FloatAdjustable adj_click_mark_scale("click_mark_scale", &click_mark_scale);
static IntAdjustable adj_click_mark_start("click_mark_start", &click_mark_start);
static IntAdjustable adj_click_mark_blend_start("click_mark_blend_start", &click_mark_blend_start);
static IntAdjustable adj_click_mark_blend_speed("click_mark_blend_speed", &click_mark_blend_speed);
static IntAdjustable adj_dawn_speed("dawn_speed", &dawn_speed);
Picture16 gBaseStatusBar;
extern int32_t camera_view_angle;
extern float camera_z;

void parseColourTriple(const char* text, int rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
  const char* p = text ? text : "";
  for (int k = 0; k < 3; ++k) {
    rgb[k] = std::atoi(p) & 255;
    const char* comma = std::strchr(p, ',');
    if (!comma) break;
    p = comma + 1;
  }
}

void setPlayerColours(int player, const char* bound, const char* fill) {
  if (player < 0 || player > 3) return;
  int b[3], f[3];
  parseColourTriple(bound, b);
  parseColourTriple(fill, f);
  gPlayerBoundColour[player] = makeScreenPixel(b[0], b[1], b[2]);
  gPlayerFillColour[player] = makeScreenPixel(f[0], f[1], f[2]);
  gPlayerMapColour[player] = static_cast<uint8_t>((f[0] & 0xE0) | ((f[1] >> 5) << 2) | (f[2] >> 6));
  for (int k = 0; k < 3; ++k) gMainBases[player].colour[k] = static_cast<float>(f[k]);
}

void loadBaseStatusBar() {
  if (gBaseStatusBar.pixels) freeMemory(gBaseStatusBar.pixels);
  gBaseStatusBar = Picture16{};
  loadTga("effect\\pasek.tga", &gBaseStatusBar.pixels, &gBaseStatusBar.width, &gBaseStatusBar.height);
}

int32_t gBoosterCostTable[8];

namespace {
// The game's start-up has already ended the program without tessel.ini (the part catalogue needs it);
// tools and tests that draw the interface without that start-up take the defaults.
IniFile* openTesselIni() { return iniFileExists("tessel.ini") ? new IniFile("tessel.ini") : nullptr; }
}  // namespace

void readBoosterCosts(IniFile* ini) {
  if (ini) ini->SelectSection("BoosterCosts");
  for (int i = 0; i < 8; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "Cost%d", i);
    gBoosterCostTable[i] = ini ? ini->GetInt(key, 40) : 40;
  }
}

namespace {

void readPlayerColours(IniFile* ini) {
  if (ini) ini->SelectSection("Players");
  auto read = [&](const char* key, const char* fallback, char* value, int size) {
    if (ini) ini->GetString(key, value, size, fallback);
    else std::snprintf(value, static_cast<size_t>(size), "%s", fallback);
  };
  for (int i = 0; i < 4; ++i) {
    char key[32], bound[64], fill[64];
    std::snprintf(key, sizeof key, "BoundColor%d", i + 1);
    read(key, "0,0,0", bound, sizeof bound);
    std::snprintf(key, sizeof key, "FillColor%d", i + 1);
    read(key, "255,255,255", fill, sizeof fill);
    setPlayerColours(i, bound, fill);
  }
}
}  // namespace

void loadPlayerColours() {
  IniFile* ini = openTesselIni();
  readPlayerColours(ini);
  delete ini;
}

void LoadLogicGfx() {
  IniFile* ini = openTesselIni();
  readPlayerColours(ini);
  loadShopMarkModels();
  loadJetflameModel();
  loadCellMarkModels();
  readBoosterCosts(ini);
  loadBaseStatusBar();
  delete ini;
}

void InitHeadsLegs(IniFile& ini) {
  ini.SelectSection("HeadsLegs");
  gSideHeadCount[0] = ini.GetInt("NumHeadsA", 0);
  gSideHeadCount[1] = ini.GetInt("NumHeadsB", 0);
  gSideLegsCount[0] = ini.GetInt("NumLegsA", 0);
  gSideLegsCount[1] = ini.GetInt("NumLegsB", 0);
  // Masks longer than their tables are cut.
  ini.GetString("Boosters", gBoostersAvailable, sizeof gBoostersAvailable, "++++++++");
  ini.GetString("Heads", gHeadsAvailable, sizeof gHeadsAvailable, "++++++++");
  ini.GetString("Legs", gLegsAvailable, sizeof gLegsAvailable, "++++++++");
  const struct {
    const char* format;
    int32_t* table;
  } groups[] = {{"HeadA%d", gSideHeads}, {"HeadB%d", gSideHeads + 8}, {"LegsA%d", gSideLegs}, {"LegsB%d", gSideLegs + 8}};
  for (const auto& g : groups) {
    for (int i = 0; i < 8; ++i) {
      char key[16];
      std::snprintf(key, sizeof key, g.format, i);
      g.table[i] = ini.GetInt(key, 0);
      debugLog(".");
    }
    debugLog("\n");
  }
}

bool slotOffered(const char* mask, int slot) {
  return slot >= 0 && slot < static_cast<int>(std::strlen(mask)) && mask[slot] == '+';
}

void InitMapTexture() {
  // Past slot 0 there is no slot to take: the small map is left out (a map texture of -1 draws nothing)
  // rather than uploaded over a texture already in use.
  if (gTopTextureSlot < 0) {
    debugLog("Map texture: no texture slot left\n");
    mapTextureNo = -1;
    resetRouteGrids(1);
    return;
  }
  mapTextureNo = gTopTextureSlot--;
  debugLog("%s = %d\n", "mapTextureNo", static_cast<int>(mapTextureNo));
  TextureSlot& t = gTextureSlots[mapTextureNo];
  t.width = 128;
  t.height = 128;
  t.smallLod = 1;
  t.largeLod = 1;
  t.aspect = 3;
  t.format = 0;
  t.memRequired = 128 * 128;
  createMapTexture();
  resetRouteGrids(1);
}

void freeBackground() {
  while (gBackgroundMeshes) {
    MeshObject* m = gBackgroundMeshes;
    gBackgroundMeshes = m->next;
    destroyMesh(m);
  }
}

void loadBackground(const char* levelName) {
  const std::string base = levelName ? levelName : "lev_01";
  loadMaterials((base + ".txt").c_str(), 0);
  VfsFile stream((base + ".msh").c_str(), "rb");
  if (!stream.IsOpen()) {
    quitOnError("Unable to open file %s\n", (base + ".msh").c_str());
    return;
  }
  MSHBegin(stream);
  float lowest = 10000000.0f;
  char name[MSH_SECTION_NAME];
  int code;
  while ((code = MSHNextSection(stream, name)) != MSH_END) {
    if (code != MSH_MESH) continue;
    MeshObject* m = new (allocMemory(sizeof(MeshObject), "..\\background", __LINE__)) MeshObject();
    if (!m->Load(stream)) {
      destroyMesh(m);
      break;
    }
    m->next = gBackgroundMeshes;
    if (gBackgroundMeshes) gBackgroundMeshes->prev = m;
    gBackgroundMeshes = m;
    if (m->minZ < lowest) lowest = m->minZ;
  }
  // A stream refused at its header reads as one without sections: the level would go without its backdrop.
  if (MSHFailed()) {
    const std::string reason = MSHFailureReason();
    MSHEnd(stream);
    quitOnError("Bad mesh file %s: %s\n", (base + ".msh").c_str(), reason.c_str());
    return;
  }
  MSHEnd(stream);
  for (MeshObject* m = gBackgroundMeshes; m; m = m->next) {
    m->Translate(0.0f, 0.0f, -lowest);
    m->Update();
    // The backdrop starts as visible (outcode 1) until its first visibility test.
    m->outcode = 1;
  }
  forceMeshRetest();
}

void InitGFX2() {
  loadingStep("InitGFX2()");
  view.rotation = static_cast<uint8_t>(camera_rot_angle);
  view.tilt = static_cast<int8_t>(camera_view_angle);
  view.x = camera_x;
  view.y = camera_y;
  view.z = camera_z;
  // The effect bitmaps, textures and models come with the weapons; the steps keep the bar's pace.
  loadingStep("loading bitmaps");
  InitEffectBitmaps();
  loadingStep("initEraser");
  InitEffectTextures();
  loadingStep("Loading textures");
  // The models' materials take slots from the bottom, the effect textures from the top: neither order
  // moves the other's slots.
  // The effect models in their order (the storm's smoke clouds are drawn with the nuke-cloud model);
  // the switches take their glow, the blast waves their ring's radius.
  // The main menu's scenes come right after the first of them, the rocket.
  loadEffectModel(EffectModel::Rocket);
  // A scene that fails to load has ended the game with its own message.
  initMenuScene();
  loadEffectModels();
  loadAreaEffectModels();
  useSwitchGlowModel(effectModel(EffectModel::SwitchGlow));
  loadDustSheets();
  loadingStep("InitMainBase");
  InitMainBase();
  loadingStep("LoadBackground");
  freeBackground();
  loadBackground(gLevelId);
  loadingStep("Processing loaded data\n");
  checkTextureMappings();
  loadingStep("Precalculating light effects\n");
  // The light-spot table is a loading step of its own.
  loadingStep("Computing spots...");
  initLightEffects();
  loadingStep("Creating shadows");
  initShadowQuads();
}

void InitLogicGfx() {
  loadingStep("Init logic gfx...\n");
  LoadLogicGfx();
  loadingStep("InitGFX2\n");
  InitGFX2();
  loadDoorBitmap();
}
