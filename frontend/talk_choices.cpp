// executeChoice: the built-in targets of the talk choices (modes, the shop of inventions, the spy,
// saves, multiplayer steps); anything else is the label of the next talk section.
#include "frontend/talk_choices.h"
#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/cosmetic_rand.h"
#include "core/lang.h"
#include "core/log.h"
#include "core/modes.h"
#include "core/sound/sound.h"
#include "core/sound/sound_internal.h"
#include "core/startup.h"
#include "frontend/briefing.h"
#include "frontend/end_of_level.h"
#include "frontend/intro.h"
#include "frontend/menu_screens.h"
#include "frontend/multiplayer_menu.h"
#include "frontend/talk_script.h"
#include "logic/logic_loop.h"
#include "net/lobby.h"
#include "platform/net_socket.h"
#include "robots/save_slots.h"
#include "ui/camera_control.h"
#include "ui/door.h"
#include "ui/gameplay.h"

#include <cstdio>
#include <cstring>
#include <string>

PurchaseInProgress gPurchase = {};
int32_t gSpyPrice = -1;
int32_t gSaveSlot = 0;
int32_t gFirstPlayHint = 1;
int32_t gRestartPrompt = 0;

int32_t gAliensVideoPending = 0;

int boosterPrice(int i);
int baseUpgradePrice(int i);
int secretInventionPrice(int i);

namespace {
bool equals(const char* a, const char* b) { return std::strcmp(a, b) == 0; }
bool contains(const char* a, const char* b) { return std::strstr(a, b) != nullptr; }
bool beginsWith(const char* a, const char* b) { return std::strncmp(a, b, std::strlen(b)) == 0; }

void runFormatted(const char* pattern, int value) {
  char target[40];
  std::snprintf(target, sizeof target, pattern, value);
  executeChoice(target);
}

void leaveFor(int mode) {
  if (doorIdle()) closeDoor();
  gNextBriefingMode = mode;
}

// A slot number after the prefix: digits only, 1..9. The target may come from the console, so a file
// name never passes through; the slot's file name is built here.
int slotAfter(const char* target, const char* prefix) {
  const char* p = std::strstr(target, prefix) + std::strlen(prefix);
  if (*p < '1' || *p > '9' || p[1] != 0) return 0;
  return *p - '0';
}

// "buy_booster_N" and its two relatives: N must be a plain number in the table's range.
bool readIndex(const char* target, const char* prefix, int count, int* out) {
  if (!beginsWith(target, prefix)) return false;
  const char* p = target + std::strlen(prefix);
  if (*p < '0' || *p > '9') return false;
  int n = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    n = n * 10 + (*p - '0');
    if (n >= count) return false;
  }
  if (*p) return false;
  *out = n;
  return true;
}

void purchaseRequest(const char* target) {
  static const struct {
    const char* prefix;
    int count;
    const char* line;
    int32_t PurchaseInProgress::*item;
    int (*price)(int);
  } kForms[] = {{"buy_booster_", 9, "buy booster %d\n", &PurchaseInProgress::booster, boosterPrice},
                {"buy_secret_", 3, "buy secret %d\n", &PurchaseInProgress::secret, secretInventionPrice},
                {"buy_base_upgrade_", 8, "buy base upgrade %d\n", &PurchaseInProgress::upgrade, baseUpgradePrice}};
  bool matched = false;
  for (int kind = 0; kind < 3 && !matched; ++kind) {
    int n = 0;
    if (!readIndex(target, kForms[kind].prefix, kForms[kind].count, &n)) continue;
    consolePrintf(kForms[kind].line, n);
    gPurchase.kind = kind;
    gPurchase.*kForms[kind].item = n;
    gPurchase.price = kForms[kind].price(n);
    setDialogVariable("BOUGHT_ITEM", 0);
    matched = true;
  }
  if (!matched) debugLog("Purchase %s: no such item, the previous one stays\n", target);
  executeChoice("P_price");
}

void completePurchase() {
  // A price below 1 would give money away; the request above never stores one, this keeps it so.
  if (gPurchase.price < 1 || gdata.money < gPurchase.price) {
    executeChoice("P_no_money");
    return;
  }
  gdata.money -= gPurchase.price;
  if (gPurchase.kind == 0) {
    uint8_t* bought = gdata.boosterOwned;
    uint8_t* available = gdata.boosterAvailable;
    bought[gPurchase.booster] = 1;
    if (bought[2] && bought[3] && bought[4] && !bought[6] && !bought[7]) available[7] = 1;
    if (bought[0] && bought[1] && bought[5] && !bought[6] && !bought[8]) available[8] = 1;
    if (bought[7] || bought[8]) available[6] = 1;
    if (bought[6]) available[7] = available[8] = 0;
    executeChoice("P_price_accepted_booster");
  } else if (gPurchase.kind == 1) {
    gdata.secretOwned[gPurchase.secret] = 1;
    runFormatted("P_price_accepted_surprise_%d", gPurchase.secret + 1);
  } else {
    gdata.upgradeOwned[gPurchase.upgrade] = 1;
    if (gPurchase.upgrade % 2 == 0) gdata.upgradeAvailable[gPurchase.upgrade + 1] = 1;
    executeChoice("P_price_accepted_base");
  }
}

void playLevel() {
  playSample(SND_MENU1, 0, 0, 0);
  if (doorIdle()) closeDoor();
  if (gFirstPlayHint) {
    showHint(languageText(600));
    gFirstPlayHint = 0;
  } else {
    showHint(nullptr);
  }
  gNextBriefingMode = GUI_MODE_GAMEPLAY;
  gInGame = 1;
  if (gdata.level == 15) gAliensVideoPending = 1;
  resetLevelStatistics();
  clearCameraViews();
  InitGameCamera();
  gGameMusicPending = true;
}

void runMultiplayer() {
  const int n = getDialogVariable("MULTIPLAYER_NUM_PLAYERS");
  consolePrintf("Running multiplayer game...\n");
  consolePrintf("Number of players %d\n", n);
  const LobbySnapshot lobby = lobbySnapshot();
  // A script can SET the count past the lobby's slots: only the lobby's four slots are listed.
  for (int i = 0; i < n && i < LOBBY_SLOTS; ++i) {
    char dotted[16];
    formatIpv4(lobby.playerIp[i], dotted, sizeof dotted);
    consolePrintf("%d. %s %s\n", i, lobby.players[i].name, dotted);
  }
  if (doorIdle()) {
    showLevelTitle(-3);
    closeDoor();
    gNextBriefingMode = GUI_MODE_MULTIPLAYER;
  }
}

// The talkers whose prefix a target carries take the word before their section runs.
void switchToPrefixTalker(const char* target) {
  static const struct {
    const char* prefix;
    int32_t talker;
  } kPrefixes[] = {{"P_", TALKER_PROFESSOR}, {"S_", TALKER_SPY}, {"R_", TALKER_PRESIDENT}, {"A_", TALKER_ADVISOR}};
  for (const auto& p : kPrefixes)
    if (contains(target, p.prefix) && gCurrentTalker != p.talker) selectTalker(p.talker);
}
}  // namespace

bool doorIdle() { return !gDoor.active || door_dx == 0; }

void resetTalkChoices() {
  gPurchase = {};
  gSpyPrice = -1;
  gLoadFileName[0] = 0;
  gSaveSlot = 0;
  gFirstPlayHint = 1;
  gRestartPrompt = 0;
}

void executeChoice(const char* target) {
  debugLog("Executing choice: '%s'\n", target);
  if (equals(target, "P_acquired_secret")) {
    playSample(SND_WINDOW, 0, 0, 0);
    closeTalkWindow();
    return;
  }
  if (equals(target, "do_menu") && gInGame == 1) {
    executeChoice("do_menu_in_game");
    return;
  }
  if (equals(target, "return_to_game")) {
    playSample(SND_MENU1, 0, 0, 0);
    leaveFor(GUI_MODE_GAMEPLAY);
    return;
  }
  if (equals(target, "restart_game")) {
    playSample(SND_MENU1, 0, 0, 0);
    leaveFor(GUI_MODE_END_OF_LEVEL);
    gRestartRequested = 1;
    gGameResult = 1;
    return;
  }
  switchToPrefixTalker(target);
  if (equals(target, "advisor_report")) {
    if (!gAdvisorHasReport) {
      executeChoice("close_spy");
    } else {
      // With his opening section, as a portrait click opens him; the report then replaces it.
      selectTalker(TALKER_ADVISOR);
      runTalkSection("advisor_report");
    }
    return;
  }
  if (equals(target, gTalkWindow.label)) {
    std::snprintf(gTalkWindow.label, sizeof gTalkWindow.label, "*");
    executeChoice("close_spy");
    return;
  }
  if (equals(target, "multiplayer_address_specified")) {
    char* text = gTalkWindow.choices[0].text;
    const size_t len = std::strlen(text);
    if (len) text[len - 1] = 0;
    if (!talkNetworkAllowed(target)) return;
    gConnectState = CONNECT_NONE;
    joinServer(text);
    awaitLobbyJoin();
    executeChoice("multiplayer_connecting");
    return;
  }
  if (equals(target, "R_run_briefing")) return runFormatted("R_briefing_%d", gdata.level + 1);
  if (equals(target, "advisor_random_funny_fact")) return runFormatted("advisor_funny_fact_%d", 1 + cosmeticRand() % 8);
  if (equals(target, "advisor_goto_level")) {
    // The advisor takes the word without his opening section: on the first level that section is the
    // very one asked for, and it would then count as the section on show and close at once.
    selectTalker(TALKER_ADVISOR, true);
    runFormatted("A_%d", gdata.level + 1);
    setDialogVariable("ADVISOR_WELCOME", 1);
    return;
  }
  if (equals(target, "spy_buy_unit_info")) {
    if (gSpyPrice < 0) gSpyPrice = 400000 + 50000 * (cosmeticRand() % 5);
    executeChoice("spy_price");
    return;
  }
  if (equals(target, "spy_price_accepted")) {
    if (gSpyPrice < 0 || gdata.money < gSpyPrice) {
      executeChoice("spy_no_money");
      return;
    }
    gdata.money -= gSpyPrice;
    gSpyPrice = -1;
    runFormatted("spy_%d", gdata.level + 1);
    setDialogVariable("SPY_BOUGHT", 1);
    return;
  }
  if (beginsWith(target, "buy_")) return purchaseRequest(target);
  if (equals(target, "P_price_accepted")) return completePurchase();
  if (equals(target, "intro")) {
    if (doorIdle()) {
      gFadeDoorBeforeIntro = 1;
      closeDoor();
      gLastSidePlayed = 0;
      gNextBriefingMode = GUI_MODE_INTRO;
    }
    return;
  }
  if (equals(target, "replay_game")) {
    if (doorIdle()) {
      showLevelTitle(-1);
      closeDoor();
      gNextBriefingMode = GUI_MODE_MULTIPLAYER;
    }
    return;
  }
  if (contains(target, "load_game_")) {
    const int slot = slotAfter(target, "load_game_");
    if (!slot) {
      debugLog("Load %s: not a save slot number\n", target);
      return;
    }
    const std::string path = saveSlotPath(slot);
    std::snprintf(gLoadFileName, sizeof gLoadFileName, "%s", path.c_str());
    if (doorIdle()) {
      closeDoor();
      gNextBriefingMode = GUI_MODE_LOADGAME;
    }
    return;
  }
  if (contains(target, "save_game_")) {
    const int slot = slotAfter(target, "save_game_");
    if (!slot) {
      debugLog("Save %s: not a save slot number\n", target);
      return;
    }
    gSaveSlot = slot;
    // The name field starts with the slot's name to edit; an empty or damaged slot's mark is no name.
    const std::string name = getSaveName(saveSlotPath(slot).c_str());
    const bool placeholder = name == EMPTY_SLOT_NAME || name == DAMAGED_SLOT_NAME;
    std::snprintf(gLoadFileName, sizeof gLoadFileName, "%s", placeholder ? "" : name.c_str());
    executeChoice("choose_save_name");
    return;
  }
  if (equals(target, "do_save")) {
    // The typed name without its cursor; the edit field never holds more than the name keeps.
    const char* typed = gTalkWindow.choices[0].text;
    size_t len = strnlen(typed, sizeof gTalkWindow.choices[0].text);
    if (len) --len;
    if (len > sizeof gLoadFileName - 1) len = sizeof gLoadFileName - 1;
    std::memcpy(gLoadFileName, typed, len);
    gLoadFileName[len] = 0;
    bool saved = false;
    if (gSaveSlot >= 1 && gSaveSlot <= SAVE_SLOT_COUNT)
      saved = saveGame(saveSlotPath(gSaveSlot).c_str(), gLoadFileName);
    else
      debugLog("Save: no slot chosen\n");
    if (saved) {
      executeChoice("save_done");
      return;
    }
    // A file that could not be written (a full disk, a write-protected slot) is never told as saved: the
    // robo says so, or, in talk files without that section, offers the slots again.
    executeChoice("save_failed");
    if (!equals(gTalkWindow.label, "save_failed")) executeChoice("save_menu");
    return;
  }
  if (contains(target, "initialize_multiplayer")) {
    consolePrintf("initialize_multiplayer\n");
    requestMultiplayerInit();
    return;
  }
  if (contains(target, "multiplayer_cts")) {
    int n = 0;
    std::sscanf(std::strstr(target, "multiplayer_cts"), "multiplayer_cts%d", &n);
    // Only an entry of the last search's list is joined; any other number has nothing to connect to.
    if (talkNetworkAllowed(target)) {
      gConnectState = CONNECT_NONE;
      if (joinFoundServer(n)) {
        awaitLobbyJoin();
        executeChoice("multiplayer_connecting");
      }
      else debugLog("Join found server %d: no such server\n", n);
    }
  }
  if (equals(target, "menu") && gCurrentTalker != TALKER_ROBO) {
    selectTalker(TALKER_ROBO);
    return;
  }
  if (equals(target, "menu") && gRestartPrompt) {
    gRestartPrompt = 0;
    executeChoice("prompt_for_restart");
    return;
  }
  if (equals(target, "lowquality")) {
    gLowQuality = gLowQuality ? 0 : 1;
    return;
  }
  if (equals(target, "sound_reverse")) {
    reverse_stereo = reverse_stereo ? 0 : 1;
    return;
  }
  // The quits close the door only when it is still, but the quit is asked for either way (as the
  // other leaving choices do): the briefing leaves once the door is closed.
  if (equals(target, "do_quit") || equals(target, "do_quit_2")) {
    if (doorIdle()) {
      showLevelTitle(-1);
      closeDoor();
    }
    if (equals(target, "do_quit_2")) gQuitToLauncher = 1;
    gNextBriefingMode = GUI_MODE_QUIT;
  }
  if (equals(target, "play_level")) return playLevel();
  if (equals(target, "quit_game")) {
    if (doorIdle()) {
      closeDoor();
      showLevelTitle(-1);
    }
    gNextBriefingMode = GUI_MODE_QUIT;
    return;
  }
  if (equals(target, "do_newgame")) {
    if (doorIdle()) closeDoor();
    abortGame();
    gFadeDoorBeforeIntro = 1;
    gNextBriefingMode = GUI_MODE_INTRO;
    gLastSidePlayed = 0;
  }
  if (equals(target, "run_multiplayer")) return runMultiplayer();
  runTalkSection(target);
}
