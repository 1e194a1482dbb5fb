#include "backends.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace gdi = platform::gdi;

namespace gdi_testing {

gdi::DeviceCaps pageCaps(int width, int height, int dpi) {
  gdi::DeviceCaps caps;
  caps.logPixelsX = caps.logPixelsY = dpi;
  caps.horzRes = caps.physicalWidth = width;
  caps.vertRes = caps.physicalHeight = height;
  caps.horzSize = width * 254 / (dpi * 10);
  caps.vertSize = height * 254 / (dpi * 10);
  return caps;
}

QImage renderOnImage(int width, int height, int dpi, const Scene& scene) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(Qt::black);
  gdi::Handle dc = gdi::CreatePaintDeviceDC(&image, pageCaps(width, height, dpi));
  if (!dc) return {};
  scene(dc);
  gdi::DeleteDC(dc);
  return image;
}

namespace {

QImage renderOnBitmap(int width, int height, int dpi, const Scene& scene) {
  if (dpi != 96) return {};
  gdi::Handle bitmap = gdi::CreateDIBSection24(width, height);
  gdi::Handle dc = gdi::CreateCompatibleDC(0);
  gdi::Handle previous = gdi::SelectObject(dc, bitmap);
  scene(dc);
  gdi::SelectObject(dc, previous);
  gdi::DeleteDC(dc);
  QImage result = gdi::bitmapImage(bitmap)->copy();
  gdi::DeleteObject(bitmap);
  return result;
}

class SceneWindow : public QWidget {
 public:
  SceneWindow(const Scene& scene, const gdi::DeviceCaps& caps) : scene_(scene), caps_(caps) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    gdi::Handle dc = gdi::CreatePaintDeviceDC(this, caps_);
    if (!dc) return;
    scene_(dc);
    gdi::DeleteDC(dc);
  }

 private:
  const Scene& scene_;
  gdi::DeviceCaps caps_;
};

QImage renderOnWindow(int width, int height, int dpi, const Scene& scene) {
  SceneWindow window(scene, pageCaps(width, height, dpi));
  window.setFixedSize(width, height);
  return window.grab().toImage().convertToFormat(QImage::Format_RGB888);
}

// A PDF page at the resolution, rasterised again by a poppler program:
// pdftoppm (Splash) or pdftocairo (Cairo); both write PNG pages alike.
QImage renderOnPdf(const QString& rasteriser, int width, int height, int dpi, const Scene& scene) {
  QTemporaryDir dir;
  QString pdf = dir.filePath("page.pdf");
  {
    QPdfWriter writer(pdf);
    writer.setResolution(dpi);
    writer.setPageLayout(QPageLayout(
        QPageSize(QSizeF(width * 72.0 / dpi, height * 72.0 / dpi), QPageSize::Point, QString(),
                  QPageSize::ExactMatch),
        QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    gdi::Handle dc = gdi::CreatePaintDeviceDC(&writer, pageCaps(width, height, dpi));
    if (!dc) return {};
    scene(dc);
    gdi::DeleteDC(dc);
  }
  QString out = dir.filePath("page");
  int rc = QProcess::execute(rasteriser, {"-r", QString::number(dpi), "-png", "-singlefile", pdf, out});
  if (rc != 0) return {};
  QImage page(out + ".png");
  if (page.isNull()) return {};
  // The page may come out a pixel larger from rounding its size in points.
  QImage result(width, height, QImage::Format_RGB888);
  result.fill(Qt::white);
  QImage part = page.convertToFormat(QImage::Format_RGB888).copy(0, 0, width, height);
  return part.size() == result.size() ? part : result;
}

QImage renderOnPdfWithSplash(int width, int height, int dpi, const Scene& scene) {
  return renderOnPdf(QStringLiteral("pdftoppm"), width, height, dpi, scene);
}

QImage renderOnPdfWithCairo(int width, int height, int dpi, const Scene& scene) {
  return renderOnPdf(QStringLiteral("pdftocairo"), width, height, dpi, scene);
}

}  // namespace

std::vector<Backend> standardBackends() {
  return {{"bitmap", renderOnBitmap},
          {"image", renderOnImage},
          {"window", renderOnWindow},
          {"pdf", renderOnPdfWithSplash, renderOnPdfWithCairo}};
}

std::vector<QImage> renderings(const Backend& backend, int width, int height, int dpi, const Scene& scene) {
  std::vector<QImage> images;
  for (const Render& render : {backend.render, backend.alsoRender}) {
    if (!render) continue;
    QImage image = render(width, height, dpi, scene);
    if (!image.isNull()) images.push_back(image.convertToFormat(QImage::Format_RGB888));
  }
  return images;
}

double mismatch(const QImage& first, const QImage& second, int tolerance) {
  auto oneWay = [tolerance](const QImage& a, const QImage& b) {
    long bad = 0;
    for (int y = 0; y < a.height(); ++y)
      for (int x = 0; x < a.width(); ++x) {
        QRgb p = a.pixel(x, y);
        bool found = false;
        for (int dy = -1; dy <= 1 && !found; ++dy)
          for (int dx = -1; dx <= 1 && !found; ++dx) {
            int u = x + dx, v = y + dy;
            if (u < 0 || v < 0 || u >= b.width() || v >= b.height()) continue;
            QRgb q = b.pixel(u, v);
            found = std::abs(qRed(p) - qRed(q)) <= tolerance &&
                    std::abs(qGreen(p) - qGreen(q)) <= tolerance &&
                    std::abs(qBlue(p) - qBlue(q)) <= tolerance;
          }
        bad += !found;
      }
    return static_cast<double>(bad) / (static_cast<double>(a.width()) * a.height());
  };
  if (first.size() != second.size()) return 1.0;
  return std::max(oneWay(first, second), oneWay(second, first));
}

}  // namespace gdi_testing
