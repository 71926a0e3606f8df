// The Glide-style build's weapon-effect passes on the layer's recording fake: each look's blend pair,
// combines, depth writes and chroma key while its triangles go out, whatever the engine's state word
// says meanwhile (the board never reads it); what each leaves behind; sprites keeping the look they are drawn in; a trail's end
// giving its rocket's state back; the effect's constant following to the board.
#include "tests/engine3d/animat_fixture.h"
#include "tests/render_glide/vertex_recorder.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/render_counters.h"
#include "engine3d/texture_slots.h"
#include "logic/beam_graphics.h"
#include "logic/disturber.h"
#include "logic/nuke.h"
#include "logic/weapons2.h"
#include "render/glide/effects_glide.h"
#include "render/glide/glide_internal.h"
#include "core/startup.h"
#include "ui/view.h"

using enginetest::cubeModel;

namespace {
// The board state in force for each triangle handed to the fake.
class StateRecorder : public PlatGlideDevice {
 public:
  using PlatGlideDevice::PlatGlideDevice;
  std::vector<PlatGlideState> atTriangle;

 protected:
  void DrawTriangles(const PlatGrVertex*, int, bool) override { atTriangle.push_back(State()); }
};

class GlideEffects : public glidecalls::BoardCallTestOn<StateRecorder> {
 protected:
  void SetUp() override {
    BoardCallTestOn::SetUp();
    model_ = load(cubeModel(), 1.0f);
    dev_->recording = true;
    dev_->calls.clear();
    savedState_ = gRenderState;
    savedLaser_ = laserTextureNo;
  }
  void TearDown() override {
    laserTextureNo = savedLaser_;
    gRenderState = savedState_;
    gConstantColor = 0xFFFFFFFFu;
    BoardCallTestOn::TearDown();
  }
  // One triangle on screen through the engine's path (which translates the state word unless a look
  // holds the board).
  void triangle() {
    GrVertex v[3] = {};
    const float xy[3][2] = {{100, 100}, {200, 100}, {150, 200}};
    for (int i = 0; i < 3; ++i) {
      v[i].x = xy[i][0];
      v[i].y = xy[i][1];
      v[i].oow = v[i].tmuvtx[0].oow = 0.01f;
      v[i].r = v[i].g = v[i].b = v[i].a = 255.0f;
    }
    drawTriangle(&v[0], &v[1], &v[2]);
  }
  const PlatGlideState& last() const { return dev_->atTriangle.back(); }
  // The laser beam drawn in the cube's own texture (TearDown puts the laser's slot back).
  bool cubeAsLaserTexture() {
    gCurrentTexture = -1;
    if (!model_ || model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1) != 1) return false;
    laserTextureNo = gCurrentTexture;
    return true;
  }
  Animat* model_ = nullptr;
  uint32_t savedState_ = 0;
  int32_t savedLaser_ = 0;
};

// What a look's triangles must meet: the blend pair, whether depth is written, the colour combine's
// local source and function, where alpha comes from, black keyed out or not.
struct Expected {
  EffectLook look;
  const char* name;
  int src, dst;
  bool depthWrites;
  int colourFunction, colourLocal;
  int alphaLocal;  // -1: not set by the look
  bool chroma;
};

const Expected kExpected[] = {
    {EffectLook::Glow, "glow", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE, false, PGR_COMBINE_FUNCTION_SCALE_OTHER,
     PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::Sprite, "sprite alone", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::ScreenGlow, "screen glow", PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::KeyedGlow, "keyed glow", PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, true},
    {EffectLook::Beam, "beam", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE, false, PGR_COMBINE_FUNCTION_SCALE_OTHER,
     PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::Faces, "faces", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE, false, PGR_COMBINE_FUNCTION_SCALE_OTHER,
     PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::Debris, "debris", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE_MINUS_SRC_ALPHA, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::FlatBody, "flat body", PGR_BLEND_ONE, PGR_BLEND_ZERO, true, PGR_COMBINE_FUNCTION_LOCAL,
     PGR_COMBINE_LOCAL_CONSTANT, -1, false},
    // Screened over the ground; depth writes as the pass had them (off here, as for the grenade below).
    {EffectLook::Slick, "slick", PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_ITERATED, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::Solid, "solid", PGR_BLEND_ONE, PGR_BLEND_ZERO, true, PGR_COMBINE_FUNCTION_SCALE_OTHER,
     PGR_COMBINE_LOCAL_CONSTANT, -1, false},
    {EffectLook::Body, "rocket body", PGR_BLEND_ONE, PGR_BLEND_ZERO, false, PGR_COMBINE_FUNCTION_SCALE_OTHER,
     PGR_COMBINE_LOCAL_CONSTANT, -1, false},
    // No depth writes, whatever the pass before it left.
    {EffectLook::AddedKeepDepth, "added, depth kept", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    // The alien bolt's model, as the laser's bolt: the texture tinted by the constant's grey, added by its
    // alpha.
    {EffectLook::LitGlow, "lit glow", PGR_BLEND_SRC_ALPHA, PGR_BLEND_ONE, false, PGR_COMBINE_FUNCTION_SCALE_OTHER,
     PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    {EffectLook::FireTrail, "fire trail", PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, PGR_COMBINE_LOCAL_CONSTANT, false},
    // The tornado sets no alpha combine: the caller's stays.
    {EffectLook::Whirl, "whirl", PGR_BLEND_ONE, PGR_BLEND_ONE_MINUS_SRC_COLOR, false,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, -1, false},
    // The rocket body after its trail: as the body, writing depth.
    {EffectLook::BodyAfterTrail, "rocket body after its trail", PGR_BLEND_ONE, PGR_BLEND_ZERO, true,
     PGR_COMBINE_FUNCTION_SCALE_OTHER, PGR_COMBINE_LOCAL_CONSTANT, -1, false},
};

// The looks that leave their screen blend, fog off and combines for the drawing after them to replace
// (the fire and infector trails); every other look ends opaque.
bool leavesItsBlend(EffectLook look) { return look == EffectLook::FireTrail || look == EffectLook::KeyedGlow; }
// The looks that end with the textured Gouraud combine: the nitrogen grenade and the alien bolt's lit
// model (the oil slick draws in it).
bool endsLit(EffectLook look) { return look == EffectLook::AddedKeepDepth || look == EffectLook::LitGlow; }
// The looks that send the white constant after their drawing: the alien bolt; the others leave the
// constant their effect drew in (the laser beam sets its white before drawing).
bool endsWhite(EffectLook look) { return look == EffectLook::LitGlow; }

// Each look holds the board while its triangles go out, whatever the engine's word says (ground: no
// depth test, no writes; or opaque); afterwards the frame's opaque state is back, with fog as the frame
// wants it, depth writes on, no chroma key but a keyed trail's, and the engine's word changes nothing.
TEST_F(GlideEffects, EachLookSetsItsBlendCombinesAndDepthAndLeavesTheOpaqueState) {
  ASSERT_EQ(static_cast<int>(EffectLook::Count), static_cast<int>(std::size(kExpected)));
  for (const Expected& e : kExpected) {
    for (uint32_t word : {static_cast<uint32_t>(RS_GROUND), 0u}) {
      for (int fog : {0, 1}) {
        SCOPED_TRACE(std::string(e.name) + (word ? ", ground word" : ", opaque word") + (fog ? ", fog" : ""));
        gFogEnabled = fog;
        glideOpaqueBlend();
        gRenderState = word;
        gConstantColor = 0x40FFFFFFu;
        dev_->atTriangle.clear();
        beginEffectLook(e.look);
        triangle();
        endEffectLook(e.look);
        ASSERT_EQ(dev_->atTriangle.size(), 1u);
        const PlatGlideState& s = last();
        EXPECT_EQ(s.blend[0], e.src);
        EXPECT_EQ(s.blend[1], e.dst);
        EXPECT_EQ(s.depthMask, e.depthWrites);
        EXPECT_EQ(s.depthFunc, e.look == EffectLook::Slick ? PGR_CMP_ALWAYS : PGR_CMP_LESS);
        EXPECT_EQ(s.colorComb[0], e.colourFunction);
        EXPECT_EQ(s.colorComb[2], e.colourLocal);
        if (e.alphaLocal >= 0) {
          EXPECT_EQ(s.alphaComb[2], e.alphaLocal);
        }
        EXPECT_EQ(s.chromaKey, e.chroma);
        if (e.chroma) {
          EXPECT_EQ(s.chromaValue, 0u);
        }
        // The blended looks draw with fog off (a glow is not fogged into the ground's colour).
        const bool blended = !(e.src == PGR_BLEND_ONE && e.dst == PGR_BLEND_ZERO);
        EXPECT_EQ(s.fogMode, fog && !blended ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
        // The effect's own constant reached the board as it was set, under every blend.
        EXPECT_EQ(s.constant, 0x40FFFFFFu);

        const PlatGlideState& after = dev_->State();
        if (leavesItsBlend(e.look)) {
          EXPECT_EQ(after.blend[0], e.src);
          EXPECT_EQ(after.blend[1], e.dst);
          EXPECT_EQ(after.fogMode, PGR_FOG_DISABLE);
        } else {
          EXPECT_EQ(after.blend[0], PGR_BLEND_ONE);
          EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
          EXPECT_EQ(after.fogMode, fog ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
        }
        // The looks in their own light end in the textured Gouraud combine; the others' combine stays.
        EXPECT_EQ(after.colorComb[2], endsLit(e.look) ? PGR_COMBINE_LOCAL_ITERATED : e.colourLocal);
        EXPECT_EQ(after.colorComb[0], endsLit(e.look) ? PGR_COMBINE_FUNCTION_SCALE_OTHER : e.colourFunction);
        EXPECT_EQ(after.constant, endsWhite(e.look) ? 0xFFFFFFFFu : 0x40FFFFFFu);
        EXPECT_EQ(after.depthMask, e.look != EffectLook::Slick);
        EXPECT_EQ(after.depthFunc, PGR_CMP_LESS);
        EXPECT_EQ(after.chromaKey, e.look == EffectLook::KeyedGlow) << "a keyed trail leaves its key on";
        EXPECT_EQ(glideEffectLookDepth(), 0);
        // Out of the look the engine's word changes no board state: the next triangle draws in the
        // state the look left (its depth writes put off here, as a translucent pass before the next look).
        gRenderState = RS_TRANSLUCENT;
        triangle();
        EXPECT_EQ(last().blend[0], after.blend[0]);
        EXPECT_EQ(last().blend[1], after.blend[1]);
        glideDepthMask(false);
        // Fog off between frames, as each frame ends.
        glideFogOff();
      }
    }
  }
}

// The oil slick lies in the ground's pass: screened over the ground in the white constant with the
// constant's alpha, no depth test, and the depth writes left as the pass has them, on or off.
TEST_F(GlideEffects, TheOilSlickIsScreenedOverTheGroundAndLeavesTheDepthWrites) {
  for (bool writes : {true, false}) {
    SCOPED_TRACE(writes ? "writes on" : "writes off");
    glideOpaqueBlend();
    glideDepthMask(writes);
    gRenderState = 1;
    gConstantColor = 0xFFFFFFFFu;
    dev_->atTriangle.clear();
    dev_->calls.clear();
    withEffectLook(EffectLook::Slick, [&] { triangle(); });
    ASSERT_EQ(dev_->atTriangle.size(), 1u);
    const PlatGlideState& s = last();
    EXPECT_EQ(s.blend[0], PGR_BLEND_ONE);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE_MINUS_SRC_COLOR);
    EXPECT_EQ(s.colorComb[0], PGR_COMBINE_FUNCTION_SCALE_OTHER);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
    EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    EXPECT_EQ(s.constant, 0xFFFFFFFFu);
    EXPECT_EQ(s.depthFunc, PGR_CMP_ALWAYS);
    EXPECT_EQ(s.depthMask, writes);
    for (const PlatGlideCall& c : dev_->calls) EXPECT_NE(c.name, "grDepthMask");
    const PlatGlideState& after = dev_->State();
    EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
    EXPECT_EQ(after.depthMask, writes);
    EXPECT_EQ(after.depthFunc, PGR_CMP_LESS);
  }
}

// What the oil slick and the oil can send after their drawing: the slick only its opaque blend (fog as
// the frame wants it) and the depth test back, keeping the combine it drew in; the can, drawn opaque with
// depth writes on, nothing at all (its constant stays; the heat-guided missile's body shares the look).
TEST_F(GlideEffects, TheOilSlickAndTheOilCanSendOnlyWhatTheirDrawingEndsWith) {
  struct Case {
    EffectLook look;
    const char* name;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {EffectLook::Slick, "slick", {"grAlphaBlendFunction", "grDepthBufferFunction"}},
      {EffectLook::Solid, "can", {}},
  };
  for (const Case& c : cases) {
    for (int fog : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + (fog ? ", fog" : ""));
      gFogEnabled = fog;
      glideOpaqueBlend();
      gConstantColor = 0xFFFFFFFFu;
      std::vector<std::string> names;
      withEffectLook(c.look, [&] {
        triangle();
        dev_->calls.clear();
      });
      for (const PlatGlideCall& call : dev_->calls)
        if (call.name != "grFogMode") names.push_back(call.name);
      std::vector<std::string> expected = c.after;
      EXPECT_EQ(names, expected);
      EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
      EXPECT_EQ(dev_->State().fogMode, fog ? PGR_FOG_WITH_TABLE : PGR_FOG_DISABLE);
      glideFogOff();
    }
  }
}

// The tornado's look sets no alpha combine, depth test or key: the caller's stay, through it and after;
// it ends opaque with depth writes on, its tinted combine left.
TEST_F(GlideEffects, TheTornadoLeavesTheCallersAlphaCombineAndKey) {
  glideIteratedAlphaCombine();
  glideChromaKey(true);
  glideDepthFunction(PGR_CMP_GREATER);
  dev_->atTriangle.clear();
  withEffectLook(EffectLook::Whirl, [&] { triangle(); });
  ASSERT_EQ(dev_->atTriangle.size(), 1u);
  EXPECT_EQ(last().alphaComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_TRUE(last().chromaKey);
  EXPECT_EQ(last().depthFunc, PGR_CMP_GREATER);
  EXPECT_FALSE(last().depthMask);
  const PlatGlideState& after = dev_->State();
  EXPECT_EQ(after.alphaComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(after.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(after.blend[1], PGR_BLEND_ZERO);
  EXPECT_TRUE(after.depthMask);
  glideChromaKey(false);
  glideDepthFunction(PGR_CMP_LESS);
  glideConstantAlphaCombine();
}

// The infector's keyed trail leaves the key on, through the glows drawn after it (black adds nothing to
// the frame), until its bodies' look switches it off. Only that look and the laser beam's switch a key
// off; every other look draws under the key it finds and leaves it so.
TEST_F(GlideEffects, AKeyLeftOnHoldsUntilTheBeamOrTheInfectorsBodies) {
  withEffectLook(EffectLook::KeyedGlow, [&] { triangle(); });
  EXPECT_TRUE(dev_->State().chromaKey);
  dev_->atTriangle.clear();
  withEffectLook(EffectLook::Sprite, [&] { triangle(); });
  ASSERT_EQ(dev_->atTriangle.size(), 1u);
  EXPECT_TRUE(last().chromaKey);
  EXPECT_TRUE(dev_->State().chromaKey);
  withEffectLook(EffectLook::FlatBody, [&] { triangle(); });
  EXPECT_FALSE(last().chromaKey);
  EXPECT_FALSE(dev_->State().chromaKey);

  for (const Expected& e : kExpected) {
    if (e.chroma) continue;  // the keyed looks set their own key
    for (bool keyed : {false, true}) {
      SCOPED_TRACE(std::string(e.name) + (keyed ? ", key on before" : ", key off before"));
      glideChromaKey(keyed);
      dev_->atTriangle.clear();
      withEffectLook(e.look, [&] { triangle(); });
      ASSERT_EQ(dev_->atTriangle.size(), 1u);
      const bool switchesOff = e.look == EffectLook::Beam || e.look == EffectLook::FlatBody;
      EXPECT_EQ(last().chromaKey, keyed && !switchesOff);
      EXPECT_EQ(dev_->State().chromaKey, keyed && !switchesOff);
    }
  }
  glideChromaKey(false);
}

// The laser's and the pulse's quads end in the textured Gouraud combine; the zigzag strips (bolts,
// bands) keep the tinted one they drew in.
TEST_F(GlideEffects, TheLaserAndPulseQuadsEndLitAndStripsStayTinted) {
  const float corners[4][3] = {{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}};
  glideTintedTextureCombine();
  drawEffectQuad(corners, 0xFF808080u, 0, 256.0f, 256.0f);
  EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
  Vertex strip[4] = {};
  for (int i = 0; i < 4; ++i) {
    strip[i].x = corners[i][0];
    strip[i].y = corners[i][1];
    strip[i].r = strip[i].g = strip[i].b = 255.0f;
  }
  drawEffectStrip(strip, 4, 0xFF808080u, 0);
  EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
}

// The falling nuke ends in the textured Gouraud combine too, opaque with depth writes on, though its
// trail and ball are added in the tinted one.
TEST_F(GlideEffects, TheFallingNukeEndsLit) {
  const float at[3] = {0.0f, 0.0f, -200.0f};
  NukeBomb bomb(0, at, 0);
  glideTintedTextureCombine();
  bomb.Draw();
  EXPECT_EQ(dev_->State().colorComb[2], PGR_COMBINE_LOCAL_ITERATED);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
  EXPECT_TRUE(dev_->State().depthMask);
}

// A trail's sprites keep the trail's screen blend; a sprite alone adds; a trail drawn inside a rocket's
// look gives the rocket's state back when it ends, and only the outermost end restores the frame's.
TEST_F(GlideEffects, SpritesKeepTheLookTheyAreDrawnInAndTrailsGiveTheirRocketsStateBack) {
  dev_->atTriangle.clear();
  beginEffectLook(EffectLook::Glow);           // a rocket's trail section
  beginEffectLook(EffectLook::ScreenGlow);     // its fire trail
  gConstantColor = 0x80FFFFFFu;                // the sprite at half strength
  beginEffectLook(EffectLook::Sprite);         // one of the trail's sprites
  triangle();
  endEffectLook(EffectLook::Sprite);
  EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ONE_MINUS_SRC_COLOR) << "the sprite's end kept the trail's blend";
  EXPECT_FALSE(dev_->State().depthMask);
  endEffectLook(EffectLook::ScreenGlow);
  triangle();                                  // the rocket draws on in its own look
  EXPECT_EQ(glideEffectLookDepth(), 1);
  endEffectLook(EffectLook::Glow);
  ASSERT_EQ(dev_->atTriangle.size(), 2u);
  EXPECT_EQ(dev_->atTriangle[0].blend[0], PGR_BLEND_ONE);
  EXPECT_EQ(dev_->atTriangle[0].blend[1], PGR_BLEND_ONE_MINUS_SRC_COLOR);
  // The sprite's constant as the trail set it: the screen blend reads its colour, not its alpha.
  EXPECT_EQ(dev_->atTriangle[0].constant, 0x80FFFFFFu);
  EXPECT_EQ(dev_->atTriangle[1].blend[0], PGR_BLEND_SRC_ALPHA);
  EXPECT_EQ(dev_->atTriangle[1].blend[1], PGR_BLEND_ONE);
  EXPECT_FALSE(dev_->atTriangle[1].depthMask);
  EXPECT_TRUE(dev_->State().depthMask);
  EXPECT_EQ(glideEffectLookDepth(), 0);

  dev_->atTriangle.clear();
  gConstantColor = 0x80FFFFFFu;
  beginEffectLook(EffectLook::Sprite);
  triangle();
  endEffectLook(EffectLook::Sprite);
  EXPECT_EQ(last().blend[1], PGR_BLEND_ONE);
  EXPECT_EQ(last().constant, 0x80FFFFFFu) << "the additive blend weighs by the alpha itself";
  EXPECT_FALSE(last().depthMask);
  EXPECT_TRUE(dev_->State().depthMask);
}

// A robot's flying parts each fade by their own alpha: the constant the shared drawing sets between
// parts reaches the board for each part's triangles.
TEST_F(GlideEffects, TheConstantFollowsEachChangeTheEffectMakes) {
  dev_->atTriangle.clear();
  gConstantColor = 0xFFFFFFFFu;
  beginEffectLook(EffectLook::Debris);
  for (uint32_t alpha : {0x20u, 0x80u, 0xF0u}) {
    gConstantColor = alpha << 24 | 0x00FFFFFFu;
    triangle();
  }
  endEffectLook(EffectLook::Debris);
  ASSERT_EQ(dev_->atTriangle.size(), 3u);
  EXPECT_EQ(dev_->atTriangle[0].constant, 0x20FFFFFFu);
  EXPECT_EQ(dev_->atTriangle[1].constant, 0x80FFFFFFu);
  EXPECT_EQ(dev_->atTriangle[2].constant, 0xF0FFFFFFu);
}

// A shared effect quad (a laser bolt, a pulse) goes out through the clipper under the faces' look: added
// by the colour's alpha, depth tested and not written, in the quad's texture; the quad leaves its constant
// (the pulse keeps it, the laser's bolt sends white itself).
TEST_F(GlideEffects, AnEffectQuadIsAddedInItsTextureWithoutDepthWrites) {
  ASSERT_NE(model_, nullptr) << log();
  // The cube's own texture slot, as its draw selects it.
  gCurrentTexture = -1;
  ASSERT_EQ(model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1), 1);
  const int texture = gCurrentTexture;
  ASSERT_GE(texture, 0);
  gCurrentTexture = -1;
  dev_->calls.clear();
  const float q[4][3] = {{-60, -60, 0}, {60, -60, 0}, {60, 60, 0}, {-60, 60, 0}};
  dev_->atTriangle.clear();
  gRenderState = RS_GROUND;
  drawEffectQuad(q, 0x90FFFFFFu, texture, 64.0f, 64.0f);
  ASSERT_FALSE(dev_->atTriangle.empty());
  for (const PlatGlideState& s : dev_->atTriangle) {
    EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
    EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
    EXPECT_FALSE(s.depthMask);
    EXPECT_EQ(s.depthFunc, PGR_CMP_LESS);
    EXPECT_EQ(s.constant, 0x90FFFFFFu);
    EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
  }
  EXPECT_EQ(gCurrentTexture, texture);
  EXPECT_EQ(dev_->of("grTexSource").size(), 1u);
  EXPECT_EQ(dev_->State().constant, 0x90FFFFFFu);
  EXPECT_TRUE(dev_->State().depthMask);
}

// The disturb waves and the eraser's comet are their models' own textures tinted by their colour, added by
// its alpha, depth tested and not written; the board opaque with depth writes on afterwards. The wave does
// not take the disturb texture the software build draws it in.
TEST_F(GlideEffects, DisturbWavesAndTheEraserCometAreAddedInTheirOwnTexturesTintedByTheirColour) {
  ASSERT_NE(model_, nullptr) << log();
  constexpr int DISTURB_TEXTURE = 77;
  const float centre[3] = {0.0f, 0.0f, 0.0f};
  struct Case {
    const char* what;
    uint32_t colour;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"a disturb wave", 0x6040C020u,
       [&] { drawDisturbRingModel(model_, centre, 1.0f, DISTURB_TEXTURE, 0x60FFFFFFu, 0x6040C020u); }},
      {"the eraser's comet", 0xC0808080u, [&] { drawEraserCometModel(model_, 0.0f, 0.0f, 0.0f, 10, 0xC0808080u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    glideOpaqueStateSet();
    gCurrentTexture = -1;
    dev_->atTriangle.clear();
    gRenderState = 0;
    c.draw();
    ASSERT_FALSE(dev_->atTriangle.empty());
    for (const PlatGlideState& s : dev_->atTriangle) {
      EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
      EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
      EXPECT_FALSE(s.depthMask);
      EXPECT_EQ(s.constant, c.colour);
      EXPECT_EQ(s.colorComb[2], PGR_COMBINE_LOCAL_CONSTANT);
      EXPECT_EQ(s.colorComb[3], PGR_COMBINE_OTHER_TEXTURE);
      EXPECT_EQ(s.alphaComb[2], PGR_COMBINE_LOCAL_CONSTANT);
    }
    EXPECT_NE(gCurrentTexture, DISTURB_TEXTURE);
    EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
    EXPECT_TRUE(dev_->State().depthMask);
  }
}
}  // namespace

namespace {
// The boostered laser's beam: two triangles added in the laser texture with chroma keying off (a keyed
// pass before it must not punch holes in it), depth tested and not written, the constant white; in
// wireframe six lines and no triangle. The board is opaque with depth writes on afterwards.
TEST_F(GlideEffects, ALaserBeamIsAddedUnkeyedWithoutDepthWritesAndAsSixLinesInWireframe) {
  ASSERT_NE(model_, nullptr) << log();
  gCurrentTexture = -1;
  ASSERT_EQ(model_->Draw(0, 0, 0, 10, 0, 0, nullptr, -1), 1);
  const int32_t savedLaser = laserTextureNo;
  laserTextureNo = gCurrentTexture;
  const float from[3] = {-300, 0, 0}, to[3] = {300, 0, 0};
  for (int lines : {0, 1}) {
    SCOPED_TRACE(lines ? "wireframe" : "filled");
    wireframe = lines;
    glideChromaKey(true);
    dev_->atTriangle.clear();
    dev_->calls.clear();
    const int32_t before = gBeamsDrawn;
    drawLaserBeam(from, to);
    ASSERT_EQ(gBeamsDrawn, before + 1);
    EXPECT_EQ(dev_->of("grDrawTriangle").size(), lines ? 0u : 2u);
    EXPECT_EQ(dev_->of("grDrawLine").size(), lines ? 6u : 0u);
    if (!lines) {
      ASSERT_EQ(dev_->atTriangle.size(), 2u);
      for (const PlatGlideState& s : dev_->atTriangle) {
        EXPECT_FALSE(s.chromaKey);
        EXPECT_EQ(s.blend[0], PGR_BLEND_SRC_ALPHA);
        EXPECT_EQ(s.blend[1], PGR_BLEND_ONE);
        EXPECT_FALSE(s.depthMask);
        EXPECT_EQ(s.constant, 0xFFFFFFFFu);
      }
    }
    EXPECT_EQ(gCurrentTexture, laserTextureNo);
    EXPECT_TRUE(dev_->State().depthMask);
    EXPECT_EQ(dev_->State().blend[1], PGR_BLEND_ZERO);
  }
  wireframe = 0;
  laserTextureNo = savedLaser;
}

// The beam names its white constant among the states it sets before drawing, so it goes out even when
// the board holds white already (from the beam before it); nothing is sent after the triangles but the
// depth writes and the opaque blend, and the white stays.
TEST_F(GlideEffects, ALaserBeamSendsItsWhiteOnceBeforeItsTrianglesAndNoneAfter) {
  ASSERT_TRUE(cubeAsLaserTexture()) << log();
  const float from[3] = {-300, 0, 0}, to[3] = {300, 0, 0};
  for (uint32_t held : {0x40FFFFFFu, 0xFFFFFFFFu}) {
    SCOPED_TRACE(held);
    gGlide->ConstantColorValue(held);
    gConstantColor = held;
    dev_->calls.clear();
    drawLaserBeam(from, to);
    size_t firstTriangle = dev_->calls.size(), lastTriangle = 0;
    for (size_t i = 0; i < dev_->calls.size(); ++i)
      if (dev_->calls[i].name == "grDrawTriangle") {
        firstTriangle = std::min(firstTriangle, i);
        lastTriangle = i;
      }
    ASSERT_LT(firstTriangle, dev_->calls.size());
    const std::vector<PlatGlideCall> constants = dev_->of("grConstantColorValue");
    ASSERT_EQ(constants.size(), 1u);
    EXPECT_EQ(constants[0].args, (std::vector<int64_t>{0xFFFFFFFFll}));
    for (size_t i = lastTriangle + 1; i < dev_->calls.size(); ++i)
      EXPECT_NE(dev_->calls[i].name, "grConstantColorValue");
    EXPECT_EQ(dev_->State().constant, 0xFFFFFFFFu);
  }
}

// This build's beam quad: each corner where the engine's projection puts that point (plus the board's
// snapping bias), s and t in the slot's own range over the corner's depth, edge one at tOne and edge two
// at tTwo; the same corners and texture positions as the shared projection gives the other builds.
TEST_F(GlideEffects, ABeamQuadIsProjectedByThisBuildInTheSlotsRange) {
  const int slot = 7;
  const TmuResidency savedScale = gTmuResidency[slot];
  gTmuResidency[slot].sScale = 128.0f;
  gTmuResidency[slot].tScale = 64.0f;
  const int savedFrame = gFrameCounter;
  gFrameCounter = 5;
  const float from[3] = {-300, 0, 0}, to[3] = {300, 0, 0};
  ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.25f, 0.75f, slot), 1);
  ASSERT_EQ(projectBeamQuad(from, to, 50.0f, slot, 0.001f, 0.375f, 0.0f, 1.0f), 1);
  // The shared corners: far and near end of edge two, far and near end of edge one.
  const PlatGrVertex* ours[4] = {&gBeamA, &gBeamB, &gBeamC, &gBeamD};
  const float t[4] = {0.75f, 0.75f, 0.25f, 0.25f};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const PlatGrVertex& v = *ours[i];
    const BeamCorner& c = gBeamQuad[i];
    // The bias snaps to sixteenths of a pixel.
    EXPECT_NEAR(v.x - PLAT_GR_SNAP_BIAS, c.sx, 1.0f / 16);
    EXPECT_NEAR(v.y - PLAT_GR_SNAP_BIAS, c.sy, 1.0f / 16);
    EXPECT_FLOAT_EQ(v.oow, c.oow);
    EXPECT_FLOAT_EQ(v.tmuvtx[0].sow, c.u * 128.0f * c.oow);
    EXPECT_FLOAT_EQ(v.tmuvtx[0].tow, t[i] * 64.0f * c.oow);
  }
  // The scroll: 1 - 5 x 0.375 mod 1 at the start, 600 x 0.001 further at the end; it repeats every 32
  // frames and stays within 0..1.
  EXPECT_NEAR(gBeamQuad[1].u, 0.125f, 1e-5f);
  EXPECT_NEAR(gBeamQuad[0].u, 0.725f, 1e-5f);
  for (int f = 0; f < 64; ++f) {
    gFrameCounter = f;
    ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.0f, 1.0f, slot), 1);
    const float u0 = gBeamD.tmuvtx[0].sow / gBeamD.oow / 128.0f;
    EXPECT_GE(u0, 0.0f);
    EXPECT_LT(u0, 1.0f);
    gFrameCounter = f + 32;
    ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.0f, 1.0f, slot), 1);
    EXPECT_FLOAT_EQ(gBeamD.tmuvtx[0].sow / gBeamD.oow / 128.0f, u0);
  }
  gFrameCounter = savedFrame;
  gTmuResidency[slot] = savedScale;
}

// Slot 0 is a texture slot like any other: a beam in it takes that slot's own range, not the unscaled 256.
TEST_F(GlideEffects, ABeamInSlotZeroTakesThatSlotsRange) {
  const TmuResidency savedScale = gTmuResidency[0];
  gTmuResidency[0].sScale = 128.0f;
  gTmuResidency[0].tScale = 64.0f;
  const int savedFrame = gFrameCounter;
  gFrameCounter = 5;
  const float from[3] = {-300, 0, 0}, to[3] = {300, 0, 0};
  ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.25f, 0.75f, 0), 1);
  ASSERT_EQ(projectBeamQuad(from, to, 50.0f, 0, 0.001f, 0.375f, 0.0f, 1.0f), 1);
  EXPECT_FLOAT_EQ(gBeamA.tmuvtx[0].sow, gBeamQuad[0].u * 128.0f * gBeamQuad[0].oow);
  EXPECT_FLOAT_EQ(gBeamA.tmuvtx[0].tow, 0.75f * 64.0f * gBeamQuad[0].oow);
  EXPECT_FLOAT_EQ(gBeamD.tmuvtx[0].tow, 0.25f * 64.0f * gBeamQuad[3].oow);
  gFrameCounter = savedFrame;
  gTmuResidency[0] = savedScale;
}

// A slot in the table is taken with its range as it stands, also a zero one (no texture downloaded
// there): every corner then sits at the texture's origin. Outside the table the range is 256 by 256.
TEST_F(GlideEffects, ABeamTakesItsSlotsRangeAsItStandsAndTheFullRangeOutsideTheTable) {
  const int slot = 9;
  const TmuResidency savedScale = gTmuResidency[slot];
  gTmuResidency[slot].sScale = 0.0f;
  gTmuResidency[slot].tScale = 0.0f;
  const float from[3] = {-300, 0, 0}, to[3] = {300, 0, 0};
  ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.25f, 0.75f, slot), 1);
  for (const PlatGrVertex* v : {&gBeamA, &gBeamB, &gBeamC, &gBeamD}) {
    EXPECT_EQ(v->tmuvtx[0].sow, 0.0f);
    EXPECT_EQ(v->tmuvtx[0].tow, 0.0f);
  }
  ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.25f, 0.75f, 0x4001), 1);
  EXPECT_FLOAT_EQ(gBeamA.tmuvtx[0].tow, 0.75f * 256.0f * gBeamA.oow);
  EXPECT_FLOAT_EQ(gBeamD.tmuvtx[0].tow, 0.25f * 256.0f * gBeamD.oow);
  gTmuResidency[slot] = savedScale;
}

// A beam wholly outside one side plane builds nothing and draws nothing; one crossing a side plane is cut
// there, its u at the cut between the ends' in proportion to the distance.
TEST_F(GlideEffects, ABeamOutsideTheViewCallsTheBoardNotAtAllAndOneAcrossItsEdgeIsCut) {
  const int savedFrame = gFrameCounter;
  gFrameCounter = 0;
  gBeamA.x = -1.0f;
  const float left[3] = {-90000, 0, 0}, further[3] = {-80000, 0, 0};
  dev_->calls.clear();
  EXPECT_EQ(buildBeamQuad(left, further, 50.0f, 0.001f, 0.375f, 0.0f, 1.0f, laserTextureNo), 0);
  EXPECT_EQ(gBeamA.x, -1.0f);
  const int32_t beams = gBeamsDrawn;
  drawLaserBeam(left, further);
  EXPECT_EQ(gBeamsDrawn, beams);
  EXPECT_TRUE(dev_->calls.empty());

  const float from[3] = {0, 0, 0}, to[3] = {90000, 0, 0};
  ASSERT_EQ(buildBeamQuad(from, to, 50.0f, 0.001f, 0.375f, 0.0f, 1.0f, 0), 1);
  // Cut at the view's right edge: the corner lands there on screen, and its u is the start's (0 at frame
  // 0) plus 0.001 per world unit up to the cut, far short of the far end's 90.
  const float uFar = gBeamC.tmuvtx[0].sow / gBeamC.oow / 256.0f;
  EXPECT_GT(uFar, 0.1f);
  EXPECT_LT(uFar, 9.0f);
  EXPECT_NEAR(gBeamC.x - PLAT_GR_SNAP_BIAS, 640.0f, 8.0f) << uFar;
  gFrameCounter = savedFrame;
}

// The beam's two triangles count in the frame's triangles, as edges in wireframe too.
TEST_F(GlideEffects, ALaserBeamCountsItsTwoTriangles) {
  const float from[3] = {-300, 0, 0}, to[3] = {300, 0, 0};
  for (int lines : {0, 1}) {
    wireframe = lines;
    const int32_t before = gTrianglesPerFrame;
    drawLaserBeam(from, to);
    EXPECT_EQ(gTrianglesPerFrame - before, 2) << lines;
  }
  wireframe = 0;
}
}  // namespace

// The nitrogen grenade's glow writes no depth, whatever the pass before it left (a soul or a dust cloud
// earlier in the free-object pass switches depth writes back on), and switches them on after itself as
// every other glow does.
TEST_F(GlideEffects, TheNitrogenGrenadesGlowWritesNoDepthWhateverCameBefore) {
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before);
    gGlide->DepthMask(before);
    dev_->atTriangle.clear();
    beginEffectLook(EffectLook::AddedKeepDepth);
    triangle();
    endEffectLook(EffectLook::AddedKeepDepth);
    ASSERT_EQ(dev_->atTriangle.size(), 1u);
    EXPECT_FALSE(last().depthMask);
    EXPECT_TRUE(dev_->State().depthMask);
  }
}
