// Arbitrary bytes as mp.dat: the name always ends inside its buffer, without line ends or other control
// characters, and the side stays 0 or 1 whatever the file says.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "net/mp_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (size_t nameSize : {size_t{1}, size_t{MP_NAME_CHARS}, size_t{MP_NAME_EDIT_SIZE}}) {
    char name[MP_NAME_EDIT_SIZE + 1];
    std::memset(name, 'x', sizeof name);
    name[nameSize] = '#';  // a guard just past the buffer the reader was given
    int32_t side = 0;
    parseMpDat(reinterpret_cast<const char*>(data), size, name, nameSize, &side);
    const void* end = std::memchr(name, 0, nameSize);
    if (!end || name[nameSize] != '#' || (side != 0 && side != 1)) __builtin_trap();
    // No control character reaches the name: the lobby would drop the player for it.
    for (const char* c = name; *c; ++c)
      if (static_cast<unsigned char>(*c) < 32 || *c == 127) __builtin_trap();
  }
  return 0;
}
