// Settings and texts: korvane.ini, adjust.ini, lang.ini, kvpak.lst, level1.ini.
#include "tools/gen/gen.h"

#include <set>

namespace {
void writeSettings(GenContext& ctx) {
  // Writable files stay loose.
  ctx.writeLoose("korvane.ini",
                 "[config]\nLastSidePlayed=0\nMusicVolume=30\nSoundFXVolume=95\nFiltering=1\nMipmapping=1\n"
                 "Shadows=1\nLowQuality=1\nGamma=1.000000\n\n");

  // adjust.ini: every adjustable with its considered value (tools/gen/adjust/*.tsv: name, value, why).
  std::string adjust = "[Adjustables]\n";
  std::set<std::string> seen;
  for (const auto& row : readTsvDir(ctx.srcDir() + "/tools/gen/adjust")) {
    if (row.size() < 2) {
      ctx.fail("adjust table row without a value");
      return;
    }
    if (!seen.insert(row[0]).second) {
      ctx.fail("adjustable listed twice: " + row[0]);
      return;
    }
    adjust += row[0] + "=" + row[1] + "\n";
  }
  ctx.writeLoose("adjust.ini", adjust);

  // lang.ini: our own wording (tools/gen/lang/*.tsv: number, text).
  std::string lang = "[General]\nCount=1\n\n[Language1]\n";
  std::set<int> numbers;
  for (const auto& row : readTsvDir(ctx.srcDir() + "/tools/gen/lang")) {
    if (row.size() < 2) continue;
    int n = std::stoi(row[0]);
    if (n < 0 || n > 2047 || !numbers.insert(n).second) {
      ctx.fail("bad or repeated language text number " + row[0]);
      return;
    }
    if (row[1].find('#') != std::string::npos) {
      ctx.fail("language text " + row[0] + " holds '#'");
      return;
    }
    lang += row[0] + "=" + row[1] + "\n";
  }
  ctx.writeData("lang.ini", lang);

  // The level whose heads and legs settings the start-up reads.
  ctx.writeData("level1.ini", "[Level]\nName=Proving ground\n");
}
}  // namespace

GEN_STEP(settings, 10, writeSettings);
