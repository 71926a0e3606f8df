// The display's 16-bit pixel format, the DirectX-style error names and the Direct3D display adjustables.
#pragma once
#include <cstddef>
#include <cstdint>
#include "core/screen_pixel.h"
#include "platform/window.h"


// Display adjustables of the Direct3D-style renderer; registered in every build.
extern float dxZmul, dxZadd;
extern int32_t ramp_pal, color_key_tolerance, blending_mode, disable_mipmaping;

// Derives the six shift/loss numbers from the channel masks of the display surface; a zero mask is fatal.
void analysePixelFormat(const PlatPixelMasks& masks);

// The error-name tables: the engine's, which the software and Glide-style builds report with, and the
// Direct3D-style build's (the texture-locked code spelt otherwise, and 28 further Direct3D codes).
enum class DxErrorTable { ENGINE, DIRECT3D };
// The text of a DirectDraw/Direct3D-style result code in a table; "Unsupported error code" for others.
const char* dxErrorNameIn(DxErrorTable table, int32_t code);
// The same in the running build's table: each renderer defines it.
const char* dxErrorName(int32_t code);
// The check around every checked device call of the Direct3D-style renderer: any result but 0, a
// positive one too, ends the program with the call's report.
void checkDxResult(int32_t code, const char* sourceFile, int line, const char* callText);
// Where a checked call's report says it failed: the module's file name, the line and the call's text.
struct DxCallSite {
  const char* file;
  int line;
  const char* text;
};
// The call text a report quotes for the selection of an animated texture's frame.
inline constexpr const char* DX_ANIMATED_SELECTION_TEXT =
    "device->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE,dxTextureHandles[txt])";
inline void checkDxResultAt(int32_t code, const DxCallSite& site) {
  checkDxResult(code, site.file, site.line, site.text);
}
// The report names the path of the source file that holds the call, below the source tree's root
// ("render/d3d/ground.cpp"), however the compiler was handed the file: relative to the build directory
// (as the compiler cache hands it) or absolute. The root is found from this header's own path.
namespace dxsource {
constexpr const char* OWN_PATH = __FILE__;
constexpr size_t length(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}
constexpr size_t ROOT_LENGTH = length(OWN_PATH) - length("engine3d/pixel_format.h");
constexpr const char* below(const char* file) {
  size_t i = 0;
  while (i < ROOT_LENGTH && file[i] && file[i] == OWN_PATH[i]) ++i;
  if (i == ROOT_LENGTH) file += ROOT_LENGTH;
  // What stays relative to the build directory loses its leading "./" and "../" steps.
  while (file[0] == '.' && (file[1] == '/' || (file[1] == '.' && file[2] == '/'))) file += file[1] == '/' ? 2 : 3;
  return file;
}
}  // namespace dxsource
#define DX_SOURCE_PATH (dxsource::below(__FILE__))
#define DX_CHECK(call) checkDxResult(static_cast<int32_t>(call), DX_SOURCE_PATH, __LINE__, #call)
// A checked call whose report quotes the call as the device's own interface writes it.
#define DX_CHECK_TEXT(call, text) checkDxResult(static_cast<int32_t>(call), DX_SOURCE_PATH, __LINE__, text)
