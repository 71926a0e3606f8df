// A robot of the tests' own on two part definitions, and the grey textures its shadows and effects use:
// the set-up of the renderers' robot drawing tests.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/startup.h"
#include "core/texture_slot.h"
#include "engine3d/texture_slots.h"
#include "render/render.h"
#include "robots/legs.h"
#include "robots/parts.h"
#include "robots/robot.h"
#include "robots/robot_draw.h"
#include "robots/robot_head.h"

namespace testrobot {
// A 32 by 32 mid-grey intensity texture made in the slot the way the part shadows are (dynamic).
inline void makeGreyTexture(int slot) {
  static uint8_t texels[32 * 32];
  std::memset(texels, 0x80, sizeof texels);
  TextureSlot& t = gTextureSlots[slot];
  t = TextureSlot{};
  t.width = t.height = 32;
  t.smallLod = t.largeLod = t.aspect = 3;
  t.format = TEXFMT_INTENSITY_8;
  t.memRequired = sizeof texels;
  createDynamicTexture(slot);
  updateDynamicTexture(slot, texels);
}

// Player 0's robot on the two definitions (not in the robot list), at the origin just above the ground,
// long past its fade-in; the caller deletes it.
inline Robot* makeRobot(HeadDefinition* head, LegsDefinition* legs) {
  Robot* r = new Robot(0);
  r->head = new RobotHead(head, "Head_UltraChainGun");
  r->legs = new RobotLegs(legs, "Legs_2LegsA");
  r->head->robot = r->legs->robot = r;
  r->pos[0] = r->pos[1] = 0.0f;
  r->pos[2] = -5.0f;
  markRobotLongBuilt(r);
  return r;
}
// Catalogue entries of the tests' own on a model the test owns, taking their shadow slots as the
// catalogue does (the whole-body turner takes none); freeBorrowedCatalogue frees them, not the model.
inline HeadDefinition* addCatalogueHead(int n, int desc, Animat* model) {
  auto* head = new HeadDefinition(n);
  head->Desc = desc;
  head->model = model;
  gHeadDefs[n] = head;
  gHeadDefCount = n + 1;
  if (desc != WHOLE_BODY_HEAD_DESC) head->TakeShadowSlot();
  return head;
}
inline LegsDefinition* addAlienWalkerLegs(Animat* model) {
  auto* legs = new LegsDefinition(LEGS_INDEX_BASE);
  legs->Desc = ALIEN_LEGS_DESC;
  legs->model = model;
  gLegsDefs[0] = legs;
  gLegsDefCount = 1;
  legs->TakeShadowSlot();
  return legs;
}
inline void freeBorrowedCatalogue() {
  for (HeadDefinition* h : gHeadDefs)
    if (h) h->model = nullptr;
  for (LegsDefinition* l : gLegsDefs)
    if (l) l->model = nullptr;
  freePartDefinitions();
}
}  // namespace testrobot
