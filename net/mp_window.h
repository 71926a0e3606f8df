// The multiplayer set-up window: its state and input, the chat history, mp.dat, the game parameters text,
// its drawing. Everything here runs on the main thread; the lobby client's news reaches it through
// pollMultiplayerMenu.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/input.h"

constexpr int MP_NAME_EDIT_SIZE = 32;
constexpr int MP_SAY_EDIT_SIZE = 100;
constexpr int MP_NAME_CHARS = 15;  // the cursor included
constexpr int MP_SAY_CHARS = 70;
extern char gNameEdit[MP_NAME_EDIT_SIZE];
extern char gCommittedName[MP_NAME_EDIT_SIZE];
extern char gSayEdit[MP_SAY_EDIT_SIZE];
extern int32_t gActiveEditField;  // -1 none, 0 name, 1 say
extern int32_t gLocalSide;
extern int32_t gLocalReady;

constexpr int CHAT_HISTORY_LINES = 10;
constexpr int CHAT_NAME_SIZE = 30;
constexpr int CHAT_TEXT_SIZE = 80;
struct ChatHistoryRecord {
  int32_t count;
  struct Line {
    int32_t sender;
    char name[CHAT_NAME_SIZE];
    char text[CHAT_TEXT_SIZE];
  } lines[CHAT_HISTORY_LINES];
};
extern ChatHistoryRecord ChatHistory;

extern char gMultiplayerMapName[64];
extern int32_t gMultiplayerUnits;     // 0..2
extern int32_t gMultiplayerBoosters;  // 0..3
extern int32_t gMultiplayerFunds;     // 500..10000 in steps of 500
constexpr int GAME_PARAMETERS_SIZE = 512;
extern char GameParameters[GAME_PARAMETERS_SIZE];
// Set by buildGameParameters; the host's lobby client sends PARM and clears it (defined with the client).
extern std::atomic<int32_t> gGameParametersChanged;

// The window's layout and input limits.
extern int32_t mpg_start_y, mpg_players_text_y, mpg_players_text_dy, mpg_players_text_x1, mpg_players_text_x2,
    mpg_players_text_x3, mpg_players_text_x4, mpg_chat_title_x2, mpg_chat_title_y2, mpg_players_color_x1,
    mpg_players_color_x2, mpg_players_color_y1, mpg_players_color_y2, mpg_say_x, mpg_say_y, mpg_num_chat_lines,
    mpg_chat_org_x, mpg_chat_org_y, mpg_chat_dy, mpg_connected_players_x, mpg_connected_players_y, mpg_map_x,
    mpg_map_y, mpg_map2_x, mpg_map2_y, mpg_funds_x, mpg_funds_y, mpg_funds2_x, mpg_funds2_y, mpg_units_x,
    mpg_units_y, mpg_units2_x, mpg_units2_y, mpg_boosters_x, mpg_boosters_y, mpg_boosters2_x, mpg_boosters2_y,
    mpg_side_x, mpg_side_y, mpg_side2_x, mpg_side2_y, mpg_name_x, mpg_name_y, mpg_name2_x, mpg_name2_y, mpg_ready_x,
    mpg_ready_y, mpg_left_arrows, mpg_right_arrows, mpg_allowed_name_size, mpg_allowed_say_size, mpg_stats_size_x,
    mpg_stats_size_y, mpg_stats_x1, mpg_stats_x2, mpg_stats_x3, mpg_stats_y1, mpg_stats_y2;
extern uint8_t mpg_players_frame[3], mpg_chat_text_color[3];

// Where the window's texts are measured for the width limits (the fonts' own widths; tests replace it).
extern int (*gMpTextWidth)(const char* text);

void selectEditField(int n);
void toggleLocalSide();
// A chat line from the lobby: sender is the entry number in the player list (0..3), text cut to a row.
void addChatHistory(int sender, const char* text);
void invalidateMultiplayerWindow();
// One input message of the open window; 0 after Escape, else 1.
int multiplayerWindowMessage(const InputMessage& msg);
// The lobby client's report (gConnectState) taken and reset in one step and acted on.
void actOnConnectState();

// mp.dat: the local player's name (line 1) and side (line 2). Parses the bytes of the file; *name gets
// the name cut to the buffer (empty when the line is empty), *side is left alone unless line 2 holds 0 or 1.
void parseMpDat(const char* bytes, size_t size, char* name, size_t nameSize, int32_t* side);
void loadMpDat();
// The name and side mp.dat gives (language text 1117 for a missing name; the side as it was when the
// file gives none).
void readMpDat(char* name, size_t nameSize, int32_t* side);
// Writes the committed name and the side into mp.dat, so that the next lobby opens with them.
void saveMpDat();
void buildGameParameters();
// Setting steps (forward true) of the host's settings rows.
void stepMultiplayerUnits(bool forward);
void stepMultiplayerBoosters(bool forward);
void stepMultiplayerFunds(bool forward);
void stepMultiplayerMap(bool forward);

// "x <= mx < x + w and y - 15 <= my < y + 3": a row of small text at baseline y.
bool hitTestText(int mx, int my, int x, int y, int w);
void drawShadowText(int x, int y, const char* text, int font, int stippled);
void drawShadowTextCentred(int x, int y, const char* text, int font, int stippled);
void drawMultiplayerWindow();
// The map row's line as the window draws it: the chosen map's title and player limit.
void multiplayerMapLine(char* out, size_t size);

// Returns the window's state to its start (tests, a new run).
void resetMultiplayerWindowForTests();
