// The software renderer's static golden scenes drawn by the GL device (Mesa's llvmpipe through EGL's
// surfaceless platform): each frame is compared with the software renderer's picture within a stated
// tolerance and with a golden picture of its own.
//
// Differences that are inherent, and what the tolerances allow for:
// - texturing is perspective-correct here and affine per span in the software renderer, so texels
//   drift by a texel or so across triangles whose vertices differ in depth;
// - edges: GL samples pixel centres, the software rasteriser walks spans from rounded edges, so edge
//   pixels of a triangle fall on one side or the other;
// - colour: vertex colour modulates the texel (texel x colour / 255) where the software renderer shades
//   through 16 luminance levels scaled by its light factor, and textures keep 8 bits per channel;
// - translucency: the software renderer ORs translucent pixels into the frame, the device blends with
//   the constant alpha, so the translucent scene only has a golden picture of its own.
#include "tests/render_d3d/d3d_fixture.h"
#include "tests/render_d3d/frame_difference.h"
#include "tests/support/shared_gl_device.h"

#include "tools/formats/png_writer.h"
#include "tools/scene/scene_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "tests/support/test_paths.h"
#include "tests/support/test_support.h"

namespace {
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// Draws a scene of the scene tool's language through the renderer operations of this build.
class SceneRunner {
 public:
  bool run(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string line;
    std::vector<std::vector<std::string>> lines;
    while (std::getline(in, line)) {
      const size_t hash = line.find('#');
      if (hash != std::string::npos) line.resize(hash);
      for (char& c : line)
        if (c == '|') c = ' ';
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (!w.empty()) lines.push_back(w);
    }
    for (const auto& w : lines)
      if (w[0] == "zmult" && w.size() == 2) zmult_ = std::stof(w[1]);
    // The software renderer's depth is K / oow; the device's is 12 / oow x dxZmul. The same ordering
    // needs only a scale that keeps the scene's depths inside [0, 1].
    dxZmul = 1.0f / (12.0f / 0.005f);
    for (const auto& w : lines) {
      const std::string& c = w[0];
      if (c == "mmx" || c == "format" || c == "light" || c == "zmult" || c == "liquid" || c == "liquidslots") continue;
      if (c == "texture" && w.size() == 6) {
        SceneTexture& t = textures_[std::stoi(w[1])];
        if (!makeSceneTexture(w[2], w[3], std::stoi(w[4]), std::stoi(w[5]), &t)) return fail(error, w);
        t.slot.data = t.data.data();
        downloadTexture(std::stoi(w[1]), &t.slot);
      } else if (c == "select" && w.size() == 2) {
        slot_ = std::stoi(w[1]);
        selectTexture(slot_);
      } else if (c == "state" && w.size() == 2) {
        gRenderState = static_cast<uint32_t>(std::stoul(w[1], nullptr, 0));
      } else if (c == "constant" && w.size() == 2) {
        gConstantColor = static_cast<uint32_t>(std::stoul(w[1], nullptr, 0));
      } else if (c == "alphaintensity" && w.size() == 2) {
        gAlphaIntensity = w[1] != "0";
      } else if (c == "clear") {
        clearFrame();
      } else if (c == "cleardepth") {
        clearDepth();
      } else if (c == "flush") {
        flushSpans();
      } else if (c == "rect" && w.size() == 8) {
        int n[7];
        for (int i = 0; i < 7; ++i) n[i] = std::stoi(w[i + 1]);
        if (!lockFrame()) return fail(error, w);
        const uint16_t p = makeScreenPixel(n[4], n[5], n[6]);
        for (int y = std::max(0, n[1]); y <= std::min(479, n[3]); ++y)
          for (int x = std::max(0, n[0]); x <= std::min(639, n[2]); ++x) gScreenPtr[y * 640 + x] = p;
        unlockFrame();
      } else if ((c == "tri" && w.size() == 28) || (c == "quad" && w.size() == 37)) {
        GrVertex v[4];
        const size_t k = (w.size() - 1) / 9;
        // Scene coordinates are in texels of the selected texture; this build's scale is 256 per texture.
        auto it = textures_.find(slot_);
        const float su = it == textures_.end() ? 1.0f : 256.0f / static_cast<float>(it->second.slot.width);
        const float sv = it == textures_.end() ? 1.0f : 256.0f / static_cast<float>(it->second.slot.height);
        for (size_t i = 0; i < k; ++i) {
          float n[9];
          for (int j = 0; j < 9; ++j) n[j] = std::stof(w[1 + 9 * i + j]);
          v[i] = GrVertex{};
          v[i].x = n[0];
          v[i].y = n[1];
          v[i].oow = n[2];
          v[i].tmuvtx[0].sow = n[3] * su;
          v[i].tmuvtx[0].tow = n[4] * sv;
          v[i].r = n[5];
          v[i].g = n[6];
          v[i].b = n[7];
          v[i].a = n[8];
        }
        drawTriangle(&v[0], &v[1], &v[2]);
        if (k == 4) drawTriangle(&v[0], &v[2], &v[3]);
      } else {
        return fail(error, w);
      }
    }
    presentFrame();
    gRenderState = 0;
    gConstantColor = 0xffffffff;
    gAlphaIntensity = 0;
    return true;
  }

 private:
  static bool fail(std::string* error, const std::vector<std::string>& w) {
    *error = "bad scene line starting " + w[0];
    return false;
  }
  std::map<int, SceneTexture> textures_;
  int slot_ = -1;
  float zmult_ = 8000.0f;
};

struct GlCase {
  const char* scene;
  double meanVsSoft;     // < 0: no comparison with the software picture (inherent difference)
  double outsideVsSoft;  // share of pixels allowed more than 48 apart
};

class GlScene : public D3dRecording, public ::testing::WithParamInterface<GlCase> {
 protected:
  void SetUp() override {}
  void TearDown() override {
    if (opened_) {
      closeDisplay();
      dxUseDevice(nullptr);
    }
  }
  bool opened_ = false;
};

TEST_P(GlScene, MatchesTheSoftwarePictureAndItsOwn) {
  const GlCase& c = GetParam();
  std::string why;
  PlatD3DDevice* gl = sharedSoftwareGlDevice(&why);
  if (!gl) GTEST_SKIP() << "no OpenGL 3.3 context can be made here: " << why;
  dxUseDevice(gl);
  platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
  gGamma = 1.0f;
  initGammaTable();
  writeSampleVideoSettings();
  openDisplay();
  opened_ = true;
  // Point sampling from the nearest mip level, as the software renderer draws.
  dxSetFiltering(0);
  const std::string text = readText(std::string(KV_SOURCE_DIR) + "/tests/render_soft/scenes/" + c.scene + ".txt");
  auto draw = [&](int perspective, std::vector<uint8_t>* rgb) {
    dxSetPerspective(perspective);
    std::string error;
    SceneRunner runner;
    if (!runner.run(text, &error)) return error;
    if (platLastFrameWidth() != 640 || platLastFrameHeight() != 480) return std::string("no 640x480 frame");
    *rgb = kv_formats::rgbFromPixels16(platLastFrame().data(), 640, 480, 640, 0xF800, 0x07E0, 0x001F);
    return std::string();
  };
  const std::string failures = std::string(KV_BUILD_DIR) + "/render_d3d_failures";
  std::vector<uint8_t> diff;

  if (c.meanVsSoft >= 0) {
    // Against the software picture the device textures affinely, as the software renderer does.
    std::vector<uint8_t> actual;
    const std::string error = draw(0, &actual);
    ASSERT_EQ(error, "");
    int w = 0, h = 0;
    std::vector<uint8_t> soft;
    ASSERT_TRUE(kv_formats::readPngRgb(
        std::string(KV_SOURCE_DIR) + "/tests/render_soft/golden/" + c.scene + "-mmx0-565.png", &w, &h, &soft));
    ASSERT_EQ(soft.size(), actual.size());
    const FrameDifference d = frameDifference(actual, soft, &diff);
    std::printf("%s against the software renderer: mean %.2f, beyond 48: %.2f%%\n", c.scene, d.mean,
                d.outside * 100);
    if (d.mean > c.meanVsSoft || d.outside > c.outsideVsSoft) {
      std::filesystem::create_directories(failures);
      kv_formats::writePngRgb(failures + "/" + c.scene + "-gl-actual.png", 640, 480, actual.data());
      kv_formats::writePngRgb(failures + "/" + c.scene + "-gl-vs-soft-diff.png", 640, 480, diff.data());
      ADD_FAILURE() << c.scene << ": mean " << d.mean << " (allowed " << c.meanVsSoft << "), beyond 48 "
                    << d.outside << " (allowed " << c.outsideVsSoft << ")";
    }
  }

  // The device's own picture, perspective-correct as the game draws.
  std::vector<uint8_t> actual;
  const std::string error = draw(1, &actual);
  ASSERT_EQ(error, "");
  // The device's own picture: llvmpipe draws the same on every machine with the same Mesa; a few
  // pixels may round otherwise on another vector width, so the comparison allows a little.
  const std::string golden = std::string(KV_SOURCE_DIR) + "/tests/render_d3d/golden/" + c.scene + "-gl.png";
  const char* update = std::getenv("KV_UPDATE_GOLDEN");
  int w = 0, h = 0;
  std::vector<uint8_t> expected;
  if ((update && *update == '1') || !kv_formats::readPngRgb(golden, &w, &h, &expected)) {
    kv_formats::writePngRgb(golden, 640, 480, actual.data());
    GTEST_SKIP() << "wrote " << golden;
  }
  ASSERT_EQ(expected.size(), actual.size());
  const FrameDifference own = frameDifference(actual, expected, &diff);
  if (own.mean > 0.5 || own.outside > 0.002) {
    std::filesystem::create_directories(failures);
    kv_formats::writePngRgb(failures + "/" + c.scene + "-gl-actual.png", 640, 480, actual.data());
    kv_formats::writePngRgb(failures + "/" + c.scene + "-gl-diff.png", 640, 480, diff.data());
    ADD_FAILURE() << c.scene << " differs from its own golden picture: mean " << own.mean << ", beyond 48 "
                  << own.outside;
  }
}

// Measured with llvmpipe: opaque_depth mean 19.2 / 16.8% beyond 48 (coloured vertices: the software
// renderer shades by luminance only), wrap 15.2 / 7.2% and minified 18.3 / 11.9% (busy textures where a
// texel's offset of half a texel moves whole rows of pixels; luminance shading again in minified),
// equal_depth 9.9 / 2.9%, offscreen 15.4 / 1.1% (its wall: the software renderer's brightest shade is
// 14 of 15). The allowances stand a little above these.
const GlCase kGlCases[] = {
    {"opaque_depth", 22.0, 0.19}, {"wrap", 18.0, 0.09},       {"equal_depth", 12.0, 0.04},
    {"minified", 21.0, 0.14},     {"offscreen", 17.0, 0.013}, {"translucent", -1, 0},
};

INSTANTIATE_TEST_SUITE_P(Scenes, GlScene, ::testing::ValuesIn(kGlCases),
                         [](const ::testing::TestParamInfo<GlCase>& info) { return std::string(info.param.scene); });
}  // namespace
