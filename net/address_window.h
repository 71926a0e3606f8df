// The address window: which of this machine's network addresses multiplayer games use, asked at
// start-up when several remain and korvane.ini names none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/input.h"

enum AddressWindowResult { ADDRESS_WINDOW_OPEN = 0, ADDRESS_WINDOW_OK = 1, ADDRESS_WINDOW_CANCEL = 2 };

struct AddressWindow {
  std::vector<uint32_t> addresses;  // host order, in the interfaces' order
  int selected = 0;
  int firstVisible = 0;             // the list scrolls when it has more lines than it shows
  int result = ADDRESS_WINDOW_OPEN;
  int mouseX = 320, mouseY = 240;
};

// The list shows this many lines at once.
constexpr int ADDRESS_WINDOW_VISIBLE_LINES = 5;

// Empties the window and fills it with the addresses, the first one selected.
void openAddressWindow(AddressWindow* window, const std::vector<uint32_t>& addresses);
// Line n (from 0) of the list: "1. 192.168.1.2", numbered from 1.
void addressWindowLine(const AddressWindow& window, int n, char* out, size_t size);
// One input message: arrows, Home, End, Page Up/Down and the digits move the selection, a click selects a
// line, Enter or OK confirms, Escape or Cancel cancels.
void addressWindowMessage(AddressWindow* window, const InputMessage& message);
// One picture of the window in the menus' style, presented.
void drawAddressWindow(const AddressWindow& window);
// Shows the window until it is confirmed or cancelled (a quit request cancels); the chosen address, or
// 0 for no address.
uint32_t runAddressWindow(const std::vector<uint32_t>& addresses);
// With candidates (those chooseLocalAddress left: several addresses, none set) asks for one and sets
// gLocalIp (0 when cancelled); with none does nothing. Needs the main window: the start-up calls it with
// localAddressChoices() once that is open.
void chooseLocalAddressInWindow(const std::vector<uint32_t>& choices);
