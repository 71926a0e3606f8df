// The frame-rate meter, the statistics text over the game and the numbered TGA screenshots.
#include "ui/frame_stats.h"
#include "battlefield/route_search.h"
#include "core/log.h"
#include "core/sound/sound.h"
#include "core/startup.h"
#include "engine3d/mesh_draw.h"
#include "engine3d/pixel_format.h"
#include "engine3d/texture_slots.h"
#include "logic/logic_loop.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "render/render.h"
#include "ui/draw2d.h"
#include "ui/fonts.h"
#include "ui/text_format.h"

#include <cstdio>

// Measures the frame rate over periods of 100 frames, prints the statistics text in gFontPlain,
// and writes the 2D target as uncompressed 16-bit TGA screenshots. updateFps is meant to run once
// per frame and publishes gFps with its minimum and maximum at the end of each period.
// drawStatistics shows the text only once a rate exists, and it resets the render counters on
// every call. encodeScreenshot and decodeScreenshot are inverse over the layout this file writes.
float gFps = 0.0f, gMinFps = 10000000.0f, gMaxFps = 0.0f;
int32_t gScreenshotNumber = 0;
int32_t hide_statistics = 0, stats_x = 0, stats_y = 0, show_counters = 0, counter_x = 0, counter_y = 0;

namespace {
// Starting at -1 lets the first call bring the count to 0 and record the period's start.
int32_t gFrameCount = -1;
uint32_t gPeriodStart = 0;
// Nothing measures the ping yet; the line shows it as it stands.
int32_t last_ping = 0;
constexpr int SHOT_HEADER = 18;
}  // namespace

void resetFpsForTests() {
  gFps = 0.0f;
  gMinFps = 10000000.0f;
  gMaxFps = 0.0f;
  gFrameCount = -1;
  gPeriodStart = 0;
  gScreenshotNumber = 0;
}

void updateFps() {
  if (++gFrameCount == 0) gPeriodStart = platTicks();
  if (gFrameCount < 100) return;
  const uint32_t now = platTicks();
  if (now != gPeriodStart) {
    // The rate is 100 frames times 1000 over the elapsed ticks: 2000 ticks give 50.0. When no tick
    // has passed, the old rate is kept and only the period restarts.
    gFps = 100000.0f / static_cast<float>(now - gPeriodStart);
    if (gFps <= gMinFps) gMinFps = gFps;
    if (gFps >= gMaxFps) gMaxFps = gFps;
  }
  gPeriodStart = now;
  gFrameCount = 0;
  // fpps and csps are cleared with each period, so the text shows counts gathered since the last
  // one.
  fpps = 0;
  csps = 0;
}

void statisticsTexts(char* stats, size_t statsSize, char* counters, size_t countersSize) {
  formatText(stats, statsSize, "fps: %.2f\ntpf: %d\nfpps: %d\ncsps: %d\nlast_ping: %d\nsync every: %d\n",
             {static_cast<double>(gFps), gTrianglesPerFrame, fpps, csps, last_ping, gSyncEvery});
  formatText(counters, countersSize, "c1=%d, c2=%d, c3=%d, c4=%d",
             {gMeshesTested, static_cast<int32_t>(gStatsPlayingBuffers), static_cast<int32_t>(gStatsAudibleChannels),
              gMeshesVisible});
}

void drawStatistics() {
  if (gFps > 0.0f && hide_statistics == 0) {
    const uint16_t yellow = makeScreenPixel(255, 255, 0);
    char text[256], counters[128];
    statisticsTexts(text, sizeof text, counters, sizeof counters);
    gFontPlain.Print(stats_x, stats_y, text, yellow);
    if (show_counters) gFontPlain.Print(counter_x, counter_y, counters, yellow);
  }
  // The counters are reset even while the text is hidden.
  resetRenderCounters();
}

uint16_t screenshotPixel(uint16_t p) {
  // Each channel is widened to 8 bits by its shift and loss, and its top 5 bits are kept: full red
  // (255) becomes 31 shifted into bits 10..14.
  const int r = ((p >> gRedShift) << gRedLoss) & 0xFF;
  const int g = ((p >> gGreenShift) << gGreenLoss) & 0xFF;
  const int b = ((p >> gBlueShift) << gBlueLoss) & 0xFF;
  return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

std::vector<uint8_t> encodeScreenshot(const uint16_t* frame, int pitch) {
  std::vector<uint8_t> out(SHOT_HEADER + static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 2, 0);
  // Image type 2 is uncompressed true-colour, the width and height are stored little-endian, and
  // 16 bits per pixel goes into the pixel-depth byte. The descriptor stays 0, which means
  // bottom-up rows, so the loop starts at the last row.
  out[2] = 2;
  out[12] = SCREEN_WIDTH & 0xFF;
  out[13] = SCREEN_WIDTH >> 8;
  out[14] = SCREEN_HEIGHT & 0xFF;
  out[15] = SCREEN_HEIGHT >> 8;
  out[16] = 16;
  size_t o = SHOT_HEADER;
  for (int y = SCREEN_HEIGHT - 1; y >= 0; --y) {
    const uint16_t* line = reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(frame) + y * pitch);
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
      const uint16_t v = screenshotPixel(line[x]);
      out[o++] = static_cast<uint8_t>(v & 0xFF);
      out[o++] = static_cast<uint8_t>(v >> 8);
    }
  }
  return out;
}

bool decodeScreenshot(const uint8_t* data, size_t size, std::vector<uint16_t>* pixels) {
  const size_t body = static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT * 2;
  if (!data || size != SHOT_HEADER + body) return false;
  // Only the exact layout that encodeScreenshot writes is accepted: no ID field, type 2, 16 bits,
  // and the top-down bit (0x20) clear.
  if (data[0] != 0 || data[1] != 0 || data[2] != 2 || data[16] != 16 || (data[17] & 0x20)) return false;
  if ((data[12] | data[13] << 8) != SCREEN_WIDTH || (data[14] | data[15] << 8) != SCREEN_HEIGHT) return false;
  pixels->assign(static_cast<size_t>(SCREEN_WIDTH) * SCREEN_HEIGHT, 0);
  const uint8_t* p = data + SHOT_HEADER;
  for (int y = SCREEN_HEIGHT - 1; y >= 0; --y)
    for (int x = 0; x < SCREEN_WIDTH; ++x, p += 2)
      (*pixels)[static_cast<size_t>(y) * SCREEN_WIDTH + x] = static_cast<uint16_t>(p[0] | (p[1] << 8));
  return true;
}

// gScreenshotSeries is the screenshot series flag: the "savetga" switch and the screenshot keys set it.
void saveScreenshot() {
  if (!gScreenshotSeries || !gScreenPtr) return;
  char name[32];
  // The names run ref00000.tga, ref00001.tga and so on; the number advances before writing, so a
  // failed write still uses up its number.
  std::snprintf(name, sizeof name, "ref%05d.tga", static_cast<int>(gScreenshotNumber));
  ++gScreenshotNumber;
  const std::vector<uint8_t> bytes = encodeScreenshot(gScreenPtr, gScreenPitch);
  FILE* f = platOpenFile(name, "wb");
  if (!f) {
    debugLog("Cannot write the screenshot %s\n", name);
    return;
  }
  // The close is checked as well, since buffered data may only fail to reach the file when it is
  // closed.
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  if (std::fclose(f) != 0 || !ok) debugLog("Writing the screenshot %s failed\n", name);
}
