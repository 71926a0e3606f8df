// The Glide-style build's device until its own back end exists: a memory frame, no triangles.
#include "render/memory_frame_device.inc"
