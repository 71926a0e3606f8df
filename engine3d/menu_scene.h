// The main-menu scenes: swinging entries with 3D inscriptions and two side logos.
#pragma once
#include <cstdint>

class Scene;

// The bitmap font the inscriptions are written with, as the interface fonts describe it: the glyph
// sheet's size, the extra letter spacing, and per character x0, y0, x1, y1, width (and one spare).
struct MenuFont {
  int32_t sheetWidth, sheetHeight;
  int32_t spacing;
  int32_t glyph[256][6];
};
// Set by the interface fonts; null while no font is loaded (entries are drawn without inscriptions).
extern const MenuFont* gMenuFont;
// Adjustables of the menu screens that size and space the letters (defined by the front end).
extern float trumna_text_width;
extern float trumna_text_height;
extern int32_t trumna_text_space;

// Adjustables of this module.
extern float trumna_xangle, trumna_yangle, trumna_zangle;
extern float logo1_xangle, logo1_yangle, logo1_zangle;
extern float logo2_xangle, logo2_yangle, logo2_zangle;
extern float trumna_xdisp, trumna_ydisp;
extern float logo1_scale, logo2_scale;
extern float logo_fire_spd;
extern float logo1_xpos, logo1_ypos, logo1_zpos;
extern float logo2_xpos, logo2_ypos, logo2_zpos;
extern float trumna_xstart, trumna_ystart;

// The five scenes by slot (1 b, 2 a, 3 napis, 4 trumnah, 5 trumna); null before initMenuScene.
extern Scene* MenuScene[6];

// Builds the five scenes; false when a file was refused (the error is already reported).
bool initMenuScene();
// Each build's menu drawing (defined by the renderers): the two logos at frame gFrameCounter + a + b
// (c unused), and a menu entry at the screen point (x, y) with its text beside it.
void drawMenuLogos(int a, int b, int c, float zoom);
void drawMenuTrumna(int x, int y, int highlighted, const char* text, float scale);

// The shared steps of those drawings, in their order.
bool menuLogosReady();
void menuDrawLogoA(int frame, float zoom);  // logo 1's transform and the whole of scene a
void menuSetLogoBTransform(float zoom);
// The fire (scene b's last object) with its texture scrolled; false when scene b has no objects.
bool menuDrawLogoFire(int frame);
void menuDrawLogoBRest(int frame);  // scene b's objects before the fire
bool menuEntryReady(int highlighted);
void menuDrawEntry(int x, int y, int highlighted, float scale, int frame);  // the transform and the pointer
// A font is loaded and the text is not empty.
bool menuInscriptionDrawable(const char* text);
// The text letter by letter through the inscription scene, unlit at 1.0 (highlighted) or 0.7; without a
// font or a text only the fixed colour is set (and the unlit switch left cleared). lettersInFront draws
// them with no depth (the software build's way).
void menuDrawInscription(const char* text, int highlighted, int frame, bool lettersInFront);
// The menus' translucent rectangles in the hardware builds: a rectangle of menu pixels as two flat white
// faces at depth 10 before the panel camera (angles 0, 120 units back), a pixel reaching that plane as
// pixel x scale + start. beginMenuPanel saves the caller's view, sets the panel camera and builds the
// faces; drawMenuPanelFaces hands them to the clipper untextured in the constant colour, with the
// clipper's last argument (keep the texture coordinates as set: the Direct3D-style build's panel passes 1);
// endMenuPanel gives the caller's view and camera back.
void beginMenuPanel(float left, float top, float right, float bottom, float xScale, float xStart, float yScale,
                    float yStart);
void drawMenuPanelFaces(int keepTexCoords = 0);
void endMenuPanel();
// Tests only: frees the scenes.
void resetMenuSceneForTests();
