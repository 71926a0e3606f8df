// The marks over the battlefield: production preview, robot marks and tooltip, base energy bars, the
// click mark, the key help, and the grid's cell markers and booster pick-ups.
#include "ui/overlay_marks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "battlefield/grid.h"
#include "battlefield/main_bases.h"
#include "core/adjust.h"
#include "core/adjust_checks.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/vfs.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/drawing_clock.h"
#include "core/tables.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "logic/effect_look.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "engine3d/materials.h"
#include "engine3d/pixel_format.h"
#include "logic/effect_models.h"
#include "platform/platform.h"
#include "render/render.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/production.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_parts.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"
#include "ui/grid_markers.h"
#include "ui/logicgfx.h"
#include "ui/main_window.h"
#include "ui/selection.h"
#include "ui/small_map.h"
#include "ui/view.h"

Animat* gBoosterModels[9] = {};
Animat* gMetalModel = nullptr;
Animat* gBoostPickupModels[4] = {};

uint32_t gPointedRobot = 0;
uint32_t gPointedSince = 0;
uint8_t gEnemyUnderMouse = 0, gHaveSelection = 0;
ClickMark gClickMark = {0, 0, -100000, 0, {0, 0, 0, 0}, 0};

int32_t pointed_timeout = 0, show_reload_counter = 0, show_coords = 0, mine_ind_y = 0, scanner_volume = 0,
        base_status_left = 0, base_status_right = 0, base_status_top = 0, base_status_increase = 0,
        base_status_height = 0, hide_ramkas = 0, hide_sliders = 0, click_mark_timeout = 0, click_mark_start = 0,
        click_mark_blend_start = 0, click_mark_blend_speed = 0;
float click_mark_level = 0.0f, click_mark_scale = 0.0f;
// Registered (with the other interface graphics settings, ui/logicgfx.cpp) and kept in adjust.ini;
// nothing reads them.
int32_t show_findpaths = 0, mine_ind_x = 0, energy_display_speed = 0, base_status_alpha = 0,
        base_status_koniczykas_alpha = 0, draw_koniczynkas = 0, koniczynka_offset_x = 0, koniczynkas_rotating = 0;
uint8_t slider_fg[3] = {}, slider_bg[3] = {};
float shop_booster_load_scale = 0.0f, booster_load_scale = 0.0f;

namespace {
// Registry slots of the models above, so a reset of the registry (tests) is noticed before a draw.
int gBoosterIndex[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1}, gMarkerIndex = -1, gPickupIndex[4] = {-1, -1, -1, -1};

bool stillRegistered(Animat* model, int index) {
  return model && index >= 0 && index < MAX_ANIMATED_OBJECTS && gAnimatRegistry[index] == model;
}

// One model of the interface marks: its material list (when it has one), the mesh at the scale, animation
// 0 (the animation's file is the .msa of the name given), the normals reset unless the model keeps them.
Animat* loadMarkModel(const char* base, const char* animation, float scale, bool materials, int restFrame,
                      int* index, bool resetNormals = true) {
  const std::string b = base;
  *index = -1;
  // A missing file ends the program in the loaders.
  if (materials) loadMaterials((b + ".txt").c_str(), 0);
  Animat* model = createAnimat((b + ".msh").c_str(), animation, scale, restFrame);
  gLoadScale = 1.0f;
  if (!model) return nullptr;
  if (resetNormals) model->ResetNormals();
  *index = model->registryIndex;
  return model;
}

char gSliderCaptions[3][30] = {};
uint32_t gMarkerColour = 0xFFFFFFFFu;

uint16_t grey() { return makeScreenPixel(128, 128, 128); }

void bevel(int x1, int y1, int x2, int y2) {
  if (!gScreenPtr) return;
  drawHLineOn(gScreenPtr, gScreenPitch, x1, y1, x2, grey());
  drawVLineOn(gScreenPtr, gScreenPitch, x1, y1, y2, grey());
  drawVLineOn(gScreenPtr, gScreenPitch, x2, y1, y2, 0);
  drawHLineOn(gScreenPtr, gScreenPitch, x1, y2, x2, 0);
}

// The 2D line helpers address the target directly: keep their ends on the screen.
bool onScreen(int x1, int y1, int x2, int y2) {
  return x1 >= 0 && y1 >= 0 && x2 < SCREEN_WIDTH && y2 < SCREEN_HEIGHT && x1 <= x2 && y1 <= y2;
}


void drawMineCountdown(const Robot* r, const int rc[4]) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", static_cast<double>(static_cast<float>(r->mine_timer) * (1.0f / 30.0f)));
  const int green = static_cast<int>(std::lrint(80.0f * gSinTable[(8 * gFrameCounter) & 255] + 128.0f));
  gFontPlain.PrintCentered((rc[0] + rc[2]) / 2, rc[1] + mine_ind_y, text, makeScreenPixel(255, green, 0));
}

uint16_t playerColour(const uint16_t* table, int player, uint16_t fallback) {
  return player >= 0 && player < 4 ? table[player] : fallback;
}

// The marks of a robot on screen: its corner brackets and, when selected, the energy bar, the inner
// brackets, the reload bar and the coordinates text.
void drawRobotBrackets(const Robot* r, uint16_t berserk) {
  const int* rc = r->draw.rect;
  const uint16_t k1 = playerColour(gPlayerBoundColour, r->owner, berserk);
  const uint16_t k2 = playerColour(gPlayerFillColour, r->owner, berserk);
  const int left = rc[0], top = rc[1], right = rc[2], bottom = rc[3];
  const int n = (right - left) / 8 > 4 ? (right - left) / 8 : 4;
  drawCornersClipped(left, top, right, bottom, k1, n);
  if (!r->selected) return;
  const int maxEnergy = r->max_energy > 0 ? r->max_energy : 1;
  fillRectClipped(left, top - 6, left + (right - left) * r->energy / maxEnergy, top - 3, k2);
  drawRectClipped(left, top - 6, right, top - 3, 0);
  drawCornersClipped(left + 1, top + 1, right - 1, bottom - 1, k2, n - 1);
  if (show_reload_counter && r->head && r->head->reload != 0 && r->head->reload_total > 0)
    fillRectClipped(left, top - 2, left + r->head->reload * (right - left) / r->head->reload_total - 1, top - 1,
                    makeScreenPixel(255, 255, 0));
  if (show_coords && r->legs) {
    char text[160];
    const int behaviour = r->behavior >= 0 && r->behavior < 12 ? r->behavior : 0;
    std::snprintf(text, sizeof text, "%s (%d) %d\npos = %d,%d phase = %d c=%d\n", kBehaviorNames[behaviour],
                  r->legs->frame, r->caught ? 1 : 0, r->legs->cell.x, r->legs->cell.y,
                  r->ai_data ? r->ai_data->phase : -1, r->stop_counter);
    gFontPlain.Print(left, top - 27, text, makeScreenPixel(0, 255, 128));
  }
}
}  // namespace

int baseStatusOffset(int energy, int lives) {
  // A start energy of 0 is outside the design: the marker then stays at the stage's start.
  const int full = initial_base_energy;
  // Energy above the start or below nothing moves the marker off its stage (the drawing leaves out a
  // marker beyond the screen).
  int e = full > 0 ? (full - energy) * 73 / full : 0;
  if (lives == 2) e += 73;
  else if (lives == 1) e += 146;
  return e;
}

int gLastProgress = 0;

Robot* pendingRobot(int* remaining, int* total) {
  *remaining = *total = 0;
  const int p = human_player_nr;
  if (p < 0 || p >= MAIN_BASE_COUNT) return nullptr;
  // The queue's front first, then the base: no robot, or no base placed, draws nothing.
  Robot* robot = getQueueFront(p, remaining, total);
  if (!robot || gMainBases[p].state == BASE_NONE) return nullptr;
  if (robot->deleted)
    quitOnError("Robot assertion failed (%s: %d) %s = %p %s->deleted = %d\n", "logicgfx", 481, "robot",
                static_cast<void*>(robot), "robot", static_cast<int>(robot->deleted));
  return robot;
}

void drawPendingRobotModel(Robot* robot) {
  const ViewParams savedView = view;
  view = ViewParams{246, -54, 0.0f, 0.0f, -280.0f};
  setupCamera();
  if (robot->legs && robot->legs->model) {
    Animat* legs = robot->legs->model;
    legs->SetPlacement(0.0f, 0.0f, 40.0f, 192, 0, 0);
    const float offset = robot->legs->definition ? robot->legs->definition->PivotZ : 0.0f;
    const float m = legs->topHeight + offset;
    Animat* head = robot->head ? robot->head->model : nullptr;
    // Both parts are placed first, the head on the legs' mount, then both are drawn there.
    if (head) head->SetPlacement(0.0f, 0.0f, m, 192, 0, 0);
    legs->DrawMark(0.0f, 0.0f, 40.0f, 192, 0, 0, nullptr, 1024);
    if (head) head->DrawMark(0.0f, 0.0f, m, 192, 0, 0, nullptr, 1024);
  }
  view = savedView;
}

int pendingProgress(int remaining, int total) {
  const int progress = total > 0 ? (total - remaining) * 50 / total : 0;
  if (progress != gLastProgress) {
    playSample(SND_TEKSTY, scanner_volume, 0, 0);
    gLastProgress = progress;
  }
  return progress;
}

void drawRobotMarks() {
  gRenderState &= ~0xFF00u;
  gEnemyUnderMouse = gHaveSelection = 0;
  gConstantColor = 0x00FFFFFFu;
  if (isKeyDown(KEY_A + ('Z' - 'A'))) return;
  int mx = 0, my = 0;
  getMousePosition(&mx, &my);
  bool tip = false;
  const uint16_t berserk = makeScreenPixel(beserk_color[0], beserk_color[1], beserk_color[2]);
  for (Robot* r = gRobots; r; r = r->next) {
    if (r->selected && r->owner == human_player_nr) gHaveSelection = 1;
    // On screen: the flag the robot's last drawing left, with the rectangle it stored.
    const bool shown = r->draw.visible != 0;
    const int* rc = r->draw.rect;
    const int mouse[2] = {mx, my};
    if (!tip && shown && r->ScreenHitTest(mouse, mouse)) {
      if (r->owner != human_player_nr) gEnemyUnderMouse = 1;
      // By id: a robot freed since the last frame may leave its address to a new one.
      if (r->id != gPointedRobot) {
        gPointedRobot = r->id;
        gPointedSince = drawingTicks();
      } else if (drawingTicks() > gPointedSince + static_cast<uint32_t>(pointed_timeout)) {
        char text[256];
        const char* head = r->head && r->head->definition ? languageText(r->head->definition->Desc) : "";
        const char* legs = r->legs && r->legs->definition ? languageText(r->legs->definition->Desc) : "";
        int n = std::snprintf(text, sizeof text, "%s + %s", head, legs);
        if (r->booster >= 0 && n > 0 && n < static_cast<int>(sizeof text))
          std::snprintf(text + n, sizeof text - n, " + %s", languageText(732 + r->booster));
        const int width = gFontEusml1.TextWidth(text);
        const int x = mx + width >= 640 ? 640 - width : mx;
        gFontEusml1.Print(x + 2, my + 2, text, 0);
        gFontEusml1.Print(x, my, text, -1);
      }
      tip = true;
    }
    if (shown && (r->owner == human_player_nr || r->selected)) drawRobotBrackets(r, berserk);
    // Every robot on screen carrying a mine shows its countdown, whoever's it is, over its marks.
    if (shown && r->mine_timer != 0) drawMineCountdown(r, rc);
  }
  if (!tip) gPointedRobot = 0;
  // The box of a drag selection under way, in the pixel word 0xFFFF (every bit set, in either format).
  if (selectionDragRunning()) drawRectClipped(gPressPos[0], gPressPos[1], gDragPos[0], gDragPos[1], 0xFFFF);
  drawMainBaseTimeouts();
}

const char* sliderCaption(int i) { return i >= 0 && i < 3 ? gSliderCaptions[i] : ""; }

void drawSliders() {
  if (hide_sliders || gSliderCaptions[0][0]) return;
  const char* defaults[3] = {"stand", "defend", "attack"};
  IniFile* ini = iniFileExists("tessel.ini") ? new IniFile("tessel.ini") : nullptr;
  if (ini) ini->SelectSection("Slider");
  for (int i = 0; i < 3; ++i) {
    char key[24];  // room for any int, which the compiler cannot rule out
    std::snprintf(key, sizeof key, "Slider%d", i + 1);
    if (ini) ini->GetString(key, gSliderCaptions[i], sizeof gSliderCaptions[i], defaults[i]);
    else std::snprintf(gSliderCaptions[i], sizeof gSliderCaptions[i], "%s", defaults[i]);
  }
  delete ini;
  // No slider is ever active, and a panel without an active slider is not drawn.
}

void drawBaseStatus() {
  int active = 0;
  for (const MainBase& b : gMainBases) active += b.state != BASE_NONE;
  const int L = base_status_left, R = base_status_right, H = base_status_height;
  int y = base_status_top - active * base_status_increase;
  for (int i = 0; i < MAIN_BASE_COUNT; ++i) {
    const MainBase& b = gMainBases[i];
    if (b.state == BASE_NONE) continue;
    const int e = baseStatusOffset(b.energy, b.lives);
    // Every piece lies inside the screen or is left out: the line helpers do not clip.
    if (!hide_ramkas && onScreen(L - 1, y, R + 1, y + H)) {
      drawHLineOn(gScreenPtr, gScreenPitch, L - 1, y, R + 1, grey());
      drawVLineOn(gScreenPtr, gScreenPitch, L - 1, y, y + H, grey());
      drawVLineOn(gScreenPtr, gScreenPitch, R + 1, y, y + H, 0);
      drawHLineOn(gScreenPtr, gScreenPitch, L - 1, y + H, R + 1, 0);
    }
    const Picture16& bar = gBaseStatusBar;
    int rows = H - 1;
    if (rows > bar.height) rows = bar.height;
    const int width = bar.width < 219 ? bar.width : 219;
    if (bar.pixels && rows > 0 && onScreen(L, y + 1, L + width - 1, y + rows))
      for (int row = 0; row < rows; ++row)
        std::memcpy(gScreenPtr + (y + 1 + row) * (gScreenPitch / 2) + L, bar.pixels + row * bar.width,
                    static_cast<size_t>(width) * 2);
    for (int k = 0; k <= 219; k += 73) {
      if (!onScreen(L + k, y, L + k + 1, y + H)) continue;
      fillRect(L + k, y, L + k + 1, y + H, makeScreenPixel(64, 32, 0));
      bevel(L + k, y, L + k + 1, y + H);
    }
    if (onScreen(L + e - 2, y - 4, L + e + 2, y + H + 4)) {
      fillRect(L + e - 1, y - 4, L + e + 2, y + H + 4, gPlayerBoundColour[i]);
      bevel(L + e - 2, y - 4, L + e + 2, y + H + 4);
    }
    y += base_status_increase;
  }
}

void setClickMark(int x, int y, int red) {
  gClickMark.red = red;
  if (x < 0 || y < 0 || x > map_size_x || y > map_size_y) return;
  gClickMark.x = x;
  gClickMark.y = y;
  gClickMark.startFrame = gFrameCounter;
  // Either kind of mark is mapped by the size of the slot the green texture's id stands for (an animated
  // id's first frame); an id outside the slot tables maps nothing.
  const int id = clickGreenTextureNo;
  const int green = id >= 0 && id <= 0xFFFF ? textureSlotOf(static_cast<uint16_t>(id), 0) : -1;
  const bool loaded = green >= 0 && green < TEXTURE_SLOT_COUNT;
  const int16_t w = loaded ? static_cast<int16_t>(std::lrint(gTextureScale[green][0])) : 0;
  const int16_t h = loaded ? static_cast<int16_t>(std::lrint(gTextureScale[green][1])) : 0;
  const int16_t tu[4] = {0, w, w, 0}, tv[4] = {0, 0, h, h};
  // Corners past the grid take the height of the nearest grid vertex.
  const int cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
  for (int k = 0; k < 4; ++k) {
    Vertex& v = gClickMark.vertices[k];
    v = Vertex{};
    v.tu = tu[k], v.tv = tv[k];
    const int gx = cx[k] < MAX_MAP_SIZE ? cx[k] : MAX_MAP_SIZE - 1;
    const int gy = cy[k] < MAX_MAP_SIZE ? cy[k] : MAX_MAP_SIZE - 1;
    const int level = GroundMap[gy][gx].level % 10;
    v.z = click_mark_level + LevelHeightTable[level];
    v.r = 255.0f, v.g = 128.0f, v.b = 0.0f;
    // Alpha 255: the vertex's alpha float shares its word with the common-vertex index.
    const float alpha = 255.0f;
    std::memcpy(&v.commonIndex, &alpha, sizeof alpha);
  }
  const int fx = x < MAX_MAP_SIZE ? x : MAX_MAP_SIZE - 1, fy = y < MAX_MAP_SIZE ? y : MAX_MAP_SIZE - 1;
  const bool flipped = GroundMap[fy][fx].flipDiagonal != 0;
  const int32_t tri[2][3] = {{0, 1, 2}, {0, 2, 3}}, flip[2][3] = {{0, 1, 3}, {1, 3, 2}};
  for (int k = 0; k < 2; ++k) {
    Face& f = gClickMark.faces[k];
    f = Face{};
    const int32_t* t = flipped ? flip[k] : tri[k];
    f.a = t[0], f.b = t[1], f.c = t[2];
    f.flags = 0x40;
  }
}

bool clickMarkFrame(int* alpha, float* halfSize) {
  const int age = gFrameCounter - gClickMark.startFrame;
  if (age >= click_mark_timeout) return false;
  int a = click_mark_blend_start - age * click_mark_blend_speed;
  if (a < 0) return false;
  *alpha = a > 255 ? 255 : a;
  *halfSize = static_cast<float>(age + click_mark_start) * 2.0f * click_mark_scale;
  return true;
}

void drawClickMarkMesh(float halfSize) {
  const float s = halfSize;
  const float cx = (static_cast<float>(gClickMark.x) + 0.5f) * 200.0f;
  const float cy = (static_cast<float>(gClickMark.y) + 0.5f) * 200.0f;
  const float px[4] = {cx - s, cx + s, cx + s, cx - s}, py[4] = {cy - s, cy - s, cy + s, cy + s};
  for (int k = 0; k < 4; ++k) gClickMark.vertices[k].x = px[k], gClickMark.vertices[k].y = py[k];
  ++gVertexStamp;
  clipAndDrawFaceNoTexture(gClickMark.faces, 2, gClickMark.vertices, 4, 1, 15, 0, 0);
}

namespace {
// Copies text up to its next line break into line (cut to its size) and returns where the next line starts.
const char* takeLine(const char* text, char* line, size_t size) {
  size_t n = 0;
  while (text[n] && text[n] != '\n') ++n;
  const size_t kept = n < size - 1 ? n : size - 1;
  std::memcpy(line, text, kept);
  line[kept] = '\0';
  return text[n] ? text + n + 1 : text + n;
}
}  // namespace

void buildKeyHelp(char* keys, int keysSize, char* texts, int textsSize) {
  int nk = 0, nt = 0;
  keys[0] = texts[0] = '\0';
  auto append = [](char* out, int size, int* used, const char* text) {
    const int n = std::snprintf(out + *used, static_cast<size_t>(size - *used), "%s\n", text);
    if (n > 0) *used = *used + n < size - 1 ? *used + n : size - 1;
  };
  for (int n = 810; n < 900; n += 2) {
    const char* key = languageText(n);
    if (key[0] == '.') break;
    append(keys, keysSize, &nk, key);
    const char* text = languageText(n + 1);
    if (text[0] == '.') break;
    append(texts, textsSize, &nt, text);
  }
}

void drawKeyHelp() {
  if (!gKeyHelpVisible) return;
  static char keys[2048], texts[2048];
  buildKeyHelp(keys, sizeof keys, texts, sizeof texts);
  // The two fonts' lines differ in height, so each row is printed on its own at one shared step and a
  // key stays beside its text however long the list.
  const int step = std::max(gFontEusml3.LineHeight(), gFontEusml1.LineHeight());
  const int offsets[3][2] = {{2, 2}, {1, 1}, {0, 0}};
  const char* k = keys;
  const char* t = texts;
  for (int y = 40; *k || *t; y += step) {
    char keyLine[256], textLine[256];
    k = takeLine(k, keyLine, sizeof keyLine);
    t = takeLine(t, textLine, sizeof textLine);
    for (int i = 0; i < 3; ++i) {
      const int colour = i == 2 ? -1 : 0;
      gFontEusml3.PrintRight(180 + offsets[i][0], y + offsets[i][1], keyLine, colour);
      gFontEusml1.Print(190 + offsets[i][0], y + offsets[i][1], textLine, colour);
    }
  }
}

// The grid's cell markers: the pulse grey, the marker model and the booster pick-ups.
void setMarkerPulse(uint8_t level) {
  gMarkerColour = 0xFF000000u | (static_cast<uint32_t>(level) * 0x010101u);
  gConstantColor = gMarkerColour;
  // The hardware builds set the pulse's grey with no alpha: every marker sets its own colour.
  cellMarkerLook(CellMarkerLook::Begin, static_cast<uint32_t>(level) * 0x010101u);
}

void loadMarkModels() {
  loadShopMarkModels();
  loadCellMarkModels();
}

void loadShopMarkModels() {
  static const char* const kBoosters[9] = {"speed",   "turnspd", "firepwr",  "range",   "b-ffreq",
                                           "b-shield", "b-cloak", "b-maxwep", "b-maxdef"};
  for (int i = 0; i < 9; ++i) {
    if (stillRegistered(gBoosterModels[i], gBoosterIndex[i])) continue;
    // The effect models' rule for every scale an adjustable gives: at 0 or less a model flattens.
    if (!requirePositiveAdjustable("shop_booster_load_scale", shop_booster_load_scale)) return;
    const std::string base = std::string("effect\\") + kBoosters[i];
    gBoosterModels[i] = loadMarkModel(base.c_str(), (base + ".msa").c_str(), shop_booster_load_scale, true, 0,
                                      &gBoosterIndex[i]);
  }
  if (!stillRegistered(gCubeModel, gCubeModelIndex))
    gCubeModel = loadMarkModel("robots\\cube", "robots\\cube_ex.msa", 0.78f, true, 29, &gCubeModelIndex);
}

void loadCellMarkModels() {
  // The marker has no material list of its own (the draws colour it) and keeps its normals.
  if (!stillRegistered(gMetalModel, gMarkerIndex))
    gMetalModel = loadMarkModel("effect\\metal", "effect\\metal.vue", 0.05f, false, 0, &gMarkerIndex, false);
  for (int i = 0; i < 4; ++i) {
    if (stillRegistered(gBoostPickupModels[i], gPickupIndex[i])) continue;
    if (!requirePositiveAdjustable("booster_load_scale", booster_load_scale)) return;
    const std::string base = "effect\\boost_" + std::to_string(i + 1);
    gBoostPickupModels[i] = loadMarkModel(base.c_str(), (base + ".msa").c_str(), booster_load_scale, true, 0,
                                          &gPickupIndex[i]);
  }
}

void drawMarkerModel(float x, float y, float z, uint32_t colour) {
  // The render state is the walk's: solid until a speed pick-up sets the glow, which then stays for every
  // later draw of the walk until endMarkers.
  gConstantColor = colour;
  cellMarkerLook(CellMarkerLook::Marker, colour);
  if (stillRegistered(gMetalModel, gMarkerIndex)) gMetalModel->Draw(x, y, z, 0, 0, 0, nullptr, -1);
}

void drawTriggerMarkerModel(float x, float y, int angle) {
  if (stillRegistered(gMetalModel, gMarkerIndex))
    gMetalModel->DrawScaledEffect(x, y, 0.0f, angle, 0, 0, nullptr, 4.0f, 4.0f, 4.0f, -1);
}

void drawBoosterModel(int model, float x, float y, float z, uint32_t colour) {
  gConstantColor = colour;
  if (!stillRegistered(gBoostPickupModels[3], gPickupIndex[3])) gBoostPickupModels[3] = nullptr;
  Animat* speed = effectModel(EffectModel::AlienSpeed);
  // The speed pick-up sets the glow (translucent, blend kind 2); the other pick-up leaves the state as
  // the walk has it.
  if (model == 1) gRenderState = (gRenderState & ~0x3FF00u) | 0x100u | 0x20000u;
  cellMarkerLook(CellMarkerLook::Booster, colour);
  if (model == 1 && speed) {
    if (speedPickUpTurnsByFrameCounter())  // turned by the frame counter, a step a frame
      speed->DrawEffect(x, y, z, static_cast<int>(gFrameCounter & 0xFF), 0, 0, nullptr, -1);
    else  // standing unturned, its animation running four frames a display frame
      speed->DrawEffect(x, y, z, 0, 0, static_cast<int>(gFrameCounter * 4u), nullptr, -1);
  } else if (model == 2 && gBoostPickupModels[3]) {
    gBoostPickupModels[3]->Draw(x, y, z, 0, 0, gFrameCounter, nullptr, -1);
  }
}

void endMarkers() {
  gRenderState &= ~0x3FF00u;
  cellMarkerLook(CellMarkerLook::End, 0);
}
