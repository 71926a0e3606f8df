# Sourced by the whole-program tests: the menu clicks from the main menu into the first Firepower level,
# for a run started with "record" (the door then moves one step a frame, so the frames are exact), and
# a filter that moves the lines of a script by that many frames.
# NEW GAME, the left sign, NORMAL, START MISSION, then in the briefing room (which the level's loading
# opens) the robo's portrait and its "Start the mission"; the level's game frames start about 540 frames in.
MENU_PATH_FIRST_LEVEL='150 move 320 100
160 lclick 320 100
260 move 190 220
270 lclick 190 220
330 move 320 150
340 lclick 320 150
400 move 160 76
410 lclick 160 76
470 move 360 437
480 lclick 360 437
510 move 300 265
520 lclick 300 265'
# Where a script's "300 key RETURN" used to start the level at once, its later lines move by this.
MENU_PATH_DELAY=235
shift_frames() { awk -v d="$1" '{ $1 = $1 + d; print }'; }
