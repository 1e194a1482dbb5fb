#pragma once
// The program's way in and way out, shared by every mode: the window, the
// window opened on a list, the command and the calibration command and
// window.

namespace app {

// Runs the mode that the arguments ask for; the process's exit status. Each
// mode ends through here, out of every event loop, its destructors run.
int runProgram(int argc, char** argv);

// To be called by each mode once it has made its application object: an end
// signal (SIGTERM, SIGINT, SIGHUP) ends the mode as its own way out does,
// the toolkit's windows released and every loop left. The signals are
// noted from the process's start (platform::EndSignals in main).
void endOnSignals();

}  // namespace app
