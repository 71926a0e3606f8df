// The credits mode: a small battle scene on the credits level, with the text of credits.dat shown page by
// page in 3D letters that the shots and explosions light.
#include "frontend/credits.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <map>
#include <string>
#include <vector>

#include "ai/level_ops.h"
#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "core/adjust.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/animat.h"
#include "engine3d/animat_shading.h"
#include "engine3d/camera.h"
#include "engine3d/dynamic_lights.h"
#include "engine3d/materials.h"
#include "frontend/frontend.h"
#include "frontend/menu_screens.h"
#include "logic/logic_loop.h"
#include "logic/spots.h"
#include "logic/transport.h"
#include "logic/world_hooks.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "render/render.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/player.h"
#include "robots/robot.h"
#include "robots/robot_head.h"
#include "robots/save_slots.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"
#include "ui/shop.h"
#include "ui/view.h"

// The robots' script's pause comes first: it belongs to the scene rather than to the letters.
int32_t credits_pause = 0;
IntAdjustable c01("credits_pause", &credits_pause);
float credit_font_load_scale = 0.0f, credits_chars_height = 0.0f, credits_small_text_scale = 0.0f,
      credits_big_text_scale = 0.0f, credits_big_font_disp = 0.0f, credits_small_font_disp = 0.0f,
      credits_font_center = 0.0f;
int32_t credits_chars_ambient = 0;
FloatAdjustable c02("credit_font_load_scale", &credit_font_load_scale);
FloatAdjustable c03("credits_chars_height", &credits_chars_height);
IntAdjustable c04("credits_chars_ambient", &credits_chars_ambient);
FloatAdjustable c05("credits_small_text_scale", &credits_small_text_scale);
FloatAdjustable c06("credits_big_text_scale", &credits_big_text_scale);
FloatAdjustable c07("credits_big_font_disp", &credits_big_font_disp);
FloatAdjustable c08("credits_small_font_disp", &credits_small_font_disp);
FloatAdjustable c09("credits_font_center", &credits_font_center);

CreditsFont gCreditsFont = {};
uint8_t gCreditsPagePause = 0;

namespace {
CreditsText gText;
bool gTextOpen = false;
CreditsPage gPage = {};
int64_t gLastPageChange = -100;
// The end time is unset until the last page, and compared by the wrapping difference of tick counts: a
// fixed far-off "unset" time would already lie behind a tick count that has run for about six days, and
// the credits would close at once.
bool gEndTimeSet = false;
uint32_t gEndTime = 0;
// The script's per-robot timers, by robot id (the robots' own record has no timer field).
std::map<uint32_t, int32_t> gTimers;

constexpr float SPACE_ADVANCE = 25.0f;
// How long (logic frames, about ten seconds) a page waits for the scene's lights to go out. The robots
// still in their salvo wait for the page pause, which the robot bringing the page renews while lights
// burn, and their ground fire keeps the lights burning: without a limit the two wait for each other for
// ever and the credits stand still.
constexpr int64_t CREDITS_LIGHT_WAIT = 300;
const ViewParams CREDITS_VIEW = {0, -25, 943.0f, 751.0f, -1484.3334f};

// One line of the text: up to its line feed, carriage returns dropped, at most the read size. A longer
// line runs on: what is left of it is the next line read. False once the text is used up.
bool readLine(CreditsText& t, std::string* line) {
  if (t.AtEnd()) return false;
  line->clear();
  while (t.pos < t.data.size()) {
    const char c = t.data[t.pos++];
    if (c == '\n') break;
    if (c == '\r') continue;
    line->push_back(c);
    if (line->size() == static_cast<size_t>(CREDITS_READ_LINE)) {
      // A line of exactly the read size keeps its own line end: left for the next read, it would
      // be an empty line that ends the page in the middle.
      size_t next = t.pos;
      while (next < t.data.size() && t.data[next] == '\r') ++next;
      if (next < t.data.size() && t.data[next] == '\n') t.pos = next + 1;
      break;
    }
  }
  return true;
}

// The segments of a line cut at every '@', without the empty segments at its end.
std::vector<std::string> cutAtSigns(const std::string& line) {
  std::vector<std::string> segments(1);
  for (char c : line) {
    if (c == '@') segments.emplace_back();
    else segments.back().push_back(c);
  }
  while (!segments.empty() && segments.back().empty()) segments.pop_back();
  return segments;
}

void layOut(CreditsPage* page) {
  const int n = page->count;
  float y = n == 5 ? 400.0f : (n == 6 ? 350.0f : 600.0f);
  for (int i = 0; i < n; ++i) {
    CreditsLine& l = page->lines[i];
    l.y = y;
    y += 150.0f;
    if (i == page->smallCount - 1) y += 50.0f;
    const bool small = i < page->smallCount;
    l.scale = small ? credits_small_text_scale : credits_big_text_scale;
    l.spacing = small ? credits_small_font_disp : credits_big_font_disp;
  }
  if (n == 1) {
    page->lines[0].y = 750.0f;
    page->lines[0].scale = 1.4f;
  }
}

int glyphCode(char c) {
  const int code = static_cast<unsigned char>(c);
  return (code >= 'A' && code <= 'Z') ? code - 'A' + 'a' : code;
}

Animat* loadGlyphModel(const char* name) {
  char path[64];
  // Made like every other model: in a block of the game allocator, at the scale the font set.
  Animat* a = newAnimatInBlock(gLoadScale);
  std::snprintf(path, sizeof path, "credits\\%s.msh", name);
  a->LoadMesh(path);
  std::snprintf(path, sizeof path, "credits\\%s.msa", name);
  a->LoadAnimation(0, path, 0);
  return a;
}

// One 33 ms step of a robot's part in the script. Blocks of ten phases: walk to the block's corner,
// bring the next page, shoot the ground at the middle, then three shots at one world point.
struct ScriptBlock {
  int start, cornerX, cornerY, next;
};
constexpr ScriptBlock BLOCKS[4] = {{100, 8, 2, 500}, {500, 2, 2, 600}, {600, 2, 8, 700}, {700, 8, 8, 100}};

const ScriptBlock* blockOf(int phase) {
  for (const ScriptBlock& b : BLOCKS)
    if (phase >= b.start && phase <= b.start + 9) return &b;
  return nullptr;
}

// True when the timer ran out this step (it starts at `length` when not running).
bool countDown(int32_t& timer, int length) {
  if (timer < 0) {
    timer = length;
    return false;
  }
  --timer;
  return timer < 0;
}

void shootAtCreditsPoint(Robot* r) {
  const float point[4] = {1000.0f, 400.0f, 0.0f, 0.0f};
  if (r->head) r->head->ShootAtPoint(point);
}

void stepRobot(Robot* r) {
  AiData* ai = r->ai_data;
  if (!ai) return;
  int32_t& phase = ai->phase;
  if (phase > 1024) {
    phase -= 1024;
    return;
  }
  auto found = gTimers.find(r->id);
  if (found == gTimers.end()) found = gTimers.emplace(r->id, -1).first;
  int32_t& timer = found->second;
  for (int pass = 0; pass < 2; ++pass) {
    const ScriptBlock* b = blockOf(phase);
    if (!b) return;
    switch (phase - b->start) {
      case 0:
        if (r->legs && r->legs->cur_route < 0)
          sendRobotToRandomCell(r, b->cornerX, b->cornerY, b->cornerX, b->cornerY);
        if (isRobotInRect(r, b->cornerX, b->cornerY, b->cornerX, b->cornerY)) ++phase;
        return;
      case 1:
        if (static_cast<int64_t>(gLogicFrame) - gLastPageChange > 90) {
          const bool waitedLongEnough = static_cast<int64_t>(gLogicFrame) - gLastPageChange > CREDITS_LIGHT_WAIT;
          if (gActiveLightCount == 0 || waitedLongEnough) {
            loadNextCreditsPage();
            gLastPageChange = gLogicFrame;
          }
          gCreditsPagePause = static_cast<uint8_t>(credits_pause & 0xFF);
        }
        if (gCreditsPagePause == 0) {
          ++phase;
          RoutePoint middle{5, 5, 0};
          r->OrderShootGround(middle);
        }
        return;
      case 2:
        if (countDown(timer, 60)) ++phase;
        return;
      case 3:
      case 5:
      case 7:
        if (gCreditsPagePause == 0) {
          shootAtCreditsPoint(r);
          ++phase;
        }
        return;
      case 4:
      case 6:
      case 8:
        if (countDown(timer, 10)) ++phase;
        return;
      default:
        phase = b->next;
        // The last block's robot starts the first block again with the next step.
        if (b->start == 700) return;
        break;
    }
  }
}
}  // namespace

namespace {
void readOnePage(CreditsText& text, CreditsPage* page) {
  *page = CreditsPage{};
  std::string line;
  bool have = false;
  while (readLine(text, &line)) {
    if (!line.empty()) {
      have = true;
      break;
    }
  }
  bool clamped = false, cut = false, first = true;
  while (have) {
    const bool heldSign = line.find('@') != std::string::npos;
    for (const std::string& segment : cutAtSigns(line)) {
      // A page holds ten lines of 51 characters: more is left out, and said once.
      if (page->count >= CREDITS_PAGE_LINES) {
        clamped = true;
        continue;
      }
      if (segment.size() > CREDITS_LINE_FIELD - 1) cut = true;
      std::snprintf(page->lines[page->count].text, CREDITS_LINE_FIELD, "%s", segment.c_str());
      ++page->count;
    }
    // The page's first line read is its small block, even a line of signs only (the block then empty).
    if (first || heldSign) page->smallCount = page->count;
    first = false;
    if (!readLine(text, &line) || line.empty()) break;
  }
  if (cut) debugLog("credits.dat: a line longer than %d characters is cut\n", CREDITS_LINE_FIELD - 1);
  if (clamped) debugLog("credits.dat: a page longer than %d lines is cut\n", CREDITS_PAGE_LINES);
}
}  // namespace

void readCreditsPage(CreditsText& text, CreditsPage* page) {
  // A page whose lines are all signs has nothing to show; it must not end the credits while text is left.
  do readOnePage(text, page);
  while (page->count == 0 && !text.AtEnd());
  layOut(page);
}

void openCreditsText(const std::string& data) {
  gText = CreditsText{};
  gText.data = data.substr(0, CREDITS_FILE_LIMIT);
  gTextOpen = true;
}

const CreditsPage& currentCreditsPage() { return gPage; }

void loadNextCreditsPage() {
  if (!gTextOpen) return;
  readCreditsPage(gText, &gPage);
  debugLog("Next desc: %d (%d)\n", gPage.count, gPage.smallCount);
  for (int i = 0; i < gPage.count; ++i) debugLog("->%s\n", gPage.lines[i].text);
  if (gPage.count == 0) {
    gEndTime = platTicks() + 2000;
    gEndTimeSet = true;
  }
}

void loadCreditsGlyph(int code, int secondCode, const char* fileName) {
  if (code < 0 || code > 255 || secondCode < 0 || secondCode > 255) return;
  Animat* a = loadGlyphModel(fileName);
  gCreditsFont.glyphs[code] = a;
  gCreditsFont.glyphs[secondCode] = a;
}

void loadCreditsFont() {
  IniFile ini("credits\\credits.ini");
  if (gCreditsFont.loaded) return;
  ini.SelectSection("fonts");
  // The letters' materials come with them, so the font does not depend on what else was loaded first.
  if (VfsFile list; list.Open("credits\\credits.txt", "rb")) {
    list.Close();
    loadMaterials("credits\\credits.txt", 0);
  }
  const float savedScale = gLoadScale;
  gLoadScale = credit_font_load_scale;
  for (Animat*& g : gCreditsFont.glyphs) g = nullptr;
  for (float& a : gCreditsFont.advance) a = 0.0f;
  for (int c = 'a'; c <= 'z'; ++c) {
    const char name[2] = {static_cast<char>(c), 0};
    gCreditsFont.glyphs[c] = loadGlyphModel(name);
  }
  struct Special {
    int code, second;
    const char* name;
  };
  static const Special SPECIALS[] = {
      {0xA5, 0xB9, "aa"}, {0xC6, 0xE6, "cc"}, {0xCA, 0xEA, "ee"}, {0xB3, 0xA3, "ll"},  {0xD1, 0xF1, "nn"},
      {0xD3, 0xF3, "oo"}, {0x9C, 0x8C, "ss"}, {0x8F, 0x9F, "zzz"}, {0xBF, 0xAF, "zz"}, {',', 0, "pr"},
      {'-', 0, "my"},     {'/', 0, "sl"},     {':', 0, "2k"},     {0xC4, 0xE4, "au"},  {0xCB, 0xEB, "eu"},
      {0xD6, 0xF6, "ou"}, {0xDC, 0xFC, "uu"}, {0xDF, 0, "beta"},  {'2', 0, "2"},       {'3', 0, "3"}};
  for (const Special& s : SPECIALS) loadCreditsGlyph(s.code, s.second, s.name);
  for (int c = 0; c < 256; ++c) {
    if (c == ' ') {
      gCreditsFont.advance[c] = SPACE_ADVANCE;
      continue;
    }
    const Animat* g = gCreditsFont.glyphs[c];
    const std::optional<AnimatFrameBounds> b = g ? g->Bounds(0, 0) : std::nullopt;
    if (b) gCreditsFont.advance[c] = b->maxX - b->minX;
  }
  gCreditsFont.loaded = true;
  gLoadScale = savedScale;
}

void creditsGlyphLight(float x, float y, uint8_t light[18]) {
  float sums[18] = {};
  const float p[3] = {x, y, 0.0f};
  addActiveLightsToAnimat(p, animat_dynamic_light_multiplicator, sums);
  // The letters take their six colours as +x, -x, +y, -y, -z, +z: a light below a letter (positive dz)
  // feeds the last group, where the models' shared helper feeds the fifth.
  for (int c = 0; c < 3; ++c) std::swap(sums[12 + c], sums[15 + c]);
  for (int k = 0; k < 18; ++k) {
    const float s = sums[k];
    light[k] = s > 255.0f ? 255 : (s > 0.0f ? static_cast<uint8_t>(std::lrint(s)) : 0);
  }
}

void drawCreditsGlyph(int code, float x, float y, float scale) {
  if (code < 0 || code > 255 || !gCreditsFont.glyphs[code]) return;
  uint8_t light[18];
  creditsGlyphLight(x, y, light);
  for (int32_t& a : gAnimatAmbient) a = credits_chars_ambient;
  gCreditsFont.glyphs[code]->DrawScaled(x, y, 0.0f, 192, 0, 0, light, scale, scale, credits_chars_height * scale,
                                        -1);
  for (int32_t& a : gAnimatAmbient) a = 0;
}

void drawCreditsPage(const CreditsPage& page) {
  for (int i = 0; i < page.count && i < CREDITS_PAGE_LINES; ++i) {
    const CreditsLine& l = page.lines[i];
    float width = 0.0f;
    for (const char* c = l.text; *c; ++c) width += gCreditsFont.advance[glyphCode(*c)] * l.scale * l.spacing;
    float x = credits_font_center - width / 2.0f;
    for (const char* c = l.text; *c; ++c) {
      const int code = glyphCode(*c);
      const float advance = gCreditsFont.advance[code] * l.scale * l.spacing;
      drawCreditsGlyph(code, x + advance / 2.0f, l.y, l.scale);
      x += advance;
    }
  }
}

void placeCreditsRobots() {
  gLastPageChange = -100;
  gTimers.clear();
  struct Place {
    int x, y, head, legs, phase;
  };
  static const Place PLACES[12] = {
      {8, 2, 9, 8, 500},    {8, 4, 9, 8, 2148},   {8, 6, 9, 8, 4196},    {8, 8, 1, 1, 6244},
      {6, 8, 1, 1, 8892},   {4, 8, 1, 1, 10940},  {2, 8, 15, 8, 12988},  {1, 6, 10, 8, 14936},
      {1, 4, 10, 8, 16984}, {1, 2, 14, 8, 19032}, {4, 1, 15, 8, 20980},  {6, 2, 14, 8, 23028}};
  for (const Place& p : PLACES) {
    // A catalogue without the part leaves the robot out rather than building half a robot.
    if (p.head >= MAX_PART_DEFS || p.legs >= MAX_PART_DEFS || !gHeadDefs[p.head] || !gLegsDefs[p.legs]) {
      debugLog("Credits: no robot of head %d and legs %d in the catalogue\n", p.head, p.legs);
      continue;
    }
    Robot* r = placeRobot(human_player_nr, p.x, p.y, p.head, p.legs, -1);
    if (r && r->ai_data) r->ai_data->phase = p.phase;
  }
}

void stepCreditsScene() {
  if (gCreditsPagePause != 0) --gCreditsPagePause;
  for (Robot* r = gRobots; r; r = r->next) stepRobot(r);
}

void resetCreditsForTests() {
  // A special letter sits under two codes: each model is given back once.
  for (int c = 0; c < 256; ++c) {
    Animat* g = gCreditsFont.glyphs[c];
    if (!g) continue;
    for (int d = c; d < 256; ++d)
      if (gCreditsFont.glyphs[d] == g) gCreditsFont.glyphs[d] = nullptr;
    destroyAnimat(g);
  }
  gCreditsFont = CreditsFont{};
  gText = CreditsText{};
  gTextOpen = false;
  gPage = CreditsPage{};
  gLastPageChange = -100;
  gEndTimeSet = false;
  gCreditsPagePause = 0;
  gTimers.clear();
}

namespace {
constexpr int CREDITS_STEPS_MAX = 5;
// The time up to which the scene's 33 ms ticks are counted, and the view of the last drawn frame.
uint32_t gCreditsTickTime = 0;
ViewParams gCreditsLastView{};
}  // namespace

int32_t gCreditsTickCount = 0;

void creditsViewChangeTest() {
  const bool changed = std::memcmp(&view, &gCreditsLastView, sizeof view) != 0;
  gCameraChanged = (changed || gForceRedraw > 0) ? 1 : 0;
  if (gForceRedraw > 0) --gForceRedraw;
  takeMeshViewChange(changed);
  gCreditsLastView = view;
}

void drawCreditsLetters() { drawCreditsPage(gPage); }

void advanceCreditsTicks() {
  const uint32_t now = platTicks();
  const int32_t behind = static_cast<int32_t>(now - gCreditsTickTime);
  int steps = behind > 0 ? behind / 33 : 0;
  gCreditsTickTime += static_cast<uint32_t>(steps) * 33u;
  // A frame catches up at most CREDITS_STEPS_MAX steps and lets the rest of the backlog go: where a frame
  // takes longer than the steps it runs stand for (a busy or slow machine), each frame would otherwise
  // owe more steps than the last, and the credits would stop answering at all.
  if (steps > CREDITS_STEPS_MAX) steps = CREDITS_STEPS_MAX;
  for (int i = 0; i < steps; ++i) {
    if (!gEndTimeSet || static_cast<int32_t>(gEndTime - (now + 2000)) > 0) stepCreditsScene();
    // Every tick run counts, also the last ones after the text has stopped moving.
    ++gCreditsTickCount;
  }
}

void drawCreditsGroundAndRobots() {
  setupCamera();
  clearGameView(false);
  prepareRobotsDraw();
  addObjectLights();
  drawCreditsGroundDecals();
  drawRobots();
}

void drawCreditsGroundDecals() {
  const uint32_t state = gRenderState;
  const uint8_t ground = gGroundPass;
  gRenderState = RS_GROUND;
  gGroundPass = 1;
  drawFreeObjectsGround();
  gRenderState = state;
  gGroundPass = ground;
  flushSpans();
}

void finishCreditsFrame(bool doorWithoutLock) {
  runLogic();
  advanceCreditsTicks();
  updateSound();
  clearSpotMap();
  buildActiveLightList();
  const bool locked = lockFrame();
  if (!locked && !doorWithoutLock) return;
  stepDoor();
  // A refused lock leaves no frame for the leaves: the door still moves, closes and sounds, but copies
  // nothing through a screen pointer of an earlier frame.
  uint16_t* const screen = gScreenPtr;
  if (!locked) gScreenPtr = nullptr;
  drawDoor();
  if (locked) unlockFrame();
  else gScreenPtr = screen;
}

// The software build's frame of the scene: the engine's render-state words around the letters and the
// liquids, all drawn into the memory frame.
void runCreditsSceneSoftware() {
  creditsViewChangeTest();
  drawCreditsGroundAndRobots();
  gRenderState &= ~0x3FF00u;
  gConstantColor = 0xFFFFFFFFu;
  drawCreditsLetters();
  flushSpans();
  // A last flush with state 5, then the state before it back.
  const uint32_t savedState = gRenderState;
  gRenderState = 5;
  flushSpans();
  gRenderState = savedState;
  drawFreeObjects();
  drawRobotExtras();
  finishCreditsFrame(true);
  presentFrame();
}

int RunCredits() {
  const bool savedLogicRunning = gLogicRunning;
  const int32_t savedAttenuation = gSoundFxAttenuation;
  gSoundFxAttenuation = std::max(gSoundFxAttenuation - 1500, -9000);
  if (!gCreditsFont.loaded) loadCreditsFont();
  setMusicMode(MUSIC_CREDITS, 0);
  gCreditsRunning = 1;
  abortGame();
  const int32_t savedSide = gdata.side;
  gdata.side = 0;
  gRestartRequested = 0;
  createLocalTransport();
  InitPlayers();
  startLevel();
  debugLog("InitLogicLoop\n");
  InitLogicLoop();
  debugLog("InitGameCamera\n");
  InitGameCamera();
  gShopOrdered = 0;
  debugLog("updateLevelData\n");
  updateLevelData();
  debugLog("ready\n");
  gLogicRunning = true;
  gPaused = false;
  gdata.side = 0;
  placeCreditsRobots();
  // The menu closed the door on the way here; the scene opens it as a level start does.
  openDoor();
  gGameResult = 0;
  gEndTimeSet = false;

  bool quitting = false;
  VfsFile file;
  const ViewParams savedView = view;
  if (file.Open("credits.dat", "rb")) {
    gPage = CreditsPage{};
    const long size = file.Size();
    std::string data(static_cast<size_t>(size > 0 ? std::min<long>(size, CREDITS_FILE_LIMIT) : 0), '\0');
    if (!data.empty()) file.Read(data.data(), static_cast<int>(data.size()));
    file.Close();
    openCreditsText(data);
    debugLog("%s = %d\n", "multiplayer_paused", gActionPause ? 1 : 0);
    gActionPause = false;
    gCreditsTickTime = platTicks() + 1000;
    view = CREDITS_VIEW;
    bool leaving = false;
    gCreditsLastView = ViewParams{254, -1, -1.0f, -1.0f, -1.0f};
    for (;;) {
      if (gEndTimeSet && static_cast<int32_t>(platTicks() - gEndTime) >= 0 && !leaving) {
        leaving = true;
        closeDoor();
      }
      InputMessage m;
      while (peekInputMessage(&m, true)) {
        if (m.message == MSG_QUIT) {
          // A close request ends the program from here as from the menu.
          quitting = true;
          break;
        }
        if (m.message != MSG_KEYDOWN) continue;
        if (m.param == 'P') gPaused = !gPaused;
        if (m.param == KEY_RETURN || m.param == KEY_ESCAPE || m.param == KEY_SPACE) {
          closeDoor();
          leaving = true;
        }
      }
      if (quitting) break;
      updateFps();
      runCreditsScene();
      ++gFrameCounter;
      if (leaving && door_advance >= 320) break;
    }
  }
  gTextOpen = false;
  gText = CreditsText{};
  abortGame();
  gLogicRunning = savedLogicRunning;
  view = savedView;
  gCreditsRunning = 0;
  setMusicMode(MUSIC_MENU, 0);
  gdata.level = 0;
  gInGame = 0;
  gCampaignMenu = 0;
  gSoundFxAttenuation = savedAttenuation;
  gdata.side = savedSide;
  debugLog("HERE!\n");
  return quitting ? GUI_MODE_QUIT : GUI_MODE_MENU;
}
