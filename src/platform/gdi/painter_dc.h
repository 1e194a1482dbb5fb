#pragma once
// The raster and paint-device backends: a DeviceContext that draws with a
// QPainter. PainterDC paints onto a device owned by someone else (a window in
// its paint event, a QImage, a PDF page); MemoryDC paints onto the bitmap
// selected into it.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <optional>
#include <vector>

#include "platform/gdi/gdi.h"

namespace platform::gdi::internal {

// The Qt font that a logical font asks for: a negative height is the
// character height (Qt's pixel size), a positive one the cell height.
QFont qtFont(const LogFont& font);
LogFont systemFont();

class PainterDC : public DeviceContext {
 public:
  // device may be null: the context then draws nothing (the screen, which
  // cannot be painted on directly here).
  PainterDC(QPaintDevice* device, const DeviceCaps& caps);
  ~PainterDC() override;
  PainterDC(const PainterDC&) = delete;
  PainterDC& operator=(const PainterDC&) = delete;

  // False when the device refused a painter.
  bool active() const { return painter_.isActive(); }

  const DeviceCaps& caps() const override { return caps_; }
  int saveDC() override;
  bool restoreDC(int saved) override;
  void selectFont(Handle, const LogFont& font) override { state_.font = font; }
  void selectPen(Handle, const LogPen& pen) override { state_.pen = pen; }
  void selectBrush(Handle, const LogBrush& brush) override { state_.brush = brush; }
  bool selectBitmap(Handle, QImage*) override { return false; }

  void setTextColor(ColorRef color) override { state_.textColor = color; }
  void setBkColor(ColorRef color) override { state_.bkColor = color; }
  void setBkMode(int mode) override { state_.bkMode = mode; }
  void setTextAlign(unsigned align) override { state_.textAlign = align; }
  void setStretchBltMode(int mode) override { state_.stretchMode = mode; }
  void setGraphicsMode(int mode) override { state_.graphicsMode = mode; }
  ColorRef textColor() const override { return state_.textColor; }
  ColorRef bkColor() const override { return state_.bkColor; }
  int bkMode() const override { return state_.bkMode; }
  unsigned textAlign() const override { return state_.textAlign; }
  int stretchBltMode() const override { return state_.stretchMode; }
  int graphicsMode() const override { return state_.graphicsMode; }

  bool textOut(int x, int y, std::u16string_view text) override;
  int drawText(std::u16string_view text, const Rect& box, unsigned format) override;
  bool moveTo(int x, int y, Point* previous) override;
  bool lineTo(int x, int y) override;
  bool rectangle(const Rect& r) override;
  bool ellipse(const Rect& r) override;
  bool roundRect(const Rect& r, int cornerWidth, int cornerHeight) override;
  bool fillRect(const Rect& r, const LogBrush& brush) override;
  bool floodFill(int x, int y, ColorRef color, int type) override;
  bool stretchBlt(const Rect& box, const QImage& picture, const Rect& source,
                  std::uint32_t rop) override;
  bool transparentBlt(const Rect& box, const QImage& picture, const Rect& source,
                      ColorRef transparent) override;
  int selectClipRect(const Rect* rect) override;
  Point viewportOrg() const override { return {0, 0}; }
  Point brushOrg() const override { return {state_.brushOrg.x(), state_.brushOrg.y()}; }
  void setBrushOrg(Point origin) override { state_.brushOrg = QPoint(origin.x, origin.y); }
  void setWorldTransform(const QTransform& transform) override { state_.world = transform; }
  QTransform worldTransform() const override { return state_.world; }
  const QImage* selectedImage() const override;

 protected:
  // Ends painting on the current device and begins on another (memory
  // contexts switching bitmaps).
  bool retarget(QPaintDevice* device);

  // Draws a picture (already cut from its bitmap, mirrored and keyed) onto
  // box, in the painter's device pixels with no transform. A raster device
  // gets it scaled to its own pixels here; a device that scales pictures
  // itself (a PDF page) may keep the picture's pixels instead.
  virtual void drawPicture(QPainter& painter, const QRect& box, const QImage& picture, bool halftone);
  // The picture made no larger than most along either axis: averaged where
  // halftone, else nearest pixels; axes that fit stay as they are.
  static QImage shrunkTo(const QImage& picture, QSize most, bool halftone);

 private:
  struct State {
    LogFont font = systemFont();
    LogPen pen{PenStyle::Solid, 0, 0};
    LogBrush brush{BrushStyle::Solid, rgb(255, 255, 255)};
    ColorRef textColor = 0, bkColor = rgb(255, 255, 255);
    int bkMode = OPAQUE;
    unsigned textAlign = TA_LEFT | TA_TOP;
    int stretchMode = BLACKONWHITE, graphicsMode = GM_COMPATIBLE;
    QPoint position, brushOrg;
    QTransform world;
    std::optional<QRect> clip;  // device pixels
  };

  // The painter set up for the current state, or null when nothing can be drawn.
  QPainter* prepare();
  QTransform deviceTransform() const;
  // Pixels of the device when it is an image (flood fill needs to read them).
  QImage* rasterTarget() const;
  QPen qtPen(const LogPen& pen) const;
  // Fills a rectangle of whole pixels on a 24-bit image without scaling by
  // writing its rows; false when the painter must do it.
  bool fillWholePixels(const QRectF& logical, const QColor& color);
  // A rectangle of one colour, in logical units; painter is prepared on
  // first need and kept for the caller's further fills.
  void fillSolid(const QRectF& logical, const QColor& color, QPainter*& painter);
  double drawTextLine(QPainter& p, const QFont& font, const QString& text, QPointF origin,
                    unsigned align, double angle);
  bool blit(const Rect& box, const QImage& picture, const Rect& source, bool keyed,
            ColorRef key);

  DeviceCaps caps_;
  QPaintDevice* device_ = nullptr;
  QPainter painter_;
  State state_;
  std::vector<State> saved_;
};

// A memory context: its own 1 x 1 bitmap until another is selected.
class MemoryDC : public PainterDC {
 public:
  explicit MemoryDC(const DeviceCaps& caps);
  ~MemoryDC() override;
  bool selectBitmap(Handle bitmap, QImage* image) override;
  const QImage* selectedImage() const override { return image_; }

 private:
  QImage ownBitmap_;
  QImage* image_ = nullptr;
};

}  // namespace platform::gdi::internal
