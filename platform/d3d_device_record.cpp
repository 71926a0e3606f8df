// The recording device: every call kept for tests, nothing drawn; the 2D frame is kept in memory.
#include "platform/d3d_device.h"

#include <algorithm>
#include <cstring>

PlatDeviceId platMakeDeviceId(int displayIndex, PlatDeviceKind kind) {
  PlatDeviceId id{};
  // The default device on display 0 keeps the value-initialised id with no tag; platDeviceIdKind
  // reads any untagged id as PDEV_DEFAULT, so this case still round-trips.
  if (kind == PDEV_DEFAULT && displayIndex == 0) return id;
  // Our own layout: a tag, the display index and the kind.
  id.bytes[0] = 'K';
  id.bytes[1] = 'V';
  // Only the low 8 bits of the index are kept, so displays 2 and 258 give the same id.
  id.bytes[2] = static_cast<uint8_t>(displayIndex & 0xff);
  id.bytes[3] = static_cast<uint8_t>(kind);
  return id;
}

// Reverses platMakeDeviceId, but only for the kind; the display index byte is never read back.
PlatDeviceKind platDeviceIdKind(const PlatDeviceId& id) {
  if (id.bytes[0] != 'K' || id.bytes[1] != 'V') return PDEV_DEFAULT;
  // A tagged id whose kind byte is above PDEV_SOFTWARE falls back to PDEV_DEFAULT, so only kinds
  // up to PDEV_SOFTWARE round-trip.
  return id.bytes[3] <= PDEV_SOFTWARE ? static_cast<PlatDeviceKind>(id.bytes[3]) : PDEV_DEFAULT;
}

int32_t PlatRecordingDevice::BeginScene() {
  // The forced failure comes before the nesting check and before recording, so it leaves no
  // BeginScene in calls and does not change inScene_.
  if (failBeginScene) return PDDERR_GENERIC;
  // A nested BeginScene is rejected without being recorded, so recorded BeginScene and EndScene
  // calls always alternate.
  if (inScene_) return PD3DERR_SCENE_IN_SCENE;
  inScene_ = true;
  calls.push_back({PlatDeviceCall::BeginScene});
  return PDD_OK;
}

int32_t PlatRecordingDevice::EndScene() {
  if (!inScene_) return PD3DERR_SCENE_NOT_IN_SCENE;
  inScene_ = false;
  calls.push_back({PlatDeviceCall::EndScene});
  return PDD_OK;
}

int32_t PlatRecordingDevice::SetRenderState(uint32_t state, uint32_t value) {
  PlatDeviceCall c{PlatDeviceCall::SetRenderState};
  c.a = state;
  c.b = value;
  calls.push_back(std::move(c));
  // The call is already recorded, so a failing state change still shows in calls.
  // textureHandleResult takes priority over the failingState match, and a stateResult of zero
  // turns that match off.
  if (state == PRS_TEXTUREHANDLE && textureHandleResult != 0) return textureHandleResult;
  if (stateResult != 0 && state == failingState) return stateResult;
  // When no injected result applies, any state at or above PRS_COUNT is reported as invalid.
  return state < PRS_COUNT ? PDD_OK : PDDERR_INVALIDPARAMS;
}

int32_t PlatRecordingDevice::DrawLineList(const PlatTLVertex* vertices, int vertexCount, const uint16_t* indices,
                                          int indexCount) {
  PlatDeviceCall c{PlatDeviceCall::Lines};
  c.a = static_cast<uint32_t>(vertexCount);
  c.b = static_cast<uint32_t>(indexCount);
  if (vertexCount > 0) c.vertices.assign(vertices, vertices + vertexCount);
  // Null indices stand for 0..indexCount-1. With vertexCount 3 and indexCount 4 that gives
  // 0,1,2,3, and index 3 fails the range check below.
  for (int i = 0; i < indexCount; ++i) c.indices.push_back(indices ? indices[i] : static_cast<uint16_t>(i));
  calls.push_back(c);
  // An injected draw result skips validation and leaves colourSerial_ unchanged. The call was
  // recorded before this check either way.
  if (drawResult != 0) return drawResult;
  // Lines take index pairs, so an odd count is rejected after the call has been recorded.
  if (indexCount % 2 != 0) return PDDERR_INVALIDPARAMS;
  for (uint16_t i : c.indices)
    if (i >= vertexCount) return PDDERR_INVALIDPARAMS;
  if (vertexCount > 0 && indexCount > 0) ++colourSerial_;
  return PDD_OK;
}

int32_t PlatRecordingDevice::DrawIndexedPrimitive(const PlatTLVertex* vertices, int vertexCount,
                                                  const uint16_t* indices, int indexCount) {
  PlatDeviceCall c{PlatDeviceCall::Draw};
  c.a = static_cast<uint32_t>(vertexCount);
  c.b = static_cast<uint32_t>(indexCount);
  if (vertexCount > 0) c.vertices.assign(vertices, vertices + vertexCount);
  // Unlike DrawLineList, this has no default for null indices: a positive indexCount needs a real
  // index array, which the loop below reads again.
  if (indexCount > 0) c.indices.assign(indices, indices + indexCount);
  calls.push_back(std::move(c));
  if (drawResult != 0) return drawResult;
  for (int i = 0; i < indexCount; ++i)
    if (indices[i] >= vertexCount) return PDDERR_INVALIDPARAMS;
  // It draws nothing, but counts as a draw the way the GL device does.
  if (vertexCount > 0 && indexCount > 0) ++colourSerial_;
  return PDD_OK;
}

int32_t PlatRecordingDevice::Clear(int x0, int y0, int x1, int y1, bool colour, bool depth) {
  PlatDeviceCall c{PlatDeviceCall::Clear};
  c.a = (colour ? 1u : 0u) | (depth ? 2u : 0u);
  // The area uses the unclipped rectangle: (10,20)-(110,70) gives 100*50 = 5000.
  c.b = static_cast<uint32_t>((x1 - x0) * (y1 - y0));
  calls.push_back(std::move(c));
  if (colour) {
    // The serial advances on every colour clear, even when the rectangle lies wholly off the
    // 640x480 frame. A depth-only clear is only recorded.
    ++colourSerial_;
    for (int y = std::max(0, y0); y < std::min(480, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(640, x1); ++x) frame_[static_cast<size_t>(y) * 640 + x] = 0;
  }
  return PDD_OK;
}

uint32_t PlatRecordingDevice::CreateTexture(int width, int height, int levels) {
  PlatDeviceCall c{PlatDeviceCall::CreateTexture};
  // Width goes in the high 16 bits and height in the low 16: 256x128 is recorded as 0x01000080.
  c.a = static_cast<uint32_t>(width) << 16 | static_cast<uint32_t>(height);
  c.b = static_cast<uint32_t>(levels);
  calls.push_back(std::move(c));
  // Failures return 0 after the call is recorded. Each success takes the next nextHandle_ value,
  // and handles are not reused after release.
  if (failCreateTexture || width <= 0 || height <= 0 || levels <= 0) return 0;
  Tex t{nextHandle_++, width, height, levels, {}};
  // One empty texel vector per mip level, filled later by LoadTextureLevel.
  t.data.resize(static_cast<size_t>(levels));
  textures_.push_back(std::move(t));
  return textures_.back().handle;
}

int32_t PlatRecordingDevice::LoadTextureLevel(uint32_t handle, int level, const uint32_t* texels) {
  PlatDeviceCall c{PlatDeviceCall::LoadTexture};
  c.a = handle;
  c.b = static_cast<uint32_t>(level);
  calls.push_back(std::move(c));
  for (Tex& t : textures_) {
    if (t.handle != handle) continue;
    if (level < 0 || level >= t.levels) return PDDERR_INVALIDPARAMS;
    // Each level halves the size, with 1 as the minimum: level 8 of 256x128 is max(1,1) by
    // max(1,0), which is 1 texel. texels must hold w*h values.
    const int w = std::max(1, t.w >> level), h = std::max(1, t.h >> level);
    t.data[static_cast<size_t>(level)].assign(texels, texels + static_cast<size_t>(w) * h);
    return PDD_OK;
  }
  return PDDERR_INVALIDPARAMS;
}

void PlatRecordingDevice::ReleaseTexture(uint32_t handle) {
  PlatDeviceCall c{PlatDeviceCall::ReleaseTexture};
  c.a = handle;
  calls.push_back(std::move(c));
  // Every texture with the handle is removed. An unknown handle is recorded and otherwise ignored.
  textures_.erase(std::remove_if(textures_.begin(), textures_.end(), [&](const Tex& t) { return t.handle == handle; }),
                  textures_.end());
}

int32_t PlatRecordingDevice::ReadFrame(uint16_t* pixels, int pitchBytes, uint32_t, uint32_t, uint32_t) {
  calls.push_back({PlatDeviceCall::ReadFrame});
  // An injected failure is recorded but not counted in framesRead_, and pixels is left untouched.
  if (readFrameResult != 0) return readFrameResult;
  ++framesRead_;
  // Copies 480 rows of 1280 bytes (640 16-bit pixels) into the caller's buffer at pitchBytes
  // apart. The buffer must hold 480 such rows and the pitch must be at least 1280. The last three
  // arguments are ignored.
  for (int y = 0; y < 480; ++y)
    std::memcpy(reinterpret_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes,
                &frame_[static_cast<size_t>(y) * 640], 1280);
  return PDD_OK;
}

int32_t PlatRecordingDevice::WriteFrame(const uint16_t* pixels, int pitchBytes, uint32_t, uint32_t, uint32_t) {
  calls.push_back({PlatDeviceCall::WriteFrame});
  if (writeFrameResult != 0) return writeFrameResult;
  ++framesWritten_;
  // Writing the frame counts as a colour change, like a draw or a colour clear.
  ++colourSerial_;
  for (int y = 0; y < 480; ++y)
    std::memcpy(&frame_[static_cast<size_t>(y) * 640],
                reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitchBytes, 1280);
  return PDD_OK;
}

int32_t PlatRecordingDevice::SetTargetColorKey(uint32_t colour) {
  PlatDeviceCall c{PlatDeviceCall::TargetColorKey};
  c.a = colour;
  calls.push_back(std::move(c));
  // Only adds recording; the result comes from the base device.
  return PlatD3DDevice::SetTargetColorKey(colour);
}

int32_t PlatRecordingDevice::Flip() {
  // Flip is only recorded; frame_ keeps its content.
  calls.push_back({PlatDeviceCall::Flip});
  return PDD_OK;
}

int32_t PlatRecordingDevice::AvailableTextureMemory(uint32_t* total, uint32_t* free) {
  // This query is not recorded in calls. On an injected failure neither output is written.
  if (textureMemoryResult != 0) return textureMemoryResult;
  *total = 64u << 20;
  *free = freeTextureMemory;
  return PDD_OK;
}

// Returns copies of the matching calls in the order they were made.
std::vector<PlatDeviceCall> PlatRecordingDevice::of(PlatDeviceCall::Kind kind) const {
  std::vector<PlatDeviceCall> out;
  for (const PlatDeviceCall& c : calls)
    if (c.kind == kind) out.push_back(c);
  return out;
}

std::vector<uint32_t> PlatRecordingDevice::texels(uint32_t handle, int level) const {
  for (const Tex& t : textures_)
    if (t.handle == handle && level >= 0 && level < t.levels) return t.data[static_cast<size_t>(level)];
  return {};
}
