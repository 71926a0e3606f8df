// Full-screen pictures of our own: the loading screen and the intro picture.
#include "tools/gen/gen.h"

#include <cmath>

namespace {
struct Canvas {
  int w, h;
  std::vector<uint8_t> rgb;
  Canvas(int width, int height) : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3) {}
  void put(int x, int y, int r, int g, int b) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
    p[0] = static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
    p[1] = static_cast<uint8_t>(g < 0 ? 0 : g > 255 ? 255 : g);
    p[2] = static_cast<uint8_t>(b < 0 ? 0 : b > 255 ? 255 : b);
  }
};

// A dusk sky over a grid plain, with a blocky walker silhouette on the horizon.
Canvas battlefieldScene(int tint) {
  Canvas c(640, 480);
  const int horizon = 250;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (y < horizon) {
        int t = y * 255 / horizon;
        c.put(x, y, 20 + t / 3 + tint, 24 + t / 4, 60 + t / 3);
      } else {
        // Perspective grid: lines converge on the centre of the horizon.
        double depth = 60.0 / (y - horizon + 1);
        double gx = (x - 320) * depth;
        double gy = depth * 40.0;
        bool line = std::fabs(gx - std::round(gx / 8.0) * 8.0) < 0.35 * depth * 2.0 + 0.05 ||
                    std::fabs(gy - std::round(gy)) < 0.02 * (y - horizon + 1);
        int base = 30 + (y - horizon) / 4;
        if (line) c.put(x, y, 70 + tint, 140, 90);
        else c.put(x, y, base / 2, base, base / 2);
      }
    }
  // The walker: a body, a head with a barrel, two legs.
  auto box = [&](int x1, int y1, int x2, int y2, int r, int g, int b) {
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) c.put(x, y, r, g, b);
  };
  box(280, 170, 360, 215, 30, 30, 38);
  box(300, 150, 340, 172, 36, 36, 44);
  box(340, 158, 392, 164, 36, 36, 44);
  box(288, 215, 302, 252, 28, 28, 34);
  box(338, 215, 352, 252, 28, 28, 34);
  box(306, 180, 334, 188, 200 + tint / 4, 80, 40);
  return c;
}

void writePictures(GenContext& ctx) {
  Canvas loading = battlefieldScene(0);
  ctx.writeData("loading.tga", makeTga24(loading.w, loading.h, loading.rgb));
  Canvas intro = battlefieldScene(40);
  ctx.writeData("effect\\im.tga", makeTga24(intro.w, intro.h, intro.rgb));
}
}  // namespace

GEN_STEP(pictures, 20, writePictures);
