// Frame-rate statistics, the debug statistics text and TGA screenshots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

extern float gFps, gMinFps, gMaxFps;
extern int32_t gScreenshotNumber;
extern int32_t hide_statistics, stats_x, stats_y, show_counters, counter_x, counter_y;

void updateFps();
void drawStatistics();
// The two texts drawStatistics prints: the rates with the sync interval, and the mesh and sound counters.
void statisticsTexts(char* stats, size_t statsSize, char* counters, size_t countersSize);
// Writes the 2D target as the next "ref%05d.tga" while the screenshot series is on (gScreenshotSeries).
void saveScreenshot();
// The screenshot picture of a 640x480 16-bit frame (pitch in bytes): an 18-byte header and the rows
// bottom-up as 0RRRRRGGGGGBBBBB.
std::vector<uint8_t> encodeScreenshot(const uint16_t* frame, int pitch);
// Reads such a picture back as 640x480 5-5-5 pixels, rows top to bottom; false when it is not one.
bool decodeScreenshot(const uint8_t* data, size_t size, std::vector<uint16_t>* pixels555);
// The frame pixel repacked as the screenshot stores it.
uint16_t screenshotPixel(uint16_t framePixel);
// Tests only: the meter back to its start.
void resetFpsForTests();
