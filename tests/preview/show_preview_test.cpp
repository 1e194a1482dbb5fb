// The preview's opening steps: the texts of the run-time's language, its
// state made ready, and no preview without a printer or beside another.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/gdi/gdi.h"
#include "preview/preview.h"
#include "print/job.h"
#include "print/texts.h"
#include "support/private_cupsd.h"
#include "toolkit_testing.h"

namespace {

namespace fs = std::filesystem;

class ShowPreview : public toolkit_testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue("A4Margins600", testing_support::genericPdfPpd(),
                               {"media-default=iso_a4_210x297mm"}));
    preview::installPreview();
  }
  void TearDown() override {
    if (job().printer_dc) platform::gdi::DeleteDC(job().printer_dc);
    ToolkitTest::TearDown();
  }
  static toolkit::PrintJobState& job() { return toolkit::internal::TK_SYSDATA.print_job; }
  static toolkit::PreviewState& state() { return toolkit::internal::TK_SYSDATA.preview; }

  // A one-page previewed job on a printer; the preview opens at its end.
  void runJob(const std::string& printer) {
    print::PrinterSettings a4{1, 9};
    a4.paper_length = a4.paper_width = a4.copies = a4.default_source = a4.quality = a4.color =
        a4.duplex = a4.collate = print::kUnchanged;
    print::SELECTPRINTER({.name = printer, .settings = a4, .preview = true});
    print::STARTPRINTDOC();
    print::STARTPRINTPAGE();
    print::ENDPRINTPAGE();
    print::ENDPRINTDOC();
  }
  // Values that the opening must replace.
  static void disturb() {
    toolkit::PreviewState& s = state();
    s.page_file_prefix = "old";
    s.current_page = 7;
    s.x_offset = s.y_offset = 33;
    s.zoom = 750;
    s.scroll_step = 1;
    s.quadrant_shift = 90;
    s.last_synced_page = 4;
    s.Y1 = s.X1 = s.Y2 = s.X2 = 12;
  }
  void expectReadyState() const {
    const toolkit::PreviewState& s = state();
    EXPECT_EQ(s.page_file_prefix, services.temp + *job().job_stamp + "_tk_print_preview_");
    EXPECT_EQ(s.current_page, 1);
    EXPECT_EQ(s.x_offset, 0);
    EXPECT_EQ(s.y_offset, 0);
    EXPECT_EQ(s.zoom, 0);
    EXPECT_EQ(s.scroll_step, 10);
    EXPECT_EQ(s.quadrant_shift, 0);
    EXPECT_EQ(s.last_synced_page, 0);
    EXPECT_EQ(s.Y1 + s.X1 + s.Y2 + s.X2, 0);
  }

  testing_support::PrivateCupsd cupsd;
};

TEST_F(ShowPreview, OpensWithTheTextsOfTheRunTimesLanguage) {
  struct Case { const char* language; const char* code; };
  for (Case c : {Case{"ES", "ES"}, Case{"es", "ES"}, Case{"DEU", "DE"}, Case{"XX", "XX"}}) {
    SCOPED_TRACE(c.language);
    toolkit::internal::TK_SYSDATA.run_time.language = c.language;
    disturb();
    runJob("A4Margins600");
    EXPECT_EQ(job().print_messages, print::printMessagesFor(c.code));
    expectReadyState();
    // The page stays for the preview to show.
    EXPECT_TRUE(fs::exists(state().page_file_prefix + "0001.Emf"));
    EXPECT_FALSE(toolkit::ISWINDOWDEFINED("_TK_PRINTER_SHOWPREVIEW"));
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(ShowPreview, EnglishKeepsTheTextsAsTheyAre) {
  toolkit::internal::TK_SYSDATA.run_time.language = "EN";
  print::SELECTPRINTER({.name = "A4Margins600", .settings = {1, 9, -999, -999, -999, -999, -999, -999, -999, -999},
                        .preview = true});
  print::STARTPRINTDOC();
  job().print_messages = print::printMessagesFor("FR");  // whatever was loaded last
  print::ENDPRINTDOC();
  EXPECT_EQ(job().print_messages, print::printMessagesFor("FR"));
}

TEST_F(ShowPreview, WithoutAPrinterTheStateIsReadyAndThePageStaysOnDisk) {
  toolkit::internal::TK_SYSDATA.run_time.language = "ES";
  disturb();
  runJob("NoSuchQueue");
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Printer Configuration Failed! (001)");
  EXPECT_EQ(job().printer_dc, 0);
  EXPECT_EQ(job().print_messages, print::printMessagesFor("ES"));
  expectReadyState();
  EXPECT_TRUE(fs::exists(state().page_file_prefix + "0001.Emf"));
  EXPECT_FALSE(toolkit::ISWINDOWDEFINED("_TK_PRINTER_SHOWPREVIEW"));
}

TEST_F(ShowPreview, APreviewAlreadyOpenIsLeftAsItIs) {
  toolkit::internal::DEFINEWINDOW({.name = "_TK_PRINTER_SHOWPREVIEW", .title = "open", .width = 300,
                                   .height = 200, .child = true});
  toolkit::internal::ENDWINDOW();
  runJob("A4Margins600");
  EXPECT_TRUE(toolkit::ISWINDOWDEFINED("_TK_PRINTER_SHOWPREVIEW"));
  EXPECT_EQ(toolkit::GETPROPERTY("_TK_PRINTER_SHOWPREVIEW", "Title").text(), "open");
}

}  // namespace
