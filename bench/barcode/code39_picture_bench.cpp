// The label job's picture: a 12-character Code 39 code encoded, drawn with
// its text and written to "BarCode.png", against libzint doing the same job
// (Code 39, 1-pixel modules, 80-pixel bars, text shown, PNG file).

#include <benchmark/benchmark.h>
#include <zint.h>

#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "barcode/pictures.h"
#include "platform/system/fonts.h"

namespace {

const std::string kCode = "ABC-123 $/+%";

// Both write into a private folder, as the label job writes into its own.
std::string folder() {
  static const std::string dir = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bench-c39-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

void BM_LabelsheetBarCodePng(benchmark::State& state) {
  const std::string file = folder() + "BarCode.png";
  for (auto _ : state) {
    const auto result = barcode::TK_CREATEBARCODE(kCode, "CODE39", 1, 80, true, file,
                                                  graphics::Color{0, 0, 0},
                                                  graphics::Color{255, 255, 255}, false, false,
                                                  false);
    if (result != 1) state.SkipWithError("no picture");
  }
}
BENCHMARK(BM_LabelsheetBarCodePng)->Unit(benchmark::kMicrosecond);

void BM_LibzintBarCodePng(benchmark::State& state) {
  const std::string file = folder() + "BarCode.png";
  for (auto _ : state) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = BARCODE_CODE39;
    symbol->scale = 0.5f;  // 1 pixel per module in raster output
    symbol->height = 80;   // in modules
    symbol->show_hrt = 1;
    std::strncpy(symbol->outfile, file.c_str(), sizeof symbol->outfile - 1);
    const int error = ZBarcode_Encode_and_Print(
        symbol, reinterpret_cast<const unsigned char*>(kCode.data()),
        static_cast<int>(kCode.size()), 0);
    ZBarcode_Delete(symbol);
    if (error >= ZINT_ERROR) state.SkipWithError("libzint failed");
  }
}
BENCHMARK(BM_LibzintBarCodePng)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // the program's own: the services ask its style
  platform::registerFonts();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
