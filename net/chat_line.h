// The in-game chat line: C opens it, typed characters go into it, Enter sends it to every player as a
// chat action, Escape abandons it. It works in single-player games too (through the local transport).
#pragma once
#include <cstdint>

constexpr int CHAT_TEXT_SIZE = 128;
// The text always ends with the cursor '_'; a closed or freshly opened line holds "_" alone.
struct ChatInputState {
  char text[CHAT_TEXT_SIZE];
  uint8_t open;
  // Set when the line opens: the character message of the opening key press is not typed.
  uint8_t swallow;
};
extern ChatInputState ChatInput;

extern int32_t chat_x, chat_y, chat_center;

// A key press (virtual-key code) before the game's own keys; true when the line took it. While the
// line is open it takes every key.
bool chatOnKey(uint32_t key);
// A character message (the fonts' 8-bit code page); true when it was typed into the line.
bool chatOnChar(uint32_t code);
void appendChatChar(uint32_t code);
void deleteChatChar();
void sendChatLine();
void closeChatLine();
// The overlay pass: the open line at chat_x, chat_y (centred on chat_x with chat_center).
void drawChatLine();
inline bool chatLineOpen() { return ChatInput.open != 0; }
