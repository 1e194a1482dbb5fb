// The label sheet job up to its preview (barcode picture, printer selection
// against a private 600-dpi queue, recording the page, the preview's windows
// made), and printer selection alone.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/label_sheet_job.h"
#include "app/main_window.h"
#include "platform/gdi/gdi.h"
#include "platform/system/fonts.h"
#include "preview/preview.h"
#include "print/job.h"
#include "print/printer.h"
#include "support/private_cupsd.h"
#include "support/scripted_services.h"
#include "toolkit/registry.h"
#include "toolkit/toolkit.h"

namespace {

constexpr const char* kQueue = "A4Margins600";

std::unique_ptr<testing_support::ScriptedServices> services;
std::unique_ptr<testing_support::PrivateCupsd> cupsd;

print::PrinterSettings portraitA4() {
  print::PrinterSettings s{1, 9};
  s.paper_length = s.paper_width = s.copies = s.default_source = s.quality = s.color = s.duplex =
      s.collate = print::kUnchanged;
  return s;
}

void BM_PrinterSelection(benchmark::State& state) {
  for (auto _ : state) {
    toolkit::PrinterSetup setup = print::internal::TK_PRINTER_SETPRINTERPROPERTIES(kQueue, portraitA4());
    if (!setup.dc) state.SkipWithError("the queue could not be configured");
    platform::gdi::DeleteDC(setup.dc);
  }
}
BENCHMARK(BM_PrinterSelection)->Unit(benchmark::kMillisecond);

void BM_LabelSheetUpToPreview(benchmark::State& state) {
  for (auto _ : state) {
    // The time ends where the preview's loop begins: the first thing that
    // loop runs closes it again, which deletes the page.
    const auto start = std::chrono::steady_clock::now();
    double seconds = 0;
    QTimer open;
    open.setSingleShot(true);
    QObject::connect(&open, &QTimer::timeout, [&] {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      preview::internal::TK_PRINTER_PREVIEWCLOSE();
    });
    open.start(0);
    app::IMPRIME();
    state.SetIterationTime(seconds);
    toolkit::PrintJobState& job = toolkit::internal::TK_SYSDATA.print_job;
    if (!services->boxes.empty() || !job.printer_dc) state.SkipWithError("the job found no printer");
    // The context stays the program's until the next job (deleted here so
    // none pile up).
    platform::gdi::DeleteDC(job.printer_dc);
    job.printer_dc = job.current_dc = 0;
  }
}
BENCHMARK(BM_LabelSheetUpToPreview)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  platform::registerFonts();
  services = std::make_unique<testing_support::ScriptedServices>();
  cupsd = std::make_unique<testing_support::PrivateCupsd>();
  if (!cupsd->running() ||
      !cupsd->addQueue(kQueue, testing_support::genericPdfPpd(), {"media-default=iso_a4_210x297mm"}) ||
      !cupsd->setDefault(kQueue)) {
    std::fprintf(stderr, "no private cupsd\n");
    return 1;
  }
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(services->temp);
  toolkit::INIT();
  app::applyStartUpSettings();
  app::defineMainWindow();
  toolkit::internal::ACTIVATEWINDOW({"Win_1"}, {.nowait = true});
  static_cast<QLineEdit*>(toolkit::internal::controlWidget("Win_1", "DESC"))->setText("TORNILLO M6 X 20");
  static_cast<QLineEdit*>(toolkit::internal::controlWidget("Win_1", "COD"))->setText("AB-123");

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  std::filesystem::current_path(previous);
  toolkit::internal::releaseAll();
  cupsd.reset();
  services.reset();
  return 0;
}
