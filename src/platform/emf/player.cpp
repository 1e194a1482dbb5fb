// Opening and playing metafiles. Every field is read through a bounds check
// (format.h); each record handled is first checked against its own size by
// libUEMF. The playback works through the gdi functions on the target.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <uemf.h>
#include <uemf_safe.h>

#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/emf/emf.h"
#include "platform/emf/format.h"
#include "platform/emf/internal.h"
#include "platform/text/cp1252.h"

namespace platform::emf {
namespace internal {
namespace {

std::mutex tableMutex;
std::unordered_map<Handle, Bytes>& table() {
  static std::unordered_map<Handle, Bytes> metafiles;
  return metafiles;
}
Handle nextHandle = 0x4D450001;  // apart from the gdi objects' numbers, for legible traces

}  // namespace

Handle registerMetaFile(std::vector<std::uint8_t> bytes) {
  auto stored = std::make_shared<MetaFileBytes>();
  stored->size = bytes.size();
  bytes.resize(bytes.size() + kPadding, 0);
  stored->padded = std::move(bytes);
  std::lock_guard lock(tableMutex);
  const Handle handle = nextHandle++;
  table().emplace(handle, std::move(stored));
  return handle;
}

Bytes metaFileBytes(Handle metafile) {
  std::lock_guard lock(tableMutex);
  auto it = table().find(metafile);
  return it == table().end() ? nullptr : it->second;
}

}  // namespace internal

namespace {

using format::Record;
using gdi::Rect;

constexpr std::size_t kMaxFileSize = std::size_t{256} << 20;
using internal::kPadding;
constexpr std::size_t kMaxObjects = 1 << 16;
// Sizes past these are refused: no page draws them, and a hostile file
// could make the rasteriser work for minutes.
constexpr int kMaxFontHeight = 1 << 14;
constexpr int kMaxPenWidth = 1 << 14;
constexpr double kMaxPictureSide = 1 << 16;
constexpr double kMaxPicturePixels = 1 << 26;
// Coordinates beyond this are skipped: no page has them, and sums of them
// must not overflow here or in the backends.
constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 27;

template <class... T>
bool sane(T... values) {
  return ((values >= -kMaxCoordinate && values <= kMaxCoordinate) && ...);
}

Handle openBytes(std::vector<std::uint8_t> bytes) {
  if (!format::parseHeader(bytes)) return 0;
  return internal::registerMetaFile(std::move(bytes));
}

// What a record's object index stands for in the playback.
struct Object {
  Handle handle = 0;
  enum Kind { Pen, Brush, Font } kind = Pen;
  gdi::LogBrush brush;
  bool stock = false;  // shared with everyone: never deleted
};

class Player {
 public:
  Player(Handle dc, gdi::DeviceContext* target, std::span<const std::uint8_t> file,
         const QTransform& frameToTarget)
      : dcHandle_(dc), dc_(target), file_(file) {
    original_ = dc_->worldTransform();
    base_ = frameToTarget * original_;
  }

  bool play();

 private:
  bool handle(const Record& r);
  void applyWorld() { dc_->setWorldTransform(recorded_ * base_); }
  // A rectangle in the recording device's pixels, as device pixels of the target.
  Rect toTargetDevice(const QRectF& r, const QTransform& t) const {
    const QRectF m = t.mapRect(r);
    return Rect{static_cast<int>(std::lround(m.left())), static_cast<int>(std::lround(m.top())),
                static_cast<int>(std::lround(m.right())), static_cast<int>(std::lround(m.bottom()))};
  }
  void setClip(const std::optional<Rect>& clip) {
    clip_ = clip;
    gdi::SelectClipRect(dcHandle_, clip ? &*clip : nullptr);
  }
  static std::optional<Rect> intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    Rect r{std::max(a->left, b.left), std::max(a->top, b.top), std::min(a->right, b.right),
           std::min(a->bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
  }
  void store(std::uint32_t index, Object object) {
    forget(index);
    if (object.handle == 0) return;
    if (objects_.size() >= kMaxObjects) {
      if (!object.stock) retired_.push_back(object.handle);
      return;
    }
    objects_[index] = object;
  }
  // Objects are deleted only when the playback is over: one deleted now may
  // still be selected, or be selected again by a RestoreDC.
  void forget(std::uint32_t index) {
    auto it = objects_.find(index);
    if (it == objects_.end()) return;
    if (!it->second.stock) retired_.push_back(it->second.handle);
    objects_.erase(it);
  }
  bool picture(const Record& r, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
               std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
               std::uint32_t cbBits, std::uint32_t rop, std::optional<gdi::ColorRef> transparent,
               bool bottomUpSource);

  Handle dcHandle_;
  gdi::DeviceContext* dc_;
  std::span<const std::uint8_t> file_;
  QTransform original_, base_, recorded_;
  std::unordered_map<std::uint32_t, Object> objects_;
  std::vector<Handle> retired_;
  gdi::LogBrush brush_{gdi::BrushStyle::Solid, gdi::rgb(255, 255, 255)};
  std::optional<Rect> clip_;
  struct Saved {
    std::optional<Rect> clip;
    QTransform recorded;
    gdi::LogBrush brush;
  };
  std::vector<Saved> saved_;
};

bool Player::play() {
  const int level = gdi::SaveDC(dcHandle_);
  applyWorld();
  format::RecordReader reader(file_);
  bool ok = true;
  bool first = true;
  while (auto record = reader.next()) {
    if (first) {  // the header, checked when the file was opened
      first = false;
      continue;
    }
    if (!handle(*record)) {
      ok = false;
      break;
    }
  }
  if (reader.malformed()) ok = false;
  if (level > 0) gdi::RestoreDC(dcHandle_, level);
  dc_->setWorldTransform(original_);
  for (auto& [index, object] : objects_) {
    if (!object.stock) retired_.push_back(object.handle);
  }
  objects_.clear();
  for (Handle h : retired_) gdi::DeleteObject(h);
  return ok;
}

gdi::LogBrush stockBrush(int k) {
  switch (k) {
    case gdi::WHITE_BRUSH: return {gdi::BrushStyle::Solid, gdi::rgb(255, 255, 255)};
    case gdi::LTGRAY_BRUSH: return {gdi::BrushStyle::Solid, gdi::rgb(192, 192, 192)};
    case gdi::GRAY_BRUSH: return {gdi::BrushStyle::Solid, gdi::rgb(128, 128, 128)};
    case gdi::DKGRAY_BRUSH: return {gdi::BrushStyle::Solid, gdi::rgb(64, 64, 64)};
    case gdi::BLACK_BRUSH: return {gdi::BrushStyle::Solid, gdi::rgb(0, 0, 0)};
    default: return {gdi::BrushStyle::Null, 0};
  }
}

gdi::ColorRef colour(std::uint32_t c) { return c & 0xFFFFFF; }

// Returns false when the record is malformed (the playback then stops);
// records that are merely unknown or unsupported are skipped.
bool Player::handle(const Record& r) {
  auto safe = [&] {
    return U_emf_record_safe(reinterpret_cast<const char*>(r.bytes.data())) != 0;
  };
  std::uint32_t u = 0;
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  switch (r.type) {
    case U_EMR_EOF:
    case U_EMR_HEADER:
      return true;
    case U_EMR_SAVEDC:
      gdi::SaveDC(dcHandle_);
      saved_.push_back({clip_, recorded_, brush_});
      return true;
    case U_EMR_RESTOREDC: {
      if (!r.read(8, a)) return false;
      // Only the file's own levels: never past the level the playback began on.
      if (a >= 0 || static_cast<std::size_t>(-static_cast<std::int64_t>(a)) > saved_.size()) return true;
      gdi::RestoreDC(dcHandle_, a);
      const std::size_t keep = saved_.size() - static_cast<std::size_t>(-static_cast<std::int64_t>(a));
      clip_ = saved_[keep].clip;
      recorded_ = saved_[keep].recorded;
      brush_ = saved_[keep].brush;
      saved_.resize(keep);
      applyWorld();
      return true;
    }
    case U_EMR_SETTEXTCOLOR:
      if (!r.read(8, u)) return false;
      gdi::SetTextColor(dcHandle_, colour(u));
      return true;
    case U_EMR_SETBKCOLOR:
      if (!r.read(8, u)) return false;
      gdi::SetBkColor(dcHandle_, colour(u));
      return true;
    case U_EMR_SETBKMODE:
      if (!r.read(8, u)) return false;
      if (u == gdi::TRANSPARENT || u == gdi::OPAQUE) gdi::SetBkMode(dcHandle_, static_cast<int>(u));
      return true;
    case U_EMR_SETTEXTALIGN:
      if (!r.read(8, u)) return false;
      gdi::SetTextAlign(dcHandle_, u & 0x1F);
      return true;
    case U_EMR_SETSTRETCHBLTMODE:
      if (!r.read(8, u)) return false;
      if (u >= 1 && u <= 4) gdi::SetStretchBltMode(dcHandle_, static_cast<int>(u));
      return true;
    case U_EMR_SETBRUSHORGEX:
      if (!r.read(8, a) || !r.read(12, b)) return false;
      if (!sane(a, b)) return true;
      gdi::SetBrushOrgEx(dcHandle_, a, b, nullptr);
      return true;
    case U_EMR_SETWORLDTRANSFORM:
    case U_EMR_MODIFYWORLDTRANSFORM: {
      U_XFORM x{};
      if (!r.read(8, x)) return false;
      const QTransform t(x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy);
      if (!t.isInvertible() || !std::isfinite(t.m11() + t.m12() + t.m21() + t.m22() + t.dx() + t.dy())) {
        return true;
      }
      if (r.type == U_EMR_SETWORLDTRANSFORM) {
        recorded_ = t;
      } else {
        if (!r.read(32, u)) return false;
        if (u == U_MWT_IDENTITY) recorded_ = QTransform();
        else if (u == U_MWT_LEFTMULTIPLY) recorded_ = t * recorded_;
        else if (u == U_MWT_RIGHTMULTIPLY) recorded_ = recorded_ * t;
      }
      applyWorld();
      return true;
    }
    case U_EMR_CREATEPEN: {
      if (!safe()) return false;
      std::uint32_t index = 0, style = 0, width = 0, col = 0;
      if (!r.read(8, index) || !r.read(12, style) || !r.read(16, width) || !r.read(24, col)) return false;
      if (width > static_cast<std::uint32_t>(kMaxPenWidth)) return true;
      store(index, {gdi::CreatePen((style & 0xF) == U_PS_NULL ? gdi::PenStyle::Null : gdi::PenStyle::Solid,
                                   static_cast<int>(width), colour(col)),
                    Object::Pen, {}, false});
      return true;
    }
    case U_EMR_EXTCREATEPEN: {
      if (!safe()) return false;
      std::uint32_t index = 0, style = 0, width = 0, col = 0;
      if (!r.read(8, index) || !r.read(28, style) || !r.read(32, width) || !r.read(40, col)) return false;
      if (width > static_cast<std::uint32_t>(kMaxPenWidth)) return true;
      store(index, {gdi::CreatePen((style & 0xF) == U_PS_NULL ? gdi::PenStyle::Null : gdi::PenStyle::Solid,
                                   static_cast<int>(width), colour(col)),
                    Object::Pen, {}, false});
      return true;
    }
    case U_EMR_CREATEBRUSHINDIRECT: {
      if (!safe()) return false;
      std::uint32_t index = 0, style = 0, col = 0;
      if (!r.read(8, index) || !r.read(12, style) || !r.read(16, col)) return false;
      const gdi::LogBrush value{style == U_BS_NULL ? gdi::BrushStyle::Null : gdi::BrushStyle::Solid,
                                colour(col)};
      const Handle h = value.style == gdi::BrushStyle::Null ? gdi::GetStockObject(gdi::NULL_BRUSH)
                                                            : gdi::CreateSolidBrush(value.color);
      store(index, {h, Object::Brush, value, value.style == gdi::BrushStyle::Null});
      return true;
    }
    case U_EMR_EXTCREATEFONTINDIRECTW: {
      if (!safe()) return false;
      std::uint32_t index = 0;
      std::int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;
      std::uint8_t flags[8] = {};
      std::uint16_t face[32] = {};
      if (!r.read(8, index) || !r.read(12, height) || !r.read(16, width) || !r.read(20, escapement) ||
          !r.read(24, orientation) || !r.read(28, weight) || !r.read(32, flags) || !r.read(40, face)) {
        return false;
      }
      if (height < -kMaxFontHeight || height > kMaxFontHeight || width < -kMaxFontHeight ||
          width > kMaxFontHeight) {
        return true;
      }
      gdi::LogFont font;
      font.height = height;
      font.width = width;
      font.escapement = escapement;
      font.orientation = orientation;
      font.weight = std::clamp(weight, 0, 1000);
      font.italic = flags[0] != 0;
      font.underline = flags[1] != 0;
      font.strikeOut = flags[2] != 0;
      font.charSet = flags[3];
      font.outPrecision = flags[4];
      font.clipPrecision = flags[5];
      font.quality = flags[6];
      font.pitchAndFamily = flags[7];
      for (std::uint16_t unit : face) {
        if (unit == 0 || font.faceName.size() == 31) break;
        font.faceName.push_back(static_cast<char16_t>(unit));
      }
      store(index, {gdi::CreateFontIndirectW(font), Object::Font, {}, false});
      return true;
    }
    case U_EMR_SELECTOBJECT: {
      if (!r.read(8, u)) return false;
      if (u & U_STOCK_OBJECT) {
        const auto k = static_cast<int>(u & 0x7FFFFFFF);
        if (k > gdi::NULL_PEN) return true;  // stock fonts and palettes: not ours
        gdi::SelectObject(dcHandle_, gdi::GetStockObject(k));
        if (k <= gdi::NULL_BRUSH) brush_ = stockBrush(k);
        return true;
      }
      auto it = objects_.find(u);
      if (it == objects_.end()) return true;
      gdi::SelectObject(dcHandle_, it->second.handle);
      if (it->second.kind == Object::Brush) brush_ = it->second.brush;
      return true;
    }
    case U_EMR_DELETEOBJECT: {
      if (!r.read(8, u)) return false;
      forget(u);
      return true;
    }
    case U_EMR_MOVETOEX:
      if (!r.read(8, a) || !r.read(12, b)) return false;
      if (!sane(a, b)) return true;
      gdi::MoveToEx(dcHandle_, a, b, nullptr);
      return true;
    case U_EMR_LINETO:
      if (!r.read(8, a) || !r.read(12, b)) return false;
      if (!sane(a, b)) return true;
      gdi::LineTo(dcHandle_, a, b);
      return true;
    case U_EMR_RECTANGLE:
    case U_EMR_ELLIPSE:
    case U_EMR_ROUNDRECT: {
      if (!r.read(8, a) || !r.read(12, b) || !r.read(16, c) || !r.read(20, d)) return false;
      if (!sane(a, b, c, d)) return true;
      if (r.type == U_EMR_RECTANGLE) gdi::Rectangle(dcHandle_, a, b, c, d);
      else if (r.type == U_EMR_ELLIPSE) gdi::Ellipse(dcHandle_, a, b, c, d);
      else {
        std::int32_t cw = 0, ch = 0;
        if (!r.read(24, cw) || !r.read(28, ch)) return false;
        if (!sane(cw, ch)) return true;
        gdi::RoundRect(dcHandle_, a, b, c, d, cw, ch);
      }
      return true;
    }
    case U_EMR_EXTFLOODFILL: {
      std::uint32_t col = 0, mode = 0;
      if (!r.read(8, a) || !r.read(12, b) || !r.read(16, col) || !r.read(20, mode)) return false;
      if (!sane(a, b)) return true;
      gdi::ExtFloodFill(dcHandle_, a, b, colour(col), mode == 1 ? gdi::FLOODFILLSURFACE : gdi::FLOODFILLBORDER);
      return true;
    }
    case U_EMR_BITBLT: {
      if (!safe()) return false;
      U_EMRBITBLT f{};
      if (!r.read(0, f)) return false;
      if (!sane(f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y)) return true;
      if (f.cbBmiSrc == 0) {  // no source: a pattern (or plain colour) fill
        const Rect box{f.Dest.x, f.Dest.y, f.Dest.x + f.cDest.x, f.Dest.y + f.cDest.y};
        if (f.dwRop == U_PATCOPY) dc_->fillRect(box, brush_);
        else if (f.dwRop == 0x00000042) dc_->fillRect(box, {gdi::BrushStyle::Solid, 0});
        else if (f.dwRop == 0x00FF0062) dc_->fillRect(box, {gdi::BrushStyle::Solid, gdi::rgb(255, 255, 255)});
        return true;
      }
      return picture(r, f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cDest.x,
                     f.cDest.y, f.offBmiSrc, f.cbBmiSrc, f.offBitsSrc, f.cbBitsSrc, f.dwRop,
                     std::nullopt, false);
    }
    case U_EMR_STRETCHBLT: {
      if (!safe()) return false;
      U_EMRSTRETCHBLT f{};
      if (!r.read(0, f)) return false;
      if (f.cbBmiSrc == 0) return true;
      if (!sane(f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cSrc.x, f.cSrc.y)) return true;
      return picture(r, f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cSrc.x,
                     f.cSrc.y, f.offBmiSrc, f.cbBmiSrc, f.offBitsSrc, f.cbBitsSrc, f.dwRop,
                     std::nullopt, false);
    }
    case U_EMR_STRETCHDIBITS: {
      if (!safe()) return false;
      U_EMRSTRETCHDIBITS f{};
      if (!r.read(0, f)) return false;
      if (!sane(f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cSrc.x, f.cSrc.y)) return true;
      return picture(r, f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cSrc.x,
                     f.cSrc.y, f.offBmiSrc, f.cbBmiSrc, f.offBitsSrc, f.cbBitsSrc, f.dwRop,
                     std::nullopt, true);
    }
    case U_EMR_TRANSPARENTBLT: {
      if (!safe()) return false;
      U_EMRTRANSPARENTBLT f{};
      if (!r.read(0, f)) return false;
      if (!sane(f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cSrc.x, f.cSrc.y)) return true;
      return picture(r, f.Dest.x, f.Dest.y, f.cDest.x, f.cDest.y, f.Src.x, f.Src.y, f.cSrc.x,
                     f.cSrc.y, f.offBmiSrc, f.cbBmiSrc, f.offBitsSrc, f.cbBitsSrc, gdi::SRCCOPY,
                     colour(f.TColor), false);
    }
    case U_EMR_EXTTEXTOUTW: {
      if (!safe()) return false;
      U_POINTL at{};
      std::uint32_t chars = 0, offString = 0, options = 0;
      if (!r.read(36, at) || !r.read(44, chars) || !r.read(48, offString) || !r.read(52, options)) {
        return false;
      }
      U_RECTL box{};
      const bool hasRect = !(options & U_ETO_NO_RECT);
      if (hasRect && !r.read(56, box)) return false;
      if (!sane(at.x, at.y) || (hasRect && !sane(box.left, box.top, box.right, box.bottom))) return true;
      if (!r.contains(offString, std::uint64_t{chars} * 2)) return false;
      std::u16string text(chars, u'\0');
      if (chars) std::memcpy(text.data(), r.bytes.data() + offString, std::size_t{chars} * 2);
      const Rect rect{box.left, box.top, box.right, box.bottom};
      if (hasRect && (options & U_ETO_OPAQUE)) {
        dc_->fillRect(rect, {gdi::BrushStyle::Solid, dc_->bkColor()});
      }
      const std::optional<Rect> before = clip_;
      if (hasRect && (options & U_ETO_CLIPPED)) {
        setClip(intersect(clip_, toTargetDevice(QRectF(QPointF(box.left, box.top), QPointF(box.right, box.bottom)),
                                                 recorded_ * base_)));
      }
      gdi::TextOutW(dcHandle_, at.x, at.y, text);
      if (hasRect && (options & U_ETO_CLIPPED)) setClip(before);
      return true;
    }
    case U_EMR_EXTSELECTCLIPRGN: {
      if (!safe()) return false;
      std::uint32_t cb = 0, mode = 0, count = 0;
      if (!r.read(8, cb) || !r.read(12, mode)) return false;
      if (cb == 0) {
        if (mode == U_RGN_COPY) setClip(std::nullopt);
        return true;
      }
      if (!r.read(24, count) || !r.contains(48, std::uint64_t{count} * 16) ||
          std::uint64_t{count} * 16 + 32 > cb) {
        return false;
      }
      // The bounding box of the region's rectangles (device pixels of the recording).
      std::optional<QRectF> area;
      for (std::uint32_t i = 0; i < count; ++i) {
        U_RECTL q{};
        r.read(48 + std::size_t{i} * 16, q);
        if (!sane(q.left, q.top, q.right, q.bottom)) return true;
        const QRectF one(QPointF(q.left, q.top), QPointF(q.right, q.bottom));
        area = area ? area->united(one.normalized()) : one.normalized();
      }
      const Rect mapped = area ? toTargetDevice(*area, base_ * QTransform()) : Rect{};
      if (mode == U_RGN_COPY) setClip(mapped);
      else if (mode == 1 /* RGN_AND */) setClip(intersect(clip_, mapped));
      return true;
    }
    case U_EMR_INTERSECTCLIPRECT: {
      if (!r.read(8, a) || !r.read(12, b) || !r.read(16, c) || !r.read(20, d)) return false;
      if (!sane(a, b, c, d)) return true;
      setClip(intersect(clip_, toTargetDevice(QRectF(QPointF(a, b), QPointF(c, d)).normalized(),
                                              recorded_ * base_)));
      return true;
    }
    default:
      return true;  // unknown or not drawn here: skipped
  }
}

bool Player::picture(const Record& r, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                     std::uint32_t offBmi, std::uint32_t cbBmi, std::uint32_t offBits,
                     std::uint32_t cbBits, std::uint32_t rop,
                     std::optional<gdi::ColorRef> transparent, bool bottomUpSource) {
  // The raster backends scale a picture to its whole destination before
  // clipping: a destination larger than any page (in the target's pixels)
  // is not drawn.
  const QRectF onTarget = (recorded_ * base_).mapRect(QRectF(x, y, w, h).normalized());
  if (!(onTarget.width() * onTarget.height() <= kMaxPicturePixels) ||
      onTarget.width() > kMaxPictureSide || onTarget.height() > kMaxPictureSide) {
    return true;
  }
  const QImage image = format::decodeDib(r, offBmi, cbBmi, offBits, cbBits);
  if (image.isNull()) return false;
  // A bottom-up bitmap's source origin is its lower-left corner.
  std::int32_t height = 0;
  r.read(std::size_t{offBmi} + 8, height);
  int top = sy;
  if (bottomUpSource && height > 0) top = image.height() - (sy + sh);
  const Rect box{x, y, x + w, y + h};
  const Rect source{sx, top, sx + sw, top + sh};
  // A source reaching outside the bitmap is not drawn (the backends would
  // copy that much picture first).
  if (std::min(source.left, source.right) < 0 || std::min(source.top, source.bottom) < 0 ||
      std::max(source.left, source.right) > image.width() ||
      std::max(source.top, source.bottom) > image.height()) {
    return true;
  }
  if (transparent) dc_->transparentBlt(box, image, source, *transparent);
  else dc_->stretchBlt(box, image, source, rop);
  return true;
}

}  // namespace

Handle GetEnhMetaFileW(const std::string& file) {
  const std::string path = text::toFileName(file);
  // Non-blocking: a FIFO in the file's place must not hold the program
  // until someone writes into it; only a regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  struct stat st {};
  std::vector<std::uint8_t> bytes;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
            static_cast<std::uint64_t>(st.st_size) <= kMaxFileSize;
  if (ok) {
    bytes.reserve(static_cast<std::size_t>(st.st_size) + kPadding);
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) { ok = false; break; }
      if (n == 0) break;
      if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileSize) { ok = false; break; }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  }
  ::close(fd);
  return ok ? openBytes(std::move(bytes)) : 0;
}

Handle SetEnhMetaFileBits(const void* data, std::size_t size) {
  if (!data || size > kMaxFileSize) return 0;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(size + kPadding);
  bytes.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
  return openBytes(std::move(bytes));
}

std::size_t GetEnhMetaFileBits(Handle metafile, std::size_t size, void* buffer) {
  const internal::Bytes bytes = internal::metaFileBytes(metafile);
  if (!bytes) return 0;
  if (buffer && size >= bytes->size) std::memcpy(buffer, bytes->padded.data(), bytes->size);
  return bytes->size;
}

bool GetEnhMetaFileHeader(Handle metafile, EnhMetaHeader& header) {
  const internal::Bytes bytes = internal::metaFileBytes(metafile);
  if (!bytes) return false;
  auto parsed = format::parseHeader(bytes->bytes());
  if (!parsed) return false;
  header = *parsed;
  return true;
}

bool PlayEnhMetaFile(Handle dc, Handle metafile, const gdi::Rect& target) {
  gdi::DeviceContext* context = gdi::deviceContext(dc);
  const internal::Bytes bytes = internal::metaFileBytes(metafile);
  if (!context || !bytes) return false;
  const std::span<const std::uint8_t> file = bytes->bytes();
  const auto header = format::parseHeader(file);
  if (!header) return false;

  // The frame (0.01 mm) in the recording device's pixels, through the
  // device's size in pixels and millimetres; without a usable frame, the
  // bounds of the drawing.
  double left = 0, top = 0, width = 0, height = 0;
  const Rect& f = header->frame;
  if (header->millimetresWidth > 0 && header->millimetresHeight > 0 && header->deviceWidth > 0 &&
      header->deviceHeight > 0 && f.right > f.left && f.bottom > f.top) {
    const double sx = header->deviceWidth / (header->millimetresWidth * 100.0);
    const double sy = header->deviceHeight / (header->millimetresHeight * 100.0);
    left = f.left * sx;
    top = f.top * sy;
    width = (static_cast<double>(f.right) - f.left) * sx;
    height = (static_cast<double>(f.bottom) - f.top) * sy;
  } else {
    const Rect& b = header->bounds;
    left = b.left;
    top = b.top;
    width = static_cast<double>(b.right) - b.left + 1;
    height = static_cast<double>(b.bottom) - b.top + 1;
  }
  if (!(width > 0 && height > 0)) return true;  // nothing was drawn
  const double targetWidth = static_cast<double>(target.right) - target.left;
  const double targetHeight = static_cast<double>(target.bottom) - target.top;
  QTransform frameToTarget;
  frameToTarget.translate(target.left, target.top);
  frameToTarget.scale(targetWidth / width, targetHeight / height);
  frameToTarget.translate(-left, -top);
  if (!frameToTarget.isInvertible()) return true;

  Player player(dc, context, file, frameToTarget);
  return player.play();
}

bool DeleteEnhMetaFile(Handle metafile) {
  std::lock_guard lock(internal::tableMutex);
  return internal::table().erase(metafile) > 0;
}

}  // namespace platform::emf
