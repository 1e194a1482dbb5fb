/*
 * Draws text, lines, rectangles and pictures on a device context, taking lengths from millimetres
 * through thousandths of an inch to pixels. A TK_PRINTER_H_ function converts the lengths and
 * hands over to its TK_PRINTER_C_ partner, which builds a Geometry for the context, creates the
 * font, pen, brush or bitmap it needs and issues the drawing call. Small scope-bound owners select
 * those objects and undo the selection on return, so their order of declaration matters. The code
 * keeps no state of its own, but it reads the number of decimals, the date format and the texts
 * for logicals from TK_SYSDATA, and it changes attributes of the caller's context such as text
 * colour and background mode.
 */
#include "print/primitives.h"

#include <QImage>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "platform/images/images.h"
#include "platform/text/cp1252.h"
#include "toolkit/sysdata.h"

namespace gdi = platform::gdi;

namespace print {

namespace {

// Used when the caller does not ask for a width. At 600 dpi it comes to 39 x 600 / 1000 = 23
// pixels.
constexpr int kDefaultPenWidth = 39;  // thousandths of an inch
constexpr double kDefaultFontSize = 10;
constexpr const char* kDefaultFace = "Arial";
// A Windows LOGFONT face name has room for 32 characters including the terminator, which leaves
// 31.
constexpr std::size_t kMaxFaceLength = 31;
// Entries 24 and 25 of the print texts (counted from 1).
constexpr std::size_t kTrueText = 23, kFalseText = 24;

// The callers calculate in 64 bits and narrow here, so an extreme coordinate ends at the edge of
// int instead of wrapping round to the other side of the page.
int saturate(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Truncation toward zero of a double that may lie outside int.
int truncateToInt(double value) {
  // NaN has to be caught first: it compares false with both limits below and would reach the cast,
  // which is undefined for it.
  if (std::isnan(value)) return 0;
  // Both limits are exact as doubles. Casting a value beyond them would be undefined behaviour, so
  // they are tested before the cast.
  if (value >= 2147483647.0) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// One byte becomes one UTF-16 unit, so a length measured on the Windows-1252 text still holds
// after the conversion. The cut of the face name to 31 bytes relies on this.
std::u16string toUtf16(const std::string& cp1252) {
  std::u16string out;
  out.reserve(cp1252.size());
  for (unsigned char byte : cp1252) out.push_back(platform::text::toUnicode(byte));
  return out;
}

// The device context's resolution and physical offsets, read once per call.
struct Geometry {
  // Positions lose the physical offset, because the context's origin is the corner of the
  // printable area and not of the sheet; sizes do not. With 300 dpi and an offset of 50 pixels,
  // 1000 thousandths give x() = 250 but width() = 300.
  int dpiX, dpiY, offsetX, offsetY;
  explicit Geometry(Handle dc)
      : dpiX(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSX)),
        dpiY(gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY)),
        offsetX(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETX)),
        offsetY(gdi::GetDeviceCaps(dc, gdi::PHYSICALOFFSETY)) {}
  int x(int col) const { return devicePosition(col, dpiX, offsetX); }
  int y(int row) const { return devicePosition(row, dpiY, offsetY); }
  int width(int thousandths) const { return devicePixels(thousandths, dpiX); }
  int height(int thousandths) const { return devicePixels(thousandths, dpiY); }
};

// An object of the device layer created for one call: selected into dc for
// the object's lifetime, then the previous selection is restored and the
// object deleted.
class SelectedObject {
 public:
  // With a failed object (0) nothing is selected and previous_ stays 0, so the destructor does
  // nothing and the drawing goes on with whatever the context already had selected. The
  // initialisers depend on the members being declared in the order dc_, object_, previous_.
  SelectedObject(Handle dc, Handle object)
      : dc_(dc), object_(object), previous_(object ? gdi::SelectObject(dc, object) : 0) {}
  ~SelectedObject() {
    // The old object goes back first: GDI does not properly delete an object while a context still
    // has it selected.
    if (previous_) gdi::SelectObject(dc_, previous_);
    if (object_) gdi::DeleteObject(object_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  Handle dc_, object_, previous_;
};

// A scratch context that serves as the source of a blit. It must be declared before the
// SelectedObject that uses it, so that it is destroyed after the bitmap has been deselected.
class MemoryContext {
 public:
  explicit MemoryContext(Handle compatibleWith) : dc_(gdi::CreateCompatibleDC(compatibleWith)) {}
  ~MemoryContext() {
    if (dc_) gdi::DeleteDC(dc_);
  }
  MemoryContext(const MemoryContext&) = delete;
  MemoryContext& operator=(const MemoryContext&) = delete;
  Handle get() const { return dc_; }

 private:
  Handle dc_;
};

// Owns a bitmap until it is handed to a SelectedObject.
class Bitmap {
 public:
  explicit Bitmap(Handle bitmap) : bitmap_(bitmap) {}
  ~Bitmap() {
    if (bitmap_) gdi::DeleteObject(bitmap_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  Handle get() const { return bitmap_; }
  // Clearing the member passes ownership to the caller; without it the destructor would delete the
  // same bitmap a second time. After this call get() returns 0.
  Handle release() {
    Handle b = bitmap_;
    bitmap_ = 0;
    return b;
  }

 private:
  Handle bitmap_;
};

// The clip rectangle stays on dc only while the picture is drawn.
class ClipToBox {
 public:
  ClipToBox(Handle dc, const gdi::Rect& box) : dc_(dc) { gdi::SelectClipRect(dc_, &box); }
  // A null rectangle removes the clip region, so what is drawn next on the page is not cut to this
  // picture's box.
  ~ClipToBox() { gdi::SelectClipRect(dc_, nullptr); }
  ClipToBox(const ClipToBox&) = delete;
  ClipToBox& operator=(const ClipToBox&) = delete;

 private:
  Handle dc_;
};

// font_name is a reference, so a request must not outlive the arguments it was built from. The
// callers pass it as a temporary that lasts for the one call to createPrintFont.
struct FontRequest {
  const std::string& font_name;
  double font_size;
  bool bold, italic, underline, strikeout, use_font_name, use_font_size;
  double angle;
};

// Builds the font for both text primitives. The caller owns the returned handle and gives it to a
// SelectedObject.
Handle createPrintFont(Handle dc, const FontRequest& request) {
  gdi::LogFont font;
  std::string face = request.use_font_name ? request.font_name : std::string(kDefaultFace);
  if (face.size() > kMaxFaceLength) face.resize(kMaxFaceLength);
  const double size = request.use_font_size ? request.font_size : kDefaultFontSize;
  // The minus sign asks for a character height rather than a cell height, which is how point sizes
  // are measured. Fractions of a point are dropped before scaling: 10.9 points at 600 dpi become
  // 10 x 600 / 72 = 83.3, so the height is -83.
  font.height = -MulDiv(truncateToInt(size), gdi::GetDeviceCaps(dc, gdi::LOGPIXELSY), 72);
  font.width = 0;
  // The font takes tenths of a degree, so 45.5 becomes 455. An angle outside -360 to 360, or NaN,
  // fails the comparisons and prints level.
  const int escapement =
      request.angle >= -360 && request.angle <= 360 ? truncateToInt(request.angle * 10) : 0;
  font.escapement = escapement;
  font.orientation = escapement;
  font.weight = request.bold ? 700 : 400;
  font.italic = request.italic;
  font.underline = request.underline;
  font.strikeOut = request.strikeout;
  font.charSet = 1;       // DEFAULT_CHARSET
  font.outPrecision = 4;  // OUT_TT_PRECIS
  font.clipPrecision = 0;
  font.quality = 0;
  font.pitchAndFamily = 0;
  font.faceName = toUtf16(face);
  return gdi::CreateFontIndirectW(font);
}

int penWidth(const std::optional<int>& pen_width, bool use_pen_width) {
  // A width asked for but not given is 0: the thinnest line.
  return use_pen_width ? pen_width.value_or(0) : kDefaultPenWidth;
}

// The alignment word of the text primitives: "CENTER" or "RIGHT" after
// trimming and upper-casing.
enum class Alignment { Left, Center, Right };
// Any word other than these two, an empty one included, means left, so a misspelt alignment still
// prints.
Alignment parseAlignment(const std::string& alignment) {
  const std::string word = platform::text::toUpper(platform::text::trim(alignment));
  if (word == "CENTER") return Alignment::Center;
  if (word == "RIGHT") return Alignment::Right;
  return Alignment::Left;
}

// Shared by the plain and the rounded rectangle, which differ in the final call.
void drawRectangle(const DeviceRectangleArgs& args, bool rounded) {
  if (!args.dc) return;
  const Geometry g(args.dc);
  const int left = g.x(args.col), top = g.y(args.row);
  const int right = g.x(args.to_col), bottom = g.y(args.to_row);
  const ColorRef color = printColor(args.use_color, args.red, args.green, args.blue);
  // Filled: the inside takes the colour and the outline the context's pen;
  // otherwise the outline takes width and colour and the inside the
  // context's brush.
  const Handle object =
      args.filled ? gdi::CreateSolidBrush(color)
                  : gdi::CreatePen(gdi::PenStyle::Solid,
                                   g.width(penWidth(args.pen_width, args.use_pen_width)), color);
  // Only one of pen and brush is replaced here; the other stays as the caller left it in the
  // context.
  SelectedObject selected(args.dc, object);
  if (rounded) {
    // Widened before subtracting, since two saturated coordinates at opposite ends of int would
    // overflow. The corner is a tenth of the average side: 600 by 400 pixels give (600 + 400) / 20
    // = 50. Absolute values keep it positive when the end corner lies above or left of the start.
    const std::int64_t w = std::abs(static_cast<std::int64_t>(right) - left);
    const std::int64_t h = std::abs(static_cast<std::int64_t>(bottom) - top);
    const int corner = saturate((w + h) / 20);
    gdi::RoundRect(args.dc, left, top, right, bottom, corner, corner);
  } else {
    gdi::Rectangle(args.dc, left, top, right, bottom);
  }
}

// An absent pen width is passed on as absent and not as a number, which leaves the choice between
// the thinnest line and the default to penWidth.
DeviceRectangleArgs deviceRectangle(const RectangleArgs& args) {
  return DeviceRectangleArgs{
      .dc = args.dc,
      .row = thousandths(args.row),
      .col = thousandths(args.col),
      .to_row = thousandths(args.to_row),
      .to_col = thousandths(args.to_col),
      .pen_width = args.pen_width ? std::optional<int>(thousandths(*args.pen_width))
                                  : std::nullopt,
      .red = args.red,
      .green = args.green,
      .blue = args.blue,
      .use_pen_width = args.use_pen_width,
      .use_color = args.use_color,
      .filled = args.filled,
  };
}

}  // namespace

// ---- arithmetic -----------------------------------------------------------------

int thousandths(double millimetres) { return truncateToInt(millimetres * 10000 / 254); }

// The product of two ints fits in 64 bits, so just the final result needs saturating.
int devicePixels(int thousandths, int dotsPerInch) {
  return saturate(static_cast<std::int64_t>(thousandths) * dotsPerInch / 1000);
}

// The size is truncated to whole pixels before the offset is taken off, so the same thousandths
// fall on the same sheet pixel whatever the offset. 250 thousandths at 600 dpi with an offset of
// 100 give 150 - 100 = 50. A point inside the unprintable margin comes out negative.
int devicePosition(int thousandths, int dotsPerInch, int physicalOffset) {
  return saturate(static_cast<std::int64_t>(devicePixels(thousandths, dotsPerInch)) -
                  physicalOffset);
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  // The sign is set aside so that rounding works on magnitudes and halves move away from zero on
  // both sides: for -5 x 1 / 2, (5 + 1) / 2 = 3, which becomes -3.
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t divisor = std::abs(static_cast<std::int64_t>(c));
  // |a x b| < 2^62, so adding half the divisor cannot overflow.
  const std::int64_t quotient = (std::abs(product) + divisor / 2) / divisor;
  const std::int64_t result = negative ? -quotient : quotient;
  if (result > std::numeric_limits<int>::max() || result < std::numeric_limits<int>::min())
    return -1;
  return static_cast<int>(result);
}

// ---- values -----------------------------------------------------------------------

std::string formatDate(const Date& date, const std::string& format) {
  // The empty date keeps the layout of a filled one: "dd/mm/yyyy" gives "05/03/2024" for 5 March
  // 2024, and two blanks, a slash, two blanks, a slash and four blanks for the empty date.
  const bool empty = date.year == 0 && date.month == 0 && date.day == 0;
  std::string out;
  for (std::size_t i = 0; i < format.size();) {
    // Upper-casing is for the comparison; a character that is not one of the three letters is
    // copied from the format as it stands.
    const char c = static_cast<char>(platform::text::toUpper(static_cast<unsigned char>(format[i])));
    if (c != 'D' && c != 'M' && c != 'Y') {
      out.push_back(format[i++]);
      continue;
    }
    // Consumes the whole run of one letter, in either case, so that it yields a single field. This
    // also moves i forward, which keeps the loop from stalling.
    std::size_t run = 0;
    while (i < format.size() &&
           platform::text::toUpper(static_cast<unsigned char>(format[i])) ==
               static_cast<unsigned char>(c)) {
      ++run;
      ++i;
    }
    int value = c == 'D' ? date.day : c == 'M' ? date.month : date.year;
    // A year run shorter than four letters prints two digits, so 2024 becomes 24; four or more
    // letters print four. Day and month take two digits whatever the length of their run.
    if (c == 'Y' && run < 4) value %= 100;
    const std::size_t width = c == 'Y' ? (run >= 4 ? 4 : 2) : 2;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", static_cast<int>(width), value < 0 ? 0 : value);
    std::string field(digits);
    // The width given to snprintf is a minimum, so a larger number would push the layout apart.
    // Keeping the last digits holds the field to its width: 12345 in a four-digit year prints as
    // 2345.
    if (field.size() > width) field = field.substr(field.size() - width);
    if (empty) field.assign(width, ' ');
    out += field;
  }
  return out;
}

// The branches test the exact type held by the variant, so a logical is not mistaken for a whole
// number and printed as 1 or 0.
std::optional<std::string> prepareText(const PrintValue& value) {
  return std::visit(
      [](const auto& v) -> std::optional<std::string> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          // The setting is held to 0 to 9 places. The largest double has 309 digits before the
          // point, so with sign, point, nine decimals and terminator it still fits the buffer.
          const int decimals = toolkit::internal::TK_SYSDATA.run_time.decimals;
          char buffer[400];
          std::snprintf(buffer, sizeof buffer, "%.*f", decimals < 0 ? 0 : decimals > 9 ? 9 : decimals,
                        v);
          return platform::text::trim(buffer);
        } else if constexpr (std::is_same_v<T, bool>) {
          // The texts come from the print job's message table, so that table must be filled before
          // a logical is printed.
          const auto& messages = toolkit::internal::TK_SYSDATA.print_job.print_messages;
          return v ? messages[kTrueText] : messages[kFalseText];
        } else if constexpr (std::is_same_v<T, Date>) {
          return formatDate(v, toolkit::internal::TK_SYSDATA.run_time.date_format);
        } else {
          return std::nullopt;  // nil and values without a printed form
        }
      },
      value);
}

// Numbers outside 0 to 255 wrap instead of saturating: 300 gives 44 and -1 gives 255. Going
// through an unsigned type makes the masking of negative numbers well defined.
int colorComponent(const PrintValue& value) {
  if (const auto* whole = std::get_if<std::int64_t>(&value))
    return static_cast<int>(static_cast<std::uint64_t>(*whole) & 0xFF);
  if (const auto* fraction = std::get_if<double>(&value)) {
    // The bound lies just below 2^63, about 9.22e18, so the cast to a 64-bit integer that follows
    // stays in range. Fractions are cut off: 127.9 counts as 127.
    if (!std::isfinite(*fraction) || std::abs(*fraction) >= 9.2e18) return 0;
    return static_cast<int>(static_cast<std::uint64_t>(static_cast<std::int64_t>(*fraction)) &
                            0xFF);
  }
  return 0;
}

ColorRef printColor(bool use_color, const PrintValue& red, const PrintValue& green,
                    const PrintValue& blue) {
  if (!use_color) return gdi::rgb(0, 0, 0);
  return gdi::rgb(colorComponent(red), colorComponent(green), colorComponent(blue));
}

namespace internal {

// ---- text -------------------------------------------------------------------------

void TK_PRINTER_H_PRINT(const PrintArgs& args) {
  const std::optional<std::string> text = prepareText(args.text);
  // Leaves before the context is touched, so a value without text does not change its alignment
  // either.
  if (!text) return;
  const Alignment alignment = parseAlignment(args.alignment);
  // The device layer's arguments carry no alignment for single-line text, so it is set on the
  // context, where TextOutW picks it up. The column then marks the centre or the right end of the
  // text instead of its left end.
  if (alignment == Alignment::Center) gdi::SetTextAlign(args.dc, gdi::TA_CENTER);
  if (alignment == Alignment::Right) gdi::SetTextAlign(args.dc, gdi::TA_RIGHT);
  TK_PRINTER_C_PRINT(DevicePrintArgs{
      .dc = args.dc,
      .row = thousandths(args.row),
      .col = thousandths(args.col),
      .font_name = args.font_name,
      .font_size = args.font_size,
      .red = args.red,
      .green = args.green,
      .blue = args.blue,
      .text = *text,
      .bold = args.bold,
      .italic = args.italic,
      .underline = args.underline,
      .strikeout = args.strikeout,
      .use_color = args.use_color,
      .use_font_name = args.use_font_name,
      .use_font_size = args.use_font_size,
      .angle = args.angle.value_or(0),
  });
  // Text alignment outlives the call, so it is put back to left and top; otherwise the next
  // left-aligned text, which sets nothing, would come out centred or right-aligned.
  if (alignment != Alignment::Left) gdi::SetTextAlign(args.dc, gdi::TA_LEFT | gdi::TA_TOP);
}

void TK_PRINTER_C_PRINT(const DevicePrintArgs& args) {
  if (!args.dc) return;
  const Geometry g(args.dc);
  // The font must be a named object: it stays selected until the function returns, which covers
  // the drawing call below.
  SelectedObject font(args.dc, createPrintFont(args.dc, {args.font_name, args.font_size,
                                                         args.bold, args.italic, args.underline,
                                                         args.strikeout, args.use_font_name,
                                                         args.use_font_size, args.angle}));
  gdi::SetTextColor(args.dc, printColor(args.use_color, args.red, args.green, args.blue));
  // With a transparent background the gaps between the letters leave earlier drawing visible, for
  // example a filled rectangle under the text.
  gdi::SetBkMode(args.dc, gdi::TRANSPARENT);
  gdi::TextOutW(args.dc, g.x(args.col), g.y(args.row), toUtf16(args.text));
}

void TK_PRINTER_H_MULTILINE_PRINT(const MultilinePrintArgs& args) {
  const std::optional<std::string> text = prepareText(args.text);
  if (!text) return;
  const Alignment alignment = parseAlignment(args.alignment);
  // Unlike single-line text, the alignment travels as an argument and the context's own setting is
  // left alone.
  TK_PRINTER_C_MULTILINE_PRINT(DeviceMultilinePrintArgs{
      .dc = args.dc,
      .row = thousandths(args.row),
      .col = thousandths(args.col),
      .font_name = args.font_name,
      .font_size = args.font_size,
      .red = args.red,
      .green = args.green,
      .blue = args.blue,
      .text = *text,
      .bold = args.bold,
      .italic = args.italic,
      .underline = args.underline,
      .strikeout = args.strikeout,
      .use_color = args.use_color,
      .use_font_name = args.use_font_name,
      .use_font_size = args.use_font_size,
      .to_row = thousandths(args.to_row),
      .to_col = thousandths(args.to_col),
      .alignment = alignment == Alignment::Center  ? MULTILINE_CENTER
                   : alignment == Alignment::Right ? MULTILINE_RIGHT
                                                   : MULTILINE_LEFT,
  });
}

void TK_PRINTER_C_MULTILINE_PRINT(const DeviceMultilinePrintArgs& args) {
  if (!args.dc) return;
  const Geometry g(args.dc);
  // The angle is fixed at 0 because the text is wrapped into an upright box.
  SelectedObject font(args.dc, createPrintFont(args.dc, {args.font_name, args.font_size,
                                                         args.bold, args.italic, args.underline,
                                                         args.strikeout, args.use_font_name,
                                                         args.use_font_size, 0}));
  gdi::SetTextColor(args.dc, printColor(args.use_color, args.red, args.green, args.blue));
  gdi::SetBkMode(args.dc, gdi::TRANSPARENT);
  // Lines break at words, an ampersand prints as itself instead of underlining the next letter,
  // and text too long for the box may end in an ellipsis.
  unsigned format = gdi::DT_WORDBREAK | gdi::DT_NOPREFIX | gdi::DT_END_ELLIPSIS;
  // The MULTILINE_ values are not DrawTextW flags and have to be translated; MULTILINE_CENTER is
  // 6, which would not centre if passed straight through. Left needs no flag.
  if (args.alignment == MULTILINE_CENTER) format |= gdi::DT_CENTER;
  if (args.alignment == MULTILINE_RIGHT) format |= gdi::DT_RIGHT;
  // Both corners are converted as positions, so the offset comes off each of them and the box
  // keeps its size.
  const gdi::Rect box{g.x(args.col), g.y(args.row), g.x(args.to_col), g.y(args.to_row)};
  gdi::DrawTextW(args.dc, toUtf16(args.text), box, format);
}

// ---- lines and rectangles ------------------------------------------------------------

void TK_PRINTER_H_LINE(const LineArgs& args) {
  TK_PRINTER_C_LINE(DeviceLineArgs{
      .dc = args.dc,
      .row = thousandths(args.row),
      .col = thousandths(args.col),
      .to_row = thousandths(args.to_row),
      .to_col = thousandths(args.to_col),
      .pen_width = args.pen_width ? std::optional<int>(thousandths(*args.pen_width))
                                  : std::nullopt,
      .red = args.red,
      .green = args.green,
      .blue = args.blue,
      .use_pen_width = args.use_pen_width,
      .use_color = args.use_color,
  });
}

void TK_PRINTER_C_LINE(const DeviceLineArgs& args) {
  if (!args.dc) return;
  const Geometry g(args.dc);
  // The width is scaled with the horizontal resolution whatever the direction of the line, as a
  // pen has a single width.
  const int width = g.width(penWidth(args.pen_width, args.use_pen_width));
  SelectedObject pen(args.dc,
                     gdi::CreatePen(gdi::PenStyle::Solid, width,
                                    printColor(args.use_color, args.red, args.green, args.blue)));
  // LineTo starts from the context's current position, so the start point has to be set first.
  gdi::MoveToEx(args.dc, g.x(args.col), g.y(args.row), nullptr);
  gdi::LineTo(args.dc, g.x(args.to_col), g.y(args.to_row));
}

void TK_PRINTER_H_RECTANGLE(const RectangleArgs& args) {
  TK_PRINTER_C_RECTANGLE(deviceRectangle(args));
}

void TK_PRINTER_C_RECTANGLE(const DeviceRectangleArgs& args) { drawRectangle(args, false); }

void TK_PRINTER_H_ROUNDRECTANGLE(const RectangleArgs& args) {
  TK_PRINTER_C_ROUNDRECTANGLE(deviceRectangle(args));
}

void TK_PRINTER_C_ROUNDRECTANGLE(const DeviceRectangleArgs& args) { drawRectangle(args, true); }

// ---- pictures ------------------------------------------------------------------------

bool TK_PRINTER_H_IMAGE(const ImageArgs& args) {
  return TK_PRINTER_C_IMAGE(DeviceImageArgs{
      .dc = args.dc,
      .file = args.file,
      .row = thousandths(args.row),
      .col = thousandths(args.col),
      .height = thousandths(args.height),
      .width = thousandths(args.width),
      .stretch = args.stretch,
      .transparent = args.transparent,
      .transparent_color = args.transparent_color,
  });
}

// Everything that depends on the file comes first: it is loaded, measured and fitted before the
// context is changed, so an unreadable picture returns false with the context untouched. The
// Bitmap owner deletes the picture on the early returns.
bool TK_PRINTER_C_IMAGE(const DeviceImageArgs& args) {
  if (!args.dc) return false;
  const Geometry g(args.dc);
  int box_w = g.width(args.width);
  int box_h = g.height(args.height);

  Bitmap picture(platform::images::TK_LoadImage(args.file));
  if (!picture.get()) return false;
  gdi::BitmapInfo info;
  // The zero checks also protect the divisions by pic_w and pic_h below and the reading of pixel
  // (0, 0).
  if (!gdi::GetObjectW(picture.get(), info) || info.width <= 0 || info.height <= 0) return false;
  const int pic_w = info.width, pic_h = info.height;

  if (!args.stretch) {
    // The picture's shape decides which side of the box stays.
    const std::int64_t height = args.height;
    // For a positive height this holds when the picture is taller than wide: the height stays and
    // the width is derived. In a box of 1000 by 1000 thousandths at 300 dpi, a 600 by 800 picture
    // becomes 300 x 600 / 800 = 225 wide and 300 high, and an 800 by 600 picture becomes 300 wide
    // and 225 high.
    if (height < height * pic_h / pic_w) {
      // The height is measured here in horizontal pixels, because the result is a width. On a
      // device with 600 by 300 dpi, using box_h instead would make the picture half as wide on
      // paper as it should be. The other branch does the same with the vertical resolution.
      box_w = saturate(static_cast<std::int64_t>(devicePixels(args.height, g.dpiX)) * pic_w / pic_h);
    } else {
      box_h = saturate(static_cast<std::int64_t>(devicePixels(args.width, g.dpiY)) * pic_h / pic_w);
    }
  }

  const int x = g.x(args.col), y = g.y(args.row);
  // A clip rectangle is given in device units, which the viewport origin does not shift, while the
  // blits below are shifted by it. Adding the origin keeps the clip over the picture when the
  // origin has been moved.
  gdi::Point viewport;
  gdi::GetViewportOrgEx(args.dc, &viewport);
  // A rectangle's right and bottom edges lie outside it: the clip reaches
  // one past the box so that the picture's last column and row are kept.
  const int left = saturate(static_cast<std::int64_t>(viewport.x) + x);
  const int top = saturate(static_cast<std::int64_t>(viewport.y) + y);
  ClipToBox clip(args.dc, gdi::Rect{left, top, saturate(static_cast<std::int64_t>(left) + box_w),
                                    saturate(static_cast<std::int64_t>(top) + box_h)});

  // HALFTONE asks for the brush origin to be set again after it.
  gdi::SetStretchBltMode(args.dc, gdi::HALFTONE);
  gdi::Point brushOrigin;
  gdi::GetBrushOrgEx(args.dc, &brushOrigin);
  gdi::SetBrushOrgEx(args.dc, brushOrigin.x, brushOrigin.y, nullptr);

  // Without a key the picture is drawn whole. An explicit colour is taken first, then the corner
  // pixel; if the bitmap gives no image to read from, the key stays unset.
  std::optional<ColorRef> key;
  if (args.transparent_color) {
    const auto& c = *args.transparent_color;
    key = gdi::rgb(colorComponent(c[0]), colorComponent(c[1]), colorComponent(c[2]));
  } else if (args.transparent) {
    // This must happen before the bitmap is released to its SelectedObject below, after which
    // picture.get() is 0.
    if (const QImage* image = gdi::bitmapImage(picture.get())) {
      const QRgb corner = image->pixel(0, 0);
      key = gdi::rgb(qRed(corner), qGreen(corner), qBlue(corner));
    }
  }

  MemoryContext memory(args.dc);
  if (!memory.get()) return false;
  // Ownership moves only once the memory context is known to exist, so the failure return above
  // still deletes the bitmap. On leaving, this object goes before the memory context: the bitmap
  // is deselected and deleted, then the context.
  SelectedObject selected(memory.get(), picture.release());
  if (key) {
    // Source pixels of the key colour are skipped, so what is already on the page shows through.
    // Both calls scale the whole picture to the fitted box.
    gdi::TransparentBlt(args.dc, x, y, box_w, box_h, memory.get(), 0, 0, pic_w, pic_h, *key);
  } else {
    gdi::StretchBlt(args.dc, x, y, box_w, box_h, memory.get(), 0, 0, pic_w, pic_h, gdi::SRCCOPY);
  }
  return true;
}

}  // namespace internal

}  // namespace print
