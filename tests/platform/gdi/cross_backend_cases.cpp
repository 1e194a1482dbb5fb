// The same calls draw the same thing on every backend: each scene is drawn
// on the backend of the row and compared with the reference, a QImage
// painted through CreatePaintDeviceDC, allowing one pixel of shift and the
// smoothing of rasterised PDF and text.

#include <QPainter>
#include <QRandomGenerator>

#include <cstdlib>
#include <vector>

#include "backends.h"

namespace gdi = platform::gdi;

namespace gdi_testing {
namespace {

void background(gdi::Handle dc, int width, int height) {
  gdi::Rect all{0, 0, width, height};
  gdi::FillRect(dc, all, gdi::GetStockObject(gdi::WHITE_BRUSH));
}

void shapes(gdi::Handle dc) {
  background(dc, 320, 240);
  gdi::Handle red = gdi::CreatePen(gdi::PenStyle::Solid, 1, gdi::rgb(200, 0, 0));
  gdi::Handle wide = gdi::CreatePen(gdi::PenStyle::Solid, 6, gdi::rgb(0, 0, 0));
  gdi::Handle green = gdi::CreateSolidBrush(gdi::rgb(0, 160, 0));
  gdi::Handle oldPen = gdi::SelectObject(dc, red);
  gdi::Handle oldBrush = gdi::SelectObject(dc, green);
  gdi::Rectangle(dc, 10, 10, 110, 60);
  gdi::Ellipse(dc, 130, 10, 230, 70);
  gdi::RoundRect(dc, 240, 10, 310, 70, 20, 20);
  gdi::SelectObject(dc, wide);
  gdi::MoveToEx(dc, 20, 100, nullptr);
  gdi::LineTo(dc, 300, 100);
  gdi::LineTo(dc, 300, 200);
  gdi::SelectObject(dc, gdi::GetStockObject(gdi::BLACK_PEN));
  gdi::MoveToEx(dc, 20, 120, nullptr);
  gdi::LineTo(dc, 200, 220);
  gdi::Rect box{40, 150, 120, 190};
  gdi::FillRect(dc, box, gdi::GetStockObject(gdi::GRAY_BRUSH));
  gdi::SelectObject(dc, oldPen);
  gdi::SelectObject(dc, oldBrush);
  gdi::DeleteObject(red);
  gdi::DeleteObject(wide);
  gdi::DeleteObject(green);
}

void text(gdi::Handle dc) {
  background(dc, 320, 240);
  gdi::LogFont logFont;
  logFont.height = -18;
  logFont.faceName = u"Arial";
  gdi::Handle font = gdi::CreateFontIndirectW(logFont);
  logFont.escapement = logFont.orientation = 900;
  logFont.faceName = u"Tahoma";
  gdi::Handle turned = gdi::CreateFontIndirectW(logFont);
  gdi::Handle old = gdi::SelectObject(dc, font);
  gdi::SetBkMode(dc, gdi::OPAQUE);
  gdi::SetBkColor(dc, gdi::rgb(255, 255, 0));
  gdi::SetTextAlign(dc, gdi::TA_CENTER | gdi::TA_TOP);
  gdi::TextOutW(dc, 160, 10, u"Etiqueta 123");
  gdi::SetTextAlign(dc, gdi::TA_LEFT | gdi::TA_TOP);
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  gdi::SetTextColor(dc, gdi::rgb(0, 0, 160));
  gdi::Rect box{20, 50, 200, 230};
  gdi::DrawTextW(dc, u"Texto largo que se parte en varias lineas dentro de la caja", box,
                 gdi::DT_WORDBREAK | gdi::DT_NOPREFIX | gdi::DT_END_ELLIPSIS);
  gdi::SelectObject(dc, turned);
  gdi::TextOutW(dc, 260, 220, u"Vertical");
  gdi::SelectObject(dc, old);
  gdi::DeleteObject(font);
  gdi::DeleteObject(turned);
}

void pictures(gdi::Handle dc) {
  background(dc, 320, 240);
  QImage pattern(40, 20, QImage::Format_RGB888);
  pattern.fill(qRgb(255, 0, 255));
  QPainter painter(&pattern);
  painter.fillRect(0, 0, 20, 10, Qt::blue);
  painter.fillRect(20, 10, 20, 10, Qt::darkGreen);
  painter.end();
  gdi::Handle bitmap = gdi::bitmapFromImage(pattern);
  gdi::Handle source = gdi::CreateCompatibleDC(dc);
  gdi::SelectObject(source, bitmap);
  gdi::SetStretchBltMode(dc, gdi::HALFTONE);
  gdi::StretchBlt(dc, 10, 10, 160, 80, source, 0, 0, 40, 20, gdi::SRCCOPY);
  gdi::TransparentBlt(dc, 180, 10, 120, 60, source, 0, 0, 40, 20, gdi::rgb(255, 0, 255));
  gdi::Rect clip{20, 120, 100, 200};
  gdi::SelectClipRect(dc, &clip);
  gdi::StretchBlt(dc, 0, 100, 200, 120, source, 0, 0, 40, 20, gdi::SRCCOPY);
  gdi::SelectClipRect(dc, nullptr);
  gdi::DeleteDC(source);
  gdi::DeleteObject(bitmap);
}

// A printer page: the millimetre primitives' 6-pixel frame line and Tahoma
// bold 8 at 600 dpi.
void printerPage(gdi::Handle dc) {
  background(dc, 1200, 400);
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 6, 0);
  gdi::Handle old = gdi::SelectObject(dc, pen);
  gdi::MoveToEx(dc, 50, 50, nullptr);
  gdi::LineTo(dc, 1150, 50);
  gdi::LineTo(dc, 1150, 350);
  gdi::LogFont logFont;
  logFont.height = -67;
  logFont.weight = 700;
  logFont.faceName = u"Tahoma";
  gdi::Handle font = gdi::CreateFontIndirectW(logFont);
  gdi::SelectObject(dc, font);
  gdi::SetBkMode(dc, gdi::TRANSPARENT);
  gdi::TextOutW(dc, 100, 120, u"DESCRIPCION DEL ARTICULO");
  gdi::SelectObject(dc, old);
  gdi::SelectObject(dc, gdi::GetStockObject(gdi::SYSTEM_FONT));
  gdi::DeleteObject(pen);
  gdi::DeleteObject(font);
}

struct SceneCase {
  const char* name;
  Scene scene;
  int width, height, dpi;
  double allowed;  // share of pixels that may differ
};

const SceneCase kScenes[] = {
    {"shapes", shapes, 320, 240, 96, 0.003},
    {"text", text, 320, 240, 96, 0.01},
    {"pictures", pictures, 320, 240, 96, 0.003},
    {"printer page", printerPage, 1200, 400, 600, 0.005},
};

TEST_P(CrossBackend, DrawsWhatTheReferenceDraws) {
  for (const SceneCase& c : kScenes) {
    SCOPED_TRACE(c.name);
    const std::vector<QImage> drawings = renderings(GetParam(), c.width, c.height, c.dpi, c.scene);
    if (drawings.empty()) continue;  // no context of that resolution
    QImage reference = renderOnImage(c.width, c.height, c.dpi, c.scene);
    QImage drawn;
    double share = 1.0;
    for (const QImage& drawing : drawings) {
      ASSERT_EQ(drawing.size(), reference.size());
      const double differing = mismatch(drawing, reference);
      if (drawn.isNull() || differing < share) {
        drawn = drawing;
        share = differing;
      }
    }
    EXPECT_LE(share, c.allowed);
    if (share > c.allowed || std::getenv("LABELSHEET_KEEP_RENDERINGS")) {
      std::string base = std::string(LABELSHEET_BINARY_DIR) + "/cross_" + GetParam().name + "_" +
                         c.name;
      drawn.save(QString::fromStdString(base + ".png"));
      reference.save(QString::fromStdString(base + "_reference.png"));
    }
  }
}

// ---- stretching under HALFTONE ----------------------------------------------

// A picture of random colours, the same on every run.
QImage randomPicture(QSize size, quint32 seed) {
  QImage picture(size, QImage::Format_RGB888);
  QRandomGenerator random(seed);
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x)
      picture.setPixel(x, y, qRgb(random.bounded(256), random.bounded(256), random.bounded(256)));
  return picture;
}

// The source pixels that make target pixel t when `source` pixels are
// stretched over `target`: where the picture grows, the one pixel holding
// the target pixel's centre; where it shrinks (by a whole factor here),
// every pixel that falls on it.
std::vector<int> sourcesOf(int t, int source, int target) {
  if (target >= source) return {static_cast<int>((2LL * t + 1) * source / (2LL * target))};
  std::vector<int> all;
  for (int s = t * source / target; s < (t + 1) * source / target; ++s) all.push_back(s);
  return all;
}

QRgb expectedPixel(const QImage& picture, QSize box, int x, int y) {
  int red = 0, green = 0, blue = 0, count = 0;
  for (int sy : sourcesOf(y, picture.height(), box.height()))
    for (int sx : sourcesOf(x, picture.width(), box.width())) {
      const QRgb p = picture.pixel(sx, sy);
      red += qRed(p);
      green += qGreen(p);
      blue += qBlue(p);
      ++count;
    }
  return qRgb((red + count / 2) / count, (green + count / 2) / count, (blue + count / 2) / count);
}

struct StretchCase {
  const char* name;
  QSize picture;
  QRect box;
  int tolerance;  // per channel: averages may round either way
};

const StretchCase kStretches[] = {
    {"grown 8 to 80 both ways", {8, 8}, {10, 10, 80, 80}, 0},
    {"grown unevenly, 7 to 19 and 5 to 13", {7, 5}, {100, 10, 19, 13}, 0},
    {"shrunk 64 to 16 both ways", {64, 64}, {130, 10, 16, 16}, 2},
    {"grown 8 to 80 across, shrunk 64 to 16 down", {8, 64}, {100, 40, 80, 16}, 2},
    {"shrunk 64 to 16 across, grown 8 to 80 down", {64, 8}, {160, 10, 16, 80}, 2},
};

// Each stretch drawn on its own page through StretchBlt under HALFTONE: a
// picture that grows is made of blocks of its own pixels, with no colour
// between them; one that shrinks averages the pixels falling on each.
TEST_P(CrossBackend, HalftoneGrowsPicturesInBlocksAndShrinksThemByAveraging) {
  quint32 seed = 16;
  for (const StretchCase& c : kStretches) {
    SCOPED_TRACE(c.name);
    const QImage picture = randomPicture(c.picture, ++seed);
    const Scene scene = [&](gdi::Handle dc) {
      background(dc, 200, 120);
      gdi::Handle bitmap = gdi::bitmapFromImage(picture);
      gdi::Handle source = gdi::CreateCompatibleDC(dc);
      gdi::Handle previous = gdi::SelectObject(source, bitmap);
      gdi::SetStretchBltMode(dc, gdi::HALFTONE);
      gdi::StretchBlt(dc, c.box.x(), c.box.y(), c.box.width(), c.box.height(), source, 0, 0,
                      c.picture.width(), c.picture.height(), gdi::SRCCOPY);
      gdi::SelectObject(source, previous);
      gdi::DeleteDC(source);
      gdi::DeleteObject(bitmap);
    };
    const std::vector<QImage> drawings = renderings(GetParam(), 200, 120, 96, scene);
    long fewestWrong = -1;
    for (const QImage& drawn : drawings) {
      long wrong = 0;
      for (int y = 0; y < c.box.height(); ++y)
        for (int x = 0; x < c.box.width(); ++x) {
          const QRgb got = drawn.pixel(c.box.x() + x, c.box.y() + y);
          const QRgb want = expectedPixel(picture, c.box.size(), x, y);
          wrong += std::abs(qRed(got) - qRed(want)) > c.tolerance ||
                   std::abs(qGreen(got) - qGreen(want)) > c.tolerance ||
                   std::abs(qBlue(got) - qBlue(want)) > c.tolerance;
        }
      // Nothing outside the box.
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
          wrong += !c.box.contains(x, y) && drawn.pixel(x, y) != qRgb(255, 255, 255);
      if (fewestWrong < 0 || wrong < fewestWrong) fewestWrong = wrong;
    }
    EXPECT_EQ(fewestWrong, 0);
  }
}

}  // namespace
}  // namespace gdi_testing
