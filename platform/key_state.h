// The key state for loops that read no messages (videos, the intro and its Escape watcher).
#pragma once
#include <cstdint>

// True while the key is down as the devices have it now, or when it was pressed since the last asking
// (so a short tap between two looks is not missed). Any thread; the main thread also takes the window's
// events first.
bool platAsyncKeyDown(uint32_t key);
