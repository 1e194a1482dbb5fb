#pragma once
// Ground for tests of the preview: a private scheduler with an A4 queue at
// 600 dpi whose printable area is 203 x 287 mm, a main window, jobs recorded
// on that queue, and steps run inside the preview's own event loop.

#include <QCoreApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/spooler/devmode.h"
#include "preview/preview.h"
#include "print/job.h"
#include "support/label_sheet_scene.h"
#include "support/private_cupsd.h"
#include "toolkit/registry.h"
#include "toolkit_testing.h"

namespace preview_testing {

inline constexpr const char* kQueue = "A4Narrow600";

// A page of a job: the label sheet with the barcode picture of the tests.
inline void labelSheet(int /*page*/, platform::gdi::Handle dc) {
  testing_support::drawLabelSheet(dc, LABELSHEET_TEST_DATA "/print/label_barcode.png");
}

class PreviewTest : public toolkit_testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue(kQueue, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                               {"media-default=iso_a4_210x297mm"}));
    toolkit::internal::TK_SYSDATA.run_time.language = "ES";
    toolkit::internal::DEFINEWINDOW({.name = "Main_W", .title = "Main", .width = 300, .height = 100,
                                     .main = true});
    toolkit::internal::ENDWINDOW();
    show({"Main_W"});
    preview::installPreview();
  }
  void TearDown() override {
    if (job().printer_dc) platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
    ToolkitTest::TearDown();
  }

  static toolkit::PrintJobState& job() { return toolkit::internal::TK_SYSDATA.print_job; }
  static toolkit::PreviewState& state() { return toolkit::internal::TK_SYSDATA.preview; }

  // Selects the queue and starts a document of pages, each drawn by draw
  // (page number, recording context); the preview opens when the job ends.
  void recordJob(int pages, const std::function<void(int, platform::gdi::Handle)>& draw = {},
                 int orientation = platform::spooler::DMORIENT_PORTRAIT, const std::string& queue = kQueue) {
    print::PrinterSettings a4{orientation, platform::spooler::DMPAPER_A4};
    a4.paper_length = a4.paper_width = a4.copies = a4.default_source = a4.quality = a4.color =
        a4.duplex = a4.collate = print::kUnchanged;
    print::SELECTPRINTER({.name = queue, .settings = a4, .preview = true});
    print::STARTPRINTDOC();
    for (int page = 1; page <= pages; ++page) {
      print::STARTPRINTPAGE();
      if (draw) draw(page, job().current_dc);
      print::ENDPRINTPAGE();
    }
  }

  // Ends the recorded job: the preview opens and steps run inside its loop
  // once the page has been painted (ready says when). Whatever steps leave
  // open is closed after them, so a failing step cannot hold the test.
  void inPreview(const std::function<void()>& steps, const std::function<bool()>& ready = {}) {
    bool ran = false;
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
      const bool painted =
          QTest::qWaitFor(ready ? ready : [] { return state().X2 > state().X1; }, 10000);
      EXPECT_TRUE(painted) << "the preview was not painted";
      if (painted) steps();
      ran = true;
      closeIfOpen();
    });
    start.start(0);
    print::ENDPRINTDOC();
    EXPECT_TRUE(ran) << "the preview did not open";
  }

  static void closeIfOpen() {
    if (toolkit::ISWINDOWDEFINED(preview::kPreviewWindow)) preview::internal::TK_PRINTER_PREVIEWCLOSE();
  }

  static QWidget* previewWindow() { return toolkit::internal::windowWidget(preview::kPreviewWindow); }
  // Where the page is painted: the page area's client area.
  static QWidget* pageArea() {
    toolkit::Window* w = toolkit::internal::findWindow(preview::kPageArea);
    return w ? w->client() : nullptr;
  }
  static QWidget* button(const char* name) { return control(preview::kPreviewWindow, name); }

  // What the screen shows of the page area now (its window's backing store).
  static QImage shownPageArea() {
    QWidget* area = pageArea();
    QWidget* top = area->window();
    const QPoint at = area->mapTo(top, QPoint(0, 0));
    QImage whole = top->screen()->grabWindow(top->winId()).toImage();
    return whole.copy(QRect(at, area->size()));
  }

  static std::string pageFileOf(int page) {
    return print::GETTEMPFOLDER() + print::pageFileName(job().job_stamp.value_or(""), page);
  }

  testing_support::PrivateCupsd cupsd;
};

}  // namespace preview_testing
