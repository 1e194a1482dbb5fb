// Writing an A4 page at 600 dpi (4960 x 7016 pixels, 24 bits) as PNG and
// JPEG through GX_BITMAPSAVEFILE, and as BMP for comparison. The page holds
// what a label sheet has: white paper, black bars and text.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include "graphics/graphics.h"

namespace {

graphics::Handle a4Page() {
  using graphics::Color;
  graphics::Handle page = graphics::GX_BITMAPCREATENEW(4960, 7016, Color{255, 255, 255});
  graphics::DrawingContextRecord record;
  graphics::Handle dc = graphics::GX_CREATEDC(page, 5, record);
  for (int label = 0; label < 14; ++label) {
    int top = 200 + (label / 2) * 950, left = 200 + (label % 2) * 2300;
    for (int bar = 0; bar < 160; ++bar) {
      if ((bar * 7 + label) % 3 == 0) continue;
      graphics::GX_DRAWFILLRECTANGLE(dc, top + 200, left + bar * 12, (bar % 2) ? 6 : 12, 500,
                                     Color{0, 0, 0});
    }
    graphics::GX_DRAWTEXT(dc, top, left, "DESCRIPCION DEL ARTICULO", "Tahoma", 8);
    graphics::GX_DRAWTEXT(dc, top + 720, left + 900, "*CODE39*", "Arial", 11, {}, {}, 0, 6);
  }
  graphics::GX_DELETEDC(&record);
  return page;
}

void save(benchmark::State& state, int code, const char* name) {
  QTemporaryDir dir;
  graphics::Handle page = a4Page();
  std::string file = dir.filePath(name).toStdString();
  for (auto _ : state) {
    if (!graphics::GX_BITMAPSAVEFILE(page, file, code)) state.SkipWithError("save failed");
  }
  state.counters["bytes"] = static_cast<double>(QFileInfo(QString::fromStdString(file)).size());
  graphics::GX_BITMAPRELEASE(page);
}

void BM_SavePngA4At600Dpi(benchmark::State& state) { save(state, graphics::FORMAT_PNG, "page.png"); }
void BM_SaveJpegA4At600Dpi(benchmark::State& state) { save(state, graphics::FORMAT_JPEG, "page.jpg"); }
void BM_SaveBmpA4At600Dpi(benchmark::State& state) { save(state, graphics::FORMAT_BMP, "page.bmp"); }

BENCHMARK(BM_SavePngA4At600Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveJpegA4At600Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveBmpA4At600Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
