#pragma once
// A4 on a 600 dpi printer with 6.35 / 12.70 mm margins, as the test queue
// reports it: the device that page tests and benchmarks record for.

#include "platform/gdi/gdi.h"

namespace testing_support {

inline platform::gdi::DeviceCaps a4Printer600() {
  platform::gdi::DeviceCaps c;
  c.logPixelsX = c.logPixelsY = 600;
  c.physicalWidth = 4960;
  c.physicalHeight = 7016;
  c.physicalOffsetX = 150;
  c.physicalOffsetY = 300;
  c.horzRes = 4960 - 300;
  c.vertRes = 7016 - 600;
  c.horzSize = 197;
  c.vertSize = 271;
  return c;
}

}  // namespace testing_support
