#pragma once
// The toolkit's barcode pictures: a code text encoded by the kit and drawn
// into a 24-bit bitmap, bars over an optional band with the text, saved as a
// PNG file or handed to the caller.

#include <optional>
#include <string>

#include "barcode/value.h"
#include "graphics/graphics.h"

namespace barcode {

using graphics::Color;
using graphics::Handle;

// Arguments left absent take: module width 2, bar height 100, no text, no
// file, black bars on white, no check character, ratio 2:1. Result: 0 when no
// bitmap was made (unknown type, encoder error), 1 when a file name was
// given (the bitmap was saved as PNG and released, whatever the save gave),
// else a bitmap that the caller releases with GX_BITMAPRELEASE.
Handle TK_CREATEBARCODE(const std::string& code, const std::string& type,
                        std::optional<double> moduleWidth = {},
                        std::optional<double> barHeight = {},
                        std::optional<bool> showText = {},
                        std::optional<std::string> fileName = {},
                        std::optional<Color> barColor = {},
                        std::optional<Color> backColor = {},
                        std::optional<bool> checkChar = {},
                        std::optional<bool> ratio25 = {},
                        std::optional<bool> ratio3 = {});

// Does the work of TK_CREATEBARCODE and gives the bitmap, or 0. Absent flags
// are passed to the encoder as no flags. codeOut, when given, receives the
// text kept in a valid symbol.
Handle TK_BC_CREATEBITMAPBARCODE(Color barColor, Color backColor, double moduleWidth,
                                 double barHeight, const std::string& type,
                                 const std::string& code, std::optional<int> flags,
                                 bool showText, std::string* codeOut = nullptr);

// Fills one rectangle of colour per bar, y before x. 101 without drawing for a
// symbol in error, else 0.
int TK_BC_DRAW(const Value& symbol, Handle context, Color color, double y, double x,
               double moduleWidth, double rowHeight, const Value& flags = {});

// The farthest right edge and bottom edge of the bars from origin (0, 0): the
// symbol's width and height (for a linear symbol the edges of its last bar);
// 0 when no bar is reported; 101 for a symbol in error.
double TK_BC_GETWIDTH(const Value& symbol, double moduleWidth, double rowHeight,
                      const Value& flags = {});
double TK_BC_GETHEIGHT(const Value& symbol, double moduleWidth, double rowHeight,
                       const Value& flags = {});

}  // namespace barcode
