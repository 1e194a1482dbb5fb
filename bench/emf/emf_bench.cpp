// Page files: recording a sheet of fourteen labels at 600 dpi, playing it
// into a preview-sized area and into an A4 bitmap at 600 dpi, and its size.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/system/fonts.h"
#include "support/a4_printer.h"

namespace gdi = platform::gdi;
namespace emf = platform::emf;

namespace {


// Millimetres to the printer's pixels, as the drawing primitives convert.
int px(double mm, int offset) { return static_cast<int>(mm * 10000 / 254) * 600 / 1000 - offset; }

// The label sheet: a frame of 0.3 mm lines, fourteen labels in seven rows of
// two, each with its description in Tahoma 8 and a 181 x 110 barcode picture
// stretched to 80 x 20 mm.
void drawSheet(gdi::Handle dc, gdi::Handle barcode) {
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 6, 0);
  gdi::Handle oldPen = gdi::SelectObject(dc, pen);
  for (int i = 0; i <= 7; ++i) {
    gdi::MoveToEx(dc, px(10, 150), px(10 + i * 39, 300), nullptr);
    gdi::LineTo(dc, px(200, 150), px(10 + i * 39, 300));
  }
  gdi::MoveToEx(dc, px(105, 150), px(10, 300), nullptr);
  gdi::LineTo(dc, px(105, 150), px(283, 300));
  gdi::SelectObject(dc, oldPen);
  gdi::DeleteObject(pen);
  gdi::Handle memory = gdi::CreateCompatibleDC(dc);
  gdi::Handle oldBitmap = gdi::SelectObject(memory, barcode);
  for (int row = 0; row < 7; ++row) {
    for (int col = 0; col < 2; ++col) {
      const double top = 14 + row * 39, left = 15 + col * 95;
      gdi::LogFont lf;
      lf.height = -67;
      lf.weight = 700;
      lf.faceName = u"Tahoma";
      gdi::Handle font = gdi::CreateFontIndirectW(lf);
      gdi::Handle oldFont = gdi::SelectObject(dc, font);
      gdi::SetTextColor(dc, 0);
      gdi::SetBkMode(dc, gdi::TRANSPARENT);
      gdi::TextOutW(dc, px(left, 150), px(top, 300), u"CAJA DE TORNILLOS 3/8");
      gdi::SelectObject(dc, oldFont);
      gdi::DeleteObject(font);
      const int x = px(left, 150), y = px(top + 8, 300);
      gdi::Rect clip{x, y, x + 1889 - 1, y + 472 - 1};
      gdi::SelectClipRect(dc, &clip);
      gdi::SetStretchBltMode(dc, gdi::HALFTONE);
      gdi::StretchBlt(dc, x, y, 1889, 472, memory, 0, 0, 181, 110, gdi::SRCCOPY);
      gdi::SelectClipRect(dc, nullptr);
    }
  }
  gdi::SelectObject(memory, oldBitmap);
  gdi::DeleteDC(memory);
}

struct Fixture {
  QImage surface{8, 8, QImage::Format_RGB888};
  gdi::Handle printer = 0, barcode = 0;
  std::string folder;
  Fixture() {
    printer = gdi::CreatePaintDeviceDC(&surface, testing_support::a4Printer600());
    QImage code(181, 110, QImage::Format_RGB888);
    code.fill(Qt::white);
    for (int x = 0; x < 181; ++x)
      if ((x * 7) % 5 < 2)
        for (int y = 0; y < 90; ++y) code.setPixel(x, y, qRgb(0, 0, 0));
    barcode = gdi::bitmapFromImage(code);
    char pattern[] = "/tmp/bench_emf_XXXXXX";
    folder = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
  }
  ~Fixture() {
    gdi::DeleteDC(printer);
    gdi::DeleteObject(barcode);
    if (folder != "/tmp/") std::filesystem::remove_all(folder);
  }
  Fixture(const Fixture&) = delete;
  Fixture& operator=(const Fixture&) = delete;
  // Records the sheet into a new page file and returns its handle.
  gdi::Handle record(const std::string& name) {
    const std::string file = folder + name;
    std::remove(file.c_str());
    const gdi::Rect frame{0, 0, 19700, 27100};
    gdi::Handle dc = emf::CreateEnhMetaFileW(printer, file, &frame, "");
    drawSheet(dc, barcode);
    return emf::CloseEnhMetaFile(dc);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RecordSheet(benchmark::State& state) {
  Fixture& f = fixture();
  std::uint32_t bytes = 0;
  for (auto _ : state) {
    emf::MetaFile page(f.record("record.Emf"));
    emf::EnhMetaHeader header;
    emf::GetEnhMetaFileHeader(page.get(), header);
    bytes = header.bytes;
  }
  state.counters["file_bytes"] = bytes;
}
BENCHMARK(BM_RecordSheet)->Unit(benchmark::kMillisecond);

void play(benchmark::State& state, int width, int height, gdi::Rect target) {
  Fixture& f = fixture();
  emf::MetaFile page(f.record("play.Emf"));
  gdi::Handle bitmap = gdi::CreateDIBSection24(width, height);
  gdi::Handle dc = gdi::CreateCompatibleDC(0);
  gdi::SelectObject(dc, bitmap);
  for (auto _ : state) {
    // Each paint opens the page file again, as the preview does.
    emf::MetaFile opened(emf::GetEnhMetaFileW(f.folder + "play.Emf"));
    benchmark::DoNotOptimize(emf::PlayEnhMetaFile(dc, opened.get(), target));
  }
  gdi::DeleteDC(dc);
  gdi::DeleteObject(bitmap);
}

// The preview's page area on a 1920 x 1080 screen: the page 63 % of the screen height.
void BM_PlayIntoWindowArea(benchmark::State& state) {
  play(state, 1920, 1080, gdi::Rect{719, 200, 719 + 481, 200 + 680});
}
BENCHMARK(BM_PlayIntoWindowArea)->Unit(benchmark::kMillisecond);

void BM_PlayIntoA4At600Dpi(benchmark::State& state) {
  play(state, 4660, 6416, gdi::Rect{0, 0, 4660, 6416});
}
BENCHMARK(BM_PlayIntoA4At600Dpi)->Unit(benchmark::kMillisecond);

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
