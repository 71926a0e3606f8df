// Settings and texts: korvane.ini, lang.ini, video.ini, level1.ini (adjust.ini is gen_adjust.cpp).
#include "tools/formats/part_catalogue.h"
#include "tools/formats/video_settings.h"
#include "tools/gen/gen.h"

#include <set>

namespace {
void writeSettings(GenContext& ctx) {
  // Writable files stay loose.
  ctx.writeLoose("korvane.ini",
                 "[config]\nLastSidePlayed=0\nMusicVolume=30\nSoundFXVolume=95\nFiltering=1\nMipmapping=1\n"
                 "Shadows=1\nLowQuality=0\nGamma=1.000000\n\n");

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
  // Loose beside the packs: the launcher reads it too, and it reads no packs.
  ctx.writeLoose("lang.ini", lang);

  // The Direct3D-style display's settings, opened with the display.
  ctx.writeData(kv_formats::VIDEO_SETTINGS_FILE, kv_formats::sampleVideoSettings());

  // The level whose heads and legs settings the start-up reads.
  ctx.writeData("level1.ini", "[Level]\nName=Proving ground\n\n" + kv_formats::sampleHeadsLegsSection());
}
}  // namespace

GEN_STEP(settings, 10, writeSettings);
