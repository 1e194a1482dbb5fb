#include "barcode/pictures.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "barcode/dispatch.h"
#include "barcode/symbol.h"
#include "errors/errors.h"
#include "platform/gdi/gdi.h"
#include "platform/system/services.h"

namespace barcode {
namespace {

// A memory context on a bitmap for the length of one drawing.
class BitmapContext {
 public:
  explicit BitmapContext(Handle bitmap)
      : handle_(graphics::GX_CREATEDC(graphics::WindowRef(bitmap), 5, record_)) {}
  ~BitmapContext() { graphics::GX_DELETEDC(&record_); }
  BitmapContext(const BitmapContext&) = delete;
  BitmapContext& operator=(const BitmapContext&) = delete;
  Handle handle() const { return handle_; }

 private:
  graphics::DrawingContextRecord record_;
  Handle handle_;
};

struct Bar {
  double x, y, width, height;
};

std::vector<Bar> barsOf(const Value& symbol, double moduleWidth, double rowHeight, const Value& flags = Value()) {
  std::vector<Bar> bars;
  BK_SYMBOL_DRAW(symbol,
                 Callback([&bars](double x, double y, double width, double height) {
                   bars.push_back({x, y, width, height});
                 }),
                 0, 0, moduleWidth, rowHeight, flags);
  return bars;
}

// The same walk for a symbol the kit has checked, without a callable between
// it and each bar.
std::vector<Bar> barsOfChecked(const Value& symbol, double moduleWidth, double rowHeight) {
  std::vector<Bar> bars;
  bk_symbol_draw(
      bk_symbol_param(symbol, "BK_SYMBOL_DRAW"),
      [](void* cargo, double x, double y, double width, double height) {
        static_cast<std::vector<Bar>*>(cargo)->push_back({x, y, width, height});
      },
      &bars, 0, 0, moduleWidth, rowHeight, 0);
  return bars;
}

// The farthest right and bottom edges of the bars the walk reports. For a
// linear symbol, whose last module is dark, that is its last bar; a matrix
// symbol may end its last row with light modules, and measuring its last bar
// would cut its right-hand columns off the picture.
struct Extent {
  double right = 0;
  double bottom = 0;
};

Extent extentOf(const std::vector<Bar>& bars) {
  Extent edges;
  for (const Bar& b : bars) {
    edges.right = std::max(edges.right, b.x + b.width);
    edges.bottom = std::max(edges.bottom, b.y + b.height);
  }
  return edges;
}

Extent barExtent(const Value& symbol, double moduleWidth, double rowHeight, const Value& flags) {
  return extentOf(barsOf(symbol, moduleWidth, rowHeight, flags));
}

// Whether every bar covers whole pixels and exactly one band of rowHeight
// pixel rows (its top a whole multiple of rowHeight): every pixel row of a
// band is then the same, and the picture is each band's top row drawn and
// copied down. A linear symbol is one band; EAN and UPC guard bars reach
// lower and are drawn as they are.
bool barsFillWholeBands(const std::vector<Bar>& bars, double rowHeight) {
  if (!(rowHeight >= 1 && rowHeight <= 1e6 && rowHeight == std::floor(rowHeight))) return false;
  return std::all_of(bars.begin(), bars.end(), [rowHeight](const Bar& b) {
    return b.x >= 0 && b.x <= 1e9 && b.x == std::floor(b.x) && b.width >= 0 && b.width <= 1e9 &&
           b.width == std::floor(b.width) && b.height == rowHeight && b.y >= 0 && b.y <= 1e12 &&
           b.y == std::floor(b.y) && static_cast<long long>(b.y) % static_cast<long long>(rowHeight) == 0;
  });
}

// The bars of a symbol in one colour, the pixels TK_BC_DRAW gives them,
// written straight into the bitmap's own 24-bit rows: each band's top row,
// then copied down the band. False, with nothing drawn, when the bars do not
// fill whole bands or the bitmap is not of that kind.
bool writeBarsIntoRows(const std::vector<Bar>& bars, Handle bitmap, Color color, double rowHeight) {
  QImage* image = platform::gdi::bitmapImage(bitmap);
  if (!image || image->format() != QImage::Format_RGB888 || !barsFillWholeBands(bars, rowHeight)) return false;
  const int width = image->width();
  const int height = image->height();
  const int band = static_cast<int>(rowHeight);
  uchar* const pixels = image->bits();
  const std::size_t stride = static_cast<std::size_t>(image->bytesPerLine());
  const platform::gdi::ColorRef ref = color.value();
  const uchar rgb[3] = {static_cast<uchar>(platform::gdi::redOf(ref)), static_cast<uchar>(platform::gdi::greenOf(ref)),
                        static_cast<uchar>(platform::gdi::blueOf(ref))};
  std::vector<bool> drawn(static_cast<std::size_t>(height / band + 1), false);
  for (const Bar& b : bars) {
    if (b.y >= height || b.x >= width) continue;
    const int top = static_cast<int>(b.y);
    const int left = static_cast<int>(b.x);
    const int right = static_cast<int>(std::min<double>(b.x + b.width, width));
    uchar* out = pixels + stride * static_cast<std::size_t>(top) + static_cast<std::size_t>(left) * 3;
    for (int x = left; x < right; ++x, out += 3) {
      out[0] = rgb[0];
      out[1] = rgb[1];
      out[2] = rgb[2];
    }
    drawn[static_cast<std::size_t>(top / band)] = true;
  }
  for (std::size_t k = 0; k < drawn.size(); ++k) {
    if (!drawn[k]) continue;
    const int top = static_cast<int>(k) * band;
    const uchar* source = pixels + stride * static_cast<std::size_t>(top);
    for (int y = top + 1; y < std::min(height, top + band); ++y)
      std::memcpy(pixels + stride * static_cast<std::size_t>(y), source, stride);
  }
  return true;
}

// The bars drawn through a context on the bitmap, one pen and brush for all.
void drawBarsThroughContext(const std::vector<Bar>& bars, Handle context, Color color) {
  const graphics::RectangleFill fill(context, color);
  for (const Bar& b : bars) fill.fill(b.y, b.x, b.width, b.height);
}

constexpr const char* kFace = "Arial";

// The size of the code's text: the rule's size while the character height
// that size asks for (whole points times the context's pixels per inch over
// 72, in whole pixels, as the text is drawn) fits in the rows from the
// text's top to the bottom of the picture; otherwise the largest whole point
// size whose character height does, and none when no size does.
std::optional<double> textSize(Handle context, double ruleSize, int rows) {
  const long long perInch = platform::gdi::GetDeviceCaps(context, platform::gdi::LOGPIXELSY);
  if (!(ruleSize >= 1) || perInch <= 0 || std::floor(std::trunc(ruleSize) * perInch / 72) <= rows) return ruleSize;
  // points x perInch / 72 stays at most rows while points x perInch < (rows + 1) x 72.
  const long long largest = ((rows + 1LL) * 72 - 1) / perInch;
  if (rows < 0 || largest < 1) return std::nullopt;
  return static_cast<double>(largest);
}

}  // namespace

int TK_BC_DRAW(const Value& symbol, Handle context, Color color, double y, double x,
               double moduleWidth, double rowHeight, const Value& flags) {
  TK_PROCEDURE("TK_BC_DRAW");
  if (BK_SYMBOL_GETERROR(symbol) != 0) return BK_ERROR_NOT_STORED;
  BK_SYMBOL_DRAW(symbol,
                 Callback([context, color](double bx, double by, double bw, double bh) {
                   graphics::GX_DRAWFILLRECTANGLE(context, by, bx, bw, bh, color);
                 }),
                 x, y, moduleWidth, rowHeight, flags);
  return 0;
}

double TK_BC_GETWIDTH(const Value& symbol, double moduleWidth, double rowHeight,
                      const Value& flags) {
  TK_PROCEDURE("TK_BC_GETWIDTH");
  if (BK_SYMBOL_GETERROR(symbol) != 0) return BK_ERROR_NOT_STORED;
  return barExtent(symbol, moduleWidth, rowHeight, flags).right;
}

double TK_BC_GETHEIGHT(const Value& symbol, double moduleWidth, double rowHeight,
                       const Value& flags) {
  TK_PROCEDURE("TK_BC_GETHEIGHT");
  if (BK_SYMBOL_GETERROR(symbol) != 0) return BK_ERROR_NOT_STORED;
  return barExtent(symbol, moduleWidth, rowHeight, flags).bottom;
}

Handle TK_BC_CREATEBITMAPBARCODE(Color barColor, Color backColor, double moduleWidth,
                                 double barHeight, const std::string& type,
                                 const std::string& code, std::optional<int> flags,
                                 bool showText, std::string* codeOut) {
  TK_PROCEDURE("TK_BC_CREATEBITMAPBARCODE");
  const BarcodeType* entry = findBarcodeType(type);
  if (!entry) {
    platform::messageBox("Invalid barcode type !", type, platform::BoxIcon::Stop);
    return 0;
  }
  if (entry->rowHeightModules != 0) {
    barHeight = entry->rowHeightModules * moduleWidth;
    showText = false;
  }

  const Value symbol = bk_symbol_create_callable(entry->createName, entry->encoder, Value(code),
                                                 flags ? Value(*flags) : Value());
  if (const int error = BK_SYMBOL_GETERROR(symbol); error != 0) {
    platform::messageBox("Type " + type + "\r\nCode " + code + "\r\nError  " +
                             std::to_string(error),
                         "", platform::BoxIcon::Information);
    BK_SYMBOL_DESTROY(symbol);
    return 0;
  }
  const std::string kept = BK_SYMBOL_GETCODE(symbol);
  if (codeOut) *codeOut = kept;

  // The walk once for the picture's size (as TK_BC_GETWIDTH and
  // TK_BC_GETHEIGHT measure it) and its bars.
  const std::vector<Bar> bars = barsOfChecked(symbol, moduleWidth, barHeight);
  const Extent edges = extentOf(bars);
  const double width = edges.right;
  double height = edges.bottom;
  const double band = moduleWidth * 10 + 20;
  if (showText) height += band;

  const Handle bitmap = graphics::GX_BITMAPCREATENEW(width, height, backColor);
  // A context only for what is drawn through one: the bars of a fractional
  // module width, and the text.
  const bool barsWritten = writeBarsIntoRows(bars, bitmap, barColor, barHeight);
  if (!barsWritten || showText) {
    BitmapContext context(bitmap);
    if (!barsWritten) drawBarsThroughContext(bars, context.handle(), barColor);
    if (showText) {
      // No characters gives a division by zero, which the handler answers
      // with 0: the band stays blank.
      const double ruleSize =
          errors::divide(width, static_cast<double>(kept.size())) / 96 * 72;
      // A one-character code's rule size asks for more than the band holds.
      const double top = height - band + 5;
      const int rows = static_cast<int>(height) - static_cast<int>(top);
      if (const auto size = textSize(context.handle(), ruleSize, rows))
        graphics::GX_DRAWTEXT(context.handle(), top, width / 2, kept, kFace, *size, barColor, backColor, 0, 6u, 0);
    }
  }
  BK_SYMBOL_DESTROY(symbol);
  return bitmap;
}

Handle TK_CREATEBARCODE(const std::string& code, const std::string& type,
                        std::optional<double> moduleWidth, std::optional<double> barHeight,
                        std::optional<bool> showText, std::optional<std::string> fileName,
                        std::optional<Color> barColor, std::optional<Color> backColor,
                        std::optional<bool> checkChar, std::optional<bool> ratio25,
                        std::optional<bool> ratio3) {
  TK_PROCEDURE("TK_CREATEBARCODE");
  int flags = 0;
  if (checkChar.value_or(false)) flags += FLAG_CHECK_CHAR;
  if (ratio25.value_or(false)) flags += FLAG_RATIO_2_5;
  if (ratio3.value_or(false)) flags += FLAG_RATIO_3;

  std::string kept;  // asked for, not used
  const Handle bitmap = TK_BC_CREATEBITMAPBARCODE(
      barColor.value_or(Color{0, 0, 0}), backColor.value_or(Color{255, 255, 255}),
      moduleWidth.value_or(2), barHeight.value_or(100), type, code,
      flags != 0 ? std::optional<int>(flags) : std::nullopt, showText.value_or(false), &kept);
  if (bitmap == 0) return 0;

  const std::string file = fileName.value_or("");
  if (!file.empty()) {
    graphics::OwnedBitmap owned(bitmap);
    graphics::GX_BITMAPSAVEFILE(owned.get(), file, graphics::FORMAT_PNG);  // outcome not examined
    return 1;
  }
  return bitmap;
}

}  // namespace barcode
