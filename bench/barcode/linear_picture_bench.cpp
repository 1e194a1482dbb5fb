// The label job's kind of picture for the linear symbologies: a code encoded,
// drawn with its text and written as a PNG file, against libzint doing the
// same job (1-pixel modules, 80-pixel bars, text shown, PNG file). Code 39
// is the label job's own; Code 128 is the densest of the others.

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

struct Job {
  const char* type;  // the picture function's type name
  int zintSymbology;
  std::string code;
};

const Job kJobs[] = {
    {"CODE39", BARCODE_CODE39, "ABC-123 $/+%"},           // 12 characters
    {"CODE128", BARCODE_CODE128, "Lot 2026-12/A sn4511"},  // 20 characters, sets B and C
};

// Both write into a private folder, as the label job writes into its own.
std::string folder() {
  static const std::string dir = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bench-linear-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

void labelsheetPicture(benchmark::State& state, const Job& job) {
  const std::string file = folder() + "BarCode.png";
  for (auto _ : state) {
    const auto result = barcode::TK_CREATEBARCODE(job.code, job.type, 1, 80, true, file, graphics::Color{0, 0, 0},
                                                  graphics::Color{255, 255, 255}, false, false, false);
    if (result != 1) state.SkipWithError("no picture");
  }
}

void libzintPicture(benchmark::State& state, const Job& job) {
  const std::string file = folder() + "BarCode.png";
  for (auto _ : state) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = job.zintSymbology;
    symbol->scale = 0.5f;  // 1 pixel per module in raster output
    symbol->height = 80;   // in modules
    symbol->show_hrt = 1;
    std::strncpy(symbol->outfile, file.c_str(), sizeof symbol->outfile - 1);
    const int error = ZBarcode_Encode_and_Print(symbol, reinterpret_cast<const unsigned char*>(job.code.data()),
                                                static_cast<int>(job.code.size()), 0);
    ZBarcode_Delete(symbol);
    if (error >= ZINT_ERROR) state.SkipWithError("libzint failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // the program's own: the services ask its style
  platform::registerFonts();
  for (const Job& job : kJobs) {
    const std::string name = std::string(job.type) + "/" + std::to_string(job.code.size()) + "chars/";
    benchmark::RegisterBenchmark((name + "labelsheet").c_str(), labelsheetPicture, job)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "libzint").c_str(), libzintPicture, job)->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
