// The graphics functions: each public GX_ function completes its arguments
// and calls its core operation, which works on the device layer.

#include "graphics/graphics.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "errors/errors.h"
#include "graphics/save.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"

namespace graphics {
namespace gdi = platform::gdi;

namespace {

void (*g_releaseAllWindows)() = nullptr;

// Numbers reach the core operations cut to whole numbers toward zero; values
// beyond the range of an int stop at its ends.
int truncated(double value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) {
    return std::numeric_limits<int>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(value);
}

int clampInt(long long value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

std::u16string utf16(const std::string& cp1252) {
  std::u16string out;
  out.reserve(cp1252.size());
  for (char c : cp1252) out.push_back(platform::text::toUnicode(static_cast<unsigned char>(c)));
  return out;
}

[[noreturn]] void fatalUsage(const std::string& operation, const std::string& problem) {
  std::string text = "Error in call to " + operation + problem + "\r\n";
  for (const errors::ProcedureScope* level = errors::currentProcedure(); level;
       level = level->outer()) {
    if (!level->name() || !*level->name()) break;
    text += std::string("Called from:") + level->name() + "(" + std::to_string(level->line()) +
            ")\r\n";
  }
  platform::messageBox(text, "GX Fatal Error", platform::BoxIcon::Stop);
  if (g_releaseAllWindows) g_releaseAllWindows();
  // The box may be answered deep inside nested event loops: end on the spot,
  // as the error handler does.
  std::fflush(nullptr);
  std::_Exit(errors::fatalExitCode());
}

}  // namespace

void setReleaseAllWindows(void (*release)()) { g_releaseAllWindows = release; }

// ---- public functions --------------------------------------------------------

Handle GX_BITMAPCREATENEW(double width, double height, std::optional<Color> fill) {
  return GX_BMP_CREATE(truncated(width), truncated(height), fill.value_or(Color{}).value());
}

Handle GX_CREATEDC(const WindowRef& target, int type, DrawingContextRecord& out) {
  Handle handle = 0;
  if (type != 1) {
    if (const Handle* h = std::get_if<Handle>(&target)) {
      handle = *h;
    } else if (type != 5) {
      handle = gdi::findWindow(std::get<std::string>(target));
    }
  }
  std::optional<DrawingContextRecord> record = GX_DC_CREATE(type, handle);
  if (!record) {
    // Reading element 3 of the missing record is the run-time's bound error.
    errors::raise(errors::baseError(errors::EG_BOUND, 1132, "array access"));
    return 0;
  }
  out = *record;
  return static_cast<Handle>(out[2]);
}

bool GX_DELETEDC(const DrawingContextRecord* record) {
  if (!record) fatalUsage("GX_DELETEDC", ": The second parameter is not an array");
  if (record->size() != 50) fatalUsage("GX_DELETEDC", ": The second parameter is an corrupted array ");
  return GX_DC_DELETE(*record);
}

void GX_DRAWFILLRECTANGLE(Handle context, double row, double column, double width, double height,
                          Color fill, std::optional<Color> outline,
                          std::optional<double> outlineWidth) {
  ColorRef outlineValue = fill.value();
  int penWidth = 1;
  if (outlineWidth) {
    outlineValue = outline.value_or(fill).value();
    penWidth = truncated(*outlineWidth);
  }
  GX_DRAW_HDC_FILLEDOBJECT(context, truncated(column), truncated(row), truncated(width),
                           truncated(height), fill.value(), outlineValue, penWidth, 1, 0, 0);
}

void GX_DRAWTEXT(Handle context, double row, double column, const std::string& text,
                 const std::string& face, double size, std::optional<Color> textColor,
                 std::optional<Color> backColor, std::optional<int> style,
                 std::optional<unsigned> alignment, std::optional<double> angle) {
  GX_DRAW_HDC_TEXTOUT(context, truncated(column), truncated(row), text, face, truncated(size),
                      textColor.value_or(Color{0, 0, 0}).value(),
                      backColor.value_or(Color{255, 255, 255}).value(), style.value_or(0),
                      alignment.value_or(0), angle.value_or(0));
}

bool GX_BITMAPSAVEFILE(Handle bitmap, const std::string& fileName,
                       std::optional<int> formatCode) {
  return GX_BMP_SAVEFILE(bitmap, fileName, formatCode.value_or(FORMAT_BMP));
}

void GX_BITMAPRELEASE(Handle bitmap) { GX_BMP_RELEASE(bitmap); }

// ---- core operations -------------------------------------------------------

Handle GX_BMP_CREATE(int width, int height, ColorRef fill) {
  // The whole new bitmap in one colour, made so: the pixels a solid brush
  // over all of it gives, without a context to paint through.
  return gdi::CreateDIBSection24(width, height, fill);
}

std::optional<DrawingContextRecord> GX_DC_CREATE(int type, Handle handle) {
  DrawingContextRecord record(50, 0);
  record[0] = type;
  switch (type) {
    case 1:
      record[1] = gdi::GetDesktopWindow();
      record[2] = gdi::GetDC(record[1]);
      break;
    case 2:
      record[1] = handle;
      record[2] = gdi::GetWindowDC(handle);
      break;
    case 3:
      record[1] = handle;
      record[2] = gdi::GetDC(handle);
      break;
    case 4: {
      record[1] = handle;
      gdi::PaintStruct paint;
      record[2] = gdi::BeginPaint(handle, paint);
      record[3] = paint.hdc;
      record[4] = paint.erase;
      record[5] = paint.paint.left;
      record[6] = paint.paint.top;
      record[7] = paint.paint.right;
      record[8] = paint.paint.bottom;
      record[9] = paint.restore;
      record[10] = paint.incUpdate;
      for (int i = 0; i < 32; ++i) record[11 + static_cast<std::size_t>(i)] = paint.reserved[i];
      break;
    }
    case 5: {
      // The memory context's own first bitmap is not kept.
      record[2] = gdi::CreateCompatibleDC(0);
      gdi::SelectObject(record[2], handle);
      break;
    }
    default:
      return std::nullopt;
  }
  return record;
}

bool GX_DC_DELETE(const DrawingContextRecord& record) {
  if (record.size() < 50) return false;
  Handle window = static_cast<Handle>(record[1]);
  Handle dc = static_cast<Handle>(record[2]);
  switch (record[0]) {
    case 1:
    case 2:
    case 3:
      gdi::ReleaseDC(window, dc);
      return true;
    case 4: {
      gdi::PaintStruct paint;
      paint.hdc = static_cast<Handle>(record[3]);
      gdi::EndPaint(window, paint);
      return true;
    }
    case 5:
      gdi::DeleteDC(dc);
      return true;
    default:
      return false;
  }
}

void GX_DRAW_HDC_FILLEDOBJECT(Handle context, int column, int row, int width, int height,
                              ColorRef fill, ColorRef outline, int outlineWidth, int shape,
                              int cornerWidth, int cornerHeight) {
  if (!gdi::deviceContext(context)) return;
  int saved = gdi::SaveDC(context);
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, outlineWidth, outline);
  gdi::Handle brush = gdi::CreateSolidBrush(fill);
  gdi::SelectObject(context, pen);
  gdi::SelectObject(context, brush);
  int right = clampInt(static_cast<long long>(column) + width);
  int bottom = clampInt(static_cast<long long>(row) + height);
  switch (shape) {
    case 1: gdi::Rectangle(context, column, row, right, bottom); break;
    case 2: gdi::Ellipse(context, column, row, right, bottom); break;
    case 3: gdi::RoundRect(context, column, row, right, bottom, cornerWidth, cornerHeight); break;
    case 4: {
      // Over the colour found at the starting point.
      const QImage* image = gdi::deviceContext(context)->selectedImage();
      if (image && image->rect().contains(column, row)) {
        QRgb here = image->pixel(column, row);
        gdi::ExtFloodFill(context, column, row, gdi::rgb(qRed(here), qGreen(here), qBlue(here)),
                          gdi::FLOODFILLSURFACE);
      }
      break;
    }
    default: break;
  }
  gdi::RestoreDC(context, saved);
  gdi::DeleteObject(brush);
  gdi::DeleteObject(pen);
}

RectangleFill::RectangleFill(Handle context, Color fill) : context_(context) {
  drawable_ = gdi::deviceContext(context) != nullptr;
  if (!drawable_) return;
  saved_ = gdi::SaveDC(context);
  pen_ = gdi::CreatePen(gdi::PenStyle::Solid, 1, fill.value());
  brush_ = gdi::CreateSolidBrush(fill.value());
  gdi::SelectObject(context, pen_);
  gdi::SelectObject(context, brush_);
}

RectangleFill::~RectangleFill() {
  if (!drawable_) return;
  gdi::RestoreDC(context_, saved_);
  gdi::DeleteObject(brush_);
  gdi::DeleteObject(pen_);
}

void RectangleFill::fill(double row, double column, double width, double height) const {
  if (!drawable_) return;
  // The coordinates as GX_DRAWFILLRECTANGLE and GX_DRAW_HDC_FILLEDOBJECT take them.
  const int left = truncated(column), top = truncated(row);
  gdi::Rectangle(context_, left, top, clampInt(static_cast<long long>(left) + truncated(width)),
                 clampInt(static_cast<long long>(top) + truncated(height)));
}

void GX_DRAW_HDC_TEXTOUT(Handle context, int column, int row, const std::string& text,
                         const std::string& face, int size, ColorRef textColor,
                         ColorRef backColor, int style, unsigned alignment, double angle) {
  if (!gdi::deviceContext(context)) return;
  std::u16string text16 = utf16(text);
  int saved = gdi::SaveDC(context);
  // Tenths of a degree: the product is cut to a whole number, not the angle.
  int escapement = angle >= -360 && angle <= 360 ? truncated(angle * 10) : 0;
  if (style & 1) {
    gdi::SetBkMode(context, gdi::TRANSPARENT);
  } else {
    gdi::SetBkMode(context, gdi::OPAQUE);
    gdi::SetBkColor(context, backColor);
  }
  gdi::SetGraphicsMode(context, gdi::GM_ADVANCED);
  gdi::LogFont font;
  // Whole numbers, the quotient truncated.
  font.height = clampInt(-(static_cast<long long>(size) *
                           gdi::GetDeviceCaps(context, gdi::LOGPIXELSY) / 72));
  font.width = 0;
  font.escapement = font.orientation = escapement;
  font.weight = (style & 2) ? 700 : 400;
  font.italic = (style & 4) != 0;
  font.underline = (style & 8) != 0;
  font.strikeOut = (style & 16) != 0;
  font.faceName = utf16(face);
  gdi::Handle handle = gdi::CreateFontIndirectW(font);
  gdi::SelectObject(context, handle);
  gdi::SetTextAlign(context, alignment);
  gdi::SetTextColor(context, textColor);
  gdi::TextOutW(context, column, row, text16);
  gdi::RestoreDC(context, saved);
  gdi::DeleteObject(handle);
}

bool GX_BMP_SAVEFILE(Handle bitmap, const std::string& fileName, int formatCode) {
  return saveBitmapFile(bitmap, fileName, formatCode).ok();
}

platform::files::Result saveBitmapFile(Handle bitmap, const std::string& fileName, int formatCode) {
  const QImage* image = gdi::bitmapImage(bitmap);
  return image ? internal::savePicture(*image, fileName, formatCode) : platform::files::Result::failure(EBADF);
}

platform::files::Result savePictureFile(Handle bitmap, const std::string& path, int formatCode,
                                        Resolution resolution) {
  const QImage* image = gdi::bitmapImage(bitmap);
  if (!image) return platform::files::Result::failure(EBADF);
  return internal::savePictureAs(*image, path, formatCode, resolution);
}

QByteArray bitmapFileBytes(Handle bitmap, int formatCode) {
  const QImage* image = gdi::bitmapImage(bitmap);
  return image ? internal::pictureFile(*image, formatCode) : QByteArray();
}

bool GX_BMP_RELEASE(Handle bitmap) { return gdi::DeleteObject(bitmap); }

}  // namespace graphics
