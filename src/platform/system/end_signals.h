#pragma once
// SIGTERM, SIGINT and SIGHUP (a kill, Ctrl+C, a closed terminal or a
// logout) end the program through its ordinary way out, so that every
// destructor runs and the program's own temporary files go. The handler
// only notes the signal and writes a byte into a pipe; the event loop reads
// it and runs the program's end there. Work that runs long without the event
// loop (a list's pages recorded, saved or printed) asks received() between
// its steps and stops as a user's Cancel stops it. Once everything is
// undone, finish() ends the process by the signal itself, so that a shell or
// a session learns why it ended.

#include <functional>

namespace platform {

class EndSignals {
 public:
  // Installs the handlers; a signal ignored when the program started
  // (nohup, a background job) stays ignored. One at a time.
  EndSignals();
  // Puts back the handlers that were there.
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // Runs end once, from the running application's event loop, when a
  // signal has come (at its first loop when one came before). Needs the
  // application object; the watch goes with it.
  static void whenReceived(std::function<void()> end);

  // The signal that asked the program to end, 0 while none has.
  static int received();

  // The process's exit status once its way out is done: status, or, after
  // a signal, no return: the process ends by that signal.
  int finish(int status) const;
};

}  // namespace platform
