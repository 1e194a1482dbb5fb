#pragma once
// Start-up and the program's one window, Win_1.

#include <optional>
#include <string>

namespace app {

// The window's way in: start-up settings, Win_1 defined and activated. It
// returns when the program ends (Win_1 released, or an end signal), every
// loop under it left and every window released. With a list (a CSV file's
// path), the preview opens on its sheets once the window is up.
void MAIN(const std::optional<std::string>& list = std::nullopt);

// A CSV file dropped onto Win_1 shows its sheets, as the list given to MAIN.
void acceptDroppedLists();

// The parts of MAIN, in its order.
void applyStartUpSettings();
void defineMainWindow();

}  // namespace app
