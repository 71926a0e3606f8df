// Camera control of the running game: held keys and the mouse move, turn, tilt and zoom the view
// within its limits; smooth flights to points, bases, groups and the four stored views.
#pragma once
#include <cstdint>
#include "ui/view.h"

// A smooth move of the whole view from start to target; the fractions of the rounded tilt and
// rotation go to setupCamera while it runs.
struct CameraFlight {
  uint8_t active = 0;
  float progress = 0.0f;
  ViewParams start{}, target{};
  int32_t linear = 0;
  float tiltFraction = 0.0f, rotationFraction = 0.0f;
};
extern CameraFlight gCameraFlight;

// Enter asks for the quarter-turn snap; the next cameraControl performs it.
extern int32_t gSnapRequest;
// 0 off, 1..4 the camera-key lessons of a level start.
extern int32_t gTutorialStage;
// 0 none, 1 zooming in, -1 zooming out: the sound played when the zoom key is released.
extern int32_t gZoomSound;
// Set while the gameplay mode runs: flights then keep the camera at the in-game height.
extern uint8_t gInGame;
// On a cut map: how far down the camera may look in the middle columns (59; the small map changes it).
extern int32_t gCutMapCameraRows;

extern int32_t scroll_range, free_camera, doom_view, scroll_speed, zoom_speed, rotate_speed;
extern float board_frame, min_zoom, max_zoom, camera_move_speed, doom_focus, min_scroll_speed,
    rotate_speed_factor, view_speed, view_accuracy;

// Once per frame: keys and mouse, limits, then the flight step.
// Set by the Direct3D-style build: the camera's speeds carry over into the next frames, shrinking by
// break_speed a frame, where the other builds stop the camera at once.
extern bool gCameraGlides;
extern float break_speed;
void cameraControl();
// Steps the flight (if any) and recomputes the camera's sines and cosines.
void updateCameraFlight();

// Flights: to (x, y) at the current height turning to camera_rot_angle and camera_view_angle; to
// (x, y) keeping height, rotation and tilt, the target taking the point's word; to a whole view; to the
// same place turned half round.
void flyCameraTo(float x, float y);
void flyCameraToPos(float x, float y, int32_t word);
void flyCameraToView(const ViewParams& target);
void turnCameraAround();
// Flies to that player's main base when it stands (state 3), the target's word from the base record.
void jumpToMainBase(int player);

// Puts the point looked at on world point (x, y) at once (no flight), within the map limits, and
// ends any flight. For interface parts that steer the camera directly (the small map).
void centreCameraOn(float x, float y);
// Keeps the point looked at over the map (board_frame margin, the cut map's open part).
void keepCameraOverMap();

// F5..F8: slot 0..3; with Shift the view is stored, without it a stored view is flown to.
void cameraViewKey(int slot, uint32_t key);
void clearCameraViews();
// The stored view of a slot (|z| > 1 when set).
const ViewParams& storedCameraView(int slot);

// min(|a - b|, 256 - |a - b|) for angles 0..255.
int angleDistance(int a, int b);
// Sines and cosines of the current tilt and rotation (kept by cameraControl and the flights).
extern float gCamTiltSin, gCamTiltCos, gCamRotSin, gCamRotCos;

// A fresh start for tests and a new program run: no flight, no requests, empty slots.
void resetCameraControl();
