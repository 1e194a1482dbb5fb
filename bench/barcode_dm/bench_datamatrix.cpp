// A 50-character Data Matrix from text to PNG file: the kit's encoder with
// the bars drawn as the label program draws them (one filled rectangle per
// run of dark modules, 4 pixels a module), against libzint's own encode and
// PNG output at the same module size. Both write a file in the build folder.

#include <benchmark/benchmark.h>
#include <zint.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <string>

#include "barcode/encoders.h"

namespace {

// 50 bytes: letters of both cases, digits, punctuation and one Windows-1252 byte.
constexpr char kTextBytes[] = "Lote 0042/17 - Caja B: 25 x 500 g; Se\xF1or P\xE9rez ok!";
static_assert(sizeof kTextBytes - 1 == 50);
const std::string kText(kTextBytes, sizeof kTextBytes - 1);
constexpr int kModule = 4;

std::string outputPath(const char* name) {
  return std::string(LABELSHEET_BINARY_DIR) + "/" + name;
}

// Bars as the drawing walk reports them: each row's dark runs.
QImage draw(const barcode::BarcodeSymbol& sym) {
  const int columns = sym.columns;
  const int rows = static_cast<int>(barcode::bk_bitbuffer_len(sym.bits)) / columns;
  QImage image(columns * kModule, rows * kModule, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int r = 0; r < rows; ++r) {
    int c = 0;
    while (c < columns) {
      const auto at = [&](int col) {
        return barcode::bk_bitbuffer_get(sym.bits, static_cast<std::uint32_t>(r * columns + col));
      };
      if (!at(c)) {
        ++c;
        continue;
      }
      int end = c;
      while (end < columns && at(end)) ++end;
      painter.fillRect(c * kModule, r * kModule, (end - c) * kModule, kModule, Qt::black);
      c = end;
    }
  }
  return image;
}

void BM_KitDataMatrixToPng(benchmark::State& state) {
  const QString path = QString::fromStdString(outputPath("bench_dm_kit.png"));
  int side = 0;
  for (auto _ : state) {
    barcode::BarcodeSymbol* sym = barcode::bk_symbol_create_datamatrix(
        kText.data(), static_cast<std::uint32_t>(kText.size()), 0);
    if (sym->error != barcode::BK_ERROR_NONE) {
      state.SkipWithError("encoder refused the text");
      barcode::bk_symbol_destroy(sym);
      break;
    }
    side = sym->columns;
    const QImage image = draw(*sym);
    barcode::bk_symbol_destroy(sym);
    if (!image.save(path, "PNG")) {
      state.SkipWithError("PNG not written");
      break;
    }
  }
  state.counters["modules_per_side"] = side;
}

void BM_ZintDataMatrixToPng(benchmark::State& state) {
  const std::string path = outputPath("bench_dm_zint.png");
  int side = 0;
  for (auto _ : state) {
    zint_symbol* sym = ZBarcode_Create();
    sym->symbology = BARCODE_DATAMATRIX;
    sym->option_3 = DM_SQUARE;
    sym->input_mode = DATA_MODE;
    sym->scale = kModule / 2.0f;  // zint draws 2 pixels a module at scale 1
    std::strncpy(sym->outfile, path.c_str(), sizeof sym->outfile - 1);
    const int rc = ZBarcode_Encode_and_Print(
        sym, reinterpret_cast<const unsigned char*>(kText.data()), static_cast<int>(kText.size()), 0);
    side = sym->width;
    ZBarcode_Delete(sym);
    if (rc >= ZINT_ERROR) {
      state.SkipWithError("zint failed");
      break;
    }
  }
  state.counters["modules_per_side"] = side;
}

// The encoder alone, to show how the whole job divides.
void BM_KitDataMatrixEncodeOnly(benchmark::State& state) {
  for (auto _ : state) {
    barcode::BarcodeSymbol* sym = barcode::bk_symbol_create_datamatrix(
        kText.data(), static_cast<std::uint32_t>(kText.size()), 0);
    benchmark::DoNotOptimize(sym->bits);
    barcode::bk_symbol_destroy(sym);
  }
}

BENCHMARK(BM_KitDataMatrixToPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZintDataMatrixToPng)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KitDataMatrixEncodeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
