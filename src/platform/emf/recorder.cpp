// The recording device context: every call becomes EMF records (built with
// libUEMF) in memory; the file, created exclusively when recording starts,
// receives the complete metafile when the recording is closed.

#include <uemf.h>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/emf/emf.h"
#include "platform/emf/format.h"
#include "platform/emf/internal.h"
#include "platform/files/files.h"
#include "platform/gdi/painter_dc.h"
#include "platform/system/services.h"
#include "platform/text/cp1252.h"

namespace platform::emf {
namespace {

using gdi::ColorRef;
using gdi::LogBrush;
using gdi::LogFont;
using gdi::LogPen;
using gdi::Point;
using gdi::Rect;

U_RECTL rectl(const Rect& r) { return U_RECTL{r.left, r.top, r.right, r.bottom}; }
U_POINTL pointl(int x, int y) { return U_POINTL{x, y}; }
U_COLORREF colorref(ColorRef c) {
  return colorref3_set(static_cast<std::uint8_t>(gdi::redOf(c)),
                       static_cast<std::uint8_t>(gdi::greenOf(c)),
                       static_cast<std::uint8_t>(gdi::blueOf(c)));
}

bool sameFont(const LogFont& a, const LogFont& b) {
  return a.height == b.height && a.width == b.width && a.escapement == b.escapement &&
         a.orientation == b.orientation && a.weight == b.weight && a.italic == b.italic &&
         a.underline == b.underline && a.strikeOut == b.strikeOut && a.charSet == b.charSet &&
         a.outPrecision == b.outPrecision && a.clipPrecision == b.clipPrecision &&
         a.quality == b.quality && a.pitchAndFamily == b.pitchAndFamily &&
         a.faceName == b.faceName;
}
bool samePen(const LogPen& a, const LogPen& b) {
  return a.style == b.style && a.width == b.width && a.color == b.color;
}
bool sameBrush(const LogBrush& a, const LogBrush& b) {
  return a.style == b.style && a.color == b.color;
}

// An inclusive rectangle of device pixels.
struct Box {
  int left, top, right, bottom;
};

class Recorder final : public gdi::DeviceContext {
 public:
  Recorder(files::File file, std::string path, const gdi::DeviceCaps& caps, std::optional<Rect> frame,
           std::u16string description)
      : file_(std::move(file)),
        path_(std::move(path)),
        caps_(caps),
        frame_(frame),
        description_(std::move(description)) {}

  ~Recorder() override {
    // A context deleted without being closed still leaves a complete file.
    if (!closed_) finish();
  }

  // Writes the header, the records and EMR_EOF; returns the bytes written,
  // empty on failure, when the file is removed: a page that is not whole is
  // not left behind to be shown.
  std::vector<std::uint8_t> finish();
  // Why finish() wrote nothing.
  const files::Result& result() const { return result_; }

  const gdi::DeviceCaps& caps() const override { return caps_; }

  int saveDC() override {
    put(U_EMRSAVEDC_set());
    saved_.push_back(state_);
    return static_cast<int>(saved_.size());
  }
  bool restoreDC(int saved) override {
    const int depth = static_cast<int>(saved_.size());
    const int target = saved < 0 ? depth + saved + 1 : saved;  // the level to return to
    if (saved == 0 || target < 1 || target > depth) return false;
    put(U_EMRRESTOREDC_set(target - depth - 1));  // always relative in the file
    state_ = saved_[static_cast<std::size_t>(target - 1)];
    saved_.resize(static_cast<std::size_t>(target - 1));
    return true;
  }

  void selectFont(gdi::Handle handle, const LogFont& font) override {
    state_.font = font;
    select(handle, Kind::Font, [&](std::uint32_t index) { return createFont(index, font); },
           [&](const Entry& e) { return sameFont(e.font, font); }, [&](Entry& e) { e.font = font; });
  }
  void selectPen(gdi::Handle handle, const LogPen& pen) override {
    state_.pen = pen;
    select(handle, Kind::Pen,
           [&](std::uint32_t index) {
             if (pen.style == gdi::PenStyle::Solid && pen.width > 1) {
               // A wide pen as a geometric one, which readers honour the width of.
               PU_EXTLOGPEN elp = extlogpen_set(U_PS_GEOMETRIC | U_PS_SOLID,
                                                static_cast<std::uint32_t>(pen.width), U_BS_SOLID,
                                                colorref(pen.color), 0, 0, nullptr);
               char* record = elp ? U_EMREXTCREATEPEN_set(index, nullptr, 0, nullptr, elp) : nullptr;
               std::free(elp);
               return record;
             }
             U_POINT width{pen.width, 0};
             return U_EMRCREATEPEN_set(
                 index, logpen_set(pen.style == gdi::PenStyle::Null ? U_PS_NULL : U_PS_SOLID,
                                   width, colorref(pen.color)));
           },
           [&](const Entry& e) { return samePen(e.pen, pen); }, [&](Entry& e) { e.pen = pen; });
  }
  void selectBrush(gdi::Handle handle, const LogBrush& brush) override {
    state_.brush = brush;
    state_.brushIndex = select(handle, Kind::Brush,
           [&](std::uint32_t index) {
             return U_EMRCREATEBRUSHINDIRECT_set(index, brushOf(brush));
           },
           [&](const Entry& e) { return sameBrush(e.brush, brush); },
           [&](Entry& e) { e.brush = brush; });
  }
  bool selectBitmap(gdi::Handle, QImage*) override { return false; }
  void objectDeleted(gdi::Handle handle) override {
    auto it = objects_.find(handle);
    if (it == objects_.end()) return;
    std::uint32_t index = it->second.index;
    put(U_EMRDELETEOBJECT_set(index));
    freeIndices_.push_back(index);
    objects_.erase(it);
    // A brush deleted while selected: the file falls back on the default one.
    if (state_.brushIndex == index) state_.brushIndex = U_STOCK_OBJECT | gdi::WHITE_BRUSH;
  }

  void setTextColor(ColorRef color) override {
    state_.textColor = color;
    put(U_EMRSETTEXTCOLOR_set(colorref(color)));
  }
  void setBkColor(ColorRef color) override {
    state_.bkColor = color;
    put(U_EMRSETBKCOLOR_set(colorref(color)));
  }
  void setBkMode(int mode) override {
    state_.bkMode = mode;
    put(U_EMRSETBKMODE_set(static_cast<std::uint32_t>(mode)));
  }
  void setTextAlign(unsigned align) override {
    state_.textAlign = align;
    put(U_EMRSETTEXTALIGN_set(align));
  }
  void setStretchBltMode(int mode) override {
    state_.stretchMode = mode;
    put(U_EMRSETSTRETCHBLTMODE_set(static_cast<std::uint32_t>(mode)));
  }
  // EMF has no record for the graphics mode: each text record carries it.
  void setGraphicsMode(int mode) override { state_.graphicsMode = mode; }
  ColorRef textColor() const override { return state_.textColor; }
  ColorRef bkColor() const override { return state_.bkColor; }
  int bkMode() const override { return state_.bkMode; }
  unsigned textAlign() const override { return state_.textAlign; }
  int stretchBltMode() const override { return state_.stretchMode; }
  int graphicsMode() const override { return state_.graphicsMode; }

  bool textOut(int x, int y, std::u16string_view text) override;
  int drawText(std::u16string_view text, const Rect& box, unsigned format) override;

  bool moveTo(int x, int y, Point* previous) override {
    if (previous) *previous = state_.position;
    state_.position = {x, y};
    put(U_EMRMOVETOEX_set(pointl(x, y)));
    return true;
  }
  bool lineTo(int x, int y) override {
    const Point from = state_.position;
    state_.position = {x, y};
    put(U_EMRLINETO_set(pointl(x, y)));
    if (state_.pen.style != gdi::PenStyle::Null) {
      const int half = state_.pen.width > 1 ? state_.pen.width / 2 : 0;
      addBounds(Box{std::min(from.x, x) - half, std::min(from.y, y) - half,
                    std::max(from.x, x) + half, std::max(from.y, y) + half});
    }
    return true;
  }
  bool rectangle(const Rect& r) override {
    put(U_EMRRECTANGLE_set(rectl(r)));
    addShapeBounds(r);
    return true;
  }
  bool ellipse(const Rect& r) override {
    put(U_EMRELLIPSE_set(rectl(r)));
    addShapeBounds(r);
    return true;
  }
  bool roundRect(const Rect& r, int cornerWidth, int cornerHeight) override {
    put(U_EMRROUNDRECT_set(rectl(r), sizel_set(cornerWidth, cornerHeight)));
    addShapeBounds(r);
    return true;
  }
  bool fillRect(const Rect& r, const LogBrush& brush) override;
  bool floodFill(int x, int y, ColorRef color, int type) override {
    put(U_EMREXTFLOODFILL_set(pointl(x, y), colorref(color),
                               static_cast<std::uint32_t>(type)));
    // The filled area is not known here: count everything that may be reached.
    if (state_.clip) {
      addBounds(Box{state_.clip->left, state_.clip->top, state_.clip->right - 1,
                    state_.clip->bottom - 1}, /*device=*/true);
    } else {
      addBounds(Box{0, 0, caps_.horzRes - 1, caps_.vertRes - 1}, /*device=*/true);
    }
    return true;
  }
  bool stretchBlt(const Rect& box, const QImage& picture, const Rect& source,
                  std::uint32_t rop) override {
    return picture_(box, picture, source, rop, std::nullopt);
  }
  bool transparentBlt(const Rect& box, const QImage& picture, const Rect& source,
                      ColorRef transparent) override {
    return picture_(box, picture, source, gdi::SRCCOPY, transparent);
  }
  int selectClipRect(const Rect* rect) override {
    if (rect) {
      Rect r = *rect;
      if (r.right < r.left) std::swap(r.left, r.right);
      if (r.bottom < r.top) std::swap(r.top, r.bottom);
      U_RGNDATAHEADER header = rgndataheader_set(1, rectl(r));
      U_RECTL rects[1] = {rectl(r)};
      PU_RGNDATA data = rgndata_set(header, rects);
      if (data) {
        put(U_EMREXTSELECTCLIPRGN_set(U_RGN_COPY, data));
        std::free(data);
      } else {
        failed_ = true;
      }
      state_.clip = r;
      return r.left == r.right || r.top == r.bottom ? 1 : 2;  // NULLREGION : SIMPLEREGION
    }
    // No region with RGN_COPY removes the clipping; libUEMF builds only
    // records with a region, so this one is put together here.
    const std::uint32_t none[4] = {U_EMR_EXTSELECTCLIPRGN, 16, 0, U_RGN_COPY};
    auto* record = static_cast<char*>(std::malloc(sizeof none));
    if (record) std::memcpy(record, none, sizeof none);
    put(record);
    state_.clip.reset();
    return 2;
  }
  Point viewportOrg() const override { return {0, 0}; }
  Point brushOrg() const override { return state_.brushOrg; }
  void setBrushOrg(Point origin) override {
    state_.brushOrg = origin;
    put(U_EMRSETBRUSHORGEX_set(pointl(origin.x, origin.y)));
  }
  void setWorldTransform(const QTransform& t) override {
    state_.world = t;
    put(U_EMRSETWORLDTRANSFORM_set(
        xform_set(static_cast<float>(t.m11()), static_cast<float>(t.m12()),
                  static_cast<float>(t.m21()), static_cast<float>(t.m22()),
                  static_cast<float>(t.dx()), static_cast<float>(t.dy()))));
  }
  QTransform worldTransform() const override { return state_.world; }

 private:
  enum class Kind { Font, Pen, Brush };
  struct Entry {
    std::uint32_t index = 0;
    Kind kind = Kind::Pen;
    LogFont font;
    LogPen pen;
    LogBrush brush;
  };
  struct State {
    ColorRef textColor = gdi::rgb(0, 0, 0);
    ColorRef bkColor = gdi::rgb(255, 255, 255);
    int bkMode = gdi::OPAQUE;
    unsigned textAlign = gdi::TA_LEFT | gdi::TA_TOP;
    int stretchMode = gdi::BLACKONWHITE;
    int graphicsMode = gdi::GM_COMPATIBLE;
    Point brushOrg;
    Point position;
    std::optional<Rect> clip;  // device pixels, right and bottom exclusive
    QTransform world;
    LogFont font = gdi::internal::systemFont();
    LogPen pen;
    LogBrush brush{gdi::BrushStyle::Solid, gdi::rgb(255, 255, 255)};
    std::uint32_t brushIndex = U_STOCK_OBJECT | gdi::WHITE_BRUSH;  // as selected in the file
  };

  static U_LOGBRUSH brushOf(const LogBrush& brush) {
    return logbrush_set(brush.style == gdi::BrushStyle::Null ? U_BS_NULL : U_BS_SOLID,
                        colorref(brush.color), 0);
  }

  // Appends a record made by libUEMF and frees it.
  void put(char* record) {
    if (!record) {
      failed_ = true;
      return;
    }
    std::uint32_t size;
    std::memcpy(&size, record + 4, sizeof size);
    records_.insert(records_.end(), reinterpret_cast<std::uint8_t*>(record),
                    reinterpret_cast<std::uint8_t*>(record) + size);
    ++count_;
    std::free(record);
  }

  std::uint32_t newIndex() {
    if (!freeIndices_.empty()) {
      std::uint32_t index = freeIndices_.back();
      freeIndices_.pop_back();
      return index;
    }
    return nextIndex_++;
  }

  std::optional<int> stockNumber(gdi::Handle handle) const {
    for (int k = gdi::WHITE_BRUSH; k <= gdi::NULL_PEN; ++k) {
      if (handle != 0 && gdi::GetStockObject(k) == handle) return k;
    }
    return std::nullopt;
  }

  // Creates the object in the file when the file does not know it yet (or
  // knows another object under the same handle), then selects it.
  template <class Create, class Same, class Store>
  std::uint32_t select(gdi::Handle handle, Kind kind, Create create, Same same, Store store) {
    if (auto stock = stockNumber(handle)) {
      const std::uint32_t index = U_STOCK_OBJECT | static_cast<std::uint32_t>(*stock);
      put(U_EMRSELECTOBJECT_set(index));
      return index;
    }
    auto it = objects_.find(handle);
    if (it != objects_.end() && (it->second.kind != kind || !same(it->second))) {
      objectDeleted(handle);  // a stale entry: the handle now names another object
      it = objects_.end();
    }
    if (it == objects_.end()) {
      Entry entry;
      entry.kind = kind;
      entry.index = newIndex();
      store(entry);
      put(create(entry.index));
      it = objects_.emplace(handle, entry).first;
    }
    put(U_EMRSELECTOBJECT_set(it->second.index));
    return it->second.index;
  }

  char* createFont(std::uint32_t index, const LogFont& font) {
    U_LOGFONT_PANOSE elfw{};
    std::uint16_t face[U_LF_FACESIZE] = {};
    const std::size_t n = std::min<std::size_t>(font.faceName.size(), U_LF_FACESIZE - 1);
    std::copy_n(font.faceName.data(), n, face);
    elfw.elfLogFont = logfont_set(font.height, font.width, font.escapement, font.orientation,
                                  static_cast<std::uint32_t>(font.weight), font.italic,
                                  font.underline, font.strikeOut, font.charSet,
                                  font.outPrecision, font.clipPrecision, font.quality,
                                  font.pitchAndFamily, face);
    std::copy_n(face, U_LF_FACESIZE, elfw.elfFullName);
    return U_EMREXTCREATEFONTINDIRECTW_set(index, nullptr, reinterpret_cast<const char*>(&elfw));
  }

  // Accumulates an inclusive box, given in logical units (or device pixels),
  // clipped to the clipping rectangle.
  void addBounds(Box b, bool device = false) {
    if (b.right < b.left) std::swap(b.left, b.right);
    if (b.bottom < b.top) std::swap(b.top, b.bottom);
    if (!device && !state_.world.isIdentity()) {
      const QRectF r = state_.world.mapRect(
          QRectF(b.left, b.top, b.right - b.left + 1.0, b.bottom - b.top + 1.0));
      b = Box{static_cast<int>(std::floor(r.left())), static_cast<int>(std::floor(r.top())),
              static_cast<int>(std::ceil(r.right())) - 1,
              static_cast<int>(std::ceil(r.bottom())) - 1};
    }
    if (state_.clip) {
      b.left = std::max(b.left, state_.clip->left);
      b.top = std::max(b.top, state_.clip->top);
      b.right = std::min(b.right, state_.clip->right - 1);
      b.bottom = std::min(b.bottom, state_.clip->bottom - 1);
      if (b.right < b.left || b.bottom < b.top) return;
    }
    if (!bounds_) {
      bounds_ = b;
    } else {
      bounds_->left = std::min(bounds_->left, b.left);
      bounds_->top = std::min(bounds_->top, b.top);
      bounds_->right = std::max(bounds_->right, b.right);
      bounds_->bottom = std::max(bounds_->bottom, b.bottom);
    }
  }

  // Shapes cover right - 1 and bottom - 1; a wide pen reaches half its width out.
  void addShapeBounds(Rect r) {
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
    const bool outline = state_.pen.style != gdi::PenStyle::Null;
    const bool inside = state_.brush.style != gdi::BrushStyle::Null;
    if (!outline && !inside) return;
    const int half = outline && state_.pen.width > 1 ? state_.pen.width / 2 : 0;
    addBounds(Box{r.left - half, r.top - half, r.right - 1 + half, r.bottom - 1 + half});
  }

  // Records one line of text at (x, y) with the current alignment; clip:
  // the rectangle the text is clipped to, if any. Returns the text's advance.
  int recordText(int x, int y, const QString& text, const std::optional<Rect>& clip);

  bool picture_(const Rect& box, const QImage& picture, const Rect& source, std::uint32_t rop,
                std::optional<ColorRef> transparent);

  // Gives up the file: it is closed and removed.
  void fail(const files::Result& why);

  files::File file_;
  std::string path_;
  files::Result result_;
  gdi::DeviceCaps caps_;
  std::optional<Rect> frame_;
  std::u16string description_;
  std::vector<std::uint8_t> records_;
  std::uint32_t count_ = 0;
  std::unordered_map<gdi::Handle, Entry> objects_;
  std::vector<std::uint32_t> freeIndices_;
  std::uint32_t nextIndex_ = 1;  // index 0 is reserved
  State state_;
  std::vector<State> saved_;
  std::optional<Box> bounds_;
  bool failed_ = false;
  bool closed_ = false;
};

int Recorder::recordText(int x, int y, const QString& text, const std::optional<Rect>& clip) {
  const QFont font = internal::qtFont(state_.font);
  const QFontMetrics metrics(font);
  const QFontMetricsF exact(font);
  const int n = static_cast<int>(text.size());
  // Character advances as the font lays the text out, so that readers that
  // honour them place every character where we measured it.
  std::vector<std::uint32_t> dx(static_cast<std::size_t>(std::max(n, 1)), 0);
  int previous = 0;
  for (int i = 0; i < n; ++i) {
    const int end = static_cast<int>(std::lround(exact.horizontalAdvance(text.left(i + 1))));
    dx[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(std::max(0, end - previous));
    previous = end;
  }
  const int width = previous;
  const int height = metrics.ascent() + metrics.descent();
  const int ascent = metrics.ascent();

  // The text's cell, placed by the alignment, then turned by the escapement.
  const unsigned align = state_.textAlign;
  int left = x;
  if ((align & gdi::TA_CENTER) == gdi::TA_CENTER) left = x - width / 2;
  else if (align & gdi::TA_RIGHT) left = x - width;
  int top = y;
  if ((align & gdi::TA_BASELINE) == gdi::TA_BASELINE) top = y - ascent;
  else if (align & gdi::TA_BOTTOM) top = y - height;
  QRectF cell(left, top, width, height);
  if (state_.font.escapement != 0) {
    QTransform turn;
    turn.translate(x, y).rotate(-state_.font.escapement / 10.0).translate(-x, -y);
    cell = turn.mapRect(cell);
  }
  Box box{static_cast<int>(std::floor(cell.left())), static_cast<int>(std::floor(cell.top())),
          static_cast<int>(std::ceil(cell.right())) - 1,
          static_cast<int>(std::ceil(cell.bottom())) - 1};
  if (clip) {
    box.left = std::max(box.left, clip->left);
    box.top = std::max(box.top, clip->top);
    box.right = std::min(box.right, clip->right - 1);
    box.bottom = std::min(box.bottom, clip->bottom - 1);
  }
  const bool visible = width > 0 && box.left <= box.right && box.top <= box.bottom;

  std::u16string units(reinterpret_cast<const char16_t*>(text.utf16()),
                       static_cast<std::size_t>(n));
  const std::uint32_t options = clip ? U_ETO_CLIPPED : U_ETO_NONE;
  const U_RECTL rcl = clip ? rectl(*clip) : U_RECTL{0, 0, -1, -1};
  char* emrtext = emrtext_set(pointl(x, y), static_cast<U_NUM_STR>(n), 2, units.data(),
                              options, rcl, dx.data());
  if (!emrtext) {
    failed_ = true;
    return width;
  }
  // exScale, eyScale: 0.01 mm per device pixel, as the compatible mode asks.
  const float exScale = caps_.logPixelsX > 0 ? 2540.0f / static_cast<float>(caps_.logPixelsX) : 0;
  const float eyScale = caps_.logPixelsY > 0 ? 2540.0f / static_cast<float>(caps_.logPixelsY) : 0;
  const U_RECTL recordBounds =
      visible ? U_RECTL{box.left, box.top, box.right, box.bottom} : U_RECTL{0, 0, -1, -1};
  put(U_EMREXTTEXTOUTW_set(recordBounds, static_cast<std::uint32_t>(state_.graphicsMode),
                            exScale, eyScale, reinterpret_cast<PU_EMRTEXT>(emrtext)));
  std::free(emrtext);
  if (visible) addBounds(box);
  return width;
}

bool Recorder::textOut(int x, int y, std::u16string_view text) {
  const QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  if (state_.textAlign & gdi::TA_UPDATECP) {
    const int width = recordText(state_.position.x, state_.position.y, s, std::nullopt);
    state_.position.x += width;
    return true;
  }
  recordText(x, y, s, std::nullopt);
  return true;
}

int Recorder::drawText(std::u16string_view text, const Rect& box, unsigned format) {
  const QFont font = internal::qtFont(state_.font);
  const QFontMetrics metrics(font);
  const int lineHeight = metrics.ascent() + metrics.descent();
  const auto lines = internal::layoutDrawText(text, box, format, font);
  // The lines are placed by their top-left corner, whatever the alignment.
  const unsigned align = state_.textAlign;
  if (align != (gdi::TA_LEFT | gdi::TA_TOP)) setTextAlign(gdi::TA_LEFT | gdi::TA_TOP);
  int y = box.top;
  for (const auto& line : lines) {
    recordText(line.x, y, line.text, box);
    y += lineHeight;
  }
  if (align != (gdi::TA_LEFT | gdi::TA_TOP)) setTextAlign(align);
  return static_cast<int>(lines.size()) * lineHeight;
}

bool Recorder::fillRect(const Rect& r, const LogBrush& brush) {
  // Recorded as a pattern fill with a brush of its own, as the platform does.
  const std::uint32_t index = newIndex();
  put(U_EMRCREATEBRUSHINDIRECT_set(index, brushOf(brush)));
  put(U_EMRSELECTOBJECT_set(index));
  Rect n = r;
  if (n.right < n.left) std::swap(n.left, n.right);
  if (n.bottom < n.top) std::swap(n.top, n.bottom);
  const U_RECTL bounds = n.right > n.left && n.bottom > n.top
                             ? U_RECTL{n.left, n.top, n.right - 1, n.bottom - 1}
                             : U_RECTL{0, 0, -1, -1};
  put(U_EMRBITBLT_set(bounds, pointl(n.left, n.top), pointl(n.right - n.left, n.bottom - n.top),
                       pointl(0, 0), xform_set(1, 0, 0, 1, 0, 0), colorref(0),
                       U_DIB_RGB_COLORS, U_PATCOPY, nullptr, 0, nullptr));
  // Back to the brush selected before, then the temporary one goes.
  put(U_EMRSELECTOBJECT_set(state_.brushIndex));
  put(U_EMRDELETEOBJECT_set(index));
  freeIndices_.push_back(index);
  if (brush.style != gdi::BrushStyle::Null && n.right > n.left && n.bottom > n.top) {
    addBounds(Box{n.left, n.top, n.right - 1, n.bottom - 1});
  }
  return true;
}

bool Recorder::picture_(const Rect& box, const QImage& picture, const Rect& source,
                        std::uint32_t rop, std::optional<ColorRef> transparent) {
  // Only the part of the picture being copied is stored.
  const QRect part = QRect(QPoint(source.left, source.top), QPoint(source.right - 1, source.bottom - 1))
                         .normalized()
                         .intersected(picture.rect());
  if (part.isEmpty()) return false;
  const format::Dib dib = format::encodeDib(picture.copy(part));
  const int width = box.right - box.left, height = box.bottom - box.top;
  if (width == 0 || height == 0) return false;
  const Box dest{box.left, box.top, box.left + width + (width > 0 ? -1 : 1),
                 box.top + height + (height > 0 ? -1 : 1)};
  const U_RECTL bounds{std::min(dest.left, dest.right), std::min(dest.top, dest.bottom),
                       std::max(dest.left, dest.right), std::max(dest.top, dest.bottom)};
  auto* bmi = const_cast<PU_BITMAPINFO>(reinterpret_cast<const U_BITMAPINFO*>(dib.info.data()));
  auto* bits = reinterpret_cast<char*>(const_cast<std::uint8_t*>(dib.bits.data()));
  const auto cbBits = static_cast<std::uint32_t>(dib.bits.size());
  if (transparent) {
    put(U_EMRTRANSPARENTBLT_set(bounds, pointl(box.left, box.top), pointl(width, height),
                                 pointl(0, 0), pointl(part.width(), part.height()),
                                 xform_set(1, 0, 0, 1, 0, 0), colorref(0), U_DIB_RGB_COLORS,
                                 *transparent, bmi, cbBits, bits));
  } else {
    put(U_EMRSTRETCHDIBITS_set(bounds, pointl(box.left, box.top), pointl(width, height),
                                pointl(0, 0), pointl(part.width(), part.height()),
                                U_DIB_RGB_COLORS, rop, bmi, cbBits, bits));
  }
  addBounds(dest);
  return true;
}

std::vector<std::uint8_t> Recorder::finish() {
  closed_ = true;
  Rect frame;
  const Box bounds = bounds_.value_or(Box{0, 0, -1, -1});
  if (frame_) {
    frame = *frame_;
  } else if (bounds_ && caps_.horzRes > 0 && caps_.vertRes > 0) {
    // No frame given: the bounds of the drawing, in 0.01 mm of the reference device.
    auto toX = [&](int px) { return static_cast<int>(std::lround(px * 100.0 * caps_.horzSize / caps_.horzRes)); };
    auto toY = [&](int px) { return static_cast<int>(std::lround(px * 100.0 * caps_.vertSize / caps_.vertRes)); };
    frame = {toX(bounds.left), toY(bounds.top), toX(bounds.right), toY(bounds.bottom)};
  }
  std::vector<std::uint16_t> description(description_.begin(), description_.end());
  char* header = U_EMRHEADER_set(
      U_RECTL{bounds.left, bounds.top, bounds.right, bounds.bottom}, rectl(frame), nullptr,
      static_cast<U_CBSTR>(description.size()), description.empty() ? nullptr : description.data(),
      sizel_set(caps_.horzRes, caps_.vertRes), sizel_set(caps_.horzSize, caps_.vertSize), 0);
  EMFTRACK track{};
  char* eof = U_EMREOF_set(0, nullptr, &track);
  if (!header || !eof || failed_) {
    std::free(header);
    std::free(eof);
    fail(files::Result::failure(ENOMEM));  // a record could not be built
    return {};
  }
  std::uint32_t headerSize, eofSize;
  std::memcpy(&headerSize, header + 4, 4);
  std::memcpy(&eofSize, eof + 4, 4);
  std::vector<std::uint8_t> file;
  file.reserve(headerSize + records_.size() + eofSize);
  file.insert(file.end(), header, header + headerSize);
  file.insert(file.end(), records_.begin(), records_.end());
  file.insert(file.end(), eof, eof + eofSize);
  std::free(header);
  std::free(eof);
  const auto total = static_cast<std::uint32_t>(file.size());
  const std::uint32_t recordCount = count_ + 2;
  const auto handles = static_cast<std::uint16_t>(std::min<std::uint32_t>(nextIndex_, 0xFFFF));
  const U_SIZEL micrometres{caps_.horzSize * 1000, caps_.vertSize * 1000};
  std::memcpy(file.data() + 48, &total, 4);
  std::memcpy(file.data() + 52, &recordCount, 4);
  std::memcpy(file.data() + 56, &handles, 2);
  if (headerSize >= format::kHeaderSize) std::memcpy(file.data() + 100, &micrometres, 8);

  records_.clear();
  records_.shrink_to_fit();
  files::Result written = file_.write(file.data(), file.size());
  const files::Result closed = file_.close();
  if (written.ok()) written = closed;
  if (!written) {
    fail(written);
    return {};
  }
  return file;
}

void Recorder::fail(const files::Result& why) {
  result_ = why;
  file_.close();
  files::removeFile(path_);
  records_.clear();
  records_.shrink_to_fit();
}

gdi::DeviceCaps screenCaps() {
  const ScreenMetrics screen = services().screenMetrics();
  gdi::DeviceCaps caps;
  caps.logPixelsX = caps.logPixelsY = 96;
  caps.horzRes = screen.width;
  caps.vertRes = screen.height;
  caps.horzSize = static_cast<int>(std::lround(screen.width * 25.4 / 96));
  caps.vertSize = static_cast<int>(std::lround(screen.height * 25.4 / 96));
  return caps;
}

}  // namespace

Handle CreateEnhMetaFileW(Handle reference, const std::string& file, const gdi::Rect* frame,
                          const std::string& description, files::Result* outcome) {
  files::Result ignored;
  files::Result& result = outcome ? *outcome : ignored;
  gdi::DeviceCaps caps;
  if (reference != 0) {
    const gdi::DeviceContext* ref = gdi::deviceContext(reference);
    if (!ref) {
      result = files::Result::failure(EBADF);
      return 0;
    }
    caps = ref->caps();
  } else {
    caps = screenCaps();
  }
  if (file.empty()) {
    result = files::Result::failure(ENOENT);
    return 0;
  }
  std::string path = text::toFileName(file);
  files::File created;
  result = files::createExclusive(path, files::Access::OwnerOnly, created);
  if (!result) return 0;

  // A description is stored with its terminating zeros; an empty one is none.
  std::u16string desc;
  if (!description.empty()) {
    for (unsigned char c : description) desc.push_back(text::toUnicode(c));
    desc.push_back(u'\0');
    desc.push_back(u'\0');
  }
  std::optional<Rect> given;
  if (frame) given = *frame;
  auto recorder = std::make_unique<Recorder>(std::move(created), path, caps, given, std::move(desc));
  const Handle dc = gdi::adoptDeviceContext(std::move(recorder));
  if (dc == 0) {
    files::removeFile(path);
    result = files::Result::failure(ENOMEM);
  }
  return dc;
}

Handle CloseEnhMetaFile(Handle dc, files::Result* outcome) {
  auto* recorder = dynamic_cast<Recorder*>(gdi::deviceContext(dc));
  if (!recorder) {
    if (outcome) *outcome = files::Result::failure(EBADF);
    return 0;
  }
  std::vector<std::uint8_t> file = recorder->finish();
  if (outcome) *outcome = recorder->result();
  gdi::DeleteDC(dc);
  if (file.empty()) return 0;
  return internal::registerMetaFile(std::move(file));
}

}  // namespace platform::emf
