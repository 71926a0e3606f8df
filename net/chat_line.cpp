// The in-game chat line's editing, sending and drawing.
#include "net/chat_line.h"

#include <cstring>

#include "core/adjust.h"
#include "logic/actions.h"
#include "logic/transport.h"
#include "platform/input.h"
#include "ui/fonts.h"

// Starts closed, holding only the cursor, with no opening key press pending.
ChatInputState ChatInput = {"_", 0, 0};

int32_t chat_x = 0, chat_y = 0, chat_center = 0;
// The three position values can be set by name through the adjustables.
static IntAdjustable adj_chat_x("chat_x", &chat_x);
static IntAdjustable adj_chat_y("chat_y", &chat_y);
static IntAdjustable adj_chat_center("chat_center", &chat_center);

namespace {
// The key code of C, counted on from KEY_A.
constexpr uint32_t CHAT_OPEN_KEY = KEY_A + ('C' - 'A');
// Typing stops at this width of the text (cursor included) in the small font, whatever font draws it.
constexpr int CHAT_WIDTH_LIMIT = 500;
}  // namespace

bool chatOnKey(uint32_t key) {
  // While the line is open, every key is reported as taken, so none reaches the game, even keys
  // the line ignores.
  if (ChatInput.open) {
    if (key == KEY_ESCAPE) closeChatLine();
    else if (key == KEY_RETURN) sendChatLine();
    else if (key == KEY_BACK) deleteChatChar();
    return true;
  }
  if (key != CHAT_OPEN_KEY) return false;
  std::memcpy(ChatInput.text, "_", 2);
  ChatInput.open = 1;
  // Drops the character message that the C press itself produces.
  ChatInput.swallow = 1;
  return true;
}

bool chatOnChar(uint32_t code) {
  if (!ChatInput.open || code < 32 || code > 254) return false;
  appendChatChar(code);
  return true;
}

void appendChatChar(uint32_t code) {
  if (ChatInput.swallow) {
    ChatInput.swallow = 0;
    return;
  }
  if (!ChatInput.open) return;
  // n counts the cursor, so the cursor sits at n-1; with "ab_" (n=3), 'c' gives "abc_".
  const size_t n = strnlen(ChatInput.text, CHAT_TEXT_SIZE - 1);
  // At n=127 the text is full: one more character needs both the cursor and the terminator to fit.
  if (n >= CHAT_TEXT_SIZE - 1 || gFontEusml1.TextWidth(ChatInput.text) >= CHAT_WIDTH_LIMIT) return;
  ChatInput.text[n - 1] = static_cast<char>(code);
  ChatInput.text[n] = '_';
  ChatInput.text[n + 1] = 0;
}

void deleteChatChar() {
  if (!ChatInput.open) return;
  const size_t n = strnlen(ChatInput.text, CHAT_TEXT_SIZE - 1);
  if (n <= 1) return;
  // "ab_" (n=3) becomes "a_".
  ChatInput.text[n - 2] = '_';
  ChatInput.text[n - 1] = 0;
}

void sendChatLine() {
  const size_t n = strnlen(ChatInput.text, CHAT_TEXT_SIZE - 1);
  // With nothing typed, the line stays open.
  if (n <= 1) return;
  // The typed text without its cursor; the message builder cuts it to what a chat action carries.
  char typed[CHAT_TEXT_SIZE];
  std::memcpy(typed, ChatInput.text, n - 1);
  typed[n - 1] = 0;
  uint8_t message[ACTION_CHAT_SIZE];
  const int length = buildChatAction(message, typed);
  // Without a transport the message is lost, but the line still closes.
  if (gTransport) gTransport->Send(message, length);
  closeChatLine();
}

void closeChatLine() {
  ChatInput.open = 0;
  std::memcpy(ChatInput.text, "_", 2);
}

void drawChatLine() {
  if (!ChatInput.open) return;
  int x = chat_x;
  // The width includes the cursor.
  if (chat_center) x -= gFontPlain.TextWidth(ChatInput.text) / 2;
  gFontPlain.Print(x, chat_y, ChatInput.text, -1);
}
