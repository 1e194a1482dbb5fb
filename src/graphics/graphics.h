#pragma once
// The toolkit's graphics functions: bitmaps, drawing contexts and drawing
// operations whose names begin with GX_. Each public function completes its
// arguments and calls a core operation (GX_BMP_CREATE, GX_DC_CREATE, ...)
// that works on the device layer (platform/gdi).

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/files/files.h"
#include "platform/gdi/gdi.h"

namespace graphics {

using platform::gdi::ColorRef;
using platform::gdi::Handle;

struct Color {
  int red = 0, green = 0, blue = 0;
  ColorRef value() const { return platform::gdi::rgb(red, green, blue); }
};

// The 50-element list that GX_CREATEDC fills and GX_DELETEDC consumes:
// element 1 (index 0) the type, 2 the window, 3 the device context, 4 to 43
// the paint record of type 4, 44 to 50 empty.
using DrawingContextRecord = std::vector<std::int64_t>;

// A window given by handle or by name.
using WindowRef = std::variant<Handle, std::string>;

enum FileFormat : int { FORMAT_BMP = 0, FORMAT_JPEG = 1, FORMAT_GIF = 2, FORMAT_TIFF = 3,
                        FORMAT_PNG = 4 };

Handle GX_BITMAPCREATENEW(double width, double height, std::optional<Color> fill = {});
// target: a bitmap for type 5, ignored for type 1, a window otherwise. The
// record is stored in out; the result is its element 3.
Handle GX_CREATEDC(const WindowRef& target, int type, DrawingContextRecord& out);
// record: null stands for an argument that is not a list (a fatal usage
// error, as is a list whose length is not 50).
bool GX_DELETEDC(const DrawingContextRecord* record);
void GX_DRAWFILLRECTANGLE(Handle context, double row, double column, double width,
                          double height, Color fill, std::optional<Color> outline = {},
                          std::optional<double> outlineWidth = {});
void GX_DRAWTEXT(Handle context, double row, double column, const std::string& text,
                 const std::string& face, double size, std::optional<Color> textColor = {},
                 std::optional<Color> backColor = {}, std::optional<int> style = {},
                 std::optional<unsigned> alignment = {}, std::optional<double> angle = {});
bool GX_BITMAPSAVEFILE(Handle bitmap, const std::string& fileName,
                       std::optional<int> formatCode = {});
void GX_BITMAPRELEASE(Handle bitmap);

// A bitmap released when the scope ends.
class OwnedBitmap {
 public:
  explicit OwnedBitmap(Handle bitmap) : bitmap_(bitmap) {}
  ~OwnedBitmap() {
    if (bitmap_ != 0) GX_BITMAPRELEASE(bitmap_);
  }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
  Handle get() const { return bitmap_; }

 private:
  Handle bitmap_;
};

// A picture's resolution in dots per inch, across and down.
struct Resolution {
  int x = 0, y = 0;
};

// Writes a bitmap as GX_BITMAPSAVEFILE does, but under a name of the file
// system (bytes as the disk has them, not a program text, so any name the
// file system takes), holding the resolution where the format has room for
// it (BMP, JPEG, TIFF, PNG; GIF has none). The file is replaced only once
// written whole; the result says why it was not.
platform::files::Result savePictureFile(Handle bitmap, const std::string& path, int formatCode,
                                        Resolution resolution);

// The bytes of the file GX_BITMAPSAVEFILE writes for a bitmap in the format
// of the code, kept in memory; empty when it cannot be made.
QByteArray bitmapFileBytes(Handle bitmap, int formatCode);

// Writes a bitmap as GX_BITMAPSAVEFILE does, under the same program-text
// name, and says why it wrote nothing: the system's error and its text, for
// callers that must tell the user why a picture is missing.
platform::files::Result saveBitmapFile(Handle bitmap, const std::string& fileName, int formatCode);

// The fatal usage error of GX_DELETEDC releases every window of the toolkit
// before the program ends; the toolkit installs that release here.
void setReleaseAllWindows(void (*release)());

// Core operations.
Handle GX_BMP_CREATE(int width, int height, ColorRef fill);
std::optional<DrawingContextRecord> GX_DC_CREATE(int type, Handle handle);
bool GX_DC_DELETE(const DrawingContextRecord& record);
void GX_DRAW_HDC_FILLEDOBJECT(Handle context, int column, int row, int width, int height,
                              ColorRef fill, ColorRef outline, int outlineWidth, int shape,
                              int cornerWidth, int cornerHeight);
void GX_DRAW_HDC_TEXTOUT(Handle context, int column, int row, const std::string& text,
                         const std::string& face, int size, ColorRef textColor,
                         ColorRef backColor, int style, unsigned alignment, double angle);
bool GX_BMP_SAVEFILE(Handle bitmap, const std::string& fileName, int formatCode);
bool GX_BMP_RELEASE(Handle bitmap);

// Fills rectangles as GX_DRAWFILLRECTANGLE fills each one without an outline
// argument (the outline one pixel of the fill colour), the pen and brush
// made and selected once for all of them: the bars of a barcode.
class RectangleFill {
 public:
  RectangleFill(Handle context, Color fill);
  ~RectangleFill();
  RectangleFill(const RectangleFill&) = delete;
  RectangleFill& operator=(const RectangleFill&) = delete;
  void fill(double row, double column, double width, double height) const;

 private:
  Handle context_ = 0;
  bool drawable_ = false;
  int saved_ = 0;
  Handle pen_ = 0;
  Handle brush_ = 0;
};

// A page file (or an "EMF" resource) rendered into a new 24-bit bitmap
// (thumbnails and saved pages); 0 on failure.
Handle GX_BITMAPLOADEMF(const std::string& source, Color back, std::optional<int> width = {},
                        std::optional<int> height = {}, std::optional<int> stretch = {});

// Puts a bitmap into an image control of a window: the control owns it from
// then on and takes its size; the bitmap the control held is released when
// release is true.
void GX_TKSETIMAGE(const std::string& window, const std::string& control, Handle bitmap,
                   bool release = true);

}  // namespace graphics
