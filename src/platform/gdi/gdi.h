#pragma once
// The program's stand-in for GDI: device contexts with capabilities, fonts,
// pens, brushes, text, lines, shapes, bitmaps, stretching, clipping.
//
// Objects travel as integer handles and 0 means none, as the rest of the
// program expects. Every call on the handle 0 (or a stale handle) does
// nothing and returns the failure value of that call.
//
// A device context draws onto one of several backends: a 24-bit top-down
// bitmap (96 dpi), a window being painted, a PDF page standing for a printer
// page, or an EMF recorder. Each backend implements DeviceContext; every
// backend draws the same thing for the same calls.

#include <QImage>
#include <QTransform>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QPainter;
class QPaintDevice;
class QWidget;

namespace platform::gdi {

using Handle = std::intptr_t;
using ColorRef = std::uint32_t;  // red + green * 256 + blue * 65536

constexpr ColorRef rgb(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int greenOf(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int blueOf(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

struct Point { int x = 0, y = 0; };
struct Rect { int left = 0, top = 0, right = 0, bottom = 0; };

// GetDeviceCaps indexes (the platform's numbers).
enum Capability : int {
  HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10,
  LOGPIXELSX = 88, LOGPIXELSY = 90,
  PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113,
};

struct DeviceCaps {
  int logPixelsX = 96, logPixelsY = 96;
  int horzRes = 0, vertRes = 0;      // printable area, pixels
  int horzSize = 0, vertSize = 0;    // printable area, whole millimetres
  int physicalOffsetX = 0, physicalOffsetY = 0;
  int physicalWidth = 0, physicalHeight = 0;
  int get(int index) const;
};

// Text alignment (SetTextAlign), background modes, stretch modes, DrawText
// flags and raster operations: the platform's values.
enum : unsigned { TA_LEFT = 0, TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
                  TA_BOTTOM = 8, TA_BASELINE = 24 };
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };
enum : int { GM_COMPATIBLE = 1, GM_ADVANCED = 2 };
enum : unsigned { DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_WORDBREAK = 0x10,
                  DT_NOPREFIX = 0x800, DT_END_ELLIPSIS = 0x8000 };
enum : std::uint32_t { SRCCOPY = 0x00CC0020 };
enum : int { FLOODFILLBORDER = 0, FLOODFILLSURFACE = 1 };

struct LogFont {
  int height = 0;       // < 0: character height without internal leading, pixels
  int width = 0;        // 0: the face's own proportions
  int escapement = 0;   // tenths of a degree, counter-clockwise
  int orientation = 0;
  int weight = 400;     // 400 normal, 700 bold
  bool italic = false, underline = false, strikeOut = false;
  std::uint8_t charSet = 1;          // DEFAULT_CHARSET
  std::uint8_t outPrecision = 4;     // OUT_TT_PRECIS
  std::uint8_t clipPrecision = 0;    // CLIP_DEFAULT_PRECIS
  std::uint8_t quality = 0;          // DEFAULT_QUALITY
  std::uint8_t pitchAndFamily = 0;
  std::u16string faceName;           // at most 31 units
};

enum class PenStyle { Solid, Null };
struct LogPen {
  PenStyle style = PenStyle::Solid;
  int width = 0;  // pixels; 0 draws the thinnest line (one pixel)
  ColorRef color = 0;
};

enum class BrushStyle { Solid, Null };
struct LogBrush {
  BrushStyle style = BrushStyle::Solid;
  ColorRef color = 0;
};

enum StockObject : int { WHITE_BRUSH = 0, LTGRAY_BRUSH = 1, GRAY_BRUSH = 2, DKGRAY_BRUSH = 3,
                         BLACK_BRUSH = 4, NULL_BRUSH = 5, WHITE_PEN = 6, BLACK_PEN = 7,
                         NULL_PEN = 8, SYSTEM_FONT = 13, DEFAULT_GUI_FONT = 17 };

// Failure values of the calls that return a colour or an alignment.
constexpr ColorRef CLR_INVALID = 0xFFFFFFFF;
constexpr unsigned GDI_ERROR = 0xFFFFFFFF;
// Results of SelectClipRect.
enum : int { REGION_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2 };

// ---- objects -------------------------------------------------------------

Handle CreateFontIndirectW(const LogFont& font);
Handle CreatePen(PenStyle style, int width, ColorRef color);
Handle CreateSolidBrush(ColorRef color);
Handle GetStockObject(int which);
// A 24-bit top-down bitmap of width x height, every pixel the fill colour
// (black unless given). 0 when either size is not positive or the memory
// cannot be had.
Handle CreateDIBSection24(int width, int height, ColorRef fill = rgb(0, 0, 0));
bool DeleteObject(Handle object);
// How many objects (fonts, pens, brushes, bitmaps) and device contexts are
// alive, stock objects aside: a call that leaves one behind raises it.
std::size_t liveObjectCount();

struct BitmapInfo { int width = 0, height = 0, bitsPerPixel = 0; };
bool GetObjectW(Handle bitmap, BitmapInfo& info);

// The pixels of a bitmap (Format_RGB888, top-down). A null pointer for a
// handle that is not a bitmap. The image is shared with the bitmap: writes
// through it change the bitmap.
QImage* bitmapImage(Handle bitmap);
// A bitmap that takes a copy of an image (converted to 24 bits).
Handle bitmapFromImage(const QImage& image);

// ---- device contexts -----------------------------------------------------

// A memory context compatible with dc (the screen when dc is 0): 96 dpi,
// with a 1 x 1 default bitmap selected.
Handle CreateCompatibleDC(Handle dc);
// A context that paints onto a QPaintDevice owned by the caller (a window's
// paint event, a QImage, a printer's QPdfWriter page) with the given
// capabilities. The device must outlive the context.
Handle CreatePaintDeviceDC(QPaintDevice* device, const DeviceCaps& caps);
bool DeleteDC(Handle dc);

// Selects a font, pen, brush or (into a memory context) a bitmap; returns
// the handle previously selected of that kind, 0 on failure.
Handle SelectObject(Handle dc, Handle object);

int GetDeviceCaps(Handle dc, int index);
int SaveDC(Handle dc);
bool RestoreDC(Handle dc, int saved);  // negative: relative to the newest

ColorRef SetTextColor(Handle dc, ColorRef color);
ColorRef SetBkColor(Handle dc, ColorRef color);
int SetBkMode(Handle dc, int mode);
unsigned SetTextAlign(Handle dc, unsigned align);
unsigned GetTextAlign(Handle dc);
int SetStretchBltMode(Handle dc, int mode);
int SetGraphicsMode(Handle dc, int mode);

bool TextOutW(Handle dc, int x, int y, std::u16string_view text);
// Word-wrapped text in a box; returns the height of the text drawn.
int DrawTextW(Handle dc, std::u16string_view text, const Rect& box, unsigned format);

bool MoveToEx(Handle dc, int x, int y, Point* previous);
bool LineTo(Handle dc, int x, int y);
// Shapes: outline with the selected pen, inside with the selected brush;
// the right and bottom edges are excluded (GDI's rule).
bool Rectangle(Handle dc, int left, int top, int right, int bottom);
bool Ellipse(Handle dc, int left, int top, int right, int bottom);
bool RoundRect(Handle dc, int left, int top, int right, int bottom, int cornerWidth,
               int cornerHeight);
int FillRect(Handle dc, const Rect& rect, Handle brush);
bool ExtFloodFill(Handle dc, int x, int y, ColorRef color, int type);

bool StretchBlt(Handle dst, int x, int y, int width, int height, Handle src, int srcX,
                int srcY, int srcWidth, int srcHeight, std::uint32_t rop);
bool TransparentBlt(Handle dst, int x, int y, int width, int height, Handle src, int srcX,
                    int srcY, int srcWidth, int srcHeight, ColorRef transparent);

// Clipping to a rectangle in device coordinates; a null rect removes it.
int SelectClipRect(Handle dc, const Rect* rect);
bool GetViewportOrgEx(Handle dc, Point* origin);
bool GetBrushOrgEx(Handle dc, Point* origin);
bool SetBrushOrgEx(Handle dc, int x, int y, Point* previous);

// ---- windows -------------------------------------------------------------
// Windows belong to the toolkit; this layer reaches them through a lookup
// that the toolkit installs. Until it does, no window is known.
struct WindowLookup {
  std::function<QWidget*(Handle)> widget;             // the widget of a window handle
  std::function<Handle(const std::string&)> byName;   // Windows-1252 name, any case; 0 unknown
};
void setWindowLookup(WindowLookup lookup);
QWidget* windowWidget(Handle window);
Handle findWindow(const std::string& name);
// The handle that stands for the whole screen (GetDesktopWindow).
Handle GetDesktopWindow();

// Contexts on windows, with the screen's capabilities (96 dpi). They paint
// onto the window's widget, which Qt allows only while the widget is being
// painted (its paintEvent); elsewhere they are 0. The screen itself (the
// desktop window, unless the lookup maps it to a widget) gives a context
// that reports the screen and draws nothing: the screen cannot be painted on
// directly here.
Handle GetDC(Handle window);        // the client area; 0 or the desktop: the screen
Handle GetWindowDC(Handle window);  // the whole window (its frame is the window manager's)
bool ReleaseDC(Handle window, Handle dc);
// The client area of a window: 0, 0 and its width and height.
bool GetClientRect(Handle window, Rect* rect);
struct PaintStruct {
  Handle hdc = 0;
  bool erase = false;
  Rect paint;  // the area to be painted: the whole widget
  bool restore = false, incUpdate = false;
  std::uint8_t reserved[32] = {};
};
Handle BeginPaint(Handle window, PaintStruct& paint);
bool EndPaint(Handle window, const PaintStruct& paint);

// ---- backends ------------------------------------------------------------

// What a device context does with each call. Backends implement it; the
// free functions above look the context up by handle and forward to it
// (objects are resolved from their handles first). Coordinates are logical
// units, which are device pixels unless a world transform is set (the EMF
// player sets one to map a page's frame onto its target rectangle).
class DeviceContext {
 public:
  virtual ~DeviceContext() = default;
  virtual const DeviceCaps& caps() const = 0;

  virtual int saveDC() = 0;
  virtual bool restoreDC(int saved) = 0;

  // Selection of objects by value; the free SelectObject keeps the handle
  // bookkeeping and calls these. The handle is passed so that recorders can
  // tell objects apart.
  virtual void selectFont(Handle handle, const LogFont& font) = 0;
  virtual void selectPen(Handle handle, const LogPen& pen) = 0;
  virtual void selectBrush(Handle handle, const LogBrush& brush) = 0;
  // Memory contexts only: draw into this bitmap from now on.
  virtual bool selectBitmap(Handle bitmap, QImage* image) = 0;
  // The object was deleted while a recorder may still know it.
  virtual void objectDeleted(Handle handle) { (void)handle; }

  virtual void setTextColor(ColorRef color) = 0;
  virtual void setBkColor(ColorRef color) = 0;
  virtual void setBkMode(int mode) = 0;
  virtual void setTextAlign(unsigned align) = 0;
  virtual void setStretchBltMode(int mode) = 0;
  virtual void setGraphicsMode(int mode) = 0;
  virtual ColorRef textColor() const = 0;
  virtual ColorRef bkColor() const = 0;
  virtual int bkMode() const = 0;
  virtual unsigned textAlign() const = 0;
  virtual int stretchBltMode() const = 0;
  virtual int graphicsMode() const = 0;

  virtual bool textOut(int x, int y, std::u16string_view text) = 0;
  virtual int drawText(std::u16string_view text, const Rect& box, unsigned format) = 0;
  virtual bool moveTo(int x, int y, Point* previous) = 0;
  virtual bool lineTo(int x, int y) = 0;
  virtual bool rectangle(const Rect& r) = 0;
  virtual bool ellipse(const Rect& r) = 0;
  virtual bool roundRect(const Rect& r, int cornerWidth, int cornerHeight) = 0;
  virtual bool fillRect(const Rect& r, const LogBrush& brush) = 0;
  virtual bool floodFill(int x, int y, ColorRef color, int type) = 0;
  // Copies (part of) a picture into a box, stretching with the context's
  // stretch mode; transparent: pixels of that colour are left out.
  virtual bool stretchBlt(const Rect& box, const QImage& picture, const Rect& source,
                          std::uint32_t rop) = 0;
  virtual bool transparentBlt(const Rect& box, const QImage& picture, const Rect& source,
                              ColorRef transparent) = 0;
  virtual int selectClipRect(const Rect* rect) = 0;
  virtual Point viewportOrg() const = 0;
  virtual Point brushOrg() const = 0;
  virtual void setBrushOrg(Point origin) = 0;
  // Logical to device mapping (identity by default): x' = m11 x + m21 y + dx,
  // y' = m12 x + m22 y + dy.
  virtual void setWorldTransform(const QTransform& transform) = 0;
  virtual QTransform worldTransform() const = 0;
  // Memory contexts: the bitmap selected now (for reading as a source).
  virtual const QImage* selectedImage() const { return nullptr; }
};

// Registers a context made by a backend and returns its handle.
Handle adoptDeviceContext(std::unique_ptr<DeviceContext> dc);
// The context behind a handle, or nullptr.
DeviceContext* deviceContext(Handle dc);

}  // namespace platform::gdi
