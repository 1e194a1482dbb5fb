#pragma once
// The program's way in and way out, shared by every mode: the window, the
// window opened on a list, the command and the calibration command and
// window. One start-up for all of them: Qt and its translations, the
// program's services, its icon, end signals, the error handler and the
// numeric formatting.

namespace app {

// Reads the arguments and runs the mode that they ask for; the process's
// exit status. Each mode ends through here, out of every event loop, its
// destructors run.
int runProgram(int argc, char** argv);

// Qt's own words (the file dialog, the buttons of boxes) in the program's
// Spanish, for the running application; part of every start-up.
void useProgramLanguage();

}  // namespace app
