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
#include "support/a4_printer.h"
#include "support/label_sheet_scene.h"

namespace gdi = platform::gdi;
namespace emf = platform::emf;

namespace {



void BM_LabelSheetIntoPageFileAt600Dpi(benchmark::State& state) {
  QTemporaryDir dir;
  const std::string picture = LABELSHEET_SOURCE_DIR "/tests/data/print/label_barcode.png";
  QImage surface(8, 8, QImage::Format_RGB888);
  const gdi::Handle reference = gdi::CreatePaintDeviceDC(&surface, testing_support::a4Printer600());
  int serial = 0;
  for (auto _ : state) {
    const std::string file = dir.path().toStdString() + "/page" + std::to_string(++serial) + ".emf";
    const gdi::Handle dc = emf::CreateEnhMetaFileW(reference, file, nullptr, "");
    testing_support::drawLabelSheet(dc, picture);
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
