// A 100-byte QR Code at level M, encoded, drawn and written as PNG: our
// encoder and libzint side by side, both pictures the same size (2 pixels a
// module, a 4-module quiet zone) and the same format.

#include <benchmark/benchmark.h>
#include <zint.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "barcode/encoders.h"

namespace {

constexpr int kModuleWidth = 2;
constexpr int kQuietZone = 4;

// 100 bytes of a label's kind of text: byte mode throughout for both encoders.
const std::string kText =
    "labelsheet benchmark: lot a-0915, serial sn-000123, ref abc-12, "
    "made in spain, best before june next";

const std::string kOurPath = std::string(LABELSHEET_BINARY_DIR) + "/bench_qr_ours.png";
const std::string kZintPath = std::string(LABELSHEET_BINARY_DIR) + "/bench_qr_zint.png";

QImage drawOurs(const barcode::BarcodeSymbol& s) {
  const int n = s.columns;
  const int side = (n + 2 * kQuietZone) * kModuleWidth;
  QImage image(side, side, QImage::Format_RGB888);
  image.fill(Qt::white);
  for (int row = 0; row < n; ++row) {
    uchar* line = image.scanLine((row + kQuietZone) * kModuleWidth);
    for (int column = 0; column < n; ++column) {
      if (!barcode::bk_bitbuffer_get(s.bits, static_cast<std::uint32_t>(row * n + column))) continue;
      std::memset(line + (column + kQuietZone) * kModuleWidth * 3, 0, kModuleWidth * 3);
    }
    for (int k = 1; k < kModuleWidth; ++k)
      std::memcpy(image.scanLine((row + kQuietZone) * kModuleWidth + k), line, static_cast<std::size_t>(side) * 3);
  }
  return image;
}

// Our encoder; gives the picture's side in pixels, or 0.
int encodeOurs(const std::string& path) {
  barcode::BarcodeSymbol* s =
      barcode::bk_symbol_create_qrcode(kText.data(), static_cast<std::uint32_t>(kText.size()), 0);
  int side = 0;
  if (s->error == 0) {
    const QImage image = drawOurs(*s);
    if (image.save(QString::fromStdString(path), "PNG")) side = image.width();
  }
  barcode::bk_symbol_destroy(s);
  return side;
}

// libzint: level M, its raster at scale 1 (2 pixels a module) with a 4-module
// quiet zone, copied into the same kind of QImage and written by the same PNG writer.
int encodeZint(const std::string& path) {
  zint_symbol* s = ZBarcode_Create();
  s->symbology = BARCODE_QRCODE;
  s->option_1 = 2;  // level M
  s->input_mode = DATA_MODE;
  s->scale = 1.0f;
  s->whitespace_width = kQuietZone;
  s->whitespace_height = kQuietZone;
  int side = 0;
  const int rc = ZBarcode_Encode_and_Buffer(s, reinterpret_cast<const unsigned char*>(kText.data()),
                                            static_cast<int>(kText.size()), 0);
  if (rc < ZINT_ERROR) {
    QImage image(s->bitmap_width, s->bitmap_height, QImage::Format_RGB888);
    for (int y = 0; y < s->bitmap_height; ++y)
      std::memcpy(image.scanLine(y), s->bitmap + static_cast<std::size_t>(y) * s->bitmap_width * 3,
                  static_cast<std::size_t>(s->bitmap_width) * 3);
    if (s->bitmap_width == s->bitmap_height && image.save(QString::fromStdString(path), "PNG"))
      side = image.width();
  }
  ZBarcode_Delete(s);
  return side;
}

void BM_QrOurs(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(encodeOurs(kOurPath));
}

void BM_QrZint(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(encodeZint(kZintPath));
}

// The encoders alone, to tell their share from the drawing and the PNG writer's.
void BM_QrOursEncodeOnly(benchmark::State& state) {
  for (auto _ : state) {
    barcode::BarcodeSymbol* s =
        barcode::bk_symbol_create_qrcode(kText.data(), static_cast<std::uint32_t>(kText.size()), 0);
    benchmark::DoNotOptimize(s->columns);
    barcode::bk_symbol_destroy(s);
  }
}

void BM_QrZintEncodeOnly(benchmark::State& state) {
  for (auto _ : state) {
    zint_symbol* s = ZBarcode_Create();
    s->symbology = BARCODE_QRCODE;
    s->option_1 = 2;
    s->input_mode = DATA_MODE;
    benchmark::DoNotOptimize(ZBarcode_Encode(s, reinterpret_cast<const unsigned char*>(kText.data()),
                                             static_cast<int>(kText.size())));
    ZBarcode_Delete(s);
  }
}

BENCHMARK(BM_QrOurs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrZint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrOursEncodeOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QrZintEncodeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  // Both sides must do the same job: the same picture size.
  const int ours = encodeOurs(kOurPath), zint = encodeZint(kZintPath);
  std::printf("picture side: ours %d px, libzint %d px; text %zu bytes\n", ours, zint, kText.size());
  if (ours == 0 || ours != zint) {
    std::fprintf(stderr, "the two pictures differ in size; the comparison would be unfair\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
