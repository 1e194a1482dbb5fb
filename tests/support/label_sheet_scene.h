#pragma once
// The label sheet's page drawn through the printing primitives: the frame,
// fourteen descriptions and barcode pictures, and the lines between rows.

#include <string>

#include "platform/gdi/gdi.h"
#include "print/primitives.h"

namespace testing_support {

inline void drawLabelSheet(platform::gdi::Handle dc, const std::string& picture) {
  using namespace print::internal;
  const print::PrintValue one = std::string("1"), two = std::string("2"), three = std::string("3");
  auto line = [&](double row, double col, double to_row, double to_col) {
    TK_PRINTER_H_LINE({.dc = dc, .row = row, .col = col, .to_row = to_row, .to_col = to_col,
                       .pen_width = 0.3, .red = one, .green = two, .blue = three,
                       .use_pen_width = true});
  };
  line(20, 10, 20, 200);
  line(20, 105, 265, 105);
  line(20, 10, 265, 10);
  line(20, 200, 265, 200);
  double row = 25;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0})
      TK_PRINTER_H_PRINT({.dc = dc, .row = row, .col = col, .font_name = "Tahoma",
                          .font_size = 8, .red = one, .green = two, .blue = three,
                          .text = std::string("Caja de tornillos M4"), .bold = true,
                          .use_font_name = true, .use_font_size = true});
    row += 5;
    for (double col : {15.0, 110.0})
      TK_PRINTER_H_IMAGE({.dc = dc, .file = picture, .row = row, .col = col, .height = 20,
                          .width = 80, .stretch = true});
    row += 25;
    line(row, 10, row, 200);
    row += 5;
  }
}

}  // namespace testing_support
