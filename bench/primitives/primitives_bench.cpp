// The drawing primitives: the label sheet's page (4 frame lines, 14 texts,
// 14 pictures from one 181 x 110 PNG, 7 row lines) recorded into a page
// file against a 600 dpi printer.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/system/fonts.h"
#include "print/primitives.h"

namespace gdi = platform::gdi;
namespace emf = platform::emf;

namespace {

// A4 on a 600 dpi printer with 6.35 / 12.70 mm margins.
gdi::DeviceCaps printer600() {
  gdi::DeviceCaps c;
  c.logPixelsX = c.logPixelsY = 600;
  c.physicalWidth = 4960;
  c.physicalHeight = 7016;
  c.physicalOffsetX = 150;
  c.physicalOffsetY = 300;
  c.horzRes = 4660;
  c.vertRes = 6416;
  c.horzSize = 197;
  c.vertSize = 271;
  return c;
}

void labelSheet(gdi::Handle dc, const std::string& picture) {
  using namespace print::internal;
  const print::PrintValue one = std::string("1"), two = std::string("2"), three = std::string("3");
  auto line = [&](double row, double col, double to_row, double to_col) {
    TK_PRINTER_H_LINE({.dc = dc, .row = row, .col = col, .to_row = to_row, .to_col = to_col,
                       .pen_width = 0.3, .red = one, .green = two, .blue = three,
                       .use_pen_width = true});
  };
  line(20, 10, 20, 200);
  line(20, 105, 265, 105);
  line(20, 10, 265, 10);
  line(20, 200, 265, 200);
  double row = 25;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0})
      TK_PRINTER_H_PRINT({.dc = dc, .row = row, .col = col, .font_name = "Tahoma",
                          .font_size = 8, .red = one, .green = two, .blue = three,
                          .text = std::string("Caja de tornillos M4"), .bold = true,
                          .use_font_name = true, .use_font_size = true});
    row += 5;
    for (double col : {15.0, 110.0})
      TK_PRINTER_H_IMAGE({.dc = dc, .file = picture, .row = row, .col = col, .height = 20,
                          .width = 80, .stretch = true});
    row += 25;
    line(row, 10, row, 200);
    row += 5;
  }
}

void BM_LabelSheetIntoPageFileAt600Dpi(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string picture = LABELSHEET_SOURCE_DIR "/tests/data/print/label_barcode.png";
  QImage surface(8, 8, QImage::Format_RGB888);
  const gdi::Handle reference = gdi::CreatePaintDeviceDC(&surface, printer600());
  int serial = 0;
  for (auto _ : state) {
    const std::string file = dir.path().toStdString() + "/page" + std::to_string(++serial) + ".emf";
    const gdi::Handle dc = emf::CreateEnhMetaFileW(reference, file, nullptr, "");
    labelSheet(dc, picture);
    emf::MetaFile page(emf::CloseEnhMetaFile(dc));
    if (!page) state.SkipWithError("the page file was not written");
    state.PauseTiming();
    std::remove(file.c_str());
    state.ResumeTiming();
  }
  gdi::DeleteDC(reference);
}
BENCHMARK(BM_LabelSheetIntoPageFileAt600Dpi)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  platform::registerFonts();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
