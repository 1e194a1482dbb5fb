// The job's steps on the job state: the stamp, the page files and their
// frames, preview on and off, and what a job without a printer does.

#include <gtest/gtest.h>

#include <QProcess>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine_testing.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "print/job.h"
#include "print/primitives.h"
#include "platform/text/cp1252.h"
#include "print/texts.h"
#include "support/failing_folders.h"
#include "support/label_sheet_scene.h"

namespace {

using namespace engine_testing;
namespace fs = std::filesystem;
namespace emf = platform::emf;
namespace gdi = platform::gdi;

// Runs print jobs through the engine's steps in the order a program calls them: select a printer,
// start the document, start a page, draw, end the page, end the document. Along the way the tests
// look at the global job state, the page files in the temporary folder, the message boxes and the
// documents that reached the private cupsd. A counting function takes the preview's place, so
// ending a previewed document opens no window and the tests can tell how often it was asked for.
int previewCalls = 0;
void countPreview() { ++previewCalls; }

class PrintJob : public WithQueues {
 protected:
  // The base class resets the toolkit's state and adds the queues, so it goes first. The counter
  // is shared by the tests in this process and starts again from 0.
  void SetUp() override {
    WithQueues::SetUp();
    previewCalls = 0;
    print::internal::setShowPreview(&countPreview);
  }
  void TearDown() override {
    print::internal::setShowPreview(nullptr);
    // Once a document has started, both fields hold the same device context, so just one of them
    // is deleted. The second branch serves tests that selected a printer and went no further.
    if (job().printer_dc) gdi::DeleteDC(job().printer_dc);
    else if (job().printer_setup.dc) gdi::DeleteDC(job().printer_setup.dc);
  }

  void select(const std::string& printer, bool preview = true) {
    print::SELECTPRINTER({.name = printer, .settings = portraitA4(), .preview = preview});
  }
  // Uses the stamp of the job selected last, so the answer changes with the next select(). Without
  // a stamp the name gets a "?" instead.
  std::string pageFile(int page) const {
    return services.temp + print::pageFileName(job().job_stamp.value_or("?"), page);
  }
  // The MetaFile object owns the handle from GetEnhMetaFileW() and releases it on return. If the
  // file cannot be read the check fails, but a header is still returned.
  static emf::EnhMetaHeader header(const std::string& file) {
    emf::MetaFile mf(emf::GetEnhMetaFileW(file));
    emf::EnhMetaHeader h;
    EXPECT_TRUE(mf && emf::GetEnhMetaFileHeader(mf.get(), h)) << file;
    return h;
  }
  // The stop box of a page that was not recorded.
  static std::string pageNotRecorded(const std::string& file, int error) {
    return std::string(print::kPageNotRecorded) + "\r\n" + file + "\r\n" +
           platform::text::fromSystemText(std::strerror(error));
  }
  // Draws on the context current at the time of the call, so it belongs between STARTPRINTPAGE()
  // and ENDPRINTPAGE().
  static void print(double row, const std::string& text) {
    print::PrintArgs args;
    args.dc = job().current_dc;
    args.row = row;
    args.col = 20;
    args.font_name = "Arial";
    args.font_size = 14;
    args.text = text;
    args.use_font_name = args.use_font_size = true;
    print::internal::TK_PRINTER_H_PRINT(args);
  }
};

TEST(JobStamp, HundredthsSinceMidnightInEightDigits) {
  struct Case { platform::LocalTime time; const char* stamp; };
  const Case cases[] = {
      {{2026, 1, 1, 0, 0, 0, 0}, "00000000"},
      {{2026, 1, 1, 12, 34, 56, 78}, "04529678"},
      {{2026, 1, 1, 0, 0, 0, 1}, "00000001"},
      {{2026, 1, 1, 23, 59, 59, 99}, "08639999"},
  };
  // For 12:34:56.78 the seconds are 43200 + 2040 + 56 = 45296; times 100 plus 78 that is 4529678,
  // filled up to eight digits as 04529678.
  for (const Case& c : cases) EXPECT_EQ(print::internal::jobStamp(c.time), c.stamp);
}

TEST_F(PrintJob, SelectingAPrinterFillsTheJobState) {
  // Leftovers of an earlier job, which the selection has to replace: other texts, fixed copies and
  // collation, saving disabled.
  job().print_messages = print::printMessagesFor("ES");
  job().copies_fixed = job().collate_fixed = true;
  job().save_disabled = true;
  services.clock = {2026, 1, 1, 0, 0, 0, 0};
  select(kMargins600);

  // A reference, so the checks after the second selection see the new state through it.
  const toolkit::PrintJobState& j = job();
  EXPECT_EQ(j.printer_name, kMargins600);
  ASSERT_NE(j.printer_setup.dc, 0);
  EXPECT_EQ(j.printer_setup.name, kMargins600);
  EXPECT_EQ(j.current_dc, j.printer_setup.dc);
  EXPECT_EQ(j.copies, j.printer_setup.copies);
  EXPECT_EQ(j.collate, j.printer_setup.collate);
  EXPECT_EQ(j.save_disabled, false);
  EXPECT_EQ(j.save_as_file, std::nullopt);
  EXPECT_EQ(j.save_default_name, std::nullopt);
  EXPECT_EQ(j.preview_on, true);
  EXPECT_EQ(j.print_messages, print::printMessagesFor(""));  // the default texts again
  EXPECT_EQ(j.job_stamp, "00000000");
  EXPECT_FALSE(j.copies_fixed);
  EXPECT_FALSE(j.collate_fixed);

  // A file to save under turns preview on whatever the job asked.
  gdi::DeleteDC(j.printer_setup.dc);
  services.clock = {2026, 1, 1, 12, 34, 56, 78};
  print::SELECTPRINTER({.name = kBorderless300, .settings = portraitA4(), .preview = false,
                        .save_as_file = "pages.pdf", .save_default_name = "sheet.emf"});
  EXPECT_EQ(j.preview_on, true);
  EXPECT_EQ(j.save_as_file, "pages.pdf");
  EXPECT_EQ(j.save_default_name, "sheet.emf");
  EXPECT_EQ(j.job_stamp, "04529678");
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrintJob, PreviewPagesAreFilesOfTheStampMeasuredAgainstThePrinter) {
  select(kMargins600);
  print::STARTPRINTDOC();
  EXPECT_EQ(job().job_name, "TK Print System");
  EXPECT_EQ(job().job_data_var, "");
  EXPECT_EQ(job().page_count, 0);
  EXPECT_EQ(job().printer_dc, job().printer_setup.dc);
  for (int page = 1; page <= 10; ++page) {
    print::STARTPRINTPAGE();
    EXPECT_EQ(job().page_count, page);
    // Each page is recorded in a context of its own, while the printer's stays in printer_dc. The
    // recording still answers with the printer's resolution.
    EXPECT_NE(job().current_dc, job().printer_dc);
    EXPECT_EQ(gdi::GetDeviceCaps(job().current_dc, gdi::LOGPIXELSX), 600);  // the printer's
    print(30, "page " + std::to_string(page));
    print::ENDPRINTPAGE();
  }
  print::ENDPRINTDOC();
  EXPECT_EQ(previewCalls, 1);

  EXPECT_EQ(pageFile(1), services.temp + "04529678_tk_print_preview_0001.Emf");
  EXPECT_EQ(pageFile(10), services.temp + "04529678_tk_print_preview_0010.Emf");
  EXPECT_FALSE(fs::exists(pageFile(11)));
  for (int page : {1, 10}) {
    SCOPED_TRACE(page);
    ASSERT_TRUE(fs::exists(pageFile(page)));
    struct stat st {};
    ASSERT_EQ(::stat(pageFile(page).c_str(), &st), 0);
    // Only the owner may read or write the page file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const emf::EnhMetaHeader h = header(pageFile(page));
    EXPECT_EQ(h.frame.left, 0);
    EXPECT_EQ(h.frame.top, 0);
    EXPECT_EQ(h.frame.right, 19700);  // HORZSIZE 197 mm x 100
    EXPECT_EQ(h.frame.bottom, 27200);
    EXPECT_EQ(h.millimetresWidth, 197);
    // At 600 dpi, 4661 pixels are 4661 / 600 * 25.4, about 197.3 mm, which is the 197 mm reported
    // above.
    EXPECT_EQ(h.deviceWidth, 4661);
    EXPECT_TRUE(h.description.empty());
    EXPECT_GT(h.records, 2u);  // something was drawn
  }
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrintJob, ANamedDocumentAndItsJobDataVariableAreKept) {
  select(kBorderless300);
  print::STARTPRINTDOC({.name = "Labels", .store_job_data = "aJobData"});
  EXPECT_EQ(job().job_name, "Labels");
  EXPECT_EQ(job().job_data_var, "aJobData");
  // Started again without a name, the document falls back to the default instead of keeping
  // "Labels".
  print::STARTPRINTDOC();
  EXPECT_EQ(job().job_name, "TK Print System");
  EXPECT_EQ(job().job_data_var, "");
}

TEST_F(PrintJob, TwoJobsInTheSameHundredthDoNotSharePageFiles) {
  for (int n = 0; n < 3; ++n) {
    // The next selection puts a new context in the job state, so the previous round's is deleted
    // while its handle is still known.
    if (job().printer_dc) gdi::DeleteDC(job().printer_dc);
    select(kBorderless300);
    print::STARTPRINTDOC();
    print::STARTPRINTPAGE();
    print(30, "job " + std::to_string(n));
    print::ENDPRINTPAGE();
    print::ENDPRINTDOC();
  }
  // The clock stood still: each job took the next free hundredth.
  EXPECT_EQ(job().job_stamp, "04529680");
  for (const char* stamp : {"04529678", "04529679", "04529680"})
    EXPECT_TRUE(fs::exists(services.temp + print::pageFileName(stamp, 1))) << stamp;

  // Once the files are gone, the stamp is free again.
  for (const auto& entry : fs::directory_iterator(services.temp)) fs::remove(entry.path());
  if (job().printer_dc) gdi::DeleteDC(job().printer_dc);
  // No document is started after the last selection, so printer_dc would keep the deleted handle
  // and TearDown() would delete it a second time. With 0 here, TearDown() goes on to the context
  // just selected.
  job().printer_dc = 0;
  select(kBorderless300);
  EXPECT_EQ(job().job_stamp, "04529678");
}

TEST_F(PrintJob, WithoutAPrinterThePageIsStillRecordedAgainstTheScreen) {
  // Makes the default printer a queue that does not exist, so the selection below fails the way it
  // would for a user with a stale setting.
  ScopedEnv printer("PRINTER", "NoSuchQueue");
  select(print::GETDEFAULTPRINTER());
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Printer Configuration Failed! (001)");
  EXPECT_EQ(job().current_dc, 0);
  EXPECT_EQ(job().copies, 0);
  EXPECT_EQ(job().collate, 0);

  print::STARTPRINTDOC();
  print::STARTPRINTPAGE();
  EXPECT_NE(job().current_dc, 0);
  // The screen's 96 dpi takes the place of the printer's resolution.
  EXPECT_EQ(gdi::GetDeviceCaps(job().current_dc, gdi::LOGPIXELSX), 96);
  print(30, "no printer");
  print::ENDPRINTPAGE();
  print::ENDPRINTDOC();

  // The preview is still called; it is the one that shows nothing.
  EXPECT_EQ(previewCalls, 1);
  ASSERT_TRUE(fs::exists(pageFile(1)));
  const emf::EnhMetaHeader h = header(pageFile(1));
  // There is no printer to measure the page against, so the frame is left empty although the page
  // is on disk.
  EXPECT_EQ(h.frame.right, 0);
  EXPECT_EQ(h.frame.bottom, 0);
  EXPECT_EQ(services.boxes.size(), 1u);
}

TEST_F(PrintJob, APageFileThatCannotBeCreatedIsReportedAndNotCounted) {
  // This folder is never created, so opening a page file in it fails with ENOENT.
  services.temp += "missing-folder/";
  select(kBorderless300);
  const std::size_t boxesBefore = services.boxes.size();
  print::STARTPRINTDOC();
  for (int page = 1; page <= 2; ++page) {
    print::STARTPRINTPAGE();
    EXPECT_EQ(job().current_dc, 0);
    // Drawing with no context must pass quietly; the only box is the one about the page file.
    print(30, "lost");
    print::ENDPRINTPAGE();
    // The count stays at 0, which is why the second attempt is also reported as page 1.
    EXPECT_EQ(job().page_count, 0);
    // Each page is told once, under the number it would have had.
    ASSERT_EQ(services.boxes.size(), boxesBefore + static_cast<std::size_t>(page));
    EXPECT_EQ(services.boxes.back().text, pageNotRecorded(pageFile(1), ENOENT));
  }
  print::ENDPRINTDOC();
  EXPECT_EQ(previewCalls, 1);  // the preview says that no page was recorded: [1/0]
}

// A full temporary folder: the label sheet's page (its fourteen pictures
// make it far larger than the room left) cannot be written whole.
TEST_F(PrintJob, APageThatCannotBeWrittenWholeIsReportedRemovedAndNotCounted) {
  // Puts the temporary folder's path back however the test ends, even on a failed assertion. It is
  // declared before the full folder and so runs after that one is gone.
  struct RestoreTemp {
    std::string& temp;
    const std::string own;
    ~RestoreTemp() { temp = own; }
  } restore{services.temp, services.temp};
  // Too small for a sheet of fourteen labels, large enough for a page of text.
  testing_support::FullFolder full(restore.own, "full", 32 * 1024);
  full.record();
  services.temp = full.path();
  select("NoSuchQueue");  // recorded against the screen
  const std::size_t boxesBefore = services.boxes.size();
  print::STARTPRINTDOC();
  print::STARTPRINTPAGE();
  // The file could be created; the lack of room shows only when the page is written out.
  ASSERT_NE(job().current_dc, 0);
  testing_support::drawLabelSheet(job().current_dc, kData + "/print/label_barcode.png");
  print::ENDPRINTPAGE();

  ASSERT_EQ(services.boxes.size(), boxesBefore + 1);
  EXPECT_EQ(services.boxes.back().text, pageNotRecorded(pageFile(1), full.expectedError()));
  EXPECT_EQ(services.boxes.back().title, "Error!");
  EXPECT_EQ(services.boxes.back().icon, platform::BoxIcon::Stop);
  EXPECT_EQ(job().page_count, 0);
  EXPECT_TRUE(fs::is_empty(full.path())) << "an incomplete page file was left behind";

  // A page that fits is recorded under the number the lost one had.
  print::STARTPRINTPAGE();
  print(30, "small page");
  print::ENDPRINTPAGE();
  EXPECT_EQ(job().page_count, 1);
  EXPECT_EQ(services.boxes.size(), boxesBefore + 1);
  EXPECT_GT(header(pageFile(1)).records, 2u);
  print::ENDPRINTDOC();
  EXPECT_EQ(previewCalls, 1);
  fs::remove(pageFile(1));
}

TEST_F(PrintJob, DirectPrintingWithoutAPrinterDoesNothingAndSaysNothingMore) {
  select("NoSuchQueue", /*preview=*/false);
  ASSERT_EQ(services.boxes.size(), 1u);
  print::STARTPRINTDOC();
  // Without a printer the document does not start at all, and the page and end steps that follow
  // find nothing to work on.
  EXPECT_EQ(job().job_started, std::nullopt);
  EXPECT_EQ(job().page_count, std::nullopt);  // no page count without preview
  print::STARTPRINTPAGE();
  print(30, "nothing");
  print::ENDPRINTPAGE();
  print::ENDPRINTDOC();
  EXPECT_EQ(previewCalls, 0);
  EXPECT_EQ(services.boxes.size(), 1u);
  EXPECT_TRUE(fs::is_empty(services.temp));
  // Waits for cupsd first, or a job still on its way would be missed and the folder would look
  // empty too early.
  EXPECT_TRUE(cupsd.waitForJobs());
  EXPECT_TRUE(cupsd.printedFiles().empty());
}

// Returns what the program wrote to standard output, waiting at most 30 seconds. If it cannot be
// started the result is an empty string, and the caller's searches fail.
std::string run(const char* program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return p.readAllStandardOutput().toStdString();
}

TEST_F(PrintJob, DirectPrintingSendsThePagesInOrderAsOneJob) {
  struct Case { std::optional<std::string> name; std::string title; };
  for (const Case& c : {Case{"Three pages", "Three pages"}, Case{std::nullopt, "TK Print System"}}) {
    SCOPED_TRACE(c.title);
    // The daemon's output stays there between the two rounds, so each round counts from what it
    // found.
    const std::size_t before = cupsd.printedFiles().size();
    if (job().printer_setup.dc) gdi::DeleteDC(job().printer_setup.dc);
    select(kMargins600, /*preview=*/false);
    print::STARTPRINTDOC({.name = c.name});
    ASSERT_TRUE(job().job_started.has_value());
    EXPECT_GT(*job().job_started, 0);
    for (const char* text : {"alpha sheet", "bravo sheet", "charlie sheet"}) {
      print::STARTPRINTPAGE();
      print(40, text);
      print::ENDPRINTPAGE();
    }
    print::ENDPRINTDOC();
    EXPECT_EQ(previewCalls, 0);
    EXPECT_TRUE(fs::is_empty(services.temp));  // no page files
    ASSERT_TRUE(cupsd.waitForJobs());
    const auto files = cupsd.printedFiles();
    ASSERT_EQ(files.size(), before + 1);
    const std::string pdf = files.back();
    // Cuts the four characters of ".pdf" and reads the ".title" file beside it, which holds the
    // job's title.
    std::ifstream titleFile(pdf.substr(0, pdf.size() - 4) + ".title");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(titleFile)), {}), c.title);
    const std::string info = run("pdfinfo", {QString::fromStdString(pdf)});
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // Skips the six characters of "Pages:"; atoi() passes over the blanks that follow.
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 3) << info;
    // Points are 1/72 inch: 210 mm is about 595 of them and 297 mm about 842.
    EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;
    const std::string text = run("pdftotext", {QString::fromStdString(pdf), "-"});
    const auto a = text.find("alpha sheet"), b = text.find("bravo sheet"), ch = text.find("charlie sheet");
    ASSERT_NE(a, std::string::npos) << text;
    ASSERT_NE(b, std::string::npos) << text;
    ASSERT_NE(ch, std::string::npos) << text;
    EXPECT_LT(a, b);
    EXPECT_LT(b, ch);
    // One page per page break.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\f'), 3);
  }
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrintJob, PrintingToAFileWritesTheDocumentThereAndADroppedOneLeavesTheFileAsItWas) {
  enum class Ending { Ended, Aborted };
  struct Case {
    const char* name;
    Ending ending;
  };
  // The document gets a folder of its own, so the counts at the end can show a stray file beside
  // it.
  const std::string file = services.temp + "out/sheet.PDF";
  fs::create_directories(services.temp + "out");
  for (const Case& c : {Case{"ended", Ending::Ended}, Case{"aborted", Ending::Aborted}}) {
    SCOPED_TRACE(c.name);
    // Each round starts from the same earlier file, which an ended document replaces and an
    // aborted one must leave.
    std::ofstream(file, std::ios::trunc) << "earlier file";
    if (job().printer_setup.dc) gdi::DeleteDC(job().printer_setup.dc);
    print::SELECTPRINTER({.name = kMargins600, .settings = portraitA4(), .print_to_file = file});
    print::STARTPRINTDOC({.name = "To a file"});
    ASSERT_GT(job().job_started.value_or(0), 0);
    for (const char* text : {"alpha sheet", "bravo sheet"}) {
      print::STARTPRINTPAGE();
      print(40, text);
      print::ENDPRINTPAGE();
    }
    // ENDPRINTDOC() is still called after the abort, as a program would do, and answers false
    // because no document is open any more.
    if (c.ending == Ending::Aborted) print::ABORTPRINTDOC();
    // The document ended says so; a dropped one ends nothing.
    EXPECT_EQ(print::ENDPRINTDOC(), c.ending == Ending::Ended);
    EXPECT_EQ(previewCalls, 0);
    const std::string text = run("pdftotext", {QString::fromStdString(file), "-"});
    if (c.ending == Ending::Ended) {
      EXPECT_GT(job().job_ended.value_or(0), 0);
      EXPECT_NE(text.find("alpha sheet"), std::string::npos) << text;
      EXPECT_NE(text.find("bravo sheet"), std::string::npos) << text;
    } else {
      EXPECT_EQ(job().job_ended, 0);
      std::ifstream kept(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "earlier file");
    }
    // Nothing beside the file: no page file, no half-written document.
    EXPECT_EQ(std::distance(fs::directory_iterator(services.temp + "out"), fs::directory_iterator()), 1);
    // The one entry is the "out" folder itself.
    EXPECT_EQ(std::distance(fs::directory_iterator(services.temp), fs::directory_iterator()), 1);
  }
  // Nothing reached the printer.
  ASSERT_TRUE(cupsd.waitForJobs());
  EXPECT_TRUE(cupsd.printedFiles().empty());
  EXPECT_TRUE(services.boxes.empty());
}

}  // namespace
