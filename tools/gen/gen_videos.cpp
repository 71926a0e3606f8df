// Videos and the intro: the logo, intro, aliens and outro videos (small MJPEG AVIs with a synthesised
// sound track, panned over the game's own pictures), their .dsc captions, avi.dat, intro.scr with its
// pictures and the side-selection picture.
#include "tools/gen/gen.h"
#include "platform/video_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {
struct Rgb {
  int w = 0, h = 0;
  std::vector<uint8_t> px;  // R, G, B, rows top to bottom
  uint8_t* at(int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 3]; }
};

// A picture the earlier steps wrote (our own uncompressed, top-down TGA), back as R, G, B.
Rgb pictureOf(GenContext& ctx, const std::string& gamePath) {
  Rgb out;
  for (const auto& [path, bytes] : ctx.dataFiles()) {
    if (path != gamePath || bytes.size() < 18) continue;
    out.w = bytes[12] | bytes[13] << 8;
    out.h = bytes[14] | bytes[15] << 8;
    if (bytes.size() < 18 + static_cast<size_t>(out.w) * out.h * 3) break;
    out.px.resize(static_cast<size_t>(out.w) * out.h * 3);
    for (size_t i = 0; i < out.px.size(); i += 3) {
      out.px[i] = bytes[18 + i + 2];
      out.px[i + 1] = bytes[18 + i + 1];
      out.px[i + 2] = bytes[18 + i];
    }
    return out;
  }
  ctx.fail("videos: no picture " + gamePath);
  out.w = out.h = 1;
  out.px.assign(3, 0);
  return out;
}

struct VideoPlan {
  const char* file;    // under pak2
  const char* source;  // the picture the camera pans over
  int width, height, frames, fps;
  float tone;          // base of the sound track's chord (Hz)
  int tint[3];         // colour wash, 0..255 each
};

// Sizes fit the places the player shows them at (widths a multiple of 16); all play for one to two seconds.
const VideoPlan VIDEOS[] = {
    {"quillon.avi", "effect\\im.tga", 640, 320, 8, 8, 220.0f, {255, 230, 200}},
    {"logo.avi", "effect\\door.tga", 480, 256, 8, 8, 330.0f, {200, 220, 255}},
    {"kv-logo.avi", "effect\\softmenu.tga", 640, 210, 8, 8, 262.0f, {255, 255, 255}},
    {"intro0.avi", "effect\\softmenu.tga", 640, 210, 16, 8, 196.0f, {255, 200, 160}},
    {"intro.avi", "effect\\shop.tga", 640, 220, 16, 8, 247.0f, {200, 255, 200}},
    {"intro1.avi", "effect\\door.tga", 640, 210, 16, 8, 294.0f, {255, 255, 220}},
    {"aliens.avi", "effect\\softmenu.tga", 640, 210, 16, 8, 110.0f, {160, 255, 160}},
    {"outro.avi", "effect\\shop.tga", 640, 210, 16, 8, 262.0f, {255, 240, 200}},
    {"outro2.avi", "effect\\im.tga", 640, 210, 16, 8, 330.0f, {220, 220, 255}},
};

// Frame i of a slow pan and zoom over the source, faded in and out, with a ring of light that widens.
std::vector<uint8_t> videoFrame(Rgb& src, const VideoPlan& v, int i) {
  std::vector<uint8_t> out(static_cast<size_t>(v.width) * v.height * 3);
  const float t = v.frames > 1 ? static_cast<float>(i) / (v.frames - 1) : 0.0f;
  const float zoom = 1.0f - 0.25f * t;
  const float viewW = src.w * zoom, viewH = src.h * zoom;
  const float ox = (src.w - viewW) * t, oy = (src.h - viewH) * 0.5f;
  const float fade = std::min(1.0f, std::min((i + 1) / 3.0f, (v.frames - i) / 3.0f));
  const float cx = v.width * 0.5f, cy = v.height * 0.5f, ring = 10.0f + t * v.height * 0.6f;
  for (int y = 0; y < v.height; ++y)
    for (int x = 0; x < v.width; ++x) {
      const int sx = std::clamp(static_cast<int>(ox + x * viewW / v.width), 0, src.w - 1);
      const int sy = std::clamp(static_cast<int>(oy + y * viewH / v.height), 0, src.h - 1);
      const uint8_t* s = src.at(sx, sy);
      const float d = std::fabs(std::hypot(x - cx, (y - cy) * 1.5f) - ring);
      const float glow = d < 6.0f ? (6.0f - d) / 6.0f : 0.0f;
      uint8_t* o = &out[(static_cast<size_t>(y) * v.width + x) * 3];
      for (int c = 0; c < 3; ++c) {
        const float value = (s[c] * v.tint[c] / 255.0f) * fade + glow * 255.0f * fade;
        o[c] = static_cast<uint8_t>(std::clamp(value, 0.0f, 255.0f));
      }
    }
  return out;
}

// A soft chord that swells and fades over the video's length.
std::vector<int16_t> soundTrack(const VideoPlan& v, int rate) {
  const int n = rate * v.frames / v.fps;
  std::vector<int16_t> pcm(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / rate, k = static_cast<float>(i) / n;
    const float env = std::sin(3.14159265f * k);
    const float s = std::sin(2 * 3.14159265f * v.tone * t) + 0.6f * std::sin(2 * 3.14159265f * v.tone * 1.25f * t) +
                    0.4f * std::sin(2 * 3.14159265f * v.tone * 1.5f * t);
    pcm[static_cast<size_t>(i)] = static_cast<int16_t>(std::lrint(s * env * 6000.0f));
  }
  return pcm;
}

// Captions: our own wording, whole seconds within each video.
const std::pair<const char*, const char*> CAPTIONS[] = {
    {"logo.dsc", "no=1\n0 -> Korvane\n"},
    {"intro0.dsc", "no=2\n0 -> The Korvane fields, year 2291.\n1 -> Two companies, one ore seam.\n"},
    {"intro.dsc", "no=2\n0 -> The walkers are woken.\n1 -> Heads of steel, legs of iron.\n"},
    {"intro1.dsc", "no=2\n0 -> Nobody backs down.\n1 -> @\n"},
    {"aliens.dsc", "no=2\n0 -> Something else has landed.\n1 -> It does not want the ore.\n"},
    {"outro.dsc", "no=2\n0 -> The fields fall silent.\n1 -> The seam is yours.\n"},
    {"outro2.dsc", "no=2\n0 -> The last walker stands.\n1 -> The war for Korvane is over.\n"},
};

// The intro's story in pictures: tinted views of the game's own pictures, full screen.
Rgb tinted(Rgb src, int r, int g, int b) {
  for (size_t i = 0; i < src.px.size(); i += 3) {
    src.px[i] = static_cast<uint8_t>(src.px[i] * r / 255);
    src.px[i + 1] = static_cast<uint8_t>(src.px[i + 1] * g / 255);
    src.px[i + 2] = static_cast<uint8_t>(src.px[i + 2] * b / 255);
  }
  return src;
}

const char INTRO_SCRIPT[] =
    "fadein intro\\scene1.tga\n"
    "textpos leftup\n"
    "text: Year 2291. Under the plains of Korvane lies the richest ore seam ever found.\n"
    "timeout 1500\n"
    "fadeouttext\n"
    "crossfade intro\\scene2.tga\n"
    // Each line of a talk window fits its box: the box's height counts only these line breaks.
    "president_text:Two companies claim the seam.\\\n"
    "I will not lose a city over it.\\\n"
    "Settle it with your walkers, out on the fields.\n"
    "side_a_text:Firepower Works accepts.\\\n"
    "Our heads carry the heavier guns.\n"
    "side_b_text:Brainpower Guild accepts.\\\n"
    "Our minds will outwit you.\n"
    "fastcrossfade intro\\scene3.tga\n"
    "textpos center\n"
    "text: Choose the company you fight for.\n"
    "timeout 1000\n"
    "keepimage\n";

// The side-selection picture: the two companies' emblems in the places a click takes them, each in
// the colour its robots wear (players 1 and 2 of tessel.ini).
Rgb sidePicture(GenContext& ctx) {
  Rgb pic = tinted(pictureOf(ctx, "effect\\softmenu.tga"), 150, 150, 170);
  struct Emblem {
    int cx, cy, r;
    uint8_t colour[3];
  };
  const Emblem emblems[2] = {{524, 110, 80, {230, 40, 30}}, {533, 356, 85, {50, 110, 240}}};
  for (const Emblem& e : emblems)
    for (int y = std::max(0, e.cy - e.r); y < std::min(pic.h, e.cy + e.r); ++y)
      for (int x = std::max(0, e.cx - e.r); x < std::min(pic.w, e.cx + e.r); ++x) {
        const float d = std::hypot(static_cast<float>(x - e.cx), static_cast<float>(y - e.cy));
        if (d > e.r) continue;
        const bool rim = d > e.r - 8 || std::fabs(static_cast<float>(x - e.cx)) < 4;
        uint8_t* p = pic.at(x, y);
        for (int c = 0; c < 3; ++c) p[c] = rim ? 235 : e.colour[c];
      }
  return pic;
}

void writeVideos(GenContext& ctx) {
  const int rate = 22050;
  for (const VideoPlan& v : VIDEOS) {
    Rgb src = pictureOf(ctx, v.source);
    std::vector<std::vector<uint8_t>> frames;
    for (int i = 0; i < v.frames; ++i) frames.push_back(videoFrame(src, v, i));
    const std::filesystem::path path = std::filesystem::path(ctx.outDir()) / "pak2" / v.file;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::string error;
    if (!platWriteAvi(path.string().c_str(), v.width, v.height, v.fps, frames, soundTrack(v, rate), rate, &error))
      ctx.fail(std::string("videos: ") + v.file + ": " + error);
  }
  for (const auto& [file, text] : CAPTIONS) ctx.writeData(file, std::string(text));
  // The videos lie beside the game under their own names; no prefix is needed.
  ctx.writeLoose("avi.dat", std::string("\n"));
  ctx.writeData("intro.scr", std::string(INTRO_SCRIPT));
  Rgb s1 = tinted(pictureOf(ctx, "effect\\softmenu.tga"), 255, 190, 140);
  Rgb s2 = tinted(pictureOf(ctx, "effect\\door.tga"), 200, 210, 255);
  Rgb s3 = tinted(pictureOf(ctx, "effect\\shop.tga"), 255, 255, 200);
  ctx.writeData("intro\\scene1.tga", makeTga24(s1.w, s1.h, s1.px));
  ctx.writeData("intro\\scene2.tga", makeTga24(s2.w, s2.h, s2.px));
  ctx.writeData("intro\\scene3.tga", makeTga24(s3.w, s3.h, s3.px));
  Rgb side = sidePicture(ctx);
  ctx.writeData("intro\\cyl.tga", makeTga24(side.w, side.h, side.px));
}
}  // namespace

GEN_STEP(videos, 60, writeVideos);
