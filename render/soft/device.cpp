// The software renderer's display device.
#include "render/memory_frame_device.inc"
