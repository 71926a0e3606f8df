// The 3D viewport rectangle of the game display.
#pragma once

// Sets the viewport from a screen rectangle, kept 2 pixels inside the screen.
void setViewport(int x1, int y1, int x2, int y2);
