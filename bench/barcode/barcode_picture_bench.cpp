// Barcode pictures from text to PNG file: the toolkit's barcode function
// (encode, draw into a bitmap, write the file) against libzint doing the same
// job with its own PNG output, with the same module size and picture size.
// Code 39 (12 characters) and Code 128 (20) have 2-pixel modules, 160-pixel
// bars and their text shown, which libzint draws only from 2 pixels a module
// up; libzint's bars are made as much taller as its text band is narrower,
// so that both pictures are the same size. QR Code 100 bytes at level M and
// Data Matrix 50 characters, 2 pixels a module, no quiet zone on either side,
// libzint given the kit's symbol size;
// PDF417 the same 100 bytes, 2 pixels a module and rows 3 modules high, libzint
// given the level, columns and rows that the kit chose.
// The encoders alone, our drawing alone and our PNG bytes alone are measured
// too, to show how each job divides.

#include <benchmark/benchmark.h>
#include <zint.h>

#include <QApplication>
#include <QImage>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>

#include "barcode/encoders.h"
#include "barcode/pdf417.h"
#include "barcode/pictures.h"
#include "graphics/graphics.h"
#include "platform/system/fonts.h"

namespace {

// 100 bytes of a label's kind of text: byte mode throughout for both encoders.
constexpr char kQrText[] =
    "labelsheet benchmark: lot a-0915, serial sn-000123, ref abc-12, "
    "made in spain, best before june next";
static_assert(sizeof kQrText - 1 == 100);
// 50 bytes: letters of both cases, digits, punctuation and Windows-1252 bytes.
constexpr char kDataMatrixText[] = "Lote 0042/17 - Caja B: 25 x 500 g; Se\xF1or P\xE9rez ok!";
static_assert(sizeof kDataMatrixText - 1 == 50);

using Encoder = barcode::BarcodeSymbol* (*)(const char*, std::uint32_t, int);

struct Job {
  const char* type;  // the picture function's type name
  Encoder encoder;
  std::string code;
  double moduleWidth;
  bool showText;
  int zintHeight;  // linear symbols: bar height in modules, text band not counted
  int zintSymbology;
  int zintOption1;  // QR error correction level (2: M), PDF417's level; 0 for libzint's default
  int zintOption2;  // PDF417: data columns; Data Matrix: the symbol size
  int zintOption3;  // Data Matrix: square sizes only; PDF417: rows
};

// Our bars in pixels, under them a band of 10 modules + 20 pixels for the
// text; libzint's text band is 16 pixels at 2 pixels a module, the rest bars.
constexpr double kBarHeight = 160;
constexpr int kZintBarModules = (160 + 2 * 10 + 20 - 16) / 2;

// PDF417 of the QR Code job's text, libzint held to the kit's shape.
Job pdf417Job() {
  const auto l = barcode::pdf417::layout(kQrText, sizeof kQrText - 1, 0);
  if (!l) std::abort();
  return {"PDF417", barcode::bk_symbol_create_pdf417, kQrText, 2, false, 0, BARCODE_PDF417, l->level, l->columns,
          l->rows};
}

// Data Matrix of 50 characters, libzint held to the square size the kit
// chose (its sizes numbered from 1 in the order of ISO/IEC 16022's table), as
// its own choice may be smaller.
Job dataMatrixJob() {
  static constexpr int kSquareSides[] = {10, 12, 14, 16, 18, 20, 22, 24, 26, 32, 36, 40,
                                         44, 48, 52, 64, 72, 80, 88, 96, 104, 120, 132, 144};
  barcode::BarcodeSymbol* symbol =
      barcode::bk_symbol_create_datamatrix(kDataMatrixText, sizeof kDataMatrixText - 1, 0);
  const int side = symbol->columns;
  barcode::bk_symbol_destroy(symbol);
  int size = 0;
  for (int i = 0; i < static_cast<int>(std::size(kSquareSides)); ++i)
    if (kSquareSides[i] == side) size = i + 1;
  if (size == 0) std::abort();
  return {"DATAMATRIX", barcode::bk_symbol_create_datamatrix, kDataMatrixText, 2, false, 0, BARCODE_DATAMATRIX, 0,
          size, DM_SQUARE};
}

const Job kJobs[] = {
    {"CODE39", barcode::bk_symbol_create_code39, "ABC-123 $/+%", 2, true, kZintBarModules, BARCODE_CODE39, 0, 0, 0},
    {"CODE128", barcode::bk_symbol_create_code128, "Lot 2026-12/A sn4511", 2, true, kZintBarModules,
     BARCODE_CODE128, 0, 0, 0},
    {"QRCODE", barcode::bk_symbol_create_qrcode, kQrText, 2, false, 0, BARCODE_QRCODE, 2, 0, 0},
    dataMatrixJob(),
    pdf417Job(),
};


// Both write into a private folder, as the label job writes into its own.
std::string folder() {
  static const std::string dir = [] {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bench-barcode-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    return pattern + "/";
  }();
  return dir;
}

bool labelsheetPng(const Job& job, const std::string& file) {
  return barcode::TK_CREATEBARCODE(job.code, job.type, job.moduleWidth, kBarHeight, job.showText, file,
                                   graphics::Color{0, 0, 0}, graphics::Color{255, 255, 255}, false, false,
                                   false) == 1;
}

bool libzintPng(const Job& job, const std::string& file) {
  zint_symbol* symbol = ZBarcode_Create();
  symbol->symbology = job.zintSymbology;
  symbol->input_mode = DATA_MODE;
  if (job.zintOption1) symbol->option_1 = job.zintOption1;
  if (job.zintOption2) symbol->option_2 = job.zintOption2;
  if (job.zintOption3) symbol->option_3 = job.zintOption3;
  symbol->scale = static_cast<float>(job.moduleWidth / 2);  // libzint's raster: 2 pixels a module at scale 1
  if (job.showText) symbol->height = static_cast<float>(job.zintHeight);
  symbol->show_hrt = job.showText ? 1 : 0;
  std::strncpy(symbol->outfile, file.c_str(), sizeof symbol->outfile - 1);
  const int error = ZBarcode_Encode_and_Print(symbol, reinterpret_cast<const unsigned char*>(job.code.data()),
                                              static_cast<int>(job.code.size()), 0);
  ZBarcode_Delete(symbol);
  return error < ZINT_ERROR;
}

// Each picture job first removes the picture of the one before, as the
// label job does before it makes its picture, so that both write a new file;
// writing over the last picture is timed as a job of its own ("over").
void labelsheetPicture(benchmark::State& state, const Job& job, bool over) {
  const std::string file = folder() + "ours.png";
  for (auto _ : state) {
    if (!over) std::remove(file.c_str());
    if (!labelsheetPng(job, file)) state.SkipWithError("no picture");
  }
}

void libzintPicture(benchmark::State& state, const Job& job, bool over) {
  const std::string file = folder() + "libzint.png";
  for (auto _ : state) {
    if (!over) std::remove(file.c_str());
    if (!libzintPng(job, file)) state.SkipWithError("libzint failed");
  }
}

// The picture job in its two halves: the bitmap drawn (symbol, bars and
// text), and the drawn bitmap made into PNG bytes in memory.
graphics::Handle drawnBitmap(const Job& job) {
  return barcode::TK_BC_CREATEBITMAPBARCODE(graphics::Color{0, 0, 0}, graphics::Color{255, 255, 255},
                                            job.moduleWidth, kBarHeight, job.type, job.code, std::nullopt,
                                            job.showText, nullptr);
}

void labelsheetDrawOnly(benchmark::State& state, const Job& job) {
  for (auto _ : state) {
    const graphics::Handle bitmap = drawnBitmap(job);
    if (bitmap == 0) state.SkipWithError("no bitmap");
    graphics::GX_BITMAPRELEASE(bitmap);
  }
}

void labelsheetPngBytesOnly(benchmark::State& state, const Job& job) {
  const graphics::Handle bitmap = drawnBitmap(job);
  for (auto _ : state) benchmark::DoNotOptimize(graphics::bitmapFileBytes(bitmap, graphics::FORMAT_PNG));
  graphics::GX_BITMAPRELEASE(bitmap);
}

void labelsheetEncodeOnly(benchmark::State& state, const Job& job) {
  for (auto _ : state) {
    barcode::BarcodeSymbol* symbol = job.encoder(job.code.data(), static_cast<std::uint32_t>(job.code.size()), 0);
    benchmark::DoNotOptimize(symbol->bits);
    barcode::bk_symbol_destroy(symbol);
  }
}

void libzintEncodeOnly(benchmark::State& state, const Job& job) {
  for (auto _ : state) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = job.zintSymbology;
    symbol->input_mode = DATA_MODE;
    if (job.zintOption1) symbol->option_1 = job.zintOption1;
    if (job.zintOption2) symbol->option_2 = job.zintOption2;
    if (job.zintOption3) symbol->option_3 = job.zintOption3;
    benchmark::DoNotOptimize(ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(job.code.data()),
                                             static_cast<int>(job.code.size())));
    ZBarcode_Delete(symbol);
  }
}

// The two pictures of each job, so that the figures are read with their
// sizes in view (the symbols may differ: each encoder picks its own size).
bool printPictureSizes() {
  bool all = true;
  for (const Job& job : kJobs) {
    const std::string ours = folder() + "ours.png", theirs = folder() + "libzint.png";
    if (!labelsheetPng(job, ours) || !libzintPng(job, theirs)) {
      std::fprintf(stderr, "%s: a picture was not written\n", job.type);
      all = false;
      continue;
    }
    const QImage a(QString::fromStdString(ours)), b(QString::fromStdString(theirs));
    std::printf("%-10s %3zu bytes: labelsheet %d x %d px, libzint %d x %d px\n", job.type, job.code.size(),
                a.width(), a.height(), b.width(), b.height());
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);  // the program's own: the services ask its style
  platform::registerFonts();
  if (!printPictureSizes()) return 1;
  for (const Job& job : kJobs) {
    const std::string name = std::string(job.type) + "/" + std::to_string(job.code.size()) + "bytes/";
    for (const bool over : {false, true}) {
      const std::string png = over ? "png-over/" : "png/";
      benchmark::RegisterBenchmark((name + png + "labelsheet").c_str(), labelsheetPicture, job, over)
          ->Unit(benchmark::kMicrosecond);
      benchmark::RegisterBenchmark((name + png + "libzint").c_str(), libzintPicture, job, over)
          ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark((name + "draw/labelsheet").c_str(), labelsheetDrawOnly, job)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "pngbytes/labelsheet").c_str(), labelsheetPngBytesOnly, job)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "encode/labelsheet").c_str(), labelsheetEncodeOnly, job)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "encode/libzint").c_str(), libzintEncodeOnly, job)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
