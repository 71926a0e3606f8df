// The talk scripts' road into the network game: their commands and choices host a lobby, search the
// loopback "LAN", list what was found, join it, name the lobby's players and ask for the set-up, all on
// this file's own ports.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "battlefield/level_data.h"
#include "core/console.h"
#include "core/log.h"
#include "core/startup.h"
#include "frontend/menu.h"
#include "frontend/multiplayer_menu.h"
#include "frontend/talk_choices.h"
#include "frontend/talk_script.h"
#include "frontend/talk_window.h"
#include "net/lobby.h"
#include "net/lobby_game.h"
#include "net/mp_window.h"
#include "platform/input.h"
#include "tests/frontend/loopback_lobby.h"
#include "tests/support/test_support.h"
#include "ui/door.h"

namespace {
constexpr int REPLIER_PORT = 26900;

// Waits up to ten seconds for the condition, polling (a machine kept busy by other work included).
template <typename Condition>
bool within(Condition done) {
  return pollUntil(10000, done);
}

std::string printedLines() {
  std::string out;
  for (int i = 0; i < gConsoleLine; ++i)
    if (gConsoleLog[i][0]) out += std::string(gConsoleLog[i]) + "\n";
  return out;
}

class TalkNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    useLoopbackLobby(REPLIER_PORT, 100);
    LobbyTimings t;
    t.messageTimeoutMs = 400;
    t.closeDelayMs = 100;
    t.listenCloseDelayMs = 100;
    t.connectTimeoutMs = 1000;
    setLobbyTimings(t);
    std::snprintf(gLocalHostName, sizeof gLocalHostName, "%s", "talkhost");
    resetDoor();
    resetTalkChoices();
    resetTalkWindow();
    clearDialogVariables();
    gTalkWindow = TalkWindow{};
    dir_.write("a-presid.dlg",
               ":host\nNOBODY\nSTARTSERVER\n\n"
               ":search\nNOBODY\nLOOKFORSERVERS\n\n"
               ":servers\nNOBODY\nLISTSERVERS\n\n"
               ":client\nNOBODY\nSTARTCLIENT\n\n"
               ":names\nNOBODY\nLISTPLAYERS2\n\n"
               ":more_names\nNOBODY\nLISTPLAYERS2\n\n"
               ":multiplayer_connecting\nTALKER\nConnecting...\n\n");
  }
  void TearDown() override {
    resetMenuForTests();
    gFoundServerCount = 0;
    endLoopbackLobby();
    setLobbyTimings(LobbyTimings{});
    setLobbySnapshotForTests(LobbySnapshot{});
    gLocalHostName[0] = 0;
    clearDialogVariables();
    resetTalkChoices();
    resetDoor();
  }
  static bool lobbyHolds(int players) {
    LobbyEntry slots[LOBBY_SLOTS];
    bool open[LOBBY_SLOTS];
    lobbyServerSlots(slots, open);
    int n = 0;
    for (bool o : open) n += o ? 1 : 0;
    return n == players;
  }
  ScopedTempDir dir_;
};

TEST_F(TalkNetwork, HostSearchListAndJoinTheFoundServer) {
  ASSERT_TRUE(startReplier());
  executeChoice("host");
  EXPECT_EQ(gServerRunning.load(), 1) << "STARTSERVER starts the lobby server";
  EXPECT_EQ(gIsLobbyHost.load(), 1);
  EXPECT_EQ(gLobbyMaxPlayers.load(), 4);
  EXPECT_TRUE(within([] { return lobbyHolds(1); })) << "the host's own client joins its lobby";

  executeChoice("search");
  int outcome = 0;
  EXPECT_TRUE(within([&] { return (outcome = takeSearchOutcome()) != 0; }));
  EXPECT_EQ(outcome, 1) << "LOOKFORSERVERS finds the server on loopback";

  executeChoice("servers");
  ASSERT_EQ(gTalkWindow.choiceCount, 1) << "LISTSERVERS: one choice per found server";
  EXPECT_STREQ(gTalkWindow.choices[0].text, "talkhost");
  EXPECT_STREQ(gTalkWindow.choices[0].target, "multiplayer_cts 00");

  // Choosing it joins that server: this process's client now connects as a guest.
  executeChoice(gTalkWindow.choices[0].target);
  EXPECT_EQ(gIsLobbyHost.load(), 0);
  EXPECT_STREQ(gTalkWindow.label, "multiplayer_connecting");
  EXPECT_TRUE(within([] { return lobbySnapshot().listsReceived > 0; })) << "the guest gets the lobby's list";
  EXPECT_TRUE(within([] { return lobbyHolds(1); }));
}

// The menu's HOST GAME starts the lobby server anew through the same restart as the scripts' STARTSERVER:
// "Aborting server 1", a lobby for four, the host's own client in it, and the set-up window.
TEST_F(TalkNetwork, HostGameRestartsTheServerForFour) {
  closeDebugLogsForTests();
  openDebugLogs();
  resetMenuForTests();
  hostGame();
  EXPECT_EQ(gServerRunning.load(), 1);
  EXPECT_EQ(gLobbyMaxPlayers.load(), 4);
  EXPECT_EQ(gMpWindowActive, 1);
  EXPECT_TRUE(within([] { return lobbyHolds(1); }));
  closeDebugLogsForTests();
  EXPECT_NE(dir_.read("DEBUG.LOG").find("Aborting server 1\n"), std::string::npos);
  gMpWindowActive = 0;
  resetMenuForTests();
}

// HOST GAME shows the set-up window's screen first (its fade runs while no server of it runs yet) and
// then starts the lobby server; the window's own drawing and messages follow once the server runs.
TEST_F(TalkNetwork, HostGameOpensTheWindowBeforeTheServerStarts) {
  // The flat menu picture (a tiny one) that the fade's frames show.
  std::string tga(18, '\0');
  tga[2] = 2, tga[12] = 2, tga[14] = 2, tga[16] = 24;
  tga += std::string(2 * 2 * 3, '\x40');
  dir_.write("effect/softmenu.tga", tga);
  freeMenuTiles();
  resetMenuForTests();
  ASSERT_EQ(gServerRunning.load(), 0);
  static std::vector<int> serverDuringFade;
  serverDuringFade.clear();
  // The screen before: its scene hook is drawn by the frames of the fade-out.
  gMenuSceneHook = [] { serverDuringFade.push_back(gServerRunning.load()); };
  const float savedSpeed = menu_fade_speed;
  menu_fade_speed = 0.5f;
  gMenuFadeEnabled = 1;
  hostGame();
  ASSERT_EQ(serverDuringFade.size(), 2u) << "the fade-out's two frames";
  for (const int running : serverDuringFade) EXPECT_EQ(running, 0) << "the server started before the screen";
  EXPECT_EQ(gServerRunning.load(), 1);
  EXPECT_EQ(gMpWindowActive, 1);
  EXPECT_EQ(gMenuOverlayHook, &drawMultiplayerWindow);
  EXPECT_EQ(gMenuItemCount, 2);
  menu_fade_speed = savedSpeed;
  gMpWindowActive = 0;
  resetMenuForTests();
  freeMenuTiles();
}

// The menu's texts and the entries of its list, as the player sees them.
std::string menuShows();

// Escape asks the lobby client to leave; the end of its connection switches the screen with no further
// input (a player who does not touch the mouse is not left in a window whose connection has ended).
TEST_F(TalkNetwork, TheEndOfTheConnectionSwitchesTheScreenWithoutInput) {
  resetMenuForTests();
  hostGame();
  ASSERT_TRUE(within([] {
    pollMultiplayerMenu();
    return gMpWindowActive == 1 && lobbyHolds(1);
  }));
  multiplayerWindowMessage(InputMessage{MSG_KEYDOWN, static_cast<uint32_t>(KEY_ESCAPE), 0, 0});
  EXPECT_EQ(gLobbyRequest.load(), 1);
  EXPECT_TRUE(within([] {
    pollMultiplayerMenu();
    return menuShows().find("Connection aborted.") != std::string::npos;
  })) << menuShows();
  EXPECT_EQ(gConnectState.load(), CONNECT_NONE);
  gMpWindowActive = 0;
  resetMenuForTests();
}

std::string menuShows() {
  std::string out;
  for (int i = 0; i < MenuTextWindow.count; ++i) {
    const MenuWidget& w = MenuTextWindow.widgets[i];
    if (w.kind == 't' && w.text) out += std::string(w.text) + "\n";
    if (w.kind == 'l')
      for (int r = 0; r < w.count; ++r) out += "- " + std::string(w.entries[r]) + "\n";
  }
  return out;
}

// A search the talk scripts start ends in a screen, as the menu's own does: the server list when one
// was found, else "No servers found.".
TEST_F(TalkNetwork, ATalkSearchShowsItsOutcome) {
  ASSERT_TRUE(startReplier());
  executeChoice("search");  // no lobby listens: the replier answers no search
  EXPECT_TRUE(within([] {
    pollMultiplayerMenu();
    return menuShows().find("No servers found.") != std::string::npos;
  })) << menuShows();
  resetMenuForTests();

  executeChoice("host");
  ASSERT_TRUE(within([] { return lobbyHolds(1); }));
  executeChoice("search");
  EXPECT_TRUE(within([] {
    pollMultiplayerMenu();
    return menuShows().find("Choose server to connect to:") != std::string::npos;
  })) << menuShows();
  EXPECT_EQ(menuShows(), "Choose server to connect to:\n- talkhost\n");
  EXPECT_EQ(gFoundServerCount, 1);
}

// Leaving the multiplayer screens (EXIT, CANCEL) ends the lobby that was started for them: a server left
// behind would keep its port and answer other machines' searches with a lobby whose host has gone.
TEST_F(TalkNetwork, LeavingTheMultiplayerScreensEndsTheirLobby) {
  dir_.write("korvane.ini", "[Multiplayer]\nServerName=talkhost\n");
  ASSERT_TRUE(startReplier());
  const struct {
    const char* screen;
    void (*open)();
    const char* item;
  } cases[] = {
      {"multiplayer menu", showMultiplayerMenu, "EXIT"},
      {"join menu", showJoinMenu, "EXIT"},
      {"server name", showServerNameScreen, "EXIT"},
      {"no servers", showNoServersScreen, "CANCEL"},
      {"server list", showServerListScreen, "CANCEL"},
      {"connection failed", showConnectionFailed, "CANCEL"},
      {"connection aborted", showConnectionAborted, "CANCEL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screen);
    resetMenuForTests();
    executeChoice("host");
    ASSERT_TRUE(within([] { return lobbyHolds(1); }));
    c.open();
    MenuItem* leave = nullptr;
    for (int i = 0; i < gMenuItemCount; ++i)
      if (!std::strcmp(gMenuItems[i]->label, c.item)) leave = gMenuItems[i];
    ASSERT_NE(leave, nullptr);
    ASSERT_NE(leave->onClick, nullptr);
    leave->onClick(leave);
    EXPECT_EQ(gServerRunning.load(), 0);
    EXPECT_FALSE(clientThreadRunning());
    // Nobody finds the lobby any more.
    resetMenuForTests();
    executeChoice("search");
    EXPECT_TRUE(within([] {
      pollMultiplayerMenu();
      return menuShows().find("No servers found.") != std::string::npos;
    })) << menuShows();
  }
  resetMenuForTests();
}

TEST_F(TalkNetwork, StartClientHostsForTheDialogsPlayerCount) {
  setDialogVariable("MULTIPLAYER_NUM_PLAYERS", 2);
  executeChoice("client");
  EXPECT_EQ(gServerRunning.load(), 1);
  EXPECT_EQ(gLobbyMaxPlayers.load(), 2) << "STARTCLIENT's server takes MULTIPLAYER_NUM_PLAYERS";
  EXPECT_EQ(gIsLobbyHost.load(), 1);
  EXPECT_TRUE(within([] { return lobbyHolds(1); }));
  // A second start replaces the lobby rather than failing on the bound port.
  executeChoice("host");
  EXPECT_EQ(gServerRunning.load(), 1);
  EXPECT_EQ(gLobbyMaxPlayers.load(), 4);
  EXPECT_TRUE(within([] { return lobbyHolds(1); }));
}

TEST_F(TalkNetwork, TypedAddressJoinsWithoutTheEditCursor) {
  ASSERT_TRUE(startServerThreadOnly(4));
  std::snprintf(gTalkWindow.choices[0].text, sizeof gTalkWindow.choices[0].text, "127.0.0.1_");
  executeChoice("multiplayer_address_specified");
  EXPECT_STREQ(gTalkWindow.label, "multiplayer_connecting");
  EXPECT_TRUE(within([] { return lobbyHolds(1); })) << "the typed address, cursor dropped, was joined";
  EXPECT_EQ(gIsLobbyHost.load(), 0);
}

TEST_F(TalkNetwork, UnknownFoundServerIsNotJoined) {
  // No search has found anything: the number names no server, so no connection starts.
  executeChoice("multiplayer_cts 03");
  EXPECT_FALSE(clientThreadRunning());
  EXPECT_STRNE(gTalkWindow.label, "multiplayer_connecting");
}

TEST_F(TalkNetwork, InitializeAsksTheLobbyClient) {
  gLobbyRequest = 0;
  executeChoice("initialize_multiplayer");
  EXPECT_EQ(gLobbyRequest.load(), 11);
}

LobbySnapshot threePlayers() {
  LobbySnapshot lobby;
  const char* names[3] = {"Ada", "Brno", "Cyd"};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(lobby.players[i].name, sizeof lobby.players[i].name, "%s", names[i]);
    lobby.players[i].ready = 1;
    lobby.playerIp[i] = IPV4_LOOPBACK + static_cast<uint32_t>(i);
  }
  lobby.playerCount = 4;
  lobby.listsReceived = 1;
  return lobby;
}

TEST_F(TalkNetwork, ListPlayers2ShowsTheLobbysNames) {
  setLobbySnapshotForTests(threePlayers());
  setDialogVariable("MULTIPLAYER_NUM_PLAYERS", 3);
  executeChoice("names");
  ASSERT_EQ(gTalkWindow.choiceCount, 3);
  const char* expected[3] = {"Ada", "Brno", "Cyd"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(gTalkWindow.choices[i].text, expected[i]) << i;
    EXPECT_STREQ(gTalkWindow.choices[i].target, "nnnn") << i;
  }
  // More rows than the lobby has slots: the rows past them stay empty.
  setDialogVariable("MULTIPLAYER_NUM_PLAYERS", 6);
  executeChoice("more_names");
  ASSERT_EQ(gTalkWindow.choiceCount, 6);
  EXPECT_STREQ(gTalkWindow.choices[3].text, "");
  EXPECT_STREQ(gTalkWindow.choices[5].text, "");
}

TEST_F(TalkNetwork, RunMultiplayerPrintsEachPlayersNameAndAddress) {
  setLobbySnapshotForTests(threePlayers());
  setDialogVariable("MULTIPLAYER_NUM_PLAYERS", 3);
  resetConsole();
  executeChoice("run_multiplayer");
  EXPECT_EQ(printedLines(),
            "Running multiplayer game...\nNumber of players 3\n0. Ada 127.0.0.1\n1. Brno 127.0.0.2\n"
            "2. Cyd 127.0.0.3\n");
  // A count beyond the lobby's four slots prints the slots only.
  setDialogVariable("MULTIPLAYER_NUM_PLAYERS", 7);
  resetConsole();
  executeChoice("run_multiplayer");
  EXPECT_NE(printedLines().find("3.  0.0.0.0\n"), std::string::npos);
  EXPECT_EQ(printedLines().find("4. "), std::string::npos);
}
}  // namespace

namespace {
// The joining machine's set-up window: reached through the menu's SPECIFY SERVER or the talk choices, it
// opens on the lobby's first list, shows the host's settings and sends the player's name.
class LobbyJoin : public TalkNetwork {
 protected:
  void SetUp() override {
    TalkNetwork::SetUp();
    // Ports of this suite's own: CTest runs the suites side by side.
    useLoopbackLobby(26910, 100);
    resetMenuForTests();
    resetMultiplayerWindowForTests();
    clearPendingLobbyOutput();
    savedMaps_ = gMpMaps;
    savedMapCount_ = gMpMapCount;
    gMpMaps.clear();
    const struct {
      const char* name;
      const char* title;
      int players;
    } maps[] = {{"dm1", "Four Corners", 4}, {"dm2", "River Duel", 2}};
    for (const auto& m : maps) {
      MpMapEntry e;
      e.name = m.name;
      e.title = m.title;
      e.maxPlayers = m.players;
      gMpMaps.push_back(e);
    }
    gMpMapCount = 2;
    dir_.write("mp.dat", "Joiner\n1\n");
    dir_.write("korvane.ini", "[Multiplayer]\nServerName=127.0.0.1\n");
  }
  void TearDown() override {
    host_.Close();
    leaveMultiplayerScreens();
    resetMenuForTests();
    resetMultiplayerWindowForTests();
    clearPendingLobbyOutput();
    gMpMaps = savedMaps_;
    gMpMapCount = savedMapCount_;
    gMpLevelName[0] = 0;
    gMpSpeed = gMpBoosters = gMpFunds = gMpUnits = 0;
    gIsLobbyServer = 0;
    TalkNetwork::TearDown();
  }
  // A lobby whose host (slot 0, speaking from the lobby's own address) chose the settings.
  void HostLobby(const char* parameters) {
    ASSERT_TRUE(startServerThreadOnly(4));
    host_.BindLocal(IPV4_LOOPBACK);
    ASSERT_TRUE(host_.Connect(NetAddress{IPV4_LOOPBACK, static_cast<uint16_t>(gLobbyPort.load())}, 2000));
    std::vector<uint8_t> out;
    writeLobbyAddress(&out, 0x7F000005u);
    writeLobbyHello(&out, ".", 0, 0);
    writeLobbyHello(&out, "Hostess", 0, 0);
    writeLobbyText(&out, LOBBY_TAG_PARM, parameters);
    ASSERT_TRUE(host_.SendAll(reinterpret_cast<const char*>(out.data()), out.size(), 1000));
    ASSERT_TRUE(within([&] { return lobbyServerParameters() == parameters; }));
  }
  // The name the lobby server holds for the joining player (slot 1).
  static std::string joinerNameAtServer() {
    LobbyEntry slots[LOBBY_SLOTS];
    bool open[LOBBY_SLOTS];
    lobbyServerSlots(slots, open);
    return open[1] ? slots[1].name : "";
  }
  static bool windowOpens() {
    return within([] {
      pollMultiplayerMenu();
      return gMpWindowActive == 1;
    });
  }
  StreamConnection host_;
  std::vector<MpMapEntry> savedMaps_;
  int32_t savedMapCount_ = 0;
};

TEST_F(LobbyJoin, AJoinByAddressOpensTheWindowOnTheHostsSettings) {
  HostLobby("level:dm2,speed:8,boost:2,funds:4500,units:1");
  if (HasFatalFailure()) return;
  showServerNameScreen();
  connectToServerName();
  ASSERT_TRUE(windowOpens()) << menuShows();
  char line[128];
  multiplayerMapLine(line, sizeof line);
  EXPECT_STREQ(line, "River Duel (2)") << "the map row shows the host's map";
  EXPECT_STREQ(gMultiplayerMapName, "dm2");
  EXPECT_EQ(gMultiplayerFunds, 4500);
  EXPECT_EQ(gMultiplayerBoosters, 2);
  EXPECT_EQ(gMultiplayerUnits, 1);
  EXPECT_EQ(getDialogVariable("MULTIPLAYER_NUM_PLAYERS"), 4);
  EXPECT_TRUE(within([] { return joinerNameAtServer() == "Joiner"; })) << joinerNameAtServer();
  // A later list with the same parameters (the joiner's own hello brought one) leaves the map as it is.
  EXPECT_TRUE(within([] {
    pollMultiplayerMenu();
    return lobbySnapshot().listsReceived >= 2;
  }));
  pollMultiplayerMenu();
  EXPECT_STREQ(gMultiplayerMapName, "dm2");
}

// A join through the talk choices, by a typed address or by a found server, opens the window on the
// first list as the menu's join does: the player's name reaches the lobby, and the lobby's size the
// dialog variables.
TEST_F(LobbyJoin, ATalkJoinOpensTheWindowAndSendsThePlayersName) {
  for (const bool found : {false, true}) {
    SCOPED_TRACE(found ? "multiplayer_cts 00" : "multiplayer_address_specified");
    HostLobby("level:dm2,speed:8,boost:0,funds:3000,units:0");
    if (HasFatalFailure()) return;
    clearDialogVariables();
    if (found) {
      ASSERT_TRUE(startReplier());
      executeChoice("search");
      ASSERT_TRUE(within([] { return takeSearchOutcome() == 1; }));
      executeChoice("multiplayer_cts 00");
    } else {
      std::snprintf(gTalkWindow.choices[0].text, sizeof gTalkWindow.choices[0].text, "127.0.0.1_");
      executeChoice("multiplayer_address_specified");
    }
    EXPECT_STREQ(gTalkWindow.label, "multiplayer_connecting");
    ASSERT_TRUE(windowOpens());
    EXPECT_EQ(getDialogVariable("MULTIPLAYER_NUM_PLAYERS"), 4);
    EXPECT_STREQ(gMultiplayerMapName, "dm2");
    EXPECT_TRUE(within([] { return joinerNameAtServer() == "Joiner"; })) << joinerNameAtServer();
    host_.Close();
    leaveMultiplayerScreens();
    resetMenuForTests();
    stopReplier();
  }
}

// A game that the lobby started but this machine refused to play is explained back in the menu, once;
// CANCEL leads back to the main menu.
TEST_F(LobbyJoin, ARefusedStartSaysWhyInTheMenu) {
  refuseNetworkStart("Two players have this machine's address.\nEach game needs an address of its own.");
  refuseNetworkStart("A later reason is not the first.");
  pollMultiplayerMenu();
  EXPECT_EQ(menuShows(),
            "The network game did not start.\nTwo players have this machine's address.\n"
            "Each game needs an address of its own.\n");
  ASSERT_EQ(gMenuItemCount, 1);
  EXPECT_STREQ(gMenuItems[0]->label, "CANCEL");
  resetMenuForTests();
  pollMultiplayerMenu();
  EXPECT_EQ(menuShows(), "") << "shown once";
}

// A talk join that cannot connect says so, as the menu's join does.
TEST_F(LobbyJoin, AFailedTalkJoinShowsConnectionFailed) {
  std::snprintf(gTalkWindow.choices[0].text, sizeof gTalkWindow.choices[0].text, "127.0.0.1_");
  executeChoice("multiplayer_address_specified");  // no lobby listens there
  EXPECT_TRUE(within([] {
    pollMultiplayerMenu();
    return menuShows().find("Connection failed. Try again.") != std::string::npos;
  })) << menuShows();
}
}  // namespace
