// Shared set-up of the Direct3D-style renderer's tests: the display opened on a recording device.
#pragma once
#include "core/startup.h"
#include "core/tables.h"
#include "engine3d/texture_bank.h"
#include "engine3d/camera.h"
#include "engine3d/clip.h"
#include "engine3d/mesh_object.h"
#include "platform/d3d_device.h"
#include "platform/window.h"
#include "render/d3d/dx_internal.h"
#include "tests/support/test_support.h"
#include "ui/view.h"

#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>

class D3dRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    // No texture registered by a test before: a bank switch would load its file again.
    clearTextureBank();
    // A level a test loaded before leaves its common-vertex table: the meshes here share none of it.
    savedCommonVertexCount_ = gCommonVertexCount;
    gCommonVertexCount = 0;
    open(PlatDeviceCaps{});
  }
  void TearDown() override {
    closeDisplay();
    dxUseDevice(nullptr);
    clearTextureBank();
    gTextureBankMask = 0xFFFFFFFFu;
    gSelectedTextureBanks = 0xFFFFFFFFu;
    noBlending = stipple = forceAdditiveBlend = noStipple = squareTexturesOnly = false;
    blending_mode = 0;
    disable_blending = 0;
    disable_mipmaping = 0;
    additiveSrcBlend = PBLEND_SRCALPHA;
    gColorKeyTexture = 0;
    lowQualityTextures = 0;
    dxColorMask = 0;
    dxStippledAlpha = 0;
    gCommonVertexCount = savedCommonVertexCount_;
  }
  // Opens the display on a fresh recording device with these capabilities; the calls of the opening
  // are kept in `opening` and the device's list starts empty.
  void open(const PlatDeviceCaps& caps) {
    if (dev_) {
      closeDisplay();
      dxUseDevice(nullptr);
    }
    noBlending = stipple = false;
    dev_ = std::make_unique<PlatRecordingDevice>();
    dev_->caps = caps;
    dxUseDevice(dev_.get());
    platSetDisplayMasks(PlatPixelMasks{0xF800, 0x07E0, 0x001F});
    gGamma = 1.0f;
    initGammaTable();
    writeSampleVideoSettings();
    openDisplay();
    opening = dev_->calls;
    // The start-up bank on the device, as the game has it: textures of that bank go up as they load.
    switchTextureBank(1);
    dev_->calls.clear();
  }
  PlatRecordingDevice& dev() { return *dev_; }
  // The render states set since the last clear, as (state, value) pairs.
  std::vector<std::pair<uint32_t, uint32_t>> states() const {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const PlatDeviceCall& c : dev_->calls)
      if (c.kind == PlatDeviceCall::SetRenderState) out.emplace_back(c.a, c.b);
    return out;
  }
  // The render states set since the last clear as they stood at the first draw, and after the last call.
  struct StatesAtDraw {
    std::map<uint32_t, uint32_t> atFirstDraw, after;
  };
  StatesAtDraw statesAroundFirstDraw() const {
    StatesAtDraw out;
    bool drawn = false;
    for (const PlatDeviceCall& c : dev_->calls) {
      if (c.kind == PlatDeviceCall::Draw && !drawn) {
        out.atFirstDraw = out.after;
        drawn = true;
      }
      if (c.kind == PlatDeviceCall::SetRenderState) out.after[c.a] = c.b;
    }
    return out;
  }
  // The draws recorded since the last clear.
  std::vector<const PlatDeviceCall*> draws() const {
    std::vector<const PlatDeviceCall*> out;
    for (const PlatDeviceCall& c : dev_->calls)
      if (c.kind == PlatDeviceCall::Draw) out.push_back(&c);
    return out;
  }
  std::vector<PlatDeviceCall> opening;
  ScopedTempDir dir_;  // the debug log goes here

 private:
  std::unique_ptr<PlatRecordingDevice> dev_;
  int32_t savedCommonVertexCount_ = 0;
};

using RS = std::vector<std::pair<uint32_t, uint32_t>>;

// The states sent after a call list's last draw (all of them when nothing was drawn).
inline RS statesAfterLastDraw(const std::vector<PlatDeviceCall>& calls) {
  size_t last = calls.size();
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].kind == PlatDeviceCall::Draw) last = i;
  RS out;
  for (size_t i = last == calls.size() ? 0 : last + 1; i < calls.size(); ++i)
    if (calls[i].kind == PlatDeviceCall::SetRenderState) out.emplace_back(calls[i].a, calls[i].b);
  return out;
}

// Whether a fatal report names the drawing module's file (with some line) and quotes the call's text.
inline ::testing::AssertionResult reportedFrom(const std::string& message, const char* file, const char* text) {
  const std::string start = std::string(file) + " (";
  const std::string quoted = std::string(") ") + text + " Error code ";
  if (message.compare(0, start.size(), start) == 0 && message.find(quoted) != std::string::npos)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the report \"" << message << "\" is not from " << file << " quoting "
                                       << text;
}

// The models' tests: the 256-wide view, clipping on, the camera tilted down at the origin from this
// distance.
inline void lookAtOrigin(float distance) {
  gViewSize = 256;
  updateViewport();
  initClipping();
  clipping = 1;
  view = ViewParams{0, -40, 0.0f, 0.0f, -distance};
  setupCamera();
}
