// What a renderer's device does of its own around the shared start-up, level loading and settings.
#pragma once

// The level's fog (fog_table_scale, fog_color) has just been read: a build whose board fogs from a table
// builds and loads it again; the others fog (or not) from the values as they draw.
void levelFogRead();
// The display's gamma (already clamped) changed: a build whose board applies gamma to what it shows
// hands it on; the others put it into their images through the gamma table.
void setDisplayGamma(float gamma);
// Right after openDisplay at the first graphics start-up: the viewport and the empty texture-slot table
// (resetViewportAndSlots), or the device's clip window and texture memory in their place, then its
// filtering as the options say.
void startDeviceState();
// Around a loop that reloads levels without showing them (the console's stress loop): a board that
// holds the screen gives it up meanwhile and takes it back after.
void suspendDevice(bool suspend);
// Among the start-up's alignment lines: the renderer's own buffers (the Direct3D-style build's vertex
// buffer); nothing in the other builds.
void logRendererAlignments();
