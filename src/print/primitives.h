#pragma once
// Drawing primitives placed in millimetres: text, multi-line text, lines,
// rectangles, rounded rectangles and pictures.
//
// Every primitive has two layers. The millimetre layer (TK_PRINTER_H_*)
// takes positions and sizes in millimetres from the top-left corner of the
// sheet, turns them into whole thousandths of an inch and prepares the
// text; the device layer (TK_PRINTER_C_*) takes thousandths of an inch,
// turns them into device pixels with the resolution and physical offsets of
// the context it draws on, and draws. So a page file recorded against a
// printer holds exactly what a direct print would draw.
//
// A device context of 0 draws nothing. No primitive reports an error.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "platform/gdi/gdi.h"

namespace print {

using platform::gdi::ColorRef;
using platform::gdi::Handle;

// A calendar date; all three 0 is the empty date.
struct Date {
  int year = 0, month = 0, day = 0;
};

// A value that has no printed form: drawing it draws nothing.
struct Unprintable {
  enum class Kind { List, CodeBlock, Object };
  Kind kind = Kind::List;
};

// What a text primitive may be asked to print, and what a colour component
// may hold: nil (monostate), text, a whole number, a fractional number, a
// logical, a date, or a value without a printed form.
using PrintValue =
    std::variant<std::monostate, std::string, std::int64_t, double, bool, Date, Unprintable>;

// ---- the millimetre layer's arguments ----------------------------------------

struct PrintArgs {
  Handle dc = 0;
  double row = 0, col = 0;  // top of the text, reference point; mm
  std::string font_name{};
  double font_size = 0;     // points
  PrintValue red{}, green{}, blue{};
  PrintValue text{};
  bool bold = false, italic = false, underline = false, strikeout = false;
  bool use_color = false, use_font_name = false, use_font_size = false;
  std::string alignment{};      // "CENTER", "RIGHT", anything else: left
  std::optional<double> angle{};  // degrees counter-clockwise; nil: 0
};

struct LineArgs {
  Handle dc = 0;
  double row = 0, col = 0, to_row = 0, to_col = 0;  // mm
  std::optional<double> pen_width{};                // mm
  PrintValue red{}, green{}, blue{};
  bool use_pen_width = false, use_color = false;
};

struct ImageArgs {
  Handle dc = 0;
  std::string file{};  // a picture resource or an image file
  double row = 0, col = 0, height = 0, width = 0;  // mm
  bool stretch = false;
  bool transparent = false;  // the picture's top-left pixel is the transparent colour
  std::optional<std::array<PrintValue, 3>> transparent_color{};  // wins over transparent
};

struct MultilinePrintArgs {
  Handle dc = 0;
  double row = 0, col = 0, to_row = 0, to_col = 0;  // the box, mm
  std::string font_name{};
  double font_size = 0;
  PrintValue red{}, green{}, blue{};
  PrintValue text{};
  bool bold = false, italic = false, underline = false, strikeout = false;
  bool use_color = false, use_font_name = false, use_font_size = false;
  std::string alignment{};
};

// Also the arguments of the rounded rectangle.
struct RectangleArgs {
  Handle dc = 0;
  double row = 0, col = 0, to_row = 0, to_col = 0;  // mm
  std::optional<double> pen_width{};                // mm
  PrintValue red{}, green{}, blue{};
  bool use_pen_width = false, use_color = false;
  bool filled = false;
};

// ---- the device layer's arguments: thousandths of an inch ---------------------

struct DevicePrintArgs {
  Handle dc = 0;
  int row = 0, col = 0;
  std::string font_name{};
  double font_size = 0;
  PrintValue red{}, green{}, blue{};
  std::string text{};  // prepared, Windows-1252
  bool bold = false, italic = false, underline = false, strikeout = false;
  bool use_color = false, use_font_name = false, use_font_size = false;
  double angle = 0;
};

struct DeviceLineArgs {
  Handle dc = 0;
  int row = 0, col = 0, to_row = 0, to_col = 0;
  std::optional<int> pen_width{};
  PrintValue red{}, green{}, blue{};
  bool use_pen_width = false, use_color = false;
};

struct DeviceImageArgs {
  Handle dc = 0;
  std::string file{};
  int row = 0, col = 0, height = 0, width = 0;
  bool stretch = false;
  bool transparent = false;
  std::optional<std::array<PrintValue, 3>> transparent_color{};
};

// Text alignment of the multi-line box, as the millimetre layer passes it.
enum : int { MULTILINE_LEFT = 0, MULTILINE_RIGHT = 2, MULTILINE_CENTER = 6 };

struct DeviceMultilinePrintArgs {
  Handle dc = 0;
  int row = 0, col = 0;
  std::string font_name{};
  double font_size = 0;
  PrintValue red{}, green{}, blue{};
  std::string text{};
  bool bold = false, italic = false, underline = false, strikeout = false;
  bool use_color = false, use_font_name = false, use_font_size = false;
  int to_row = 0, to_col = 0;
  int alignment = MULTILINE_LEFT;
};

struct DeviceRectangleArgs {
  Handle dc = 0;
  int row = 0, col = 0, to_row = 0, to_col = 0;
  std::optional<int> pen_width{};
  PrintValue red{}, green{}, blue{};
  bool use_pen_width = false, use_color = false;
  bool filled = false;
};

namespace internal {

void TK_PRINTER_H_PRINT(const PrintArgs& args);
void TK_PRINTER_C_PRINT(const DevicePrintArgs& args);

void TK_PRINTER_H_LINE(const LineArgs& args);
void TK_PRINTER_C_LINE(const DeviceLineArgs& args);

// False when the picture was not drawn: no context, or a file that cannot
// be read as a picture.
bool TK_PRINTER_H_IMAGE(const ImageArgs& args);
bool TK_PRINTER_C_IMAGE(const DeviceImageArgs& args);

void TK_PRINTER_H_MULTILINE_PRINT(const MultilinePrintArgs& args);
void TK_PRINTER_C_MULTILINE_PRINT(const DeviceMultilinePrintArgs& args);

void TK_PRINTER_H_RECTANGLE(const RectangleArgs& args);
void TK_PRINTER_C_RECTANGLE(const DeviceRectangleArgs& args);

void TK_PRINTER_H_ROUNDRECTANGLE(const RectangleArgs& args);
void TK_PRINTER_C_ROUNDRECTANGLE(const DeviceRectangleArgs& args);

}  // namespace internal

// ---- the arithmetic and text preparation both layers share ---------------------

// Millimetres to whole thousandths of an inch: mm x 10000 / 254 in floating
// point, truncated toward zero. Values beyond the range of int saturate and
// NaN is 0.
int thousandths(double millimetres);

// A horizontal or vertical size in device pixels: thousandths x dpi / 1000,
// truncated toward zero.
int devicePixels(int thousandths, int dotsPerInch);

// A position in device pixels: the size, less the physical offset of the
// printable area.
int devicePosition(int thousandths, int dotsPerInch, int physicalOffset);

// a x b / c rounded to the nearest integer (halves away from zero); -1 when
// c is 0 or the result does not fit an int.
int MulDiv(int a, int b, int c);

// The text a value prints as, nothing for nil and values without a printed
// form. Numbers are decimal without blanks (fractions with the run-time's
// number of decimals), dates follow the run-time's date format, logicals are
// the print texts 24 ("Yes") and 25 ("No").
std::optional<std::string> prepareText(const PrintValue& value);

// A date in a format of d, m and y runs ("dd/mm/yyyy", "mm/dd/yy"); the
// empty date is blanks in place of the digits.
std::string formatDate(const Date& date, const std::string& format);

// One colour component: its low 8 bits; anything but a number counts 0.
int colorComponent(const PrintValue& value);
// The colour of the red, green and blue values when use_color, else black.
ColorRef printColor(bool use_color, const PrintValue& red, const PrintValue& green,
                    const PrintValue& blue);

}  // namespace print
