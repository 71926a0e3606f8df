// The multiplayer menu screens: host, join by search or by name, the messages of the connection, the
// set-up window's menu and the way into the network game.
#pragma once
#include <cstdint>
#include <string>

void showMultiplayerMenu();
void showJoinMenu();
void hostGame();
void startServerSearch();
// The talk scripts' search (LOOKFORSERVERS): its outcome opens the server list or "No servers found."
// as the menu's own search does, without the "Looking for servers..." screen.
void lookForServersForTalk();
void showServerNameScreen();
void connectToServerName();
void connectToListedServer(int row);
void leaveLobby();
// Ends this machine's lobby session and starts a new lobby server for four players, hosted here.
void restartServer();
// Opened on the main thread when the lobby client or the search reports (pollMultiplayerMenu).
void showServerListScreen();
void showNoServersScreen();
void showMultiplayerWindow();
// A join started elsewhere (the talk choices): these screens take its report as they take their own's
// ("Connection failed. Try again.", "Connection aborted.", the game's start).
void awaitLobbyJoin();
void showConnectionFailed();
void showConnectionAborted();
// The lobby's game did not start on this machine: the reason (lines split by '\n') and CANCEL.
void showNetworkStartRefused(const std::string& reason);
int enterMultiplayerMode();

constexpr int SERVER_NAME_SIZE = 100;
constexpr int SERVER_NAME_CHARS = 40;
extern char gServerName[SERVER_NAME_SIZE];
constexpr int SERVER_LIST_SIZE = 100;
constexpr int SERVER_LIST_NAME_SIZE = 50;
extern char gServerNames[SERVER_LIST_SIZE][SERVER_LIST_NAME_SIZE];
extern int32_t gFoundServerCount;
// The server-name screen's typing (what its char and key hooks do).
void serverNameChar(int character);
void serverNameKey(int key);
// Back to the main menu, ending the search, the lobby client and the server of these screens.
void leaveMultiplayerScreens();
// Called by the menu loop on the main thread before each message and frame: hands the lobby client's and
// the search's news to the screens (chat, new parameters, the window to open, search results, the end).
void pollMultiplayerMenu();
