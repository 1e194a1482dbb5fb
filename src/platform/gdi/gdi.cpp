// The handle table of the device layer and the calls that work on handles.
// Objects (fonts, pens, brushes, bitmaps) and device contexts live here under
// integer handles that are never reused; each context records which objects
// are selected into it so that SelectObject can give the previous one back.

#include "platform/gdi/gdi.h"

#include <QColor>
#include <QImage>
#include <QPaintDevice>
#include <QWidget>

#include <limits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/gdi/painter_dc.h"
#include "platform/system/services.h"

namespace platform::gdi {

// An index without a case gives 0, which a caller cannot tell from a value that is really 0.
int DeviceCaps::get(int index) const {
  switch (index) {
    case HORZSIZE: return horzSize;
    case VERTSIZE: return vertSize;
    case HORZRES: return horzRes;
    case VERTRES: return vertRes;
    case LOGPIXELSX: return logPixelsX;
    case LOGPIXELSY: return logPixelsY;
    case PHYSICALWIDTH: return physicalWidth;
    case PHYSICALHEIGHT: return physicalHeight;
    case PHYSICALOFFSETX: return physicalOffsetX;
    case PHYSICALOFFSETY: return physicalOffsetY;
    default: return 0;
  }
}

namespace {

// The table owns the picture and contexts are handed the bare pointer to it, so a bitmap must stay
// in the table for as long as it is selected.
struct Bitmap {
  std::shared_ptr<QImage> image;
  Handle selectedIn = 0;  // a bitmap is selected into one memory context at most
};

using Object = std::variant<LogFont, LogPen, LogBrush, Bitmap>;

// The handles now selected into a context. A bitmap of 0 marks a context that takes no bitmaps;
// memory contexts start with kDefaultBitmap instead.
struct Selection {
  Handle font = 0, pen = 0, brush = 0, bitmap = 0;
};

// saved runs in step with the state stack inside dc: saved[0] belongs to level 1, saved[1] to
// level 2. SaveDC and RestoreDC have to change both together.
struct ContextEntry {
  std::unique_ptr<DeviceContext> dc;
  Selection selected;
  std::vector<Selection> saved;
};

// Stock objects sit at fixed handles above every handle the table gives out;
// deleting one does nothing.
constexpr Handle kStockBase = 0x7F000000;
// This handle has no entry in the object table: lookups of it give null, and SelectObject and
// RestoreDC test for it by value.
constexpr Handle kDefaultBitmap = kStockBase + 21;
// Below the first handle the table gives out, so it cannot clash with an object or a context.
constexpr Handle kDesktopWindow = 0x10010;

Handle stockHandle(int which) { return kStockBase + which; }
bool isStock(Handle h) { return h >= kStockBase && h <= kDefaultBitmap; }

struct Table {
  std::unordered_map<Handle, Object> objects;
  std::unordered_map<Handle, ContextEntry> contexts;
  // One counter serves objects and contexts and only goes up. A number therefore never names both
  // kinds, and a handle kept after deletion does not come to mean something else.
  Handle next = 0x10100;
  WindowLookup windows;

  // Enters the stock objects under their fixed handles, past add(), so they use up no ordinary
  // handle.
  Table() {
    auto brush = [&](int which, BrushStyle style, ColorRef c) {
      objects.emplace(stockHandle(which), LogBrush{style, c});
    };
    brush(WHITE_BRUSH, BrushStyle::Solid, rgb(255, 255, 255));
    brush(LTGRAY_BRUSH, BrushStyle::Solid, rgb(192, 192, 192));
    brush(GRAY_BRUSH, BrushStyle::Solid, rgb(128, 128, 128));
    brush(DKGRAY_BRUSH, BrushStyle::Solid, rgb(64, 64, 64));
    brush(BLACK_BRUSH, BrushStyle::Solid, rgb(0, 0, 0));
    brush(NULL_BRUSH, BrushStyle::Null, 0);
    objects.emplace(stockHandle(WHITE_PEN), LogPen{PenStyle::Solid, 0, rgb(255, 255, 255)});
    objects.emplace(stockHandle(BLACK_PEN), LogPen{PenStyle::Solid, 0, 0});
    objects.emplace(stockHandle(NULL_PEN), LogPen{PenStyle::Null, 0, 0});
    objects.emplace(stockHandle(SYSTEM_FONT), internal::systemFont());
    LogFont gui;
    gui.height = -11;
    gui.faceName = u"Tahoma";
    objects.emplace(stockHandle(DEFAULT_GUI_FONT), gui);
  }

  Handle add(Object object) {
    Handle h = next++;
    objects.emplace(h, std::move(object));
    return h;
  }
  // Null when the handle is unknown and also when it names another kind of object, which is how
  // SelectObject finds out what it was given. The pointer stays good while other entries are
  // added, until this one is erased.
  template <typename T>
  T* find(Handle h) {
    auto it = objects.find(h);
    return it == objects.end() ? nullptr : std::get_if<T>(&it->second);
  }
  ContextEntry* context(Handle h) {
    auto it = contexts.find(h);
    return it == contexts.end() ? nullptr : &it->second;
  }
};

// Never destroyed: contexts may still reference paint devices at exit.
Table& table() {
  static Table* t = new Table;
  return *t;
}

DeviceCaps screenCaps() {
  ScreenMetrics screen = services().screenMetrics();
  DeviceCaps caps;
  caps.horzRes = screen.width;
  caps.vertRes = screen.height;
  // 25.4 mm for each 96 pixels in whole numbers; adding 480, half the divisor, rounds to the
  // nearest. A height of 1080 is 285.75 mm and gives (274320 + 480) / 960 = 286.
  caps.horzSize = (screen.width * 254 + 480) / 960;
  caps.vertSize = (screen.height * 254 + 480) / 960;
  return caps;
}

// The bitmap field decides for the whole life of the context whether it takes bitmaps:
// SelectObject refuses them where it is 0.
Selection defaultSelection(bool memory) {
  return {stockHandle(SYSTEM_FONT), stockHandle(BLACK_PEN), stockHandle(WHITE_BRUSH),
          memory ? kDefaultBitmap : 0};
}

// Takes ownership of dc and gives it a handle. dc must not be null, since later calls use the
// entry's pointer unchecked. The default selection is only recorded here; the context itself is
// not told of it.
Handle adopt(std::unique_ptr<DeviceContext> dc, bool memory) {
  Table& t = table();
  Handle h = t.next++;
  t.contexts.emplace(h, ContextEntry{std::move(dc), defaultSelection(memory), {}});
  return h;
}

// Does nothing for 0 and for kDefaultBitmap, which have no Bitmap entry, so callers can pass
// whatever was selected before.
void setBitmapOwner(Handle bitmap, Handle dc) {
  if (Bitmap* b = table().find<Bitmap>(bitmap)) b->selectedIn = dc;
}

}  // namespace

// ---- objects -------------------------------------------------------------

Handle CreateFontIndirectW(const LogFont& font) {
  LogFont copy = font;
  // Windows has room for 31 characters and a closing null in a face name; longer names are cut to
  // the same length.
  if (copy.faceName.size() > 31) copy.faceName.resize(31);
  return table().add(copy);
}

Handle CreatePen(PenStyle style, int width, ColorRef color) {
  // A negative width becomes 0, and the top byte of the colour is dropped: 0x020000FF is kept as
  // 0x0000FF.
  return table().add(LogPen{style, width < 0 ? 0 : width, color & 0xFFFFFF});
}

Handle CreateSolidBrush(ColorRef color) {
  return table().add(LogBrush{BrushStyle::Solid, color & 0xFFFFFF});
}

Handle GetStockObject(int which) {
  Handle h = stockHandle(which);
  // The lower bound matters: a negative index could reach down from kStockBase to the handle of an
  // ordinary object. An index without a stock object gives 0.
  return which >= 0 && table().objects.count(h) ? h : 0;
}

Handle CreateDIBSection24(int width, int height, ColorRef fill) {
  if (width <= 0 || height <= 0) return 0;
  auto image = std::make_shared<QImage>(width, height, QImage::Format_RGB888);
  // QImage comes out null when its memory cannot be had, and no handle is given out then.
  if (image->isNull()) return 0;
  image->fill(QColor(redOf(fill), greenOf(fill), blueOf(fill)));
  return table().add(Bitmap{std::move(image), 0});
}

Handle bitmapFromImage(const QImage& image) {
  if (image.isNull()) return 0;
  // Brings the picture to the 24-bit layout that CreateDIBSection24 uses. QImage may share pixels
  // with the caller's picture until one of them is written to, and separates them then.
  auto copy = std::make_shared<QImage>(image.convertToFormat(QImage::Format_RGB888));
  if (copy->isNull()) return 0;
  return table().add(Bitmap{std::move(copy), 0});
}

bool DeleteObject(Handle object) {
  Table& t = table();
  // Stock objects stay in the table; the result only says whether there is one under this handle.
  if (isStock(object)) return t.objects.count(object) > 0;
  auto it = t.objects.find(object);
  if (it == t.objects.end()) return false;
  // A context holds the bare pointer to this picture, so the bitmap has to be deselected, or its
  // context deleted, before it can go.
  if (auto* bitmap = std::get_if<Bitmap>(&it->second); bitmap && bitmap->selectedIn) {
    return false;  // still drawn into
  }
  t.objects.erase(it);
  // Fonts, pens and brushes can be deleted while selected, so each context is told. Its Selection
  // may go on naming the dead handle, which is harmless to lookups because handles are not reused.
  for (auto& [handle, entry] : t.contexts) entry.dc->objectDeleted(object);
  return true;
}

std::size_t liveObjectCount() {
  const Table& t = table();
  std::size_t count = t.contexts.size();
  // Adds 1 for an object that was created and 0 for a stock one: with one context and one pen open
  // the count is 2.
  for (const auto& entry : t.objects) count += !isStock(entry.first);
  return count;
}

bool GetObjectW(Handle bitmap, BitmapInfo& info) {
  Bitmap* b = table().find<Bitmap>(bitmap);
  if (!b) return false;
  // The depth is fixed because both functions that make bitmaps store RGB888.
  info = {b->image->width(), b->image->height(), 24};
  return true;
}

// The picture still belongs to the table: the pointer is good until DeleteObject succeeds on the
// handle.
QImage* bitmapImage(Handle bitmap) {
  Bitmap* b = table().find<Bitmap>(bitmap);
  return b ? b->image.get() : nullptr;
}

// ---- device contexts -----------------------------------------------------

Handle CreateCompatibleDC(Handle dc) {
  // A dc of 0 asks for a context like the screen. Otherwise the values are copied from the
  // reference, which may be deleted afterwards.
  DeviceCaps caps = screenCaps();
  if (dc) {
    ContextEntry* reference = table().context(dc);
    if (!reference) return 0;
    caps = reference->dc->caps();
  }
  return adopt(std::make_unique<internal::MemoryDC>(caps), true);
}

Handle CreatePaintDeviceDC(QPaintDevice* device, const DeviceCaps& caps) {
  if (!device) return 0;
  auto dc = std::make_unique<internal::PainterDC>(device, caps);
  // A context that is not active is destroyed here and gets no handle.
  if (!dc->active()) return 0;
  return adopt(std::move(dc), false);
}

// Takes over a context made elsewhere. It is entered as one that takes no bitmaps, so SelectObject
// answers 0 for them.
Handle adoptDeviceContext(std::unique_ptr<DeviceContext> dc) {
  if (!dc) return 0;
  return adopt(std::move(dc), false);
}

// The lookup that most calls below start with: null for 0, for a deleted context and for the
// handle of an object. The pointer must not be kept past DeleteDC.
DeviceContext* deviceContext(Handle dc) {
  ContextEntry* entry = table().context(dc);
  return entry ? entry->dc.get() : nullptr;
}

bool DeleteDC(Handle dc) {
  Table& t = table();
  ContextEntry* entry = t.context(dc);
  if (!entry) return false;
  // Must come before the entry is erased: otherwise the bitmap would stay marked as selected in a
  // context that is gone, and DeleteObject would refuse it from then on.
  setBitmapOwner(entry->selected.bitmap, 0);
  t.contexts.erase(dc);
  return true;
}

// The kind of object found under the handle decides which slot changes, and the handle that was in
// that slot is returned so that the caller can select it again. 0 means that nothing was changed.
Handle SelectObject(Handle dc, Handle object) {
  Table& t = table();
  ContextEntry* entry = t.context(dc);
  if (!entry) return 0;
  Selection& s = entry->selected;
  if (LogFont* font = t.find<LogFont>(object)) {
    entry->dc->selectFont(object, *font);
    return std::exchange(s.font, object);
  }
  if (LogPen* pen = t.find<LogPen>(object)) {
    entry->dc->selectPen(object, *pen);
    return std::exchange(s.pen, object);
  }
  if (LogBrush* brush = t.find<LogBrush>(object)) {
    entry->dc->selectBrush(object, *brush);
    return std::exchange(s.brush, object);
  }
  if (!s.bitmap) return 0;  // only memory contexts take bitmaps
  if (object == kDefaultBitmap) {
    // The default bitmap has no picture, so the context gets a null pointer in its place.
    if (!entry->dc->selectBitmap(object, nullptr)) return 0;
    setBitmapOwner(s.bitmap, 0);
    return std::exchange(s.bitmap, object);
  }
  Bitmap* bitmap = t.find<Bitmap>(object);
  if (!bitmap) return 0;
  // Selecting a bitmap again into the context that already holds it is allowed; one held by
  // another context is refused.
  if (bitmap->selectedIn && bitmap->selectedIn != dc) return 0;
  // The context is asked first, so that a refusal leaves the records as they were.
  if (!entry->dc->selectBitmap(object, bitmap->image.get())) return 0;
  // Release before claim: when the same bitmap is selected again, the other order would leave it
  // marked as free while it is still drawn into.
  setBitmapOwner(s.bitmap, 0);
  bitmap->selectedIn = dc;
  return std::exchange(s.bitmap, object);
}

int GetDeviceCaps(Handle dc, int index) {
  DeviceContext* d = deviceContext(dc);
  return d ? d->caps().get(index) : 0;
}

int SaveDC(Handle dc) {
  ContextEntry* entry = table().context(dc);
  if (!entry) return 0;
  int level = entry->dc->saveDC();
  // Recorded only when the context really saved, which keeps both stacks the same length.
  if (level > 0) entry->saved.push_back(entry->selected);
  return level;
}

bool RestoreDC(Handle dc, int saved) {
  ContextEntry* entry = table().context(dc);
  if (!entry) return false;
  long size = static_cast<long>(entry->saved.size());
  // A positive number is a level counted from 1, a negative one counts back from the latest. With
  // three states saved, 2 gives index 1 and -1 gives index 2; 4 and -4 fall outside and are
  // refused.
  long index = saved > 0 ? saved - 1L : size + saved;
  if (saved == 0 || index < 0 || index >= size) return false;
  if (!entry->dc->restoreDC(saved)) return false;
  // Copied out first, because the resize drops this state along with the later ones.
  Selection back = entry->saved[static_cast<std::size_t>(index)];
  entry->saved.resize(static_cast<std::size_t>(index));
  if (back.bitmap != entry->selected.bitmap) {
    Bitmap* bitmap = table().find<Bitmap>(back.bitmap);
    // Since the save, the bitmap may have been deleted or selected into another context. It is
    // taken back only if it is the default one, free, or already held by this context.
    bool usable = back.bitmap == kDefaultBitmap ||
                  (bitmap && (!bitmap->selectedIn || bitmap->selectedIn == dc));
    if (usable && entry->dc->selectBitmap(back.bitmap, bitmap ? bitmap->image.get() : nullptr)) {
      setBitmapOwner(entry->selected.bitmap, 0);
      setBitmapOwner(back.bitmap, dc);
    } else {
      // The present bitmap stays, and the record has to say so, or its owner mark and the
      // selection would disagree.
      back.bitmap = entry->selected.bitmap;
    }
  }
  entry->selected = back;
  return true;
}

ColorRef SetTextColor(Handle dc, ColorRef color) {
  DeviceContext* d = deviceContext(dc);
  if (!d) return CLR_INVALID;
  ColorRef previous = d->textColor();
  // Only the low 24 bits are passed on, so 0xFFFFFFFF arrives as white, 0xFFFFFF.
  d->setTextColor(color & 0xFFFFFF);
  return previous;
}

ColorRef SetBkColor(Handle dc, ColorRef color) {
  DeviceContext* d = deviceContext(dc);
  if (!d) return CLR_INVALID;
  ColorRef previous = d->bkColor();
  d->setBkColor(color & 0xFFFFFF);
  return previous;
}

int SetBkMode(Handle dc, int mode) {
  DeviceContext* d = deviceContext(dc);
  // 0 reports the failure, which is possible because neither of the two modes has that value.
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int previous = d->bkMode();
  d->setBkMode(mode);
  return previous;
}

unsigned SetTextAlign(Handle dc, unsigned align) {
  DeviceContext* d = deviceContext(dc);
  // 0 is a valid alignment (left and top), so an unknown handle is reported as GDI_ERROR instead.
  if (!d) return GDI_ERROR;
  unsigned previous = d->textAlign();
  d->setTextAlign(align);
  return previous;
}

unsigned GetTextAlign(Handle dc) {
  DeviceContext* d = deviceContext(dc);
  return d ? d->textAlign() : GDI_ERROR;
}

int SetStretchBltMode(Handle dc, int mode) {
  DeviceContext* d = deviceContext(dc);
  // The modes are consecutive numbers from BLACKONWHITE to HALFTONE, so a range check covers them.
  if (!d || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int previous = d->stretchBltMode();
  d->setStretchBltMode(mode);
  return previous;
}

int SetGraphicsMode(Handle dc, int mode) {
  DeviceContext* d = deviceContext(dc);
  if (!d || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  int previous = d->graphicsMode();
  d->setGraphicsMode(mode);
  return previous;
}

bool TextOutW(Handle dc, int x, int y, std::u16string_view text) {
  DeviceContext* d = deviceContext(dc);
  return d && d->textOut(x, y, text);
}

int DrawTextW(Handle dc, std::u16string_view text, const Rect& box, unsigned format) {
  DeviceContext* d = deviceContext(dc);
  return d ? d->drawText(text, box, format) : 0;
}

bool MoveToEx(Handle dc, int x, int y, Point* previous) {
  DeviceContext* d = deviceContext(dc);
  return d && d->moveTo(x, y, previous);
}

bool LineTo(Handle dc, int x, int y) {
  DeviceContext* d = deviceContext(dc);
  return d && d->lineTo(x, y);
}

bool Rectangle(Handle dc, int left, int top, int right, int bottom) {
  DeviceContext* d = deviceContext(dc);
  return d && d->rectangle({left, top, right, bottom});
}

bool Ellipse(Handle dc, int left, int top, int right, int bottom) {
  DeviceContext* d = deviceContext(dc);
  return d && d->ellipse({left, top, right, bottom});
}

bool RoundRect(Handle dc, int left, int top, int right, int bottom, int cornerWidth,
               int cornerHeight) {
  DeviceContext* d = deviceContext(dc);
  return d && d->roundRect({left, top, right, bottom}, cornerWidth, cornerHeight);
}

int FillRect(Handle dc, const Rect& rect, Handle brush) {
  DeviceContext* d = deviceContext(dc);
  // The brush comes from the table by its handle and need not be selected; the context's own brush
  // stays selected. A handle of another kind gives 0.
  LogBrush* b = table().find<LogBrush>(brush);
  if (!d || !b) return 0;
  return d->fillRect(rect, *b) ? 1 : 0;
}

bool ExtFloodFill(Handle dc, int x, int y, ColorRef color, int type) {
  DeviceContext* d = deviceContext(dc);
  if (!d || (type != FLOODFILLBORDER && type != FLOODFILLSURFACE)) return false;
  return d->floodFill(x, y, color & 0xFFFFFF, type);
}

namespace {

// The source picture of a copy: a copy of it when source and target are the
// same picture, so that the target can be written while it is read.
bool sourcePicture(Handle dst, Handle src, QImage& picture, DeviceContext*& target) {
  target = deviceContext(dst);
  DeviceContext* from = deviceContext(src);
  if (!target || !from) return false;
  const QImage* image = from->selectedImage();
  if (!image || image->isNull()) return false;
  // The second test catches two contexts that draw into one picture. In the other case the
  // assignment only shares the pixels, which costs no copying.
  picture = src == dst || image == target->selectedImage() ? image->copy() : *image;
  return true;
}

}  // namespace

bool StretchBlt(Handle dst, int x, int y, int width, int height, Handle src, int srcX, int srcY,
                int srcWidth, int srcHeight, std::uint32_t rop) {
  QImage picture;
  DeviceContext* target = nullptr;
  if (!sourcePicture(dst, src, picture, target)) return false;
  // Sizes become edges: x 10 with width 30 gives a right edge of 40. A negative width is passed on
  // as a right edge left of x, for the context to interpret.
  return target->stretchBlt({x, y, x + width, y + height}, picture,
                            {srcX, srcY, srcX + srcWidth, srcY + srcHeight}, rop);
}

bool TransparentBlt(Handle dst, int x, int y, int width, int height, Handle src, int srcX,
                    int srcY, int srcWidth, int srcHeight, ColorRef transparent) {
  // Unlike StretchBlt, this call takes no negative sizes.
  if (width < 0 || height < 0 || srcWidth < 0 || srcHeight < 0) return false;
  QImage picture;
  DeviceContext* target = nullptr;
  if (!sourcePicture(dst, src, picture, target)) return false;
  return target->transparentBlt({x, y, x + width, y + height}, picture,
                                {srcX, srcY, srcX + srcWidth, srcY + srcHeight},
                                transparent & 0xFFFFFF);
}

int SelectClipRect(Handle dc, const Rect* rect) {
  DeviceContext* d = deviceContext(dc);
  // A null rect is not an error here and goes on to the context; REGION_ERROR stands for an
  // unknown handle.
  return d ? d->selectClipRect(rect) : REGION_ERROR;
}

bool GetViewportOrgEx(Handle dc, Point* origin) {
  DeviceContext* d = deviceContext(dc);
  if (!d) return false;
  // origin may be null; the result then only tells whether the handle is known.
  if (origin) *origin = d->viewportOrg();
  return true;
}

bool GetBrushOrgEx(Handle dc, Point* origin) {
  DeviceContext* d = deviceContext(dc);
  if (!d) return false;
  if (origin) *origin = d->brushOrg();
  return true;
}

bool SetBrushOrgEx(Handle dc, int x, int y, Point* previous) {
  DeviceContext* d = deviceContext(dc);
  if (!d) return false;
  // Read before the new origin is set, or the caller would get back the value it has just passed
  // in.
  if (previous) *previous = d->brushOrg();
  d->setBrushOrg({x, y});
  return true;
}

// ---- windows -------------------------------------------------------------

void setWindowLookup(WindowLookup lookup) { table().windows = std::move(lookup); }

QWidget* windowWidget(Handle window) {
  const WindowLookup& w = table().windows;
  // Window 0 is answered here without asking the lookup, and a lookup without a widget function
  // knows no windows.
  return window && w.widget ? w.widget(window) : nullptr;
}

Handle findWindow(const std::string& name) {
  const WindowLookup& w = table().windows;
  return w.byName ? w.byName(name) : 0;
}

Handle GetDesktopWindow() { return kDesktopWindow; }

Handle GetDC(Handle window) {
  // 0 means the desktop, which the lookup may map to a widget like any other window.
  QWidget* widget = windowWidget(window ? window : kDesktopWindow);
  if (widget) return CreatePaintDeviceDC(widget, screenCaps());
  if (window && window != kDesktopWindow) return 0;
  // The desktop without a widget still gets a context with the screen's measures but no device. It
  // goes straight to adopt() because CreatePaintDeviceDC refuses a null device.
  return adopt(std::make_unique<internal::PainterDC>(nullptr, screenCaps()), false);
}

// No separate context for a window's frame: the caller gets what GetDC gives.
Handle GetWindowDC(Handle window) { return GetDC(window); }

// GetDC makes a new context at each call, so releasing one means deleting it. One that is not
// released stays in the table and in liveObjectCount.
bool ReleaseDC(Handle, Handle dc) { return DeleteDC(dc); }

bool GetClientRect(Handle window, Rect* rect) {
  QWidget* widget = windowWidget(window);
  if (!widget || !rect) return false;
  *rect = Rect{0, 0, widget->width(), widget->height()};
  return true;
}

Handle BeginPaint(Handle window, PaintStruct& paint) {
  // Reset first, so that nothing of an earlier paint is left when the window is unknown.
  paint = PaintStruct{};
  QWidget* widget = windowWidget(window);
  if (!widget) return 0;
  paint.hdc = CreatePaintDeviceDC(widget, screenCaps());
  // The area to paint is given as the whole widget, not just the part that needs it.
  paint.paint = {0, 0, widget->width(), widget->height()};
  return paint.hdc;
}

// Deletes the context by the handle in paint, so it needs the structure that BeginPaint filled in.
bool EndPaint(Handle, const PaintStruct& paint) { return DeleteDC(paint.hdc); }

}  // namespace platform::gdi
