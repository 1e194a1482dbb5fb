// A direct print of ten pages: from creating the printer context to the job
// completed by a private CUPS scheduler (a 600-dpi A4 queue with margins).

#include <benchmark/benchmark.h>

#include <cups/cups.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/gdi/gdi.h"
#include "platform/spooler/spooler.h"
#include "platform/system/fonts.h"
#include "support/private_cupsd.h"

namespace gdi = platform::gdi;
namespace spooler = platform::spooler;

namespace {

constexpr const char* kQueue = "A4Margins600";

bool jobActive(int id) {
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ACTIVE);
  bool active = false;
  for (int i = 0; i < count; ++i) active = active || jobs[i].id == id;
  cupsFreeJobs(count, jobs);
  return active;
}

// A page like a label sheet: a frame of lines and fourteen labels of text.
void drawPage(gdi::Handle dc, int page) {
  gdi::Handle pen = gdi::CreatePen(gdi::PenStyle::Solid, 6, 0);
  gdi::Handle oldPen = gdi::SelectObject(dc, pen);
  for (int row = 0; row <= 7; ++row) {
    gdi::MoveToEx(dc, 100, 100 + row * 900, nullptr);
    gdi::LineTo(dc, 4500, 100 + row * 900);
  }
  gdi::MoveToEx(dc, 2300, 100, nullptr);
  gdi::LineTo(dc, 2300, 6400);
  gdi::SelectObject(dc, oldPen);
  gdi::DeleteObject(pen);

  gdi::LogFont logFont;
  logFont.height = -67;  // Tahoma 8 at 600 dpi
  logFont.faceName = u"Tahoma";
  gdi::Handle font = gdi::CreateFontIndirectW(logFont);
  gdi::Handle oldFont = gdi::SelectObject(dc, font);
  const std::u16string text = u"Label of page " + std::u16string(1, static_cast<char16_t>(u'0' + page % 10));
  for (int label = 0; label < 14; ++label) {
    gdi::TextOutW(dc, 200 + (label % 2) * 2200, 200 + (label / 2) * 900, text);
    gdi::FillRect(dc, {200 + (label % 2) * 2200, 400 + (label / 2) * 900, 2000 + (label % 2) * 2200,
                       850 + (label / 2) * 900},
                  gdi::GetStockObject(gdi::GRAY_BRUSH));
  }
  gdi::SelectObject(dc, oldFont);
  gdi::DeleteObject(font);
}

// One scheduler for the whole run: libcups keeps the first server it is
// pointed at for the life of the process.
testing_support::PrivateCupsd& scheduler() {
  static testing_support::PrivateCupsd cupsd;
  return cupsd;
}

// The queue's settings with portrait A4 merged in, as printer selection
// leaves them; nothing when the queue cannot be made or read.
std::optional<spooler::DevMode> a4Settings() {
  static const std::optional<spooler::DevMode> settings = []() -> std::optional<spooler::DevMode> {
    if (!scheduler().running() ||
        !scheduler().addQueue(kQueue, testing_support::genericPdfPpd(), {"media-default=iso_a4_210x297mm"}))
      return std::nullopt;
    spooler::Printer printer = spooler::OpenPrinterW(kQueue);
    spooler::PrinterInfo2 info;
    if (!printer || spooler::GetPrinterW(*printer, info) != spooler::InfoResult::Ok || !info.devMode)
      return std::nullopt;
    spooler::DevMode merged = *info.devMode;
    spooler::DevMode request;
    request.dmFields = spooler::DM_ORIENTATION | spooler::DM_PAPERSIZE;
    request.dmOrientation = spooler::DMORIENT_PORTRAIT;
    request.dmPaperSize = spooler::DMPAPER_A4;
    if (!spooler::DocumentPropertiesMerge(*printer, request, merged)) return std::nullopt;
    return merged;
  }();
  return settings;
}

void BM_TenPageDirectPrint(benchmark::State& state) {
  const auto a4 = a4Settings();
  if (!a4) {
    state.SkipWithError("no private scheduler with a readable queue");
    return;
  }
  const spooler::DevMode settings = *a4;

  for (auto _ : state) {
    gdi::Handle dc = spooler::CreateDCW(kQueue, settings);
    const int job = spooler::StartDocW(dc, "TK Print System");
    for (int page = 1; page <= 10; ++page) {
      spooler::StartPage(dc);
      drawPage(dc, page);
      spooler::EndPage(dc);
    }
    const bool sent = spooler::EndDoc(dc) > 0;
    gdi::DeleteDC(dc);
    if (job <= 0 || !sent) {
      state.SkipWithError("the job was refused");
      return;
    }
    while (jobActive(job)) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}
BENCHMARK(BM_TenPageDirectPrint)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  platform::registerFonts();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
