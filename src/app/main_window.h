#pragma once
// Start-up and the program's one window, Win_1.

namespace app {

// The program's entry: start-up settings, Win_1 defined and activated. It
// does not return: the program ends when Win_1 is released.
void MAIN();

// The parts of MAIN, in its order.
void applyStartUpSettings();
void defineMainWindow();

}  // namespace app
