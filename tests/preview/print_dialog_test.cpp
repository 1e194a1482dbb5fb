// Printing from the preview: the print dialog and its switches, the pages
// in the order of range, odd or even pages, copies and collation, in one
// document on the private scheduler, the printed sheet itself, and a
// scheduler that refuses or has gone.

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include <gmock/gmock.h>

#include <cmath>
#include <iterator>
#include <regex>
#include <sstream>
#include <tuple>

#include "barcode/pictures.h"
#include "platform/spooler/spooler.h"
#include "print/primitives.h"
#include "preview_testing.h"
#include "support/scoped_env.h"
#include "readers.h"
#include "support/label_sheet_scene.h"

namespace {

namespace fs = std::filesystem;
namespace tk = toolkit;
namespace tki = toolkit::internal;
namespace pvi = preview::internal;
using preview_testing::PreviewTest;

// A page that says its number.
void numberedPage(int page, platform::gdi::Handle dc) {
  // The words "Page " and the number are what printedPages() searches for, so a test that checks
  // page order needs this text on each page it records.
  print::internal::TK_PRINTER_H_PRINT({.dc = dc, .row = 30, .col = 30, .font_name = "Arial", .font_size = 28,
                                       .text = "Page " + std::to_string(page), .use_font_name = true,
                                       .use_font_size = true});
}

// Only the output comes back. The exit status is dropped, so a tool that fails is noticed through
// output the caller did not expect; the qpdf check calls runProgram() itself because it needs the
// status.
std::string run(const std::string& program, const std::vector<std::string>& args) {
  return barcode_testing::runProgram(program, args).out;
}

// The page numbers of a printed document, in order.
std::vector<int> printedPages(const std::string& pdf) {
  // The last "-" sends the text to standard output, where run() picks it up.
  const std::string text = run("pdftotext", {"-layout", pdf, "-"});
  std::vector<int> pages;
  const std::regex number("Page ([0-9]+)");
  // The iterator refers to both the text and the expression without copying them, so the two must
  // be named locals that outlive the loop.
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    // Group 1 is the number alone, so "Page 10" gives 10. Repeats are kept in place, which is how
    // the copies cases can tell 1, 1, 2, 2 from 1, 2, 1, 2.
    pages.push_back(std::stoi((*it)[1]));
  }
  return pages;
}

// Drives the print dialog as a user would, through keys, clicks and field values. The widgets are
// looked up by name on each call and not kept, so the helpers hold no pointers from one job's
// windows to the next.
class PrintDialog : public PreviewTest {
 protected:
  static QWidget* dialog() { return tki::windowWidget(preview::kPrintDialog); }
  // The cast is not checked at run time: T must be the control's real class or a base of it. Use
  // QWidget where only geometry, font or the enabled state matters.
  template <class T>
  static T* in(const char* name) {
    return static_cast<T*>(control(preview::kPrintDialog, name));
  }
  // Ctrl+P goes to the preview window, so that window must be active and enabled, which means any
  // earlier showing of the dialog has to be closed first. A failed ASSERT here leaves only this
  // helper; the calling test carries on.
  static void openDialog() {
    ASSERT_TRUE(waitActive(previewWindow()));
    QTest::keyClick(previewWindow(), Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return dialog()->isVisible(); }));
    ASSERT_TRUE(waitActive(dialog()));
  }
  // Call it after openDialog(), because each showing goes back to all pages. The parameter oddEven
  // counts from 1: 1 is every page of the range, 2 the odd pages and 3 the even ones.
  static void chooseRange(int first, int last, int oddEven) {
    // The second button is the page range. A radio button takes clicks only on its indicator and
    // text, so the click is aimed near the left edge; the default, the widget's centre, could fall
    // on empty space.
    QTest::mouseClick(in<QWidget>("Radio_1")->findChildren<QRadioButton*>()[1], Qt::LeftButton,
                      Qt::NoModifier, QPoint(6, 8));
    in<QSpinBox>("Spinner_1")->setValue(first);
    in<QSpinBox>("Spinner_2")->setValue(last);
    // The combo box counts from 0, so oddEven 3 selects item 2, the even pages.
    in<QComboBox>("Combo_1")->setCurrentIndex(oddEven - 1);
  }
  // The documents printed since the count given, once every job is done.
  std::vector<std::string> printedSince(std::size_t before) {
    // Printing goes on in the scheduler after the dialog has closed, so the list of files is
    // complete only once the jobs are done.
    EXPECT_TRUE(cupsd.waitForJobs());
    std::vector<std::string> files = cupsd.printedFiles();
    // The min keeps the start inside the list: with 3 files and a count of 1 the last two are
    // returned, and with a count above 3 the result is empty instead of a range that runs
    // backwards.
    return {files.begin() + static_cast<std::ptrdiff_t>(std::min(before, files.size())), files.end()};
  }
};

// The sheet's eight horizontal lines and three vertical ones, each within
// tolerance dots of its place: centre(mm, across, horizontal) finds a
// line's centre in dots, px turns millimetres into dots.
template <typename Centre, typename Px>
void expectFrameInPlace(const Centre& centre, const Px& px, double tolerance) {
  for (int row = 0; row <= 7; ++row) {
    // The first line is at 20 mm, the others are 35 mm apart from 55 mm on: 55, 90, 125, 160, 195,
    // 230 and 265.
    const double mm = row == 0 ? 20 : 55 + 35 * (row - 1);
    // Each horizontal line is measured at two columns, one near each end, so a slanted or broken
    // line shows. Neither 12 nor 150 mm falls on a vertical line, whose ink would hide the
    // horizontal one.
    for (double col : {12.0, 150.0}) {
      // Where no ink is found centre() gives NaN, and a comparison with NaN fails, so a missing
      // line is reported like a misplaced one.
      EXPECT_NEAR(centre(mm, static_cast<int>(px(col)), true), px(mm), tolerance) << "line " << row << " at " << col;
    }
  }
  for (double mm : {10.0, 105.0, 200.0}) {
    // These rows are inside the frame, 2 mm below its top line and 3 mm above its bottom one,
    // clear of the horizontal lines.
    for (double row : {22.0, 262.0}) {
      EXPECT_NEAR(centre(mm, static_cast<int>(px(row)), false), px(mm), tolerance) << mm << " mm at " << row;
    }
  }
}

TEST_F(PrintDialog, TheDialogHasItsControlsAndEachShowingStartsFromAllPages) {
  recordJob(6, numberedPage);
  inPreview([&] {
    struct Expected {
      const char* name;
      QRect place;
      QString text;
    };
    const Expected controls[] = {
        {"Frame_1", {10, 5, 275, 147}, QStringLiteral("Rango de Impresi\u00f3n")},
        {"Label_1", {55, 84, 50, 25}, QStringLiteral("Desde:")},
        {"Label_2", {165, 84, 35, 25}, QStringLiteral("Hasta:")},
        {"Label_4", {55, 115, 50, 25}, QStringLiteral("Imprimir:")},
        {"Label_3", {300, 103, 45, 25}, QStringLiteral("Copias:")},
        {"Ok", {300, 10, 105, 25}, QStringLiteral("Aceptar")},
        {"Cancel", {300, 40, 105, 25}, QStringLiteral("Cancelar")},
    };
    for (const Expected& e : controls) {
      SCOPED_TRACE(e.name);
      QWidget* w = in<QWidget>(e.name);
      EXPECT_EQ(w->geometry(), e.place);
      QString text;
      // The cast gives null for a widget of another class, so just the matching one of these three
      // lines fills the text. A control of some unexpected class leaves it empty and fails the
      // comparison.
      if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
      if (auto* frame = qobject_cast<QGroupBox*>(w)) text = frame->title();
      if (auto* push = qobject_cast<QPushButton*>(w)) text = push->text();
      EXPECT_EQ(text, e.text);
      EXPECT_EQ(w->font().family(), QStringLiteral("Arial"));
    }
    const QList<QRadioButton*> range = in<QWidget>("Radio_1")->findChildren<QRadioButton*>();
    ASSERT_EQ(range.size(), 2);
    EXPECT_EQ(range[0]->text(), QStringLiteral("Todo"));
    EXPECT_EQ(range[1]->text(), QStringLiteral("P\u00e1ginas"));
    // Read before the dialog is first shown: the end of the range already stands at the job's last
    // page.
    EXPECT_EQ(in<QSpinBox>("Spinner_2")->value(), 6);
    EXPECT_EQ(in<QSpinBox>("Spinner_3")->maximum(), 999);
    EXPECT_EQ(in<QComboBox>("Combo_1")->itemText(2), QStringLiteral("Solo P\u00e1ginas Pares"));
    EXPECT_EQ(in<QCheckBox>("CheckBox_1")->text(), QStringLiteral("Ordenar Copias"));

    openDialog();
    // The dialog is modal: the preview takes no input while it is up, and must be enabled again
    // however the dialog closes.
    EXPECT_FALSE(previewWindow()->isEnabled());
    for (const char* name : {"Label_1", "Label_2", "Label_4", "Spinner_1", "Spinner_2", "Combo_1", "CheckBox_1"}) {
      EXPECT_FALSE(in<QWidget>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(in<QWidget>("Spinner_3")->isEnabled());
    // The range switch.
    chooseRange(2, 5, 2);
    for (const char* name : {"Label_1", "Label_2", "Label_4", "Spinner_1", "Spinner_2", "Combo_1"}) {
      EXPECT_TRUE(in<QWidget>(name)->isEnabled()) << name;
    }
    // The collate box depends on the number of copies alone. Choosing a range must not switch it
    // on while there is one copy.
    EXPECT_FALSE(in<QWidget>("CheckBox_1")->isEnabled());
    // The copies switch: the collate box from two copies on.
    in<QSpinBox>("Spinner_3")->setValue(2);
    EXPECT_TRUE(in<QWidget>("CheckBox_1")->isEnabled());
    in<QSpinBox>("Spinner_3")->setValue(1);
    EXPECT_FALSE(in<QWidget>("CheckBox_1")->isEnabled());
    // Leaves the dialog with a range, three copies and collation chosen, so the second showing has
    // values that differ from the first and can tell what is reset from what is kept.
    in<QSpinBox>("Spinner_3")->setValue(3);
    in<QCheckBox>("CheckBox_1")->setChecked(true);

    // Cancelled, then shown again: all pages, the range fields and the
    // collate box unavailable, the other values as the user left them.
    QTest::keyClick(in<QWidget>("Spinner_3"), Qt::Key_Escape);
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_TRUE(previewWindow()->isEnabled());
    openDialog();
    // Value 1 is the first button, all pages, although the range button was selected when the
    // dialog was cancelled.
    EXPECT_EQ(tk::GETPROPERTY(preview::kPrintDialog, "Radio_1", "Value").number(), 1);
    EXPECT_FALSE(in<QWidget>("Spinner_1")->isEnabled());
    // The box is unavailable here even though three copies are still set and it is still checked:
    // a new showing disables it without looking at the copies field.
    EXPECT_FALSE(in<QWidget>("CheckBox_1")->isEnabled());
    EXPECT_EQ(in<QSpinBox>("Spinner_1")->value(), 2);
    EXPECT_EQ(in<QSpinBox>("Spinner_2")->value(), 5);
    EXPECT_EQ(in<QComboBox>("Combo_1")->currentIndex(), 1);
    EXPECT_EQ(in<QSpinBox>("Spinner_3")->value(), 3);
    EXPECT_TRUE(in<QCheckBox>("CheckBox_1")->isChecked());
    in<QPushButton>("Cancel")->click();
    EXPECT_FALSE(dialog()->isVisible());
    // Focus moves back through the event loop after the window closes, so it is waited for instead
    // of read at once.
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == tki::windowWidget(preview::kPageArea); }));
  });
  EXPECT_TRUE(cupsd.printedFiles().empty()) << "nothing was printed";
}

TEST_F(PrintDialog, ItsCaptionNamesThePrinterInTheNamesOwnScript) {
  const char* const kGreek = "Druck-\xCE\xA9";  // Druck-Ω: no Windows-1252 name
  ASSERT_TRUE(cupsd.addQueue(kGreek, LABELSHEET_TEST_DATA "/preview/a4-203x287-600.ppd",
                             {"media-default=iso_a4_210x297mm"}));
  // The first queue has a plain name, the second a letter outside the single-byte code page. A
  // caption converted through that code page would pass with the first and fail with the second.
  for (const char* queue : {preview_testing::kQueue, kGreek}) {
    SCOPED_TRACE(queue);
    recordJob(1, numberedPage, platform::spooler::DMORIENT_PORTRAIT, queue);
    inPreview([&] {
      openDialog();
      EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("Imprimir \u2014 ") + QString::fromUtf8(queue));
      // The control that says what to print keeps its own words.
      EXPECT_EQ(in<QLabel>("Label_4")->text(), QStringLiteral("Imprimir:"));
    });
    // Each round records a job with a printer context of its own, so this one is released here and
    // the handle zeroed, which leaves no stale handle in the job.
    if (job().printer_dc) platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(PrintDialog, ThePagesGoInOneDocumentInTheOrderOfRangeCopiesAndCollation) {
  struct Case {
    const char* what;
    int pages;
    // Runs once the dialog is open, since it works on the dialog's widgets and a new showing would
    // undo a range chosen earlier.
    std::function<void()> choose;
    std::vector<int> printed;
  };
  const auto copies = [](int n, bool collated) {
    // The inner lambda captures by value because it is called long after copies() has returned and
    // its parameters are gone.
    return [n, collated] {
      in<QSpinBox>("Spinner_3")->setValue(n);
      in<QCheckBox>("CheckBox_1")->setChecked(collated);
    };
  };
  // Odd and even go by the page's own number and not by its place in the range: from 2 to 5, odd
  // gives 3 and 5, though page 2 comes first. Two pages in three copies make six printed pages, 1
  // 2 1 2 1 2 when collated and 1 1 1 2 2 2 when not.
  const Case cases[] = {
      {"all pages", 4, [] {}, {1, 2, 3, 4}},
      {"pages 2 to 5, odd only", 6, [] { chooseRange(2, 5, 2); }, {3, 5}},
      {"pages 2 to 5, even only", 6, [] { chooseRange(2, 5, 3); }, {2, 4}},
      {"3 copies collated", 2, copies(3, true), {1, 2, 1, 2, 1, 2}},
      {"3 copies not collated", 2, copies(3, false), {1, 1, 1, 2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The scheduler keeps the documents of earlier cases, so the count taken here marks where this
    // case's output begins.
    const std::size_t before = cupsd.printedFiles().size();
    recordJob(c.pages, numberedPage);
    inPreview([&] {
      openDialog();
      c.choose();
      in<QPushButton>("Ok")->click();
      EXPECT_FALSE(dialog()->isVisible());
      EXPECT_TRUE(previewWindow()->isEnabled());
      EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::focusWidget() == tki::windowWidget(preview::kPageArea); }));
      EXPECT_TRUE(fs::exists(pageFileOf(1))) << "the pages stay for another print";
    });
    EXPECT_TRUE(services.boxes.empty());
    const std::vector<std::string> printed = printedSince(before);
    if (c.printed.empty()) {
      EXPECT_TRUE(printed.empty());
    } else {
      // Copies are extra pages of the same document, not extra jobs, so one file is expected for
      // three copies too.
      ASSERT_EQ(printed.size(), 1u) << "one document";
      EXPECT_EQ(printedPages(printed[0]), c.printed);
      EXPECT_THAT(run("pdfinfo", {printed[0]}), testing::HasSubstr("TK Print System"));
    }
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

// A range that holds no page prints nothing and says so, the dialog stays
// for another choice, and no job reaches the scheduler's list of jobs; nor
// does a print the user stops.
TEST_F(PrintDialog, ARangeWithoutPagesIsToldAndNoJobReachesTheScheduler) {
  // With "-W all" the listing includes finished jobs as well as waiting ones, so comparing it
  // before and after also catches a job that was created and then cancelled or completed.
  const auto jobs = [&] { return run("lpstat", {"-h", cupsd.server(), "-W", "all", "-o"}); };
  const std::string before = jobs();
  recordJob(6, numberedPage);
  inPreview([&] {
    // From 4 to 2 the range ends before it starts. From 3 to 3 with parity 3, even only, the
    // single page is odd, so nothing is left after the filter.
    for (const auto& [first, last, parity] : {std::tuple{4, 2, 1}, std::tuple{3, 3, 3}}) {
      SCOPED_TRACE(std::to_string(first) + " to " + std::to_string(last));
      // Each round expects exactly one box, so the box of the round before must not be counted.
      services.boxes.clear();
      openDialog();
      chooseRange(first, last, parity);
      in<QPushButton>("Ok")->click();
      ASSERT_EQ(services.boxes.size(), 1u);
      EXPECT_THAT(services.boxes[0].text, testing::HasSubstr("Nothing was printed"));
      EXPECT_TRUE(dialog()->isVisible()) << "the dialog stays for another choice";
      // The dialog is still up and keeps the preview disabled; without closing it the next Ctrl+P
      // would not reach the preview window.
      in<QPushButton>("Cancel")->click();
    }
    services.boxes.clear();
    // The new showing goes back to all six pages, so this print stops because the user cancels its
    // progress and not because the last range was empty. That is why no box is expected.
    services.cancelAfterSteps = 1;
    openDialog();
    in<QPushButton>("Ok")->click();
    EXPECT_TRUE(services.boxes.empty());
  });
  EXPECT_EQ(jobs(), before) << "a job was created";
}

TEST_F(PrintDialog, EnterPrintsAsOkDoes) {
  recordJob(2, numberedPage);
  inPreview([&] {
    openDialog();
    ASSERT_TRUE(waitActive(dialog()));
    // The key goes to a field and not to the Ok button, which shows that Enter works wherever the
    // user happens to be typing.
    QTest::keyClick(in<QWidget>("Spinner_3"), Qt::Key_Return);
    EXPECT_FALSE(dialog()->isVisible());
  });
  const std::vector<std::string> printed = printedSince(0);
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printedPages(printed[0]), (std::vector<int>{1, 2}));
}

TEST_F(PrintDialog, ThePrintedSheetHasItsLinesInPlaceAndFourteenReadableLabels) {
  const std::string picture = services.temp + "BarCode.png";
  // The picture has to exist before the job is recorded, because drawing the sheet reads it from
  // this path.
  barcode::TK_CREATEBARCODE("AB-123", "CODE39", 1, 80, true, picture, barcode::Color{0, 0, 0},
                            barcode::Color{255, 255, 255}, false, false, false);
  recordJob(1, [&](int, platform::gdi::Handle dc) { testing_support::drawLabelSheet(dc, picture); });
  inPreview([&] {
    openDialog();
    in<QPushButton>("Ok")->click();
  });
  const std::vector<std::string> printed = printedSince(0);
  ASSERT_EQ(printed.size(), 1u);
  const std::string raster = services.temp + "sheet";
  // With -singlefile the tool adds no page number to the name, so the result is exactly the given
  // path plus ".png".
  run("pdftoppm", {"-r", "600", "-gray", "-png", "-singlefile", printed[0], raster});
  // The limit is in megabytes and Qt reckons with at least four bytes per pixel: an A4 sheet at
  // 600 dpi is about 4960 by 7016 pixels, some 139 MB.
  QImageReader::setAllocationLimit(1024);  // a 600-dpi sheet is larger than Qt reads by default
  const QImage sheet(QString::fromStdString(raster + ".png"));
  ASSERT_FALSE(sheet.isNull());
  const auto px = [](double mm) { return mm * 600 / 25.4; };
  const auto ink = [&](int x, int y) { return qGray(sheet.pixel(x, y)) < 128; };
  // A line's centre across its run of ink, in sheet pixels.
  const auto centre = [&](double mm, int across, bool horizontal) {
    // The value -1 means no ink yet. The search covers 20 pixels either side of the expected
    // place, about 0.85 mm at 600 dpi, far less than the distance to the next parallel line.
    int first = -1, last = -1;
    for (int at = static_cast<int>(px(mm)) - 20; at <= static_cast<int>(px(mm)) + 20; ++at) {
      if (horizontal ? ink(across, at) : ink(at, across)) {
        if (first < 0) first = at;
        last = at;
      }
    }
    // The 1 is added because a pixel has width: ink in pixels 470 to 473 covers 470.0 to 474.0, so
    // its centre is 472.0.
    return first < 0 ? std::nan("") : (first + last + 1) / 2.0;
  };
  // The sheet's millimetres are the paper's. A place in millimetres becomes
  // whole thousandths of an inch and then whole printer dots, each step
  // truncated: a line may lie up to 1.6 dots before its exact place.
  constexpr double kDots = 1.6;
  expectFrameInPlace(centre, px, kDots);
  int read = 0;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      // The crops start at 30, 65 and so on to 240 mm, 80 mm wide and 14 mm high, and so fall
      // between the frame lines; a line inside the crop could spoil the reading.
      const QRect label(static_cast<int>(px(col)), static_cast<int>(px(30 + 35 * k)),
                        static_cast<int>(px(80)), static_cast<int>(px(20 * 0.7)));
      // The crop ends close to the bars, and a barcode reader needs blank space around them, so
      // white is added before reading.
      const auto code = barcode_testing::readWithZxing(barcode_testing::padWithWhite(sheet.copy(label), 40), "Code39");
      EXPECT_EQ(code, "AB-123") << "row " << k + 1 << ", col " << col;
      read += code == "AB-123";
    }
  }
  EXPECT_EQ(read, 14);
}

// The words of each line of a reader's listing, below its two heading lines.
std::vector<std::vector<std::string>> listing(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  int skipped = 0;
  for (std::string line; std::getline(lines, line);) {
    if (skipped < 2) {
      ++skipped;
      continue;
    }
    // Words are split at white space, so a column whose value holds a space takes up two places.
    // Callers therefore check the row's length and pick the end from which they count.
    std::istringstream words(line);
    rows.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
  }
  return rows;
}

// A printed page of the label sheet rendered by poppler at dpi: every frame
// line where the printer's dots put it, fourteen labels that read the code,
// and bars of pure black and white.
void expectLabelSheet(const std::string& pdf, int page, int dpi, const std::string& scratch) {
  SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
  const std::string raster = scratch + "sheet" + std::to_string(dpi);
  // The same number as first and last page renders that page alone.
  run("pdftoppm", {"-r", std::to_string(dpi), "-gray", "-png", "-singlefile", "-f", std::to_string(page), "-l",
                   std::to_string(page), pdf, raster});
  QImageReader::setAllocationLimit(1024);
  const QImage sheet(QString::fromStdString(raster + ".png"));
  ASSERT_FALSE(sheet.isNull());
  const auto px = [&](double mm) { return mm * dpi / 25.4; };
  const auto ink = [&](int x, int y) { return qGray(sheet.pixel(x, y)) < 128; };
  const auto centre = [&](double mm, int across, bool horizontal) {
    int first = -1, last = -1;
    // The window is 20 pixels at any resolution, so at 300 dpi it reaches about 1.7 mm either
    // side, still well short of the next parallel line.
    for (int at = static_cast<int>(px(mm)) - 20; at <= static_cast<int>(px(mm)) + 20; ++at) {
      if (horizontal ? ink(across, at) : ink(at, across)) {
        if (first < 0) first = at;
        last = at;
      }
    }
    return first < 0 ? std::nan("") : (first + last + 1) / 2.0;
  };
  // Places truncated to whole thousandths of an inch, then to the printer's
  // dots: up to 1.6 dots of 600 dpi before the exact place, and one more
  // pixel of the rendering.
  const double dots = 1.6 * dpi / 600 + (dpi == 600 ? 0 : 1);
  expectFrameInPlace(centre, px, dots);
  int read = 0;
  long grey = 0;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      const QRect label(static_cast<int>(px(col)), static_cast<int>(px(30 + 35 * k)), static_cast<int>(px(80)),
                        static_cast<int>(px(20 * 0.7)));
      const QImage bars = sheet.copy(label);
      read += barcode_testing::readWithZxing(barcode_testing::padWithWhite(bars, 40), "Code39") == "AB-123";
      // The remainder is 0 only for 0 and 255, so each pixel of any other shade adds one. Bars
      // that were scaled with smoothing would still be readable but would show up here.
      for (int y = 0; y < bars.height(); ++y)
        for (int x = 0; x < bars.width(); ++x) grey += qGray(bars.pixel(x, y)) % 255 != 0;
    }
  }
  EXPECT_EQ(read, 14);
  EXPECT_EQ(grey, 0) << "the bars are pure black and white";
}

TEST_F(PrintDialog, ATenPageJobReachesThePrinterWholeAsTextLinesAndOnePicture) {
  const std::string picture = services.temp + "BarCode.png";
  barcode::TK_CREATEBARCODE("AB-123", "CODE39", 1, 80, true, picture, barcode::Color{0, 0, 0},
                            barcode::Color{255, 255, 255}, false, false, false);
  const QImage own(QString::fromStdString(picture));
  recordJob(10, [&](int page, platform::gdi::Handle dc) {
    testing_support::drawLabelSheet(dc, picture);
    // The number goes at 270 mm, below the frame's last line at 265, so it does not disturb the
    // measurements, and it lets printedPages() check the order of otherwise equal sheets.
    print::internal::TK_PRINTER_H_PRINT({.dc = dc, .row = 270, .col = 30, .font_name = "Arial", .font_size = 10,
                                         .text = "Page " + std::to_string(page), .use_font_name = true,
                                         .use_font_size = true});
  });
  inPreview([&] {
    openDialog();
    in<QPushButton>("Ok")->click();
  });
  EXPECT_TRUE(services.boxes.empty());
  const std::vector<std::string> printed = printedSince(0);
  ASSERT_EQ(printed.size(), 1u) << "one document";
  const std::string& pdf = printed[0];
  EXPECT_EQ(printedPages(pdf), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_THAT(run("pdftotext", {"-f", "1", "-l", "1", pdf, "-"}), testing::HasSubstr("Caja de tornillos M4"))
      << "the descriptions are text";

  // The barcode picture: one image for the 140 labels, at its own size,
  // not JPEG, not interpolated.
  const auto images = listing(run("pdfimages", {"-list", pdf}));
  // Fourteen labels on each of ten pages. The tool lists every use of an image, so sharing is
  // proved by the object number below and not by this count.
  ASSERT_EQ(images.size(), 140u);
  for (const auto& image : images) {
    ASSERT_GE(image.size(), 11u);
    // Places 3 and 4 are the width and height in pixels, 8 the encoding, 9 the interpolation and
    // 10 the object number. Equal object numbers mean the picture is stored once and drawn 140
    // times.
    EXPECT_EQ(image[3] + "x" + image[4], std::to_string(own.width()) + "x" + std::to_string(own.height()));
    EXPECT_EQ(image[8], "image") << "not JPEG";
    EXPECT_EQ(image[9], "no") << "not interpolated";
    EXPECT_EQ(image[10], images[0][10]) << "one image";
  }
  // The fonts: embedded subsets, named as subsets.
  const auto fonts = listing(run("pdffonts", {pdf}));
  ASSERT_FALSE(fonts.empty());
  for (const auto& font : fonts) {
    ASSERT_GE(font.size(), 7u);
    // A PDF marks a subset font with six capital letters and a plus sign before its name.
    EXPECT_THAT(font[0], testing::MatchesRegex("[A-Z]{6}\\+.+"));
    // Counted from the end because a font type such as "Type 1C" contains a space and shifts the
    // columns after it. The last five words are embedded, subset, unicode and the two parts of the
    // object number.
    EXPECT_EQ(font[font.size() - 5], "yes") << font[0] << " embedded";
    EXPECT_EQ(font[font.size() - 4], "yes") << font[0] << " a subset";
  }
  EXPECT_EQ(barcode_testing::runProgram("qpdf", {"--check", pdf}).status, 0);

  // The first and last pages are measured at 600 dpi to show that the drawing does not drift
  // through the job; the 300 dpi pass checks the bars and lines at half that resolution.
  expectLabelSheet(pdf, 1, 600, services.temp);
  expectLabelSheet(pdf, 10, 600, services.temp);
  expectLabelSheet(pdf, 1, 300, services.temp);
}

TEST_F(PrintDialog, ALongPrintShowsItsProgressAndACancelSendsNoJob) {
  recordJob(5, numberedPage);
  services.cancelAfterSteps = 2;
  const std::size_t before = cupsd.printedFiles().size();
  inPreview([&] {
    openDialog();
    in<QPushButton>("Ok")->click();
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_TRUE(previewWindow()->isEnabled());
    EXPECT_TRUE(services.boxes.empty()) << "a print the user stopped is no failure";
    ASSERT_EQ(services.progressRequests.size(), 1u);
    // One step for each page to print.
    EXPECT_EQ(services.progressRequests[0].steps, 5);
    EXPECT_EQ(services.progressRequests[0].cancelText, "Cancelar");
    // The two labels match the two steps allowed before the cancel. Here the accented letter is a
    // single byte, not UTF-8.
    EXPECT_EQ(services.progressLabels, (std::vector<std::string>{"P\xE1gina 1 de 5", "P\xE1gina 2 de 5"}));
    EXPECT_EQ(services.progressOpen, 0);
    EXPECT_TRUE(printedSince(before).empty()) << "no job reaches the printer";

    // The printer takes the next print whole.
    services.cancelAfterSteps.reset();
    openDialog();
    in<QPushButton>("Ok")->click();
    // The same starting count still serves: the cancelled print added no file, so exactly one
    // document is expected.
    const std::vector<std::string> printed = printedSince(before);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printedPages(printed[0]), (std::vector<int>{1, 2, 3, 4, 5}));
  });
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(PrintDialog, AShortPrintShowsNoProgress) {
  recordJob(3, numberedPage);
  inPreview([&] {
    openDialog();
    in<QPushButton>("Ok")->click();
  });
  EXPECT_TRUE(services.progressRequests.empty());
  EXPECT_EQ(printedSince(0).size(), 1u);
}

TEST_F(PrintDialog, AGoneSchedulerIsReportedAndThePreviewKeepsItsPages) {
  recordJob(2, numberedPage);
  inPreview([&] {
    // The scheduler stops only after the job is recorded and the preview is up, so the failure
    // falls in the printing itself.
    cupsd.stop();
    openDialog();
    in<QPushButton>("Ok")->click();
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].title, "Error!");
    EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
    EXPECT_THAT(services.boxes[0].text,
                testing::StartsWith("Printing Failed! The pages were not printed on A4Narrow600: "));
    // The text must be longer than its fixed beginning, so that some reason follows the colon.
    EXPECT_GT(services.boxes[0].text.size(), std::string("Printing Failed! The pages were not printed on A4Narrow600: ").size());
    EXPECT_TRUE(tk::ISWINDOWDEFINED(preview::kPreviewWindow));
    EXPECT_TRUE(previewWindow()->isEnabled());
    // Unlike a range without pages, a failed print closes the dialog; the preview and its page
    // files remain, so the user can print again.
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_TRUE(fs::exists(pageFileOf(1)));
    EXPECT_TRUE(fs::exists(pageFileOf(2)));
  });
}

// On a machine without printers the built-in printer writes a PDF: the
// user is told where, by its name.
TEST_F(PrintDialog, TheBuiltInPrintersFileIsNamedInABox) {
  cupsd.stop();
  // HOME stays redirected until the test ends, so the print and the later builtinPrinterFolder()
  // call see the same home, and the PDF is written under the test's own folder.
  const testing_support::ScopedEnv home("HOME", services.temp + "home");
  recordJob(2, numberedPage, platform::spooler::DMORIENT_PORTRAIT, platform::spooler::kBuiltinPrinterName);
  inPreview([&] {
    openDialog();
    in<QPushButton>("Ok")->click();
  });
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_TRUE(services.boxes[0].utf8);
  EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Information);
  const std::string folder = platform::spooler::builtinPrinterFolder();
  const std::size_t at = services.boxes[0].text.find(folder + "/labelsheet-");
  ASSERT_NE(at, std::string::npos) << services.boxes[0].text;
  // Takes everything from the folder to the end of the message as the path, so the message must
  // end with the file name.
  const std::string file = services.boxes[0].text.substr(at);
  EXPECT_EQ(printedPages(file), (std::vector<int>{1, 2}));
}

TEST_F(PrintDialog, TheJobDataGoesToTheVariableTheJobNames) {
  // Declared before printing, as a missing variable ends the program. The three spellings,
  // aJobData, AJOBDATA and ajobdata, show that letter case does not matter in the name.
  print::declareJobDataVariable("aJobData");
  recordJob(1, numberedPage);
  job().job_data_var = "AJOBDATA";
  inPreview([&] {
    openDialog();
    in<QPushButton>("Ok")->click();
  });
  const print::JobData* data = print::jobDataVariable("ajobdata");
  ASSERT_TRUE(data);
  // A job number that was never set counts as 0 and fails here.
  EXPECT_GT(data->job_started.value_or(0), 0);
  EXPECT_EQ(data->job_started, job().job_started);
  EXPECT_EQ(data->printer_name, preview_testing::kQueue);
  // The variable lives outside the fixture, so it is released by hand; data must not be used after
  // this.
  print::releaseJobDataVariable("aJobData");
}

TEST_F(PrintDialog, AJobDataVariableThatDoesNotExistEndsTheProgram) {
  // The statement runs in a child process, so ending the program does not end the test run. The
  // exit status is 0, the same as for a normal end, so it is the message on standard error that
  // identifies the cause.
  EXPECT_EXIT(
      {
        dieQuietly();
        services.temp = std::getenv(kDeathFolder);  // the page files go where the parent cleans up
        recordJob(1, numberedPage);
        job().job_data_var = "Missing";
        inPreview([] {
          openDialog();
          in<QPushButton>("Ok")->click();
        });
        std::fputs("carried on\n", stderr);
      },
      testing::ExitedWithCode(0),
      "START PRINTDOC STOREJOBDATA: Missing VarMem must be declared Public or Private\\. Program Terminated");
}

}  // namespace
