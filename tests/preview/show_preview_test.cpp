// The preview's opening steps: the texts of the run-time's language, its
// state made ready, and no preview without a printer or beside another.

#include "preview_testing.h"
#include "print/texts.h"

namespace {

namespace fs = std::filesystem;
using preview_testing::PreviewTest;

// Checks what the preview does to its shared state and windows as it opens. The tests spoil that
// state with disturb(), record a job, and then look at the result either inside inPreview(), while
// the window is up, or after ENDPRINTDOC() where no window is to open. expectReadyState() holds
// the values that an opening must leave behind, and each differs from what disturb() wrote, so a
// field the opening skipped shows up.
class ShowPreview : public PreviewTest {
 protected:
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
    // Reads the job stamp without a check, so a printer must have been selected first. The prefix
    // plus "0001.Emf" is the name of page 1's file.
    EXPECT_EQ(s.page_file_prefix, services.temp + *job().job_stamp + "_tk_print_preview_");
    EXPECT_EQ(s.current_page, 1);
    EXPECT_EQ(s.x_offset, 0);
    EXPECT_EQ(s.y_offset, 0);
    EXPECT_EQ(s.zoom, 0);
    EXPECT_EQ(s.scroll_step, 10);
    EXPECT_EQ(s.quadrant_shift, 0);
    EXPECT_EQ(s.last_synced_page, 0);
  }
};

TEST_F(ShowPreview, OpensWithTheTextsOfTheRunTimesLanguage) {
  struct Case {
    const char* language;
    const char* code;
    const char* caption;
  };
  // A null caption is worked out from the language's own first text. The byte E1 is the
  // Windows-1252 letter á; the escape ends there because g is no hex digit.
  for (Case c : {Case{"ES", "ES", "P\xE1gina [1/1]"}, Case{"es", "ES", "P\xE1gina [1/1]"},
                 Case{"DEU", "DE", nullptr}, Case{"XX", "XX", "Page [1/1]"}}) {
    SCOPED_TRACE(c.language);
    toolkit::internal::TK_SYSDATA.run_time.language = c.language;
    // Spoiled again in each round, or a later language would pass on the state the round before
    // left ready.
    disturb();
    recordJob(1);
    inPreview([&] {
      EXPECT_EQ(job().print_messages, print::printMessagesFor(c.code));
      expectReadyState();
      const std::string caption = c.caption ? c.caption : print::printMessagesFor(c.code)[0] + " [1/1]";
      EXPECT_EQ(toolkit::GETPROPERTY(preview::kPreviewWindow, "Title").text(), caption);
    });
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(ShowPreview, EnglishKeepsTheTextsAsTheyAre) {
  toolkit::internal::TK_SYSDATA.run_time.language = "EN";
  recordJob(1);
  // Set after recordJob(), so nothing done to the texts while recording can undo it.
  job().print_messages = print::printMessagesFor("FR");  // whatever was loaded last
  inPreview([&] { EXPECT_EQ(job().print_messages, print::printMessagesFor("FR")); });
}

TEST_F(ShowPreview, WithoutAPrinterTheStateIsReadyAndThePageStaysOnDisk) {
  disturb();
  print::SELECTPRINTER({.name = "NoSuchQueue", .settings = {1, 9, -999, -999, -999, -999, -999, -999, -999, -999},
                        .preview = true});
  print::STARTPRINTDOC();
  print::STARTPRINTPAGE();
  print::ENDPRINTPAGE();
  print::ENDPRINTDOC();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Printer Configuration Failed! (001)");
  EXPECT_EQ(job().printer_dc, 0);
  EXPECT_EQ(job().print_messages, print::printMessagesFor("ES"));
  expectReadyState();
  EXPECT_TRUE(fs::exists(state().page_file_prefix + "0001.Emf"));
  EXPECT_FALSE(toolkit::ISWINDOWDEFINED(preview::kPreviewWindow));
}

TEST_F(ShowPreview, APreviewAlreadyOpenIsLeftAsItIs) {
  toolkit::internal::DEFINEWINDOW({.name = "_TK_PRINTER_SHOWPREVIEW", .title = "open", .width = 300,
                                   .height = 200, .child = true});
  toolkit::internal::ENDWINDOW();
  recordJob(1);
  print::ENDPRINTDOC();  // returns at once: no second preview, no loop
  EXPECT_TRUE(toolkit::ISWINDOWDEFINED("_TK_PRINTER_SHOWPREVIEW"));
  EXPECT_EQ(toolkit::GETPROPERTY("_TK_PRINTER_SHOWPREVIEW", "Title").text(), "open");
  // The page area is missing too, so the second opening stopped before building any part of its
  // own.
  EXPECT_FALSE(toolkit::ISWINDOWDEFINED(preview::kPageArea));
}

}  // namespace
