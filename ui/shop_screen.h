// The steps of one pass of the shop screen; each build's drawShopScreen runs them with its own clears,
// locks, device state and present.
#pragma once
#include <cstdint>

// The first value of each part's tooltip by tooltip id: head part numbers 0..15, then legs 0..15 (ids
// 16..31). Head values -1..-5 stand for the rating words (language texts 745..749).
extern const int32_t gShopRatings[32];
// The tooltip id under the mouse in the frame before (-1 none) and the frames left until its tooltip shows.
extern int32_t gShopHoverId, gShopPopupDelay;

// What the mouse rests on this pass, for the tooltip of the second 2D pass.
struct ShopHover {
  int id = -1;
  char labels[256] = "";
  char values[256] = "";
};

// The animation frame a part shows in the shop at the given count of the part animation counter: its
// loop's first frame plus the counter modulo the loop's length (ShopLoopEnd - ShopLoopBegin + 1).
int shopLoopFrame(int begin, int end, int counter);
// The game view's camera and the logic that is due, then the shop's camera.
void shopScreenCamerasAndLogic();
// Every build's start of a shop frame: the cameras and the logic; false in the no-draw mode, which
// draws, sounds and presents nothing (only the boosters' animation goes on, counted here).
bool shopFrameDrawn();
// First 2D pass (frame locked): the shop picture (whole while a redraw is asked for, else where the
// cursor and tooltip were), the model windows keyed.
void drawShopBackground();
// The head and legs windows' models (lit), and the booster windows' models (the caller sets their
// added blending); each notes what the mouse rests on.
void drawShopPartPreviews(int mx, int my, ShopHover* hover);
void drawShopBoosterPreviews(int mx, int my, ShopHover* hover);
// The large preview of the chosen legs and head.
void drawShopRobotPreview();
// Each build's states around the cube legs' shared model in the large preview (begin true before it,
// false after): the hardware builds draw it flat in white, the software build as lit.
void shopCubeLegsLook(bool begin);
// Second 2D pass (frame locked): texts, brackets, frames, tooltip, console, hint, cursor, statistics.
void drawShopOverlay(int mx, int my, const ShopHover& hover);
// The build-progress sound of the ordered robot.
void shopProductionTick();
// The game view's camera for the sound update, then the shop's camera again.
void shopScreenCamerasAndSound();
// End of a pass (after the present): the boosters' animation moves on.
void shopScreenPassDone();
// The depth clear, the first 2D pass and the mouse position, as every build starts its drawn pass, with
// the engine's translucency bits cleared. The engine's renderer also takes its constant colour
// (0x00ffffff) there (engineColour); the Direct3D-style build, whose constant colour is the device's,
// sets none before its scene.
void shopFirstPass(int* mx, int* my, bool engineColour);
// The second 2D pass under the frame lock with the production sound (nothing when the lock fails).
void shopSecondPass(int mx, int my, const ShopHover& hover);
// The cameras for the sound, the present and the pass's end.
void shopPassEnd();
