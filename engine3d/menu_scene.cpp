// The main-menu scenes: set-up of the five scenes and the steps of the side logos and the menu entries
// with inscriptions that every build's menu drawing shares (each build sets its own states around them).
#include "engine3d/menu_scene.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/adjust.h"
#include "core/memory.h"
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/materials.h"
#include "engine3d/scene.h"
#include "render/render.h"
#include "ui/view.h"

// Tuned at run time through the adjustables below, each registered under its own variable's name;
// until set they are zero like any global.
float trumna_xangle, trumna_yangle, trumna_zangle;
float logo1_xangle, logo1_yangle, logo1_zangle;
float logo2_xangle, logo2_yangle, logo2_zangle;
float trumna_xdisp, trumna_ydisp;
float logo1_scale, logo2_scale;
float logo_fire_spd;
float logo1_xpos, logo1_ypos, logo1_zpos;
float logo2_xpos, logo2_ypos, logo2_zpos;
float trumna_xstart, trumna_ystart;
static FloatAdjustable gA1("trumna_xangle", &trumna_xangle);
static FloatAdjustable gA2("trumna_yangle", &trumna_yangle);
static FloatAdjustable gA3("trumna_zangle", &trumna_zangle);
static FloatAdjustable gA4("logo1_xangle", &logo1_xangle);
static FloatAdjustable gA5("logo1_yangle", &logo1_yangle);
static FloatAdjustable gA6("logo1_zangle", &logo1_zangle);
static FloatAdjustable gA7("logo2_xangle", &logo2_xangle);
static FloatAdjustable gA8("logo2_yangle", &logo2_yangle);
static FloatAdjustable gA9("logo2_zangle", &logo2_zangle);
static FloatAdjustable gA10("trumna_xdisp", &trumna_xdisp);
static FloatAdjustable gA11("trumna_ydisp", &trumna_ydisp);
static FloatAdjustable gA12("logo1_scale", &logo1_scale);
static FloatAdjustable gA13("logo2_scale", &logo2_scale);
static FloatAdjustable gA14("logo_fire_spd", &logo_fire_spd);
static FloatAdjustable gA15("logo1_xpos", &logo1_xpos);
static FloatAdjustable gA16("logo1_ypos", &logo1_ypos);
static FloatAdjustable gA17("logo1_zpos", &logo1_zpos);
static FloatAdjustable gA18("logo2_xpos", &logo2_xpos);
static FloatAdjustable gA19("logo2_ypos", &logo2_ypos);
static FloatAdjustable gA20("logo2_zpos", &logo2_zpos);
static FloatAdjustable gA21("trumna_xstart", &trumna_xstart);
static FloatAdjustable gA22("trumna_ystart", &trumna_ystart);

// Indexed by the slot numbers of the enum below; entry 0 is never set.
Scene* MenuScene[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

namespace {
enum { SCENE_B = 1, SCENE_A = 2, SCENE_NAPIS = 3, SCENE_TRUMNAH = 4, SCENE_TRUMNA = 5 };
// The inscription frame: text axis U, line axis V and the quad's centre.
float gTextU[3], gTextV[3], gTextCentre[3];

// The scene is placement-constructed in an allocMemory block; the checks short-circuit, so no
// lights are read when the geometry or animation fails, and a failed scene is destroyed and its
// block freed before null is returned.
Scene* buildScene(const char* geometry, const char* animation, const char* lights) {
  void* block = allocMemory(sizeof(Scene), "mn", __LINE__);
  Scene* s = new (block) Scene(geometry);
  bool ok = s->loaded && s->SetAnimation(0, animation) && s->LoadLights(lights);
  if (!ok) {
    s->~Scene();
    freeMemory(block);
    return nullptr;
  }
  return s;
}

// A zero-length vector is left unchanged rather than divided by zero.
void normalise(float* v) {
  float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (len > 0.0f)
    for (int i = 0; i < 3; ++i) v[i] /= len;
}
}  // namespace

void resetMenuSceneForTests() {
  // Each scene was built with placement new, so it is destroyed by hand and then its block freed;
  // the slot is cleared so a second call frees nothing twice.
  for (Scene*& s : MenuScene)
    if (s) {
      s->~Scene();
      freeMemory(s);
      s = nullptr;
    }
}

bool initMenuScene() {
  setSceneViewport(0, 0, 1.0f, 1.0f, 60.0f, 60.0f);
  setSceneFov(60.0f, 60.0f);
  setupSceneCamera();
  // The material lists are read before any geometry, so the scenes' faces find their material
  // names in the table.
  for (const char* list : {"effect\\napis.txt", "effect\\trumna.txt", "effect\\trumnah.txt", "effect\\a.txt",
                           "effect\\b.txt"})
    // A missing list has already ended the game; a refused line is logged and skipped, and the scenes
    // still get built from the rest (a material it named ends the game when a face asks for it).
    loadMaterials(list, 0);
  // Frees the scenes of an earlier call before new ones are built.
  resetMenuSceneForTests();
  struct Build {
    int slot;
    const char *geometry, *animation, *lights;
  };
  const Build builds[] = {
      {SCENE_TRUMNA, "effect\\trumna.msh", "effect\\trumna.msa", "effect\\trumna.lts"},
      {SCENE_TRUMNAH, "effect\\trumnah.msh", "effect\\trumnah.msa", "effect\\trumna.lts"},
      {SCENE_NAPIS, "effect\\napis.msh", "effect\\napis.msa", "effect\\trumna.lts"},
      {SCENE_A, "effect\\a.msh", "effect\\a.msa", "effect\\a.lts"},
      {SCENE_B, "effect\\b.msh", "effect\\b.msa", "effect\\b.lts"},
  };
  bool ok = true;
  for (const Build& b : builds) {
    // Set from the inscription scene on and cleared only after the loop, so in this order scenes a
    // and b are built with it as well.
    if (b.slot == SCENE_NAPIS) gSceneReverseWinding = 1;
    MenuScene[b.slot] = buildScene(b.geometry, b.animation, b.lights);
    // Building stops at the first refused scene; the slots not yet reached stay null.
    if (!MenuScene[b.slot]) ok = false;
    if (!ok) break;
  }
  // Cleared on failure too, so later scene loads start with it off.
  gSceneReverseWinding = 0;
  if (!ok) return false;
  Scene* napis = MenuScene[SCENE_NAPIS];
  // The inscription is laid out on object 0's first four vertices, read as the quad p0 to p3.
  if (napis->objectCount < 1 || napis->objects[0]->vertexCount < 4) {
    quitOnError("The inscription scene needs a quad of four vertices\n");
    return false;
  }
  const SceneVertex* p = napis->objects[0]->vertices;
  const float p0[3] = {p[0].x, p[0].y, p[0].z}, p1[3] = {p[1].x, p[1].y, p[1].z};
  const float p2[3] = {p[2].x, p[2].y, p[2].z}, p3[3] = {p[3].x, p[3].y, p[3].z};
  // U runs from p0 to p1 along the text, V from p3 up to p0, and the centre is the midpoint of the
  // diagonal p0-p2; p0 (0,1,0), p1 (2,1,0), p2 (2,-1,0), p3 (0,-1,0) give U (1,0,0) and V (0,1,0)
  // after normalising, and centre (1,0,0).
  for (int i = 0; i < 3; ++i) {
    gTextU[i] = p1[i] - p0[i];
    gTextV[i] = p0[i] - p3[i];
    gTextCentre[i] = 0.5f * (p0[i] + p2[i]);
  }
  normalise(gTextU);
  normalise(gTextV);
  return true;
}

bool menuLogosReady() { return MenuScene[SCENE_A] && MenuScene[SCENE_B]; }

void menuDrawLogoA(int frame, float zoom) {
  // The zoom multiplies only the logo's scale; its place and angles stay as adjusted.
  setSceneTransform(logo1_xpos, logo1_ypos, logo1_zpos, logo1_xangle, logo1_yangle, logo1_zangle, logo1_scale * zoom);
  MenuScene[SCENE_A]->Update(frame, 0, -1);
}

void menuSetLogoBTransform(float zoom) {
  setSceneTransform(logo2_xpos, logo2_ypos, logo2_zpos, logo2_xangle, logo2_yangle, logo2_zangle, logo2_scale * zoom);
}

bool menuDrawLogoFire(int frame) {
  Scene* sb = MenuScene[SCENE_B];
  // An empty scene b returns before any texture coordinate is moved.
  if (sb->objectCount < 1) return false;
  const int last = sb->objectCount - 1;
  SceneObject* fire = sb->objects[last];
  // The step follows the table entries picked by the frame counter's low eight bits; it is added
  // to the stored coordinates, so the scroll accumulates from call to call.
  const int t = gFrameCounter & 255;
  const float du = logo_fire_spd * gSinTable[t] * gCosTable[t];
  const float dv = logo_fire_spd * gCosTable[t];
  for (int i = 0; i < fire->vertexCount; ++i) {
    fire->vertices[i].u += du;
    fire->vertices[i].v += dv;
  }
  sb->Update(frame, last, last);
  return true;
}

void menuDrawLogoBRest(int frame) {
  // With the fire alone in the scene the range ends at -1, which Update reads as the last object.
  Scene* sb = MenuScene[SCENE_B];
  sb->Update(frame, 0, sb->objectCount - 2);
}

bool menuEntryReady(int highlighted) {
  // Checks the very scene menuDrawEntry will draw, plus the inscription scene.
  return MenuScene[highlighted ? SCENE_TRUMNAH : SCENE_TRUMNA] && MenuScene[SCENE_NAPIS];
}

void menuDrawEntry(int x, int y, int highlighted, float scale, int frame) {
  // The entry point is taken as an offset from (320, 240), then scaled and shifted: x 420 with
  // trumna_xdisp 0.05 and trumna_xstart 0 gives 5.
  setSceneTransform(static_cast<float>(x - 320) * trumna_xdisp + trumna_xstart,
                    static_cast<float>(y - 240) * trumna_ydisp + trumna_ystart, 0, trumna_xangle, trumna_yangle,
                    trumna_zangle, scale);
  MenuScene[highlighted ? SCENE_TRUMNAH : SCENE_TRUMNA]->Update(frame, 0, -1);
}

bool menuInscriptionDrawable(const char* text) {
  const MenuFont* font = gMenuFont;
  // The sheet sizes must be positive because the texture coordinates are divided by them.
  return font && text && text[0] && font->sheetWidth > 0 && font->sheetHeight > 0;
}

void menuDrawInscription(const char* text, int highlighted, int frame, bool lettersInFront) {
  // The fixed colour is set whatever the text: an empty one leaves it for the next unlit draw too.
  gSceneUnlit = 1;
  const float level = highlighted ? 1.0f : 0.7f;
  gSceneUnlitColour[0] = gSceneUnlitColour[1] = gSceneUnlitColour[2] = level;
  if (!menuInscriptionDrawable(text)) {
    gSceneUnlit = 0;
    return;
  }
  const MenuFont* font = gMenuFont;
  Scene* napis = MenuScene[SCENE_NAPIS];
  float textWidth = 0.0f;
  // Width in font units, summing spacing plus glyph width plus trumna_text_space per character;
  // the pen starts half of it, scaled by trumna_text_width, back from the centre along U, so two
  // characters of width 10 with spacing 2 and space 1 give 26, and with trumna_text_width 0.5 a
  // start 6.5 units back.
  for (const char* c = text; *c; ++c)
    textWidth += static_cast<float>(font->spacing + font->glyph[static_cast<uint8_t>(*c)][4] + trumna_text_space);
  float pen[3];
  for (int i = 0; i < 3; ++i) pen[i] = gTextCentre[i] - trumna_text_width * textWidth * 0.5f * gTextU[i];
  // The quad's four vertices are rewritten for each letter, and the scene is drawn once per
  // letter.
  SceneVertex* q = napis->objects[0]->vertices;
  const float texW = static_cast<float>(font->sheetWidth), texH = static_cast<float>(font->sheetHeight);
  for (const char* c = text; *c; ++c) {
    const int32_t* g = font->glyph[static_cast<uint8_t>(*c)];
    const float sLeft = static_cast<float>(g[0]) / texW;
    // Characters are font codes 0..255: the letters of the upper half count as above 'O' too.
    const float tTop = static_cast<float>(g[1]) / texH + (static_cast<uint8_t>(*c) > 'O' ? 0.01f : 0.0f);
    const float sRight = sLeft + static_cast<float>(g[2] - g[0]) / texW;
    // The bottom reaches 4 texels past the glyph's y1.
    const float tBottom = tTop + static_cast<float>(g[3] + 4 - g[1]) / texH;
    const float w = static_cast<float>(g[4]) * trumna_text_width, h = trumna_text_height;
    // A letter spans 0 to w along U from the pen and -h to h along V, so it stands 2h high,
    // centred on the text line.
    const float corner[4][2] = {{0, -1}, {1, -1}, {1, 1}, {0, 1}};
    const float st[4][2] = {{sLeft, tTop}, {sRight, tTop}, {sRight, tBottom}, {sLeft, tBottom}};
    for (int k = 0; k < 4; ++k) {
      q[k].x = pen[0] + corner[k][0] * w * gTextU[0] + corner[k][1] * h * gTextV[0];
      q[k].y = pen[1] + corner[k][0] * w * gTextU[1] + corner[k][1] * h * gTextV[1];
      q[k].z = pen[2] + corner[k][0] * w * gTextU[2] + corner[k][1] * h * gTextV[2];
      q[k].u = st[k][0];
      q[k].v = st[k][1];
    }
    // The software build keeps the letters in front by giving them no depth.
    const float savedZ = glide_new_zmult;
    if (lettersInFront) glide_new_zmult = 0.0f;
    napis->Update(frame, 0, -1);
    glide_new_zmult = savedZ;
    // The same per-character step as the width sum, so after the last letter the pen lies half the
    // scaled width past the centre.
    const float advance = trumna_text_width * static_cast<float>(font->spacing + g[4] + trumna_text_space);
    for (int i = 0; i < 3; ++i) pen[i] += advance * gTextU[i];
  }
  gSceneUnlit = 0;
}

namespace {
// The panel's two faces, kept for the clipper as the engine keeps its meshes.
Vertex gPanelVertices[4];
Face gPanelFaces[2];
// The caller's view, saved by beginMenuPanel and put back by endMenuPanel; a second begin before
// the end overwrites it.
ViewParams gPanelSavedView;

// Computed in double and then narrowed: pixel 100, scale 0.5 and start -160 give -110.
float panelWorld(float pixel, float scale, float start) {
  return static_cast<float>(static_cast<double>(pixel) * scale + start);
}
}  // namespace

void beginMenuPanel(float left, float top, float right, float bottom, float xScale, float xStart, float yScale,
                    float yStart) {
  gPanelSavedView = view;
  // Cleared so every field not set below holds zero.
  std::memset(gPanelVertices, 0, sizeof gPanelVertices);
  std::memset(gPanelFaces, 0, sizeof gPanelFaces);
  view.rotation = 0;
  view.tilt = 0;
  view.x = 0.0f;
  view.y = 0.0f;
  view.z = -120.0f;
  setupCamera();
  // Corners in the order top-left, top-right, bottom-right, bottom-left of the pixel rectangle.
  const float xs[4] = {left, right, right, left}, ys[4] = {top, top, bottom, bottom};
  for (int i = 0; i < 4; ++i) {
    Vertex& v = gPanelVertices[i];
    v.x = panelWorld(xs[i], xScale, xStart);
    v.y = panelWorld(ys[i], yScale, yStart);
    v.z = 10.0f;
    v.r = v.g = v.b = 255.0f;
  }
  // Two triangles, 0-1-2 and 0-2-3, sharing the diagonal 0-2.
  const int32_t corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int k = 0; k < 2; ++k) {
    gPanelFaces[k].a = corners[k][0], gPanelFaces[k].b = corners[k][1], gPanelFaces[k].c = corners[k][2];
    gPanelFaces[k].flags = 0x40;
  }
}

void drawMenuPanelFaces(int keepTexCoords) {
  clipAndDrawFaceNoTexture(gPanelFaces, 2, gPanelVertices, 4, 1, 15, 0, keepTexCoords);
}

void endMenuPanel() {
  // Restores the view and rebuilds the camera from it, undoing the panel camera.
  view = gPanelSavedView;
  setupCamera();
}
