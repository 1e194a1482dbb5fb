// The same calls draw the same thing on every backend: each scene is drawn
// on the backend of the row and compared with the reference, a QImage
// painted through CreatePaintDeviceDC, allowing one pixel of shift and the
// smoothing of rasterised PDF and text.

#include <QPainter>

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
    QImage drawn = GetParam().render(c.width, c.height, c.dpi, c.scene);
    if (drawn.isNull()) continue;  // no context of that resolution
    QImage reference = renderOnImage(c.width, c.height, c.dpi, c.scene);
    ASSERT_EQ(drawn.size(), reference.size());
    double share = mismatch(drawn.convertToFormat(QImage::Format_RGB888), reference);
    EXPECT_LE(share, c.allowed);
    if (share > c.allowed || std::getenv("LABELSHEET_KEEP_RENDERINGS")) {
      std::string base = std::string(LABELSHEET_BINARY_DIR) + "/cross_" + GetParam().name + "_" +
                         c.name;
      drawn.save(QString::fromStdString(base + ".png"));
      reference.save(QString::fromStdString(base + "_reference.png"));
    }
  }
}

}  // namespace
}  // namespace gdi_testing
