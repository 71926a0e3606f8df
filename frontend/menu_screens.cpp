// The menu mode and the single-player screens: main menu, side and difficulty, mission and in-game
// menus, their text windows, the quit question, options and the exit text.
#include "frontend/menu_screens.h"
#include "frontend/text_variables.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "battlefield/grid.h"
#include "battlefield/level_data.h"
#include "battlefield/level_io.h"
#include "battlefield/obstacles.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/vfs.h"
#include "engine3d/menu_scene.h"
#include "engine3d/texture_slots.h"
#include "frontend/camera_sequence.h"
#include "frontend/frontend.h"
#include "frontend/multiplayer_menu.h"
#include "net/mp_stats.h"
#include "net/lockstep.h"
#include "net/mp_window.h"
#include "logic/logic_loop.h"
#include "logic/transport.h"
#include "render/render.h"
#include "robots/player.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/fonts.h"
#include "ui/gameplay.h"
#include "ui/main_window.h"

extern int32_t reverse_stereo;

int32_t gNewCampaign = 0;
int32_t gShowDifficulty = 0;
char gSideHint[80] = "";
int32_t gShowNetResults = 0;
int32_t gRestartRequested = 0;
char gExitText[EXIT_TEXT_SIZE] = "";

namespace {
// The door counts as open only when door_advance is 0; every handler that changes mode checks this
// first, so a click during the door's motion or while it is shut cannot overwrite a mode already
// chosen.
bool doorOpen() { return door_advance == 0; }

// The mode is stored before the door starts closing; runMenuLoop returns that mode once
// door_advance reaches 320.
void leaveThrough(int mode) {
  gMenuNextMode = mode;
  closeDoor();
}

// The restart count and gInGame change even when the door is busy, because they are set before the
// door check; only the mode change, the new-campaign flag and the title wait for an open door.
void onNewGame(MenuItem*) {
  ++gRestartCount;
  gInGame = 0;
  if (!doorOpen()) return;
  gMenuNextMode = GUI_MODE_LEVELMENU;
  gNewCampaign = 1;
  showLevelTitle(-1);
  closeDoor();
}
void onMultiplayer(MenuItem*) { showMultiplayerMenu(); }
void onLoadGame(MenuItem*) { showLoadScreen(); }
void onExit(MenuItem*) { showExitText(); }
void onStartMission(MenuItem*) {
  if (!doorOpen()) return;
  gMenuNextMode = GUI_MODE_LOADLEVEL;
  showLevelTitle(gdata.level);
  closeDoor();
}
// The camera flight is stopped on every click, even when the door is not yet open and the menu
// stays.
void onContinue(MenuItem*) {
  gCameraFlight.active = 0;
  if (doorOpen()) leaveThrough(GUI_MODE_GAMEPLAY);
}
// gRestartRequested stays set until loadMenuMap clears it on the next menu entry that reloads the
// menu map.
void onRestart(MenuItem*) {
  if (!doorOpen()) return;
  ++gRestartCount;
  gGameResult = 1;
  gRestartRequested = 1;
  leaveThrough(GUI_MODE_END_OF_LEVEL);
}
void onBriefing(MenuItem*) { showBriefingText(); }
void onAdvice(MenuItem*) { showAdviceText(); }
void onResearch(MenuItem*) { showResearchScreen(); }
void onOptions(MenuItem*) { showOptionsScreen(); }

const char* const YES_NO[2] = {"Yes", "No"};

// Button 0 is "Yes" in YES_NO; any other answer reopens the briefing text instead of the mission
// menu.
void onQuitQuestion(int button) {
  if (button == 0) {
    // Leaving for the main menu is a mode change: not while the door moves or is shut, where it would
    // replace the mode already chosen.
    if (!doorOpen()) return;
    // The main menu is installed before the door closes, with fadeSteps 0, so it is already in
    // place behind the door.
    SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 0);
    closeDoor();
    gMenuNextMode = GUI_MODE_MENU;
    gCampaignMenu = 0;
    gInGame = 0;
  } else {
    showBriefingText();
  }
}
void onMainMenu(MenuItem*) { showQuestion("Are you sure you want to quit ?", 2, YES_NO, onQuitQuestion); }
void onReturnToMain(MenuItem*) { returnToMainMenu(); }

// Normal difficulty starts with 3 500 000 and advanced with 2 500 000; both then show the campaign
// menu.
void onNormal(MenuItem*) {
  gdata.advanced = 0;
  gdata.money = 3500000;
  showCampaignMenu();
}
void onAdvanced(MenuItem*) {
  gdata.advanced = 1;
  gdata.money = 2500000;
  showCampaignMenu();
}

// ADVANCED has y 0, so it goes in the row below NORMAL (80); CANCEL sits at 320.
const MenuItemDef DIFFICULTY_ITEMS[3] = {
    {320, 80, "NORMAL", onNormal, 1}, {320, 0, "ADVANCED", onAdvanced, 1}, {320, 320, "CANCEL", onReturnToMain, 1}};
const MenuItemDef CANCEL_ITEMS[1] = {{320, 320, "CANCEL", onReturnToMain, 1}};
const MenuItemDef OK_ITEMS[1] = {{320, 320, "OK", onReturnToMain, 1}};
const MenuItemDef BACK_ITEMS[1] = {{320, 320, "BACK TO MENU", onReturnToMain, 1}};

// The frames: a panel in the scene pass and the tiles in the overlay pass, with the same place.
struct FrameBox {
  int x, y, cols, rows;
};
// framePanel and frameTiles both read this single box. useFrame sets the box and both hooks
// together, so the scene panel and the overlay tiles stay on the same rectangle.
FrameBox gFrame{48, 132, 15, 4};
void framePanel() { drawMenuPanel(gFrame.x, gFrame.y, gFrame.cols, gFrame.rows, ramka_r, ramka_g, ramka_b, ramka_alpha); }
void frameTiles() { drawMenuFrame(gFrame.x, gFrame.y, gFrame.cols, gFrame.rows); }
void useFrame(int x, int y, int cols, int rows) {
  gFrame = {x, y, cols, rows};
  gMenuSceneHook = framePanel;
  gMenuOverlayHook = frameTiles;
}

// On the exit text, any key quits, but only when the door is open.
void exitKey(int) {
  if (doorOpen()) leaveThrough(GUI_MODE_QUIT);
}

// Option pages: each widget writes its setting back at once.
void setFxVolume(int v) {
  gSoundFxVolume = v;
  applyVolumeSettings();
}
void setMusicVolume(int v) {
  gMusicVolume = v;
  applyVolumeSettings();
}
void setReverseStereo(int v) { reverse_stereo = v; }
void setMipmapping(int v) { gMipmapping = static_cast<uint8_t>(v); }
void setFiltering(int v) { gFiltering = static_cast<uint8_t>(v); }
void setShadows(int v) { gShadows = v; }
void setLowQuality(int v) { gLowQuality = v; }
void setBrightness(int v) {
  // Slider values 0..100 map to gamma 0.5..2.5 (for example, 50 becomes 1.5). The max holds the
  // gamma at 0.5 or above, and showDisplayOptions applies the inverse mapping to place the slider.
  applyGammaCorrection(std::max(0.5f, static_cast<float>(v) * 0.02f + 0.5f));
}
void setScrollSpeed(int v) { scroll_speed = v; }
void setRotateSpeed(int v) { rotate_speed = v; }
void setZoomSpeed(int v) { zoom_speed = v; }

// Every slider has a fixed 0..100 range; the callback gets the new value and writes it to its
// setting straight away.
MenuWidget* addSlider(int x, int y, int value, void (*onChange)(int)) {
  MenuWidget* w = addMenuWidget('S');
  w->x = x;
  w->y = y;
  w->value = value;
  w->min = 0;
  w->max = 100;
  w->onChange = onChange;
  return w;
}
// Any nonzero setting shows as checked, because the value is stored as 0 or 1.
MenuWidget* addCheck(int x, int y, int value, void (*onChange)(int)) {
  MenuWidget* w = addMenuWidget('C');
  w->x = x;
  w->y = y;
  w->value = value ? 1 : 0;
  w->onChange = onChange;
  return w;
}
void addLabel(int x, int y, const char* text) {
  MenuWidget* w = addMenuWidget('T');
  w->x = x;
  w->y = y;
  w->text = text;
}

// Row 0 opens the sound page and row 1 the display page; every other row opens the controls page.
void optionsRow(int row) {
  if (row == 0) showSoundOptions();
  else if (row == 1) showDisplayOptions();
  else showControlOptions();
}

// The pattern gets the side letter and the one-based level, so side 1 at level 0 gives
// "brf_B1.txt". Names that do not fit the 32-byte buffer are cut short.
void showMenuTextFile(const char* pattern) {
  char name[32];
  std::snprintf(name, sizeof name, pattern, 'A' + gdata.side, gdata.level + 1);
  loadMenuText(name);
}

}  // namespace

void menuLoopMessage(const InputMessage& message, const InputMessage& taken) {
  if (gMpWindowActive) multiplayerWindowMessage(message);
  menuMessage(message);
  // The window procedure sees the message after the menu's own steps.
  dispatchInputMessage(taken);
}

namespace {
// A frame is drawn only when no message is waiting, so input is handled first. MSG_QUIT leaves at
// once, and a chosen mode is returned only after the door has fully shut (door_advance 320).
int runMenuLoop() {
  for (;;) {
    InputMessage m;
    pollMultiplayerMenu();
    InputMessage taken;
    if (takeInputMessage(&m, true, &taken)) {
      if (m.message == MSG_QUIT) return GUI_MODE_QUIT;
      menuLoopMessage(m, taken);
    } else {
      drawMainMenu();
      updateFps();
    }
    if (gMenuNextMode != 0 && door_advance == 320) return gMenuNextMode;
  }
}
}  // namespace

const MenuItemDef MAIN_MENU_ITEMS[MAIN_MENU_COUNT] = {{320, 32, "NEW GAME", onNewGame, 0},
                                                      {320, 0, "MULTIPLAYER", onMultiplayer, 1},
                                                      {320, 0, "LOAD GAME", onLoadGame, 1},
                                                      {320, 0, "EXIT", onExit, 1}};
const MenuItemDef MISSION_MENU_ITEMS[6] = {
    {160, 1, "START MISSION", onStartMission, 0}, {480, 1, "BRIEFING", onBriefing, 1},
    {160, 270, "RESEARCH", onResearch, 1},         {480, 270, "ADVICE", onAdvice, 1},
    {160, 320, "OPTIONS", onOptions, 1},           {480, 320, "MAIN MENU", onMainMenu, 1}};
const MenuItemDef INGAME_MENU_ITEMS[6] = {
    {160, 1, "CONTINUE", onContinue, 1}, {480, 1, "RESTART", onRestart, 1},   {160, 270, "BRIEFING", onBriefing, 1},
    {480, 270, "ADVICE", onAdvice, 1},   {160, 320, "OPTIONS", onOptions, 1}, {480, 320, "MAIN MENU", onMainMenu, 1}};

void drawMissionPanel() { drawMenuPanel(48, 132, 15, 4, ramka_r, ramka_g, ramka_b, ramka_alpha); }

// In a game the monitor shows "PAUSED"; otherwise it shows the money, for example "$2 500 000".
void drawMissionOverlay() {
  drawMenuFrame(48, 132, 15, 4);
  blitMenuTile(12, monitor_x, monitor_y);
  char text[40];
  if (gInGame) {
    std::snprintf(text, sizeof text, "PAUSED");
  } else {
    char money[32];
    formatMoney(money, sizeof money, gdata.money);
    std::snprintf(text, sizeof text, "$%s", money);
  }
  printShadowedCentred(gFontEusml1, money_disp_x, money_disp_y, text);
}

void returnToMainMenu() {
  SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
  gCampaignMenu = 0;
}

void chooseCampaignSide(int side) {
  gMenuFadeEnabled = 1;
  gShowDifficulty = 1;
  gNewCampaign = 0;
  gdata.level = 0;
  gdata.side = side;
}

// A new campaign shows the side choice: a Cancel item, the '@' widget, a title, and a hint line
// that points at gSideHint, which is emptied here. The menu otherwise offers saving only outside a
// game and after level 0.
void showCampaignMenu() {
  if (gNewCampaign) {
    SetMenu(1, CANCEL_ITEMS, 2);
    clearMenuWidgets();
    gSideHint[0] = '\0';
    gShowDifficulty = 0;
    addMenuWidget('@');
    MenuWidget* title = addMenuWidget('t');
    title->x = 320;
    title->y = 70;
    title->text = "Choose your side";
    MenuWidget* hint = addMenuWidget('t');
    hint->x = 320;
    hint->y = 115;
    hint->text = gSideHint;
    useFrame(48, 32, 15, 2);
    return;
  }
  SetMenu(6, gInGame ? INGAME_MENU_ITEMS : MISSION_MENU_ITEMS, 2);
  gMenuSceneHook = drawMissionPanel;
  gMenuOverlayHook = drawMissionOverlay;
  if (!gInGame && gdata.level != 0) showQuestion("Do you want to save your game ?", 2, YES_NO, onSaveQuestion);
}

void showDifficultyScreen() {
  SetMenu(3, DIFFICULTY_ITEMS, 2);
  MenuWidget* t = addMenuWidget('t');
  t->x = 320;
  t->y = 70;
  t->text = "Choose your difficulty level";
  useFrame(48, 32, 15, 0);
}

void showBriefingText() { showMenuTextFile("brf_%c%d.txt"); }
void showAdviceText() { showMenuTextFile("adv_%c%d.txt"); }

void showOptionsScreen() {
  static const char* const rows[3] = {"Sound", "Display", "Controls"};
  showOptionList(3, rows, optionsRow);
}

void showSoundOptions() {
  clearMenuWidgets();
  addSlider(320, 180, gSoundFxVolume, setFxVolume);
  addSlider(320, 220, gMusicVolume, setMusicVolume);
  addCheck(320, 250, reverse_stereo, setReverseStereo);
  addLabel(120, 190, "Sound F/X volume");
  addLabel(120, 230, "Music volume");
  addLabel(120, 270, "Reverse stereo");
}

void showDisplayOptions() {
  clearMenuWidgets();
  addCheck(200, 250, gMipmapping, setMipmapping);
  addLabel(80, 270, "Mip-mapping");
  addCheck(200, 210, gFiltering, setFiltering);
  addLabel(80, 230, "Filtering");
  addCheck(200, 170, gShadows, setShadows);
  addLabel(80, 190, "Shadows");
  const int bump = bumpOptionValue();  // -1: this build has no bump maps
  // A negative bump value means bump maps are not available, so the box is shown unchecked with no
  // callback.
  addCheck(420, 170, bump < 0 ? 0 : bump, bump < 0 ? nullptr : setBumpOption);
  addLabel(270, 190, "Bump mapping");
  addCheck(420, 210, gLowQuality, setLowQuality);
  addLabel(270, 230, "Low quality");
  addLabel(270, 270, "Brightness");
  // This is the inverse of setBrightness: a gamma of 1.5 gives (1.5 - 0.5) * 50 = 50.
  addSlider(396, 260, static_cast<int>(std::nearbyint((gamma_correction - 0.5f) * 50.0f)), setBrightness);
}

void showControlOptions() {
  clearMenuWidgets();
  addSlider(320, 180, scroll_speed, setScrollSpeed);
  addSlider(320, 220, rotate_speed, setRotateSpeed);
  addSlider(320, 260, zoom_speed, setZoomSpeed);
  addLabel(120, 190, "Scroll speed");
  addLabel(120, 230, "Rotate speed");
  addLabel(120, 270, "Zoom speed");
}

// The text is emptied first, so a missing file leaves an empty exit text.
void loadExitText(char side, int level) {
  gExitText[0] = '\0';
  char name[32];
  std::snprintf(name, sizeof name, "exit_%c%d.txt", side, level);
  VfsFile f(name, "rb");
  if (!f.IsOpen()) return;
  size_t used = 0;
  char line[400];
  // Whatever does not fit the 10000-byte text is left out.
  while (f.Gets(line, sizeof line)) {
    const size_t n = std::strlen(line);
    // The >= keeps one byte free for the terminator. With 9990 bytes used, a 10-byte line stops
    // the loop because 10000 >= 10000.
    if (used + n >= EXIT_TEXT_SIZE) break;
    // The copy includes the line's terminator, so gExitText stays terminated after every appended
    // line.
    std::memcpy(gExitText + used, line, n + 1);
    used += n;
  }
}

void showExitText() {
  SetMenu(0, nullptr, 2);
  useFrame(16, 26, 17, 11);
  loadExitText(static_cast<char>('A' + gdata.side), gdata.level + 1);
  // The label keeps a pointer to gExitText rather than a copy, so the buffer must stay in place
  // while the screen is shown.
  addLabel(45, 58, gExitText);
  gMenuKeyHook = exitKey;
}

void showNetworkResults() {
  SetMenu(1, OK_ITEMS, 2);
  openMultiplayerStats();
  gMenuOverlayHook = drawMultiplayerStats;
}

// The order matters: the running game is aborted before the local transport and the players are
// created, and the menu map is loaded and its obstacles marked before the logic loop and level
// data are set up.
void loadMenuMap() {
  abortGame();
  gRestartRequested = 0;
  createLocalTransport();
  InitPlayers();
  char path[] = "maps\\menumap\\menumap";
  loadLevel(path);
  markObstacles();
  gPaused = false;
  InitLogicLoop();
  updateLevelData();
  // The turn length the frame thread would propose, as for a single-player game.
  gSyncProposal = 2;
}

// The result sits in one static buffer, so each call overwrites the value returned by the previous
// one.
const char* expandTextVariable(const char* word) {
  static char value[TEXT_VARIABLE_SIZE];
  expandTextVariable(value, sizeof value, word);
  return value;
}

int RunMenu() {
  // The world-sound mute is saved here and restored when the menu returns, whatever mode it
  // returns.
  const uint8_t muted = gWorldSoundsMuted;
  gWorldSoundsMuted = 1;
  if (gInGame) setMusicMode(MUSIC_GAME, gdata.level);
  else setMusicMode(MUSIC_MENU, 0);
  // The menu map is reloaded unless a game is paused in the menu; after a network game it is
  // reloaded even when gInGame is set.
  if (!gInGame || gShowNetResults) {
    debugLog("Loading menu !!!\n");
    loadMenuMap();
  }
  loadMenuTiles();
  openDoor();
  if (!gInGame && !gCampaignMenu) {
    // Fading is enabled only around this first SetMenu, with fadeSteps 1, and is then switched off
    // again.
    gMenuFadeEnabled = 1;
    SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 1);
    gMenuFadeEnabled = 0;
  }
  if (gShowNetResults) {
    showNetworkResults();
  } else if (!gCampaignMenu && !gInGame) {
    SetMenu(MAIN_MENU_COUNT, MAIN_MENU_ITEMS, 2);
    gCampaignMenu = 0;
  } else {
    showCampaignMenu();
  }
  if (gMenuClearOnEntry) clearMenuWidgets();
  gShowNetResults = 0;
  // Level 16 replaces whichever screen was chosen with the "nomore.txt" text and a single BACK TO
  // MENU item.
  if (gdata.level == 16) {
    SetMenu(1, BACK_ITEMS, 2);
    useFrame(48, 144, 15, 2);
    loadMenuText("nomore.txt");
  }
  // The refusal flag is cleared here, so the question is shown only once; its OK button opens the
  // load screen.
  if (gLoadRefused) {
    gLoadRefused = 0;
    static const char* const ok[1] = {"OK"};
    showQuestion("This saved game is damaged and cannot be loaded.\n", 1, ok, [](int) { showLoadScreen(); });
  }
  // runMenuLoop stops as soon as gMenuNextMode is nonzero, so it has to be zero before the loop
  // starts.
  gMenuNextMode = 0;
  gMenuHoverItem = -1;
  camera_move_speed = 0.005f;
  loadCameraSequence("menu.seq");
  setMenuCamera(0);
  gMenuClearOnEntry = 0;
  const int mode = runMenuLoop();
  // The menu's camera tour ends with the menu: the next screen places its own camera.
  gCameraFlight.active = 0;
  // The camera speed goes back from the menu's 0.005 to 0.05.
  camera_move_speed = 0.05f;
  // Only gameplay reopens the door on the way out.
  if (mode == GUI_MODE_GAMEPLAY) openDoor();
  gWorldSoundsMuted = muted;
  return mode;
}

// The campaign state is seeded before RunMenu: 2 500 000 money, boosters 0 to 5 of the 9, the
// upgrades at even indices 0, 2, 4 and 6, and every secret invention. gCampaignMenu is 1 during
// the run and 0 afterwards.
int RunLevelMenu() {
  if (gInGame) setMusicMode(MUSIC_GAME, gdata.level);
  else setMusicMode(MUSIC_MENU, 0);
  gCampaignMenu = 1;
  gdata.money = 2500000;
  for (int i = 0; i < 9; ++i) gdata.boosterAvailable[i] = i <= 5 ? 1 : 0;
  for (int i = 0; i < 8; ++i) gdata.upgradeAvailable[i] = i % 2 == 0 ? 1 : 0;
  gdata.reserved33[0] = 1;  // the flag after the last enhancement
  for (uint8_t& s : gdata.secretAvailable) s = 1;
  const int mode = RunMenu();
  gCampaignMenu = 0;
  return mode;
}
