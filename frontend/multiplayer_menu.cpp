// The multiplayer menu screens. The network threads never switch screens: pollMultiplayerMenu (called by
// the menu loop on the main thread) turns their reports into the screens below.
#include "frontend/multiplayer_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "battlefield/level.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/modes.h"
#include "frontend/menu.h"
#include "frontend/menu_screens.h"
#include "frontend/talk_script.h"
#include "battlefield/level_data.h"
#include "net/lobby.h"
#include "net/lobby_game.h"
#include "net/mp_window.h"
#include "ui/door.h"

char gServerName[SERVER_NAME_SIZE] = "";
char gServerNames[SERVER_LIST_SIZE][SERVER_LIST_NAME_SIZE] = {};
int32_t gFoundServerCount = 0;

namespace {
const char* gServerNamePointers[SERVER_LIST_SIZE] = {};

void onHostGame(MenuItem*) { hostGame(); }
void onJoinGame(MenuItem*) { showJoinMenu(); }
// What the network threads may still report to: only the screen that waits for it takes the report.
enum WaitingScreen { WAIT_NONE, WAIT_SEARCH, WAIT_CONNECT, WAIT_WINDOW };
WaitingScreen gWaiting = WAIT_NONE;
// A search the talk scripts started (LOOKFORSERVERS) shows its outcome as the menu's own search does.
bool gTalkSearch = false;

void onBack(MenuItem*) { leaveMultiplayerScreens(); }
void onSpecifyServer(MenuItem*) { showServerNameScreen(); }
void onSearch(MenuItem*) { startServerSearch(); }
void onConnect(MenuItem*) { connectToServerName(); }
void onLeaveLobby(MenuItem*) { leaveLobby(); }

const MenuItemDef MULTIPLAYER_ITEMS[3] = {
    {320, 32, "HOST GAME", onHostGame, 1}, {320, 0, "JOIN A GAME", onJoinGame, 1}, {320, 0, "EXIT", onBack, 1}};
const MenuItemDef JOIN_ITEMS[3] = {
    {320, 32, "SPECIFY SERVER", onSpecifyServer, 1}, {320, 0, "SEARCH", onSearch, 0}, {320, 0, "EXIT", onBack, 1}};
const MenuItemDef SERVER_NAME_ITEMS[2] = {{320, 64, "CONNECT", onConnect, 1}, {320, 0, "EXIT", onBack, 0}};
const MenuItemDef WINDOW_ITEMS[2] = {{320, 0, "MULTIPLAYER", nullptr, 1}, {320, 320, "EXIT", onLeaveLobby, 1}};
const MenuItemDef CANCEL_ITEMS[1] = {{320, 320, "CANCEL", onBack, 1}};

// The frame of the message screens and of the server list, and the set-up window's panel.
int gFrameRows = 0;
void messagePanel() { drawMenuPanel(48, 32, 15, gFrameRows, ramka_r, ramka_g, ramka_b, ramka_alpha); }
void messageFrame() { drawMenuFrame(48, 32, 15, gFrameRows); }
void useMessageFrame(int rows) {
  gFrameRows = rows;
  gMenuSceneHook = messagePanel;
  gMenuOverlayHook = messageFrame;
}
void windowPanel() { drawMenuPanel(16, 90, 17, 8, ramka_r, ramka_g, ramka_b, ramka_alpha); }

void centredText(const char* text) {
  MenuWidget* w = addMenuWidget('t');
  w->x = 320;
  w->y = 70;
  w->text = text;
}

void openWindowScreen() {
  SetMenu(2, WINDOW_ITEMS, 2);
  gWaiting = WAIT_WINDOW;
  gMpWindowActive = 1;
}

void fillWindow() {
  loadMpDat();
  gMenuSceneHook = windowPanel;
  gMenuOverlayHook = drawMultiplayerWindow;
}

void openWindow() {
  openWindowScreen();
  fillWindow();
}
}  // namespace

void showMultiplayerMenu() { SetMenu(3, MULTIPLAYER_ITEMS, 2); }
void showJoinMenu() { SetMenu(3, JOIN_ITEMS, 2); }

void hostGame() {
  gConnectState = CONNECT_NONE;
  openWindowScreen();
  // The lobby server anew for four players (a server or client of an earlier lobby is stopped first).
  restartServer();
  if (gConnectState == CONNECT_FAILED) {
    showConnectionFailed();
    return;
  }
  fillWindow();
}

void startServerSearch() {
  SetMenu(0, nullptr, 2);
  gWaiting = WAIT_SEARCH;
  gTalkSearch = false;
  lookForServers();
  centredText("Looking for servers...");
  useMessageFrame(0);
}

void showNoServersScreen() {
  SetMenu(1, CANCEL_ITEMS, 2);
  centredText("No servers found.");
  useMessageFrame(0);
}

void showServerListScreen() {
  SetMenu(1, CANCEL_ITEMS, 2);
  clearMenuWidgets();
  char names[FOUND_SERVERS_MAX][SERVER_NAME_MAX + 1];
  gFoundServerCount = getFoundServerNames(names, FOUND_SERVERS_MAX);
  // Host names arrive in 30-byte fields; the list rows hold 49 characters.
  for (int i = 0; i < gFoundServerCount; ++i) std::snprintf(gServerNames[i], SERVER_LIST_NAME_SIZE, "%.*s", SERVER_NAME_MAX, names[i]);
  for (int i = 0; i < SERVER_LIST_SIZE; ++i) gServerNamePointers[i] = gServerNames[i];
  centredText("Choose server to connect to:");
  MenuWidget* list = addMenuWidget('l');
  list->x = 200;
  list->x2 = 440;
  list->y = 100;
  list->rowHeight = opt_dy;
  list->count = gFoundServerCount;
  list->entries = gServerNamePointers;
  list->onClick = connectToListedServer;
  useMessageFrame(10);
}

void connectToListedServer(int row) {
  gConnectState = CONNECT_NONE;
  if (!joinFoundServer(row)) return;
  SetMenu(0, nullptr, 2);
  gWaiting = WAIT_CONNECT;
  centredText("Connecting...");
  useMessageFrame(0);
}

void serverNameChar(int character) {
  const size_t n = std::strlen(gServerName);
  if (character >= 32 && n < SERVER_NAME_CHARS) {
    gServerName[n] = static_cast<char>(character);
    gServerName[n + 1] = '\0';
  }
}

void serverNameKey(int key) {
  const size_t n = std::strlen(gServerName);
  if (key == 8 && n > 0) gServerName[n - 1] = '\0';
  else if (key == 27) returnToMainMenu();
  else if (key == 13 && n > 0) connectToServerName();
}

void showServerNameScreen() {
  SetMenu(2, SERVER_NAME_ITEMS, 2);
  clearMenuWidgets();
  {
    IniFile ini("korvane.ini");
    ini.SelectSection("Multiplayer");
    // The stored name is taken whole, as far as the field holds it; only typing stops at 40 characters.
    ini.GetString("ServerName", gServerName, SERVER_NAME_SIZE, "127.0.0.1");
  }
  MenuWidget* label = addMenuWidget('T');
  label->x = 90;
  label->y = 68;
  label->text = "Server to connect to:";
  MenuWidget* field = addMenuWidget('Y');
  field->x = 300;
  field->y = 68;
  field->text = gServerName;
  useMessageFrame(0);
  gMenuCharHook = serverNameChar;
  gMenuKeyHook = serverNameKey;
}

void connectToServerName() {
  if (!gServerName[0]) return;
  WriteIniString("korvane.ini", "Multiplayer", "ServerName", gServerName);
  gConnectState = CONNECT_NONE;
  joinServer(gServerName);
  gMenuFadeEnabled = 0;
  SetMenu(0, nullptr, 2);
  gMenuFadeEnabled = 1;
  gWaiting = WAIT_CONNECT;
  centredText("Connecting...");
  useMessageFrame(0);
}

void leaveLobby() { requestLobbyLeave(); }

void restartServer() {
  debugLog("Aborting server 1\n");
  requestLobbyLeave();
  startServer(4);
}

void showMultiplayerWindow() {
  gMenuFadeEnabled = 0;
  openWindow();
  // Opening sets the map to "dm1"; a joining machine shows the settings the host's parameters gave
  // (its first list brought them), the map the game will be played on among them.
  showLobbySettingsInWindow();
}

void awaitLobbyJoin() { gWaiting = WAIT_CONNECT; }

void showConnectionFailed() {
  gWaiting = WAIT_NONE;
  stopServer();
  gMenuFadeEnabled = 0;
  SetMenu(1, CANCEL_ITEMS, 2);
  centredText("Connection failed. Try again.");
  useMessageFrame(0);
}

void showNetworkStartRefused(const std::string& reason) {
  // The widgets keep pointers: the lines live here until the next refusal.
  static std::string lines[4];
  gWaiting = WAIT_NONE;
  stopServer();
  gMenuFadeEnabled = 0;
  SetMenu(1, CANCEL_ITEMS, 2);
  lines[0] = "The network game did not start.";
  int count = 1;
  for (size_t at = 0; at <= reason.size() && count < 4; ++count) {
    const size_t end = std::min(reason.find('\n', at), reason.size());
    lines[count] = reason.substr(at, end - at);
    at = end + 1;
  }
  for (int i = 0; i < count; ++i) {
    MenuWidget* w = addMenuWidget('t');
    w->x = 320;
    w->y = 70 + 24 * i;
    w->text = lines[i].c_str();
  }
  useMessageFrame(count > 1 ? count - 1 : 0);
}

void showConnectionAborted() {
  gWaiting = WAIT_NONE;
  stopServer();
  SetMenu(1, CANCEL_ITEMS, 2);
  centredText("Connection aborted.");
  useMessageFrame(0);
}

int enterMultiplayerMode() {
  gWaiting = WAIT_NONE;
  getDialogVariable("MULTIPLAYER_NUM_PLAYERS");
  showLevelTitle(-3);
  closeDoor();
  gMenuNextMode = GUI_MODE_MULTIPLAYER;
  return GUI_MODE_MULTIPLAYER;
}

void leaveMultiplayerScreens() {
  // Whatever the lobby was doing for these screens ends with them, its news not yet taken included.
  gWaiting = WAIT_NONE;
  gTalkSearch = false;
  stopSearch();
  if (clientThreadRunning()) stopClient();
  stopServer();
  takeLobbyEvents();
  gConnectState = CONNECT_NONE;
  returnToMainMenu();
}

void lookForServersForTalk() {
  gTalkSearch = true;
  lookForServers();
}

void pollMultiplayerMenu() {
  // A network start the lobby led to and that was refused says why, back in the menu.
  const std::string refusal = takeNetworkStartRefusal();
  if (!refusal.empty()) showNetworkStartRefused(refusal);
  if (gTalkSearch && gWaiting != WAIT_SEARCH) {
    const int outcome = takeSearchOutcome();
    if (outcome != 0) gTalkSearch = false;
    if (outcome == 1) showServerListScreen();
    else if (outcome == 2) showNoServersScreen();
  }
  // The lobby client's news is taken whoever started its join: the menu's screens or the talk choices.
  for (const LobbyEvent& e : takeLobbyEvents()) {
    if (e.kind == LobbyEvent::CHAT) {
      addChatHistory(e.sender, e.text.c_str());
    } else if (e.kind == LobbyEvent::PARAMETERS) {
      gIsLobbyServer = gIsLobbyHost ? 1 : 0;
      parseGameParameters(e.text.c_str());
      showLobbySettingsInWindow();
    } else if (e.kind == LobbyEvent::OPEN_WINDOW) {
      // A joining machine learns the lobby's size from its first list; the talk scripts read it.
      // Opening the window queues the player's HELO.
      setDialogVariable("MULTIPLAYER_NUM_PLAYERS", e.players);
      showMultiplayerWindow();
    }
  }
  if (gWaiting == WAIT_NONE) return;
  if (gWaiting == WAIT_SEARCH) {
    const int outcome = takeSearchOutcome();
    if (outcome == 1) {
      gWaiting = WAIT_NONE;
      showServerListScreen();
    } else if (outcome == 2) {
      gWaiting = WAIT_NONE;
      showNoServersScreen();
    }
    return;
  }
  // The report of the lobby client's end switches the screen whether or not a message came.
  if (gConnectState.load() != CONNECT_NONE) actOnConnectState();
}
