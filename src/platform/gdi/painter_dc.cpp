#include "platform/gdi/painter_dc.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainterPath>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace platform::gdi::internal {
namespace {

QColor qtColor(ColorRef c) { return QColor(redOf(c), greenOf(c), blueOf(c)); }

QRectF normalised(const Rect& r) {
  return QRectF(QPointF(std::min(r.left, r.right), std::min(r.top, r.bottom)),
                QPointF(std::max(r.left, r.right), std::max(r.top, r.bottom)));
}

QBrush qtBrush(const LogBrush& brush) {
  if (brush.style == BrushStyle::Null) return Qt::NoBrush;
  return QBrush(qtColor(brush.color));
}

// Device pixels per logical unit along the axes (the mean of both).
double scaleOf(const QTransform& t) { return std::sqrt(std::abs(t.determinant())); }

// How text can be drawn under a mapping. Qt's glyph rasteriser fails (it
// copies from a null bitmap) on glyphs squeezed very unevenly or made very
// large; such text is drawn as outlines instead. Text squeezed to nothing in
// some direction is not drawn at all: nothing legible would show.
enum class GlyphDrawing { Glyphs, Outlines, Nothing };

GlyphDrawing glyphDrawing(const QTransform& t, double glyphWidth, double cellHeight) {
  constexpr double kMostUneven = 4, kLargestGlyph = 1024;
  const double ax = glyphWidth * t.m11(), ay = glyphWidth * t.m12();
  const double dx = cellHeight * t.m21(), dy = cellHeight * t.m22();
  const double across = std::hypot(ax, ay), down = std::hypot(dx, dy);
  constexpr double kSmallest = 0.5, kLargest = 32768;
  if (!(across >= kSmallest && down >= kSmallest && across <= kLargest && down <= kLargest)) {
    return GlyphDrawing::Nothing;
  }
  const double thinnest = std::abs(ax * dy - ay * dx) / std::max(across, down);
  if (!(thinnest >= kSmallest)) return GlyphDrawing::Nothing;
  // The mapping's largest and smallest stretch (its singular values).
  const double squares = t.m11() * t.m11() + t.m12() * t.m12() + t.m21() * t.m21() + t.m22() * t.m22();
  const double determinant = std::abs(t.m11() * t.m22() - t.m12() * t.m21());
  const double largest = std::sqrt((squares + std::sqrt(std::max(0.0, squares * squares -
                                                                          4 * determinant * determinant))) / 2);
  const double uneven = determinant > 0 ? largest * largest / determinant : kMostUneven + 1;
  if (uneven > kMostUneven || std::max(across, down) > kLargestGlyph) return GlyphDrawing::Outlines;
  return GlyphDrawing::Glyphs;
}

// Cell height (ascent + descent) per pixel of character height, per face.
double cellRatio(const QFont& font) {
  QFont probe = font;
  probe.setPixelSize(1000);
  QFontMetricsF metrics(probe);
  double cell = metrics.ascent() + metrics.descent();
  return cell > 0 ? cell / 1000.0 : 1.0;
}

// Text drawn with a '&' prefix marks: "&&" is one '&', a single '&' vanishes.
QString withoutPrefixes(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

// The source pixel whose span holds the centre of each of count target
// pixels, when sourceCount pixels are spread over them.
std::vector<int> centreSources(int sourceCount, int count) {
  std::vector<int> sources(static_cast<std::size_t>(count));
  const long long twiceCount = 2LL * count;
  for (int t = 0; t < count; ++t) {
    sources[static_cast<std::size_t>(t)] = static_cast<int>((2LL * t + 1) * sourceCount / twiceCount);
  }
  return sources;
}

// Enlarges a picture to size by repeating each source pixel over the block
// of target pixels whose centres fall in it: edges stay as sharp as they are.
QImage repeatedInBlocks(const QImage& picture, QSize size) {
  QImage source = picture;
  if (source.depth() != 24 && source.depth() != 32) {
    source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
  }
  QImage target(size, source.format());
  if (target.isNull()) return target;
  const std::size_t bytes = static_cast<std::size_t>(source.depth() / 8);
  const std::vector<int> columns = centreSources(source.width(), size.width());
  const std::vector<int> rows = centreSources(source.height(), size.height());
  const std::size_t rowBytes = bytes * static_cast<std::size_t>(size.width());
  for (int y = 0; y < size.height(); ++y) {
    uchar* out = target.scanLine(y);
    if (y > 0 && rows[static_cast<std::size_t>(y)] == rows[static_cast<std::size_t>(y) - 1]) {
      std::memcpy(out, target.constScanLine(y - 1), rowBytes);
      continue;
    }
    const uchar* in = source.constScanLine(rows[static_cast<std::size_t>(y)]);
    for (int x = 0; x < size.width(); ++x) {
      std::memcpy(out + bytes * static_cast<std::size_t>(x),
                  in + bytes * static_cast<std::size_t>(columns[static_cast<std::size_t>(x)]), bytes);
    }
  }
  return target;
}

// HALFTONE: along an axis that shrinks, the source pixels that fall on a
// target pixel are averaged; along an axis that grows, each source pixel
// becomes a block of target pixels. Averaging on the way up, too, would
// turn every edge of a barcode into a ramp of greys.
QImage halftoneScaled(const QImage& picture, QSize size) {
  const QSize averaged(std::min(size.width(), picture.width()), std::min(size.height(), picture.height()));
  QImage scaled = averaged == picture.size()
                      ? picture
                      : picture.scaled(averaged, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return averaged == size ? scaled : repeatedInBlocks(scaled, size);
}

}  // namespace

LogFont systemFont() {
  LogFont font;
  font.height = 16;
  font.weight = 700;
  font.faceName = u"Arial";
  return font;
}

QFont qtFont(const LogFont& logFont) {
  QFont font;
  std::u16string face = logFont.faceName.substr(0, 31);
  font.setFamily(face.empty() ? QStringLiteral("Arial") : QString::fromStdU16String(face));
  int weight = logFont.weight <= 0 ? 400 : std::clamp(logFont.weight, 1, 1000);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setItalic(logFont.italic);
  font.setUnderline(logFont.underline);
  font.setStrikeOut(logFont.strikeOut);
  // GDI's TextOut places glyphs by their advances alone.
  font.setKerning(false);
  int pixels;
  if (logFont.height < 0) {
    pixels = logFont.height == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max()
                                                               : -logFont.height;
  } else {
    int cell = logFont.height > 0 ? logFont.height : 16;
    pixels = static_cast<int>(std::lround(cell / cellRatio(font)));
  }
  font.setPixelSize(std::clamp(pixels, 1, 100000));
  if (logFont.width > 0) {
    QFontMetricsF metrics(font);
    double natural = metrics.averageCharWidth();
    if (natural > 0) {
      font.setStretch(std::clamp(static_cast<int>(std::lround(logFont.width * 100.0 / natural)),
                                 1, 4000));
    }
  }
  return font;
}

// ---- PainterDC -------------------------------------------------------------

PainterDC::PainterDC(QPaintDevice* device, const DeviceCaps& caps) : caps_(caps) {
  if (device) retarget(device);
}

PainterDC::~PainterDC() {
  if (painter_.isActive()) painter_.end();
}

bool PainterDC::retarget(QPaintDevice* device) {
  if (painter_.isActive()) painter_.end();
  device_ = device;
  if (!device) return true;
  return painter_.begin(device);
}

const QImage* PainterDC::selectedImage() const { return rasterTarget(); }

QImage* PainterDC::rasterTarget() const {
  if (device_ && device_->devType() == QInternal::Image) return static_cast<QImage*>(device_);
  return nullptr;
}

QTransform PainterDC::deviceTransform() const { return state_.world; }

// The bars of a barcode are dozens of one-pixel-wide rectangles, which the
// raster engine fills one span per row; written straight into the image's
// rows they cost a few stores each. The image's buffer is the one the
// painter draws into, so both kinds of drawing land in the same pixels.
bool PainterDC::fillWholePixels(const QRectF& logical, const QColor& color) {
  QImage* image = rasterTarget();
  if (!image || image->format() != QImage::Format_RGB888 || !painter_.isActive()) return false;
  if (state_.world.type() > QTransform::TxTranslate || color.alpha() != 255) return false;
  const QRectF mapped = logical.translated(state_.world.dx(), state_.world.dy());
  const double edges[] = {mapped.left(), mapped.top(), mapped.right(), mapped.bottom()};
  for (double e : edges)
    if (e != std::floor(e) || std::abs(e) > 1e9) return false;
  QRect pixels(QPoint(static_cast<int>(edges[0]), static_cast<int>(edges[1])),
               QPoint(static_cast<int>(edges[2]) - 1, static_cast<int>(edges[3]) - 1));
  pixels &= image->rect();
  if (state_.clip) pixels &= *state_.clip;
  if (pixels.isEmpty()) return true;

  const uchar rgb[3] = {static_cast<uchar>(color.red()), static_cast<uchar>(color.green()),
                        static_cast<uchar>(color.blue())};
  // constBits: the buffer the painter already holds, without detaching a copy.
  uchar* const base = const_cast<uchar*>(image->constBits());
  const qsizetype stride = image->bytesPerLine();
  uchar* const first = base + pixels.top() * stride + pixels.left() * 3;
  const std::size_t rowBytes = static_cast<std::size_t>(pixels.width()) * 3;
  for (std::size_t i = 0; i < rowBytes; i += 3) {
    first[i] = rgb[0];
    first[i + 1] = rgb[1];
    first[i + 2] = rgb[2];
  }
  // Every other row of the span is the first one again.
  uchar* row = first + stride;
  for (int y = 1; y < pixels.height(); ++y, row += stride) std::memcpy(row, first, rowBytes);
  return true;
}

QPainter* PainterDC::prepare() {
  if (!painter_.isActive()) return nullptr;
  painter_.resetTransform();
  if (state_.clip) {
    painter_.setClipRect(*state_.clip);
  } else {
    painter_.setClipping(false);
  }
  painter_.setTransform(deviceTransform());
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // A PDF page would otherwise keep pictures as JPEG, whose ringing puts
  // greys beside every edge of a barcode.
  painter_.setRenderHint(QPainter::LosslessImageRendering, true);
  painter_.setBrushOrigin(state_.brushOrg.x(), state_.brushOrg.y());
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setOpacity(1.0);
  return &painter_;
}

QPen PainterDC::qtPen(const LogPen& logPen) const {
  if (logPen.style == PenStyle::Null) return Qt::NoPen;
  QPen pen(qtColor(logPen.color));
  double device = logPen.width * scaleOf(deviceTransform());
  if (logPen.width <= 1 || device <= 1.0) {
    // The thinnest line: one device pixel whatever the transform.
    pen.setWidth(0);
    pen.setCapStyle(Qt::FlatCap);
  } else {
    pen.setWidth(logPen.width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  }
  return pen;
}

int PainterDC::saveDC() {
  saved_.push_back(state_);
  return static_cast<int>(saved_.size());
}

bool PainterDC::restoreDC(int saved) {
  long size = static_cast<long>(saved_.size());
  long index = saved > 0 ? saved - 1L : size + saved;
  if (saved == 0 || index < 0 || index >= size) return false;
  state_ = saved_[static_cast<std::size_t>(index)];
  saved_.resize(static_cast<std::size_t>(index));
  return true;
}

// ---- text ------------------------------------------------------------------

double PainterDC::drawTextLine(QPainter& p, const QFont& font, const QString& text,
                               QPointF origin, unsigned align, double angle) {
  p.setFont(font);
  QFontMetricsF metrics(font, p.device());
  QFontMetrics whole(font, p.device());
  double width = metrics.horizontalAdvance(text);
  // GDI's cell is whole pixels: ascent above the baseline, descent below.
  double ascent = whole.ascent(), descent = whole.descent();
  double dx = 0;
  switch (align & TA_CENTER) {
    case TA_CENTER: dx = -width / 2; break;
    case TA_RIGHT: dx = -width; break;
    default: break;
  }
  double baseline = ascent;
  switch (align & TA_BASELINE) {
    case TA_BASELINE: baseline = 0; break;
    case TA_BOTTOM: baseline = -descent; break;
    default: break;
  }
  p.save();
  p.translate(origin);
  if (angle != 0) p.rotate(-angle);
  if (state_.bkMode == OPAQUE && width > 0) {
    p.fillRect(QRectF(dx, baseline - ascent, width, ascent + descent), qtColor(state_.bkColor));
  }
  p.setPen(qtColor(state_.textColor));
  switch (glyphDrawing(p.transform(), metrics.averageCharWidth(), ascent + descent)) {
    case GlyphDrawing::Glyphs:
      p.drawText(QPointF(dx, baseline), text);
      break;
    case GlyphDrawing::Outlines: {
      QPainterPath outlines;
      outlines.addText(QPointF(dx, baseline), font, text);
      p.fillPath(outlines, qtColor(state_.textColor));
      break;
    }
    case GlyphDrawing::Nothing:
      break;
  }
  p.restore();
  return width;
}

bool PainterDC::textOut(int x, int y, std::u16string_view text) {
  QPainter* p = prepare();
  if (!p) return false;
  QString s = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  QPointF origin(x, y);
  bool update = (state_.textAlign & TA_UPDATECP) != 0;
  if (update) origin = state_.position;
  double angle = state_.font.escapement / 10.0;
  double width = drawTextLine(*p, qtFont(state_.font), s, origin, state_.textAlign, angle);
  if (update) {
    // The current position moves past the text along its direction.
    double radians = angle * M_PI / 180.0;
    int sign = (state_.textAlign & TA_CENTER) == TA_RIGHT ? -1 : 1;
    if ((state_.textAlign & TA_CENTER) != TA_CENTER) {
      state_.position += QPoint(static_cast<int>(std::lround(sign * width * std::cos(radians))),
                                static_cast<int>(std::lround(-sign * width * std::sin(radians))));
    }
  }
  return true;
}

int PainterDC::drawText(std::u16string_view text, const Rect& box, unsigned format) {
  QPainter* p = prepare();
  if (!p) return 0;
  QString all = QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  if (!(format & DT_NOPREFIX)) all = withoutPrefixes(all);
  QFont font = qtFont(state_.font);
  QFontMetricsF metrics(font, p->device());
  QFontMetrics whole(font, p->device());
  int lineHeight = whole.ascent() + whole.descent();
  QRectF area = normalised(box);
  double limit = area.width();

  // A word that does not fit on a line of its own is cut and ended with "...".
  auto ellipsised = [&](QString word) {
    if (!(format & DT_END_ELLIPSIS) || metrics.horizontalAdvance(word) <= limit) return word;
    while (!word.isEmpty() && metrics.horizontalAdvance(word + QStringLiteral("...")) > limit) {
      word.chop(1);
    }
    return word + QStringLiteral("...");
  };

  QStringList lines;
  all.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  for (const QString& paragraph : all.split(u'\n')) {
    if (!(format & DT_WORDBREAK)) {
      lines << ellipsised(paragraph);
      continue;
    }
    QString line;
    for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
      QString candidate = line.isEmpty() ? word : line + u' ' + word;
      if (line.isEmpty() || metrics.horizontalAdvance(candidate) <= limit) {
        line = candidate;
      } else {
        lines << ellipsised(line);
        line = word;
      }
    }
    lines << ellipsised(line);
  }

  p->setClipRect(area, Qt::IntersectClip);
  double top = area.top();
  for (const QString& line : lines) {
    double width = metrics.horizontalAdvance(line);
    double left = area.left();
    if (format & DT_CENTER) left += (limit - width) / 2;
    else if (format & DT_RIGHT) left += limit - width;
    drawTextLine(*p, font, line, QPointF(left, top), TA_LEFT | TA_TOP, 0);
    top += lineHeight;
  }
  return static_cast<int>(lines.size()) * lineHeight;
}

// ---- lines and shapes --------------------------------------------------------

bool PainterDC::moveTo(int x, int y, Point* previous) {
  if (previous) *previous = {state_.position.x(), state_.position.y()};
  state_.position = QPoint(x, y);
  return true;
}

bool PainterDC::lineTo(int x, int y) {
  QPoint from = state_.position;
  state_.position = QPoint(x, y);
  QPainter* p = prepare();
  if (!p) return false;
  QPen pen = qtPen(state_.pen);
  if (pen.style() == Qt::NoPen || from == state_.position) return true;
  p->setPen(pen);
  p->setBrush(Qt::NoBrush);
  if (pen.width() == 0) {
    // One-pixel lines run from pixel to pixel; the last pixel is left out.
    p->drawLine(QPointF(from), QPointF(x, y));
  } else {
    // Wide lines are centred on the pixels they pass through; an even width
    // has its extra row above and its extra column to the left.
    if (pen.width() % 2) p->translate(0.5, 0.5);
    p->drawLine(QPointF(from), QPointF(x, y));
  }
  return true;
}

void PainterDC::fillSolid(const QRectF& logical, const QColor& color, QPainter*& painter) {
  if (fillWholePixels(logical, color)) return;
  if (!painter) painter = prepare();
  painter->fillRect(logical, color);
}

bool PainterDC::rectangle(const Rect& r) {
  if (!painter_.isActive()) return false;
  QRectF area = normalised(r);
  if (area.isEmpty()) return true;
  QPainter* painter = nullptr;  // set up only when a fill needs it
  const LogBrush& brush = state_.brush;
  const bool filled = brush.style != BrushStyle::Null;
  if (state_.pen.style == PenStyle::Null) {
    // Without an outline the figure is one pixel smaller each way.
    QRectF inner = area.adjusted(0, 0, -1, -1);
    if (!inner.isEmpty() && filled) fillSolid(inner, qtColor(brush.color), painter);
    return true;
  }
  double scale = scaleOf(deviceTransform());
  double onePixel = scale > 0 ? 1.0 / scale : 1.0;
  QRectF outer = area;
  double width = onePixel;
  if (state_.pen.width > 1 && state_.pen.width * scale > 1.0) {
    // A wide outline is centred on the edge pixels, an even width with its
    // extra pixel outside at the left and top, as wide lines have.
    int w = state_.pen.width;
    width = w;
    outer = area.adjusted(-(w / 2), -(w / 2), (w - 1) / 2, (w - 1) / 2);
  }
  QRectF inner = outer.adjusted(width, width, -width, -width);
  const QColor outline = qtColor(state_.pen.color);
  if (inner.isEmpty() || (filled && qtColor(brush.color) == outline)) {
    // Outline and inside of one colour (every bar of a barcode), or no
    // inside at all: one fill.
    fillSolid(outer, outline, painter);
    return true;
  }
  if (filled) fillSolid(inner, qtColor(brush.color), painter);
  // The outline as four filled strips around the inside: the same pixels as
  // the outer rectangle less the inner one, at a fraction of a path's cost
  // (a page is dozens of rectangles).
  fillSolid(QRectF(QPointF(outer.left(), outer.top()), QPointF(outer.right(), inner.top())), outline, painter);
  fillSolid(QRectF(QPointF(outer.left(), inner.bottom()), QPointF(outer.right(), outer.bottom())), outline, painter);
  fillSolid(QRectF(QPointF(outer.left(), inner.top()), QPointF(inner.left(), inner.bottom())), outline, painter);
  fillSolid(QRectF(QPointF(inner.right(), inner.top()), QPointF(outer.right(), inner.bottom())), outline, painter);
  return true;
}

bool PainterDC::ellipse(const Rect& r) {
  QPainter* p = prepare();
  if (!p) return false;
  QRectF area = normalised(r);
  if (area.isEmpty()) return true;
  p->setPen(qtPen(state_.pen));
  p->setBrush(qtBrush(state_.brush));
  p->translate(0.5, 0.5);
  p->drawEllipse(area.adjusted(0, 0, -1, -1));
  return true;
}

bool PainterDC::roundRect(const Rect& r, int cornerWidth, int cornerHeight) {
  QPainter* p = prepare();
  if (!p) return false;
  QRectF area = normalised(r);
  if (area.isEmpty()) return true;
  p->setPen(qtPen(state_.pen));
  p->setBrush(qtBrush(state_.brush));
  p->translate(0.5, 0.5);
  p->drawRoundedRect(area.adjusted(0, 0, -1, -1), std::abs(cornerWidth) / 2.0,
                     std::abs(cornerHeight) / 2.0);
  return true;
}

bool PainterDC::fillRect(const Rect& r, const LogBrush& brush) {
  if (!painter_.isActive()) return false;
  QRectF area = normalised(r);
  QPainter* painter = nullptr;
  if (!area.isEmpty() && brush.style != BrushStyle::Null) fillSolid(area, qtColor(brush.color), painter);
  return true;
}

bool PainterDC::floodFill(int x, int y, ColorRef color, int type) {
  const QImage* image = rasterTarget();
  QPainter* p = prepare();
  if (!image || !p) return false;
  QPoint seed = deviceTransform().map(QPoint(x, y));
  QRect bounds = image->rect();
  if (state_.clip) bounds &= *state_.clip;
  if (!bounds.contains(seed)) return false;
  QRgb key = qRgb(redOf(color), greenOf(color), blueOf(color));
  bool surface = type == FLOODFILLSURFACE;
  auto inside = [&](int px, int py) {
    bool same = (image->pixel(px, py) & 0xFFFFFF) == (key & 0xFFFFFF);
    return surface ? same : !same;
  };
  if (!inside(seed.x(), seed.y())) return false;

  // Span fill: each span is a row segment that the fill reaches.
  std::vector<unsigned char> seen(static_cast<std::size_t>(bounds.width()) *
                                  static_cast<std::size_t>(bounds.height()));
  auto mark = [&](int px, int py) -> unsigned char& {
    return seen[static_cast<std::size_t>(py - bounds.top()) * static_cast<std::size_t>(bounds.width()) +
                static_cast<std::size_t>(px - bounds.left())];
  };
  std::vector<QPoint> stack{seed};
  std::vector<QRect> spans;
  while (!stack.empty()) {
    QPoint at = stack.back();
    stack.pop_back();
    if (mark(at.x(), at.y()) || !inside(at.x(), at.y())) continue;
    int left = at.x(), right = at.x();
    while (left - 1 >= bounds.left() && !mark(left - 1, at.y()) && inside(left - 1, at.y())) --left;
    while (right + 1 <= bounds.right() && !mark(right + 1, at.y()) && inside(right + 1, at.y())) ++right;
    for (int px = left; px <= right; ++px) mark(px, at.y()) = 1;
    spans.emplace_back(left, at.y(), right - left + 1, 1);
    for (int row : {at.y() - 1, at.y() + 1}) {
      if (row < bounds.top() || row > bounds.bottom()) continue;
      for (int px = left; px <= right; ++px) {
        if (!mark(px, row) && inside(px, row)) {
          stack.emplace_back(px, row);
          while (px + 1 <= right && inside(px + 1, row)) ++px;
        }
      }
    }
  }
  if (state_.brush.style == BrushStyle::Null) return true;
  p->resetTransform();
  QBrush brush = qtBrush(state_.brush);
  for (const QRect& span : spans) p->fillRect(span, brush);
  return true;
}

// ---- pictures ----------------------------------------------------------------

bool PainterDC::blit(const Rect& box, const QImage& picture, const Rect& source, bool keyed,
                     ColorRef key) {
  QPainter* p = prepare();
  if (!p || picture.isNull()) return false;
  int sw = source.right - source.left, sh = source.bottom - source.top;
  int bw = box.right - box.left, bh = box.bottom - box.top;
  if (sw == 0 || sh == 0) return false;
  if (bw == 0 || bh == 0) return true;
  QRect from(std::min(source.left, source.right), std::min(source.top, source.bottom),
             std::abs(sw), std::abs(sh));
  // Parts of the source outside the picture read as black.
  QImage part = picture.copy(from);
  if (part.isNull()) return false;
  bool mirrorX = (sw < 0) != (bw < 0), mirrorY = (sh < 0) != (bh < 0);
  if (mirrorX || mirrorY) part = part.mirrored(mirrorX, mirrorY);
  if (keyed) {
    part = part.convertToFormat(QImage::Format_ARGB32);
    QRgb k = qRgb(redOf(key), greenOf(key), blueOf(key));
    for (int row = 0; row < part.height(); ++row) {
      auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
      for (int col = 0; col < part.width(); ++col) {
        if ((line[col] & 0xFFFFFF) == (k & 0xFFFFFF)) line[col] = 0;
      }
    }
  }
  QRectF target = normalised(box);
  // HALFTONE averages where the picture shrinks and repeats pixels where it
  // grows (halftoneScaled); the transparent copy and COLORONCOLOR pick the
  // nearest pixel.
  bool halftone = !keyed && state_.stretchMode == HALFTONE;
  QTransform t = deviceTransform();
  if (t.type() <= QTransform::TxScale) {
    QRectF mapped = t.mapRect(target);
    QPoint topLeft(static_cast<int>(std::lround(mapped.left())),
                   static_cast<int>(std::lround(mapped.top())));
    QSize size(static_cast<int>(std::lround(mapped.right())) - topLeft.x(),
               static_cast<int>(std::lround(mapped.bottom())) - topLeft.y());
    if (size.isEmpty()) return true;
    p->resetTransform();
    drawPicture(*p, QRect(topLeft, size), part, halftone);
  } else {
    if (halftone) {
      // Turned or sheared: the axes that shrink on the device are averaged
      // first; the painter's nearest pixels then make blocks of the rest.
      const double across = t.map(QLineF(target.topLeft(), target.topRight())).length();
      const double down = t.map(QLineF(target.topLeft(), target.bottomLeft())).length();
      const QSize onDevice(std::max(1, static_cast<int>(std::lround(across))),
                           std::max(1, static_cast<int>(std::lround(down))));
      part = halftoneScaled(part, part.size().boundedTo(onDevice));
    }
    p->drawImage(target, part);
  }
  return true;
}

void PainterDC::drawPicture(QPainter& painter, const QRect& box, const QImage& picture, bool halftone) {
  const QImage scaled = picture.size() == box.size() ? picture
                        : halftone ? halftoneScaled(picture, box.size())
                                   : picture.scaled(box.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
  painter.drawImage(box.topLeft(), scaled);
}

QImage PainterDC::shrunkTo(const QImage& picture, QSize most, bool halftone) {
  const QSize size = picture.size().boundedTo(most);
  if (size == picture.size()) return picture;
  return picture.scaled(size, Qt::IgnoreAspectRatio, halftone ? Qt::SmoothTransformation : Qt::FastTransformation);
}

bool PainterDC::stretchBlt(const Rect& box, const QImage& picture, const Rect& source,
                           std::uint32_t rop) {
  if (rop != SRCCOPY) return false;
  return blit(box, picture, source, false, 0);
}

bool PainterDC::transparentBlt(const Rect& box, const QImage& picture, const Rect& source,
                               ColorRef transparent) {
  return blit(box, picture, source, true, transparent);
}

int PainterDC::selectClipRect(const Rect* rect) {
  if (!rect) {
    state_.clip.reset();
    return SIMPLEREGION;
  }
  // Widths taken in 64 bits: a rectangle may span more than an int holds.
  const auto extent = [](int a, int b) {
    const long long span = std::llabs(static_cast<long long>(b) - a);
    return static_cast<int>(std::min<long long>(span, std::numeric_limits<int>::max()));
  };
  QRect clip(QPoint(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom)),
             QSize(extent(rect->left, rect->right), extent(rect->top, rect->bottom)));
  state_.clip = clip;
  return clip.isEmpty() ? NULLREGION : SIMPLEREGION;
}

// ---- MemoryDC ----------------------------------------------------------------

MemoryDC::MemoryDC(const DeviceCaps& caps)
    : PainterDC(nullptr, caps), ownBitmap_(1, 1, QImage::Format_RGB888) {
  ownBitmap_.fill(Qt::black);
  image_ = &ownBitmap_;
  retarget(image_);
}

MemoryDC::~MemoryDC() { retarget(nullptr); }

bool MemoryDC::selectBitmap(Handle, QImage* image) {
  QImage* next = image ? image : &ownBitmap_;
  if (next->isNull()) return false;
  image_ = next;
  return retarget(image_);
}

}  // namespace platform::gdi::internal
