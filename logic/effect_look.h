// How a weapon effect's pictures meet the frame, for the builds that set their device state themselves.
// The effects keep setting the engine's state word and constant colour, which the software and
// Direct3D-style builds draw by; around each drawing they also name its look, and the Glide-style build
// sets its board from that (blend, combines, depth writes, chroma key) instead of translating the word.
#pragma once
#include <cstdint>

enum class EffectLook : uint8_t {
  Glow,       // models and sprites that add light by the constant's alpha; depth writes off
  Sprite,     // a glow sprite: inside another look it keeps that look's state, alone it is a Glow
  ScreenGlow, // explosion trails, the nitrogen cloud, a laser's smoke: screen blend, depth writes off
  KeyedGlow,  // the infector's trail: screen blend with black texels keyed out, depth writes off
  Beam,       // the laser beam: additive, chroma keying off, depth writes off
  Faces,      // effect faces (bolts, pulses, bands, zigzags, the force field, the pipe): additive
  Debris,     // a robot's flying parts: each part over the frame by its own alpha, depth writes off
  FlatBody,   // the infector's bodies: the constant colour alone, opaque
  Slick,      // oil on the ground: the lit vertices times the texture, laid over the ground
  Solid,      // the oil can, the heat-guided missile's body: its texture in the constant colour, opaque
  Body,       // the rockets' bodies: the texture tinted by the constant, opaque, depth writes off
  AddedKeepDepth,  // the nitrogen grenade: a Glow; the Direct3D-style build leaves depth writes as the
                   // pass has them, the Glide-style build turns them off and on again
  LitGlow,    // the alien bolt's model: lit in the engine's builds, its texture tinted by the bolt's grey
              // in the Glide-style build; added, depth writes off
  FireTrail,  // a fire trail: a screen glow that leaves the screen blend for its caller to replace
  Whirl,      // the tornado, the nitrogen cloud, the long laser's end glow: a screen glow that sets no
              // alpha combine and leaves the combines it set
  BodyAfterTrail,  // a rocket's body drawn right after its trail: as Body, but writing depth, as the
                   // trail's drawing ends with depth writes on
  Count
};

// Whether an infector shot that is being removed still shows its glows and bodies in its last frames (the
// software build does); the hardware builds show nothing of it then.
bool removedShotsShowBodies();
// An infector shot that draws no bodies (being removed, or without its model) ends its drawing here: the
// hardware builds switch colour keying off, which the shot's trail may have left on for what is drawn
// after it.
void endRemovedShot();
// The laser's and the pulse's faces and the falling nuke end their drawing here: the Glide-style build
// puts the textured Gouraud combine back, as those effects leave it; the other builds have nothing to do.
void endLitEffect();
// The laser's bolt, the buzzer's zigzag and the long laser's end glow end their drawing here: the
// Glide-style build sends the white constant to the board, as those effects leave it (the pulse, the pipe
// and the force field leave their own); the Direct3D-style build takes the constant they leave through
// its set step (half alpha under the stippled fall-back); the software build has nothing to do.
void endWhiteEffect();
// An infector shot in view begins its drawing here, before it looks at whether it is being removed: the
// Glide-style build sets the tinted texture combine and the shot's colour as the constant, the
// Direct3D-style build takes red, green and blue from the constant, shades flat and sets the shot's colour
// as the constant; the software build has nothing to do.
void beginInfectorDraw(uint32_t colour);
// An infector shot's glows (one at each trail head, all in `glow`) are drawn between these: the
// Glide-style build sets the glows' board state once for all of them and, when the bodies' look follows
// (`bodiesFollow`), leaves it for that look to replace; the other builds have nothing to do.
void beginInfectorGlows(uint32_t glow);
void endInfectorGlows(bool bodiesFollow);
// A rocket's drawing ends here, after its glow (drawn or not): the Direct3D-style build ends the blend and
// turns depth writes back on (depth writes first when `depthFirst`, as the heat-guided missile does), so
// the drawing after the rocket that sets neither is opaque and writes depth; the other builds have nothing
// to do.
void endRocketGlow(bool depthFirst);

// Whether the laser's bolts, the long laser's smoke and the tornado end their drawing with the blend bits
// of the state word cleared, the bolts also with the white constant (the hardware builds, whose device
// states end the blend there); the software build leaves the bolts' grey and the state word they found,
// and the smoke's and the tornado's grey and blend, for what is drawn after them.
bool weaponDrawsEndTheirBlend();

// Whether the heat-guided missile's glow is lifted by guided_rocket_vglow_displacement (the Glide-style
// build); the other builds place it by the horizontal displacement and the level alone.
bool rocketGlowRisesByItsVerticalDisplacement();

// Whether the heat-guided missile's model is placed (and so tested against the view) at the missile's own
// height, as the Direct3D-style build does, rather than at the body's height 25 units lower.
bool trailedRocketPlacedAtItsHeight();

// The constant colour of the heat-guided missile's opaque body: white with alpha 0 in the two hardware
// builds, whose opaque body does not read it. The software build does not use it: see below.
uint32_t trailedRocketBodyColour();

// Whether the heat-guided missile's body is drawn in the render state and constant colour the draws before
// it left (the software build, whose missile sets neither before its body), rather than in its own.
bool trailedRocketBodyKeepsTheDrawState();

// Whether a fading pulse's brightness goes to the nearest whole step (the Direct3D-style build) rather
// than being cut off.
bool pulseFadeRounds();

// Whether the pipe's pulse follows the cosine of the frame's step, cut off to a whole grey (the hardware
// builds), rather than the sine rounded to the nearest (the software build).
bool pipePulsesByCosine();

// Whether an effect sprite whose colour has alpha 0 is still drawn (the Direct3D-style build, whose screen
// blend shows the sprite's colour whatever its alpha); the other builds drop it, as it adds nothing there.
bool effectSpritesShowAtAlphaZero();

// Whether the effect textures end with the single click ring "effect\click.3df" (the hardware builds,
// which tint it by the mark's kind); the software build draws its green and red marks and loads no ring.
bool effectTexturesLoadClickRing();

// Whether the speed pick-up on its cell turns by the display frame counter, a step a frame, at its model's
// first frame (the software build); the hardware builds stand it unturned and run its animation four model
// frames a display frame.
bool speedPickUpTurnsByFrameCounter();

// Whether the freezing cloud and the oil canister take an animated patch texture (an id with bit 0x4000)
// to the slot of its frame, and whether the oil and glue slicks on the ground do so (both in every build).
bool patchTexturesAnimate();
bool slickTexturesAnimate();
// The slot a patch texture is selected by: its frame's slot, the frame the display frame counter / 2,
// when the build animates it; the number as it stands otherwise.
int patchTextureSlot(int textureNo, bool animates);

// Whether an explosion trail faded to alpha 0 still shows (the Glide-style build, whose screen blend reads
// no alpha: the trail keeps its colour); the software build, which weighs it by its alpha, draws nothing
// then, and the Direct3D-style build shows every sprite at alpha 0 anyway.
bool fadedExplosionTrailShows();

// Depth writes around the alien rocket's scaled trail, whose state is otherwise its caller's: the
// Glide-style build turns them off for the trail and on after it; the other builds have nothing to do.
void scaledTrailDepthWrites(bool on);

// The sprite trails (the fire trail's own draw, the explosion trail, the infector's trail) around their
// walk: the Direct3D-style build takes lit colours wholly from the constant and shades flat there; the
// other builds draw the sprites by the look alone.
void spriteTrailColours(bool begin);

// The long laser's smoke around its sprite: the Direct3D-style build takes red, green and blue from the
// constant and shades flat before it, and gives them back to the vertices with Gouraud shading after it;
// the other builds draw the sprite by the look alone.
void laserSmokeColours(bool begin);

// Every begin has its end, in nested order; the shared drawing in between runs under the look.
void beginEffectLook(EffectLook look);
void endEffectLook(EffectLook look);

// Runs drawing under a look.
template <class Draw>
void withEffectLook(EffectLook look, Draw&& draw) {
  beginEffectLook(look);
  draw();
  endEffectLook(look);
}
