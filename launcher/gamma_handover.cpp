// The launcher's side of handing the Glide board driver's gamma settings over to the Glide-style build:
// the driver's three values move from the settings store into gamma.cfg, so the board opens without
// them; the Glide-style build puts them back once its board is open.
#include "launcher/gamma_handover.h"

#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/settings_store.h"

std::string gammaConfigText(const PlatBoardGamma values[3]) {
  std::string text;
  for (int c = 0; c < 3; ++c) {
    // The text after a 0 flag is not read back: none is written.
    char line[64];
    std::snprintf(line, sizeof line, "%d, %.*s\n", values[c].found ? 1 : 0, static_cast<int>(sizeof values[c].value),
                  values[c].found ? values[c].value : "");
    text += line;
  }
  return text;
}

void handOverGammaSettings() {
  // The launcher names the key without its final backslash; the store takes both alike.
  const std::string key = std::string(PLAT_BOARD_GAMMA_KEY, std::char_traits<char>::length(PLAT_BOARD_GAMMA_KEY) - 1);
  PlatBoardGamma values[3];
  platCaptureBoardGamma(key.c_str(), values);
  const std::string text = gammaConfigText(values);
  // A gamma.cfg that cannot be written does not keep the values in the store: they are removed all the same.
  platWriteFileAtomic(GAMMA_CONFIG_FILE, text.data(), text.size());
  platDeleteBoardGamma(key.c_str());
}
