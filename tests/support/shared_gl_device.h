// One GL device (Mesa's software GL) per test program: an EGL display per test would be slow.
#pragma once
#include "platform/d3d_device.h"

#include <memory>
#include <string>

// Null with the reason when this machine cannot make an OpenGL 3.3 core context at all.
inline PlatD3DDevice* sharedSoftwareGlDevice(std::string* why) {
  static std::unique_ptr<PlatD3DDevice> device;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    device.reset(platCreateGlDevice(platMakeDeviceId(0, PDEV_SOFTWARE), &reason));
  }
  // The build leaves some states for whatever draws next to set its own: the sprites flat shading, a
  // switch's glow the additive blend without depth writes. A test that draws meshes straight after (a
  // mesh view, a scene) starts from the device's starting states instead: faceted light, or a picture
  // added by its vertices' alpha over black, would be the last test's doing.
  if (device) {
    const uint32_t starting[][2] = {
        {PRS_SHADEMODE, PSHADE_GOURAUD}, {PRS_ALPHABLENDENABLE, 0}, {PRS_SRCBLEND, PBLEND_ONE},
        {PRS_DESTBLEND, PBLEND_ZERO},    {PRS_ZWRITEENABLE, 1},     {PRS_COLORKEYENABLE, 0},
        {PRS_STIPPLEDALPHA, 0},
    };
    for (const auto& s : starting) device->SetRenderState(s[0], s[1]);
  }
  *why = reason;
  return device.get();
}

#include "platform/glide_device.h"

// The Glide-style board on GL (two texture units), one per test program likewise.
inline PlatGlideDevice* sharedGlideGlDevice(std::string* why) {
  static std::unique_ptr<PlatGlideDevice> device;
  static std::string reason;
  static bool tried = false;
  if (!tried) {
    tried = true;
    device.reset(platCreateGlideGlDevice(2, true, &reason));
  }
  // A test that set the brightness or loaded a fogged level must not leave it on the next test's frames.
  if (device) {
    device->GammaCorrectionValue(1.0f);
    const uint8_t noFog[PGR_FOG_TABLE_SIZE] = {};
    device->FogTable(noFog);
    device->FogColorValue(0);
    device->FogMode(PGR_FOG_DISABLE);
  }
  *why = reason;
  return device.get();
}
