// The entry sequence of the game programs, and what their exit does beyond the core.
#include "game/startup.h"
#include "robots/archive.h"
#include "battlefield/grid_types.h"
#include "battlefield/level.h"
#include "battlefield/level_start_hooks.h"
#include "core/adjust.h"
#include "core/console.h"
#include "core/image.h"
#include "core/ini.h"
#include "core/lang.h"
#include "core/log.h"
#include "render/device_hooks.h"
#include "core/memory.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "core/tables.h"
#include "core/cosmetic_rand.h"
#include "core/vfs.h"
#include "engine3d/engine.h"
#include "engine3d/mesh_types.h"
#include "frontend/editor/editor.h"
#include "frontend/end_of_level.h"
#include "frontend/frontend.h"
#include "frontend/multiplayer_menu.h"
#include "frontend/text_variables.h"
#include "game/modes.h"
#include "logic/logic.h"
#include "logic/logic_loop.h"
#include "net/address_window.h"
#include "net/lobby.h"
#include "net/net.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/grvertex.h"
#include "render/render.h"
#include "ui/gameplay.h"
#include "ui/selection.h"
#include "ui/fonts.h"
#include "ui/frame_stats.h"
#include "ui/main_window.h"
#include "ui/draw2d.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {
void platformLogSink(const char* text) { debugLog("%s", text); }

void reportAtExit() {
  debugLog("%s = %d\n", "maxAnimatParts", maxAnimatParts);
  debugLog("%s = %d\n", "maxAnimatVertices", maxAnimatVertices);
  debugLog("%s = %d\n", "maxAnimatFaces", maxAnimatFaces);
  debugLog("%s = %d\n", "displayTime", displayTime);
  debugLog("%s = %d\n", "flipTime", flipTime);
  debugLog("%s = %d\n", "lockTime", lockTime);
  debugLog("%s = %d\n", "part1Time", part1Time);
}

void releaseDataAtExit() {
  removeAnimatedObstacleDefs();
  removeObstacleDefs();
  removeAllAnimats();
}

void normalEndAtExit() {
  closeKeysLog();
  freeMouseSprite();
  debugLog("FPS: %f Min FPS %f Max FPS %f\n", gFps, gMinFps, gMaxFps);
}
}  // namespace

void installQuitHooks() {
  QuitHooks hooks;
  hooks.report = reportAtExit;
  hooks.shutdownDisplay = shutdownSubsystems;
  hooks.releaseData = releaseDataAtExit;
  hooks.normalEnd = normalEndAtExit;
  setQuitHooks(hooks);
}

namespace {
// With no data directory given, the program works in its own directory, where its data lies.
void enterDataDirectory() {
  const char* dir = platGetEnv("KV_DATA_DIR");
  std::string target = (dir && *dir) ? std::string(dir) : platExecutableDir();
  if (chdir(target.c_str()) != 0) std::fprintf(stderr, "Cannot enter the data directory %s\n", target.c_str());
}

// A close request while the start-up shows its pictures: the same end as quitting from the menu.
void quitDuringStartup() {
  platSetQuitHandler(nullptr);
  debugLog("Quit requested during start-up\n");
  saveConfig();
  quitNormally();
}

template <typename T>
int alignmentOf(const T* p) {
  uintptr_t a = reinterpret_cast<uintptr_t>(p);
  int n = 1;
  while (n < 4096 && (a % (static_cast<uintptr_t>(n) * 2)) == 0) n *= 2;
  return n;
}
}  // namespace

int gameMain(int argc, char** argv) {
  enterDataDirectory();
  std::string commandLine = joinCommandLine(argc, argv);
  const char* cmd = commandLine.c_str();

  // The work that comes before the first step: the logs first (a damaged pack's lines must reach them),
  // the fonts, the packs, the adjustables and lang.ini (a missing one ends the program before anything
  // starts).
  openDebugLogs();
  // The stored classes are known before anything can read or write a record.
  registerSerializableClasses();
  installQuitHooks();
  platSetLogSink(platformLogSink);
  // Saves and settings are written beside the program through temporary files; a write that a kill cut
  // short left its temporary file behind. A level the editor saved is one set of files: a save cut short
  // after all its new files were written is finished first, so the level is the new one, whole.
  finishInterruptedLevelSaves();
  // The fonts come before the packs, from the loose files beside the program.
  InitFonts();
  loadPackList();
  loadAdjustables(ADJUST_WRITE_AT_EXIT);
  openLanguageFile();
  PlatformOptions popts;
  if (!platInit(popts)) quitOnError("Error creating window\n");

  // 1.
  initLookupTables();
  loadConfig();
  initGammaTable();
  seedCosmeticRand(0);
  loadHiscores();
  gStartGameSteps = startGameCampaignSteps;
  gLevelTextFigures = levelTextFigures;
  gRestartServer = restartServer;
  gSelectionEditorLog = writeEditorLog;
  gConsoleCompletionReport = writeEditorLog;
  // 2.
  parseSwitches(cmd);
  // A build that will not start this way has said so: it ends before the network, window or graphics.
  if (!parseRendererSwitches(cmd)) {
    std::fflush(nullptr);
    platShutdown();
    return EXIT_REFUSED_START;
  }
  // 3.
  debugLog("Starting up the net\n");
  InitNetworking();
  InitNetSync();
  std::printf("Initializing replier...\n");
  std::fflush(stdout);
  InitLanguageSystem();
  InitReplier();
  // 4. Other open programs: there are no foreign top-level windows to count here.
  gForeignWindowCount = 0;
  if (gForeignWindowCount > 1) {
    char warning[400];
    std::snprintf(warning, sizeof warning, "%s", languageText(2029));
    for (char* c = warning; *c; ++c)
      if (*c == '@') *c = '\n';
    if (platMessageBox(warning, languageText(2017), BOX_OKCANCEL, BOX_ICON_INFORMATION) == BOX_RESULT_CANCEL)
      quitOnError("Cancelled\n");
  }
  // 5.
  debugLog("command: %s\n", cmd);
  parseLateSwitches(cmd);
  // 6.
  setMousePosition(320, 240);
  platSetCursor(320, 240);
  // 7.
  static Vertex sampleVertex[2];
  static GrVertex sampleGrVertex;
  debugLog("%s = %d\n", "sizeof(Vertex)", static_cast<int>(sizeof(Vertex)));
  debugLog("%s = %d\n", "sizeof(Face)", static_cast<int>(sizeof(Face)));
  debugLog("%s = %d\n", "sizeof(Vector3D)", static_cast<int>(sizeof(Vector3D)));
  debugLog("%s = %d\n", "sizeof(Point3D)", static_cast<int>(sizeof(Point3D)));
  debugLog("%s = %d\n", "sizeof(Battlefield[0][0])", static_cast<int>(sizeof(Battlefield[0][0][0])));
  debugLog("%s = %d\n", "sizeof(TILE_DATA)", static_cast<int>(sizeof(TILE_DATA)));
  debugLog("GrVertex alignment: %d\n", alignmentOf(&sampleGrVertex));
  debugLog("GrVertex r alignment: %d\n", alignmentOf(&sampleGrVertex.r));
  debugLog("x alignment: %d\n", alignmentOf(&sampleVertex[0].x));
  debugLog("oow alignment: %d\n", alignmentOf(&sampleVertex[0].oow));
  debugLog("left_clip_plane alignment: %d\n", alignmentOf(&sampleVertex[1]));
  debugLog("battleField alignment: %d\n", alignmentOf(&Battlefield[0][0][0]));
  debugLog("vaSin_raSin alignment: %d\n", alignmentOf(&gSinTable[0]));
  debugLog("tmplVal: alignment %d\n", alignmentOf(gClipVertices));
  logRendererAlignments();
  detectCpu();
  // 8.
  parseOptions(cmd);
  // 9.
  if (!InitMainWindow()) quitOnError("Error creating window\n");
  // Until the mode loop reads the messages, closing the window ends the program from inside the waits.
  platSetQuitHandler(quitDuringStartup);
  // 10.
  loadGameSamples();
  for (int i = 0; i < 10; ++i) {
    clearFrame();
    presentFrame();
  }
  // 11.
  if (FILE* avi = platOpenFile("avi.dat", "rt")) {
    if (!std::fgets(gVideoPathPrefix, sizeof gVideoPathPrefix, avi)) gVideoPathPrefix[0] = 0;
    std::fclose(avi);
  }
  // 12.
  LoadMouseSprites();
  openKeysLog();
  platShowWindow(true);
  gIgnoreActivation = 0;
  // Several network addresses and none set: the player picks one now that the window is up.
  chooseLocalAddressInWindow(localAddressChoices());
  // 13.
  loadTga("effect\\im.tga", &gFadePicture.pixels, &gFadePicture.width, &gFadePicture.height);
  fadeInScreen();
  platSleep(1000);
  fadeOutScreen();
  platSleep(1000);
  freeMemory(gFadePicture.pixels);
  gFadePicture = FadePicture{nullptr, 0, 0};
  // 14.
  if (playAvi("pak2\\quillon.avi", 0, 0, 80, "logo.dsc", 405) != 2 &&
      playAvi("pak2\\logo.avi", 0, 80, 112, "logo.dsc", 405) != 2)
    playAvi("pak2\\kv-logo.avi", 1, 0, 60, "logo.dsc", 405);
  // Keys pressed during the intro did what the intro gives them to do; the menu does not see them again.
  platSetQuitHandler(nullptr);
  platDiscardInput();
  // 15.
  ModeMachine();
  // 16.
  saveConfig();
  quitNormally();
  return 0;
}
