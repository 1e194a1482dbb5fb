// The preview at work on a 1920 x 1080 screen, against a private 600-dpi A4
// queue: one paint of the page area (whole page and zoomed in), the first
// showing of the thumbnails for 1, 10 and 100 pages (wait window included),
// printing 10 pages from the dialog's OK to the job completed in the
// scheduler (with the bytes sent per page), printing 1 and 10 pages to a
// PDF file as labelsheet --pdf does, and saving 1 and 10 label pages as PDF
// and as PNG.
//
// Each case runs inside the preview's own event loop, as the user's clicks
// do; the time is measured around the user's action only (manual time).

#include <benchmark/benchmark.h>

#include <cups/cups.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "barcode/pictures.h"
#include "platform/gdi/gdi.h"
#include "platform/spooler/devmode.h"
#include "platform/system/fonts.h"
#include "preview/preview.h"
#include "print/job.h"
#include "print/printer.h"
#include "support/label_sheet_scene.h"
#include "support/private_cupsd.h"
#include "support/scripted_services.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace {

namespace fs = std::filesystem;
namespace tk = toolkit;
namespace tki = toolkit::internal;
namespace pvi = preview::internal;
using Clock = std::chrono::steady_clock;

constexpr const char* kQueue = "A4Narrow600";

std::unique_ptr<testing_support::ScriptedServices> services;
std::unique_ptr<testing_support::PrivateCupsd> cupsd;
std::string barcodePicture;

toolkit::PrintJobState& job() { return tki::TK_SYSDATA.print_job; }

// Records a job of label sheets on the queue; the preview opens at its end.
void recordLabelPages(int pages) {
  print::PrinterSettings a4{platform::spooler::DMORIENT_PORTRAIT, platform::spooler::DMPAPER_A4};
  a4.paper_length = a4.paper_width = a4.copies = a4.default_source = a4.quality = a4.color = a4.duplex =
      a4.collate = print::kUnchanged;
  print::SELECTPRINTER({.name = kQueue, .settings = a4, .preview = true});
  print::STARTPRINTDOC();
  for (int page = 0; page < pages; ++page) {
    print::STARTPRINTPAGE();
    testing_support::drawLabelSheet(job().current_dc, barcodePicture);
    print::ENDPRINTPAGE();
  }
}

// Ends the recorded job: steps run inside the open preview, which is then
// closed; the printer's context goes with the job.
void inPreview(const std::function<void()>& steps) {
  QTimer start;
  start.setSingleShot(true);
  QObject::connect(&start, &QTimer::timeout, [&] {
    QApplication::processEvents();  // the first paint
    steps();
    if (tk::ISWINDOWDEFINED(preview::kPreviewWindow)) pvi::TK_PRINTER_PREVIEWCLOSE();
  });
  start.start(0);
  print::ENDPRINTDOC();
  platform::gdi::DeleteDC(job().printer_dc);
  job().printer_dc = job().current_dc = 0;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_PaintPageArea(benchmark::State& state) {
  const bool zoomed = state.range(0) != 0;
  recordLabelPages(1);
  inPreview([&] {
    if (zoomed) pvi::TK_PRINTER_ZOOM();
    QWidget* area = tki::getWindow(preview::kPageArea).client();
    for (auto _ : state) {
      const auto start = Clock::now();
      area->repaint();
      state.SetIterationTime(secondsSince(start));
    }
  });
  state.SetLabel(zoomed ? "zoomed in" : "whole page");
}
BENCHMARK(BM_PaintPageArea)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ThumbnailsFirstShown(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  for (auto _ : state) {
    recordLabelPages(pages);
    double seconds = 0;
    inPreview([&] {
      auto* button = static_cast<QToolButton*>(tki::controlWidget(preview::kPreviewWindow, "thumbswitch"));
      const auto start = Clock::now();
      button->click();
      QApplication::processEvents();  // the pane and the page shown again
      seconds = secondsSince(start);
    });
    state.SetIterationTime(seconds);
  }
  state.counters["pages"] = pages;
}
BENCHMARK(BM_ThumbnailsFirstShown)->Arg(1)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

bool queueIsIdle() {
  cups_job_t* jobs = nullptr;
  const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, kQueue, 0, CUPS_WHICHJOBS_ACTIVE);
  cupsFreeJobs(active, jobs);
  return active == 0;
}

void BM_PrintTenPages(benchmark::State& state) {
  recordLabelPages(10);
  inPreview([&] {
    for (auto _ : state) {
      pvi::TK_PRINTER_PRINTPAGES();
      auto* ok = static_cast<QPushButton*>(tki::controlWidget(preview::kPrintDialog, "Ok"));
      const auto start = Clock::now();
      ok->click();
      while (!queueIsIdle()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      state.SetIterationTime(secondsSince(start));
      if (!services->boxes.empty()) state.SkipWithError("the pages were not printed");
    }
  });
  // What one page costs the spooler: the document's bytes over its pages.
  const std::vector<std::string> printed = cupsd->printedFiles();
  if (!printed.empty()) state.counters["bytes_per_page"] = static_cast<double>(fs::file_size(printed.back())) / 10;
  for (const std::string& file : printed) fs::remove(file);
}
BENCHMARK(BM_PrintTenPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SavePages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  const bool pdf = state.range(1) != 0;
  const std::string target = services->temp + "saved/labels." + (pdf ? "pdf" : "png");
  fs::create_directories(services->temp + "saved");
  recordLabelPages(pages);
  inPreview([&] {
    for (auto _ : state) {
      services->saveAnswers.push_back(target);
      const auto start = Clock::now();
      pvi::TK_PRINTER_SAVEPAGES();
      state.SetIterationTime(secondsSince(start));
      if (!services->boxes.empty()) state.SkipWithError("the pages were not saved");
      fs::remove_all(services->temp + "saved");
      fs::create_directories(services->temp + "saved");
    }
  });
  state.SetLabel(pdf ? "PDF" : "PNG");
  state.counters["pages"] = pages;
}
BENCHMARK(BM_SavePages)
    ->Args({1, 1})
    ->Args({10, 1})
    ->Args({1, 0})
    ->Args({10, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM",
           "offscreen:configfile=" LABELSHEET_SOURCE_DIR "/tests/data/preview/screen-1920x1080.json", 0);
  QApplication application(argc, argv);
  platform::registerFonts();
  services = std::make_unique<testing_support::ScriptedServices>();
  cupsd = std::make_unique<testing_support::PrivateCupsd>();
  if (!cupsd->running() ||
      !cupsd->addQueue(kQueue, LABELSHEET_SOURCE_DIR "/tests/data/preview/a4-203x287-600.ppd",
                       {"media-default=iso_a4_210x297mm"})) {
    std::fprintf(stderr, "no private cupsd\n");
    return 1;
  }
  tk::INIT();
  tki::TK_SYSDATA.run_time.language = "ES";
  tki::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 300, .height = 100, .main = true});
  tki::ENDWINDOW();
  tki::ACTIVATEWINDOW({"Main_W"}, {.nowait = true});
  preview::installPreview();
  barcodePicture = services->temp + "BarCode.png";
  barcode::TK_CREATEBARCODE("AB-123", "CODE39", 1, 80, true, barcodePicture, barcode::Color{0, 0, 0},
                            barcode::Color{255, 255, 255}, false, false, false);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  tki::releaseAll();
  cupsd.reset();
  services.reset();
  return 0;
}
