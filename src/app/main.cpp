// The program: the mode its arguments ask for (the window, the window on a
// list, the command, calibration), ended through one way out.

#include "app/start_up.h"
#include "platform/system/end_signals.h"

int main(int argc, char** argv) {
  // An end signal is noted from the first moment, whichever mode runs; the
  // mode ends through its ordinary path, and then the process by the signal.
  const platform::EndSignals endSignals;
  const int status = app::runProgram(argc, argv);
  return endSignals.finish(status);
}
