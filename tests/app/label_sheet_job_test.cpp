// The label sheet job against a private cupsd: the page recorded for the
// default printer, played at 300 dpi and judged by its ink and by an
// independent barcode reader; and the job without a usable printer.

#include <QImage>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "app/barcode_image_job.h"
#include "app/label_sheet_job.h"
#include "app/main_window.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "print/job.h"
#include "preview/preview.h"
#include "print/texts.h"
#include "readers.h"
#include "support/failing_folders.h"
#include "support/private_cupsd.h"
#include "toolkit_testing.h"

namespace {

namespace fs = std::filesystem;
namespace gdi = platform::gdi;
namespace emf = platform::emf;

constexpr int kDpi = 300;
constexpr const char* kQueue = "A4Margins600";

double px(double mm) { return mm * kDpi / 25.4; }

// Runs the button's job. While its preview is open (when it opens),
// whileOpen runs; then the preview is closed as the user closes it. True
// when the preview opened.
bool imprime(const std::function<void()>& whileOpen = {}) {
  bool opened = false;
  QTimer inPreview;
  inPreview.setSingleShot(true);
  QObject::connect(&inPreview, &QTimer::timeout, [&] {
    opened = toolkit::ISWINDOWDEFINED(preview::kPreviewWindow);
    if (whileOpen) whileOpen();
    if (opened) preview::internal::TK_PRINTER_PREVIEWCLOSE();
  });
  inPreview.start(0);
  app::IMPRIME();
  return opened;
}

class LabelSheetJob : public toolkit_testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    ASSERT_TRUE(cupsd.running());
    ASSERT_TRUE(cupsd.addQueue(kQueue, testing_support::genericPdfPpd(), {"media-default=iso_a4_210x297mm"}));
    previous_ = fs::current_path();
    fs::current_path(services.temp);
    app::applyStartUpSettings();
    app::defineMainWindow();
    show({"Win_1"});
  }
  void TearDown() override {
    fs::current_path(previous_);
    if (job().printer_dc) gdi::DeleteDC(job().printer_dc);
    ToolkitTest::TearDown();
  }
  static toolkit::PrintJobState& job() { return toolkit::internal::TK_SYSDATA.print_job; }

  void typeInto(const char* name, const QString& text) {
    auto* box = static_cast<QLineEdit*>(control("Win_1", name));
    box->clear();
    box->setFocus();
    type(box, text);
  }
  std::string pageFile() const {
    return services.temp + print::pageFileName(job().job_stamp.value_or("?"), 1);
  }


  // The page file played onto a white A4 sheet at 300 dpi, its printable
  // area placed where the printer has it.
  QImage playedSheet() {
    emf::MetaFile page(emf::GetEnhMetaFileW(pageFile()));
    EXPECT_TRUE(page);
    const gdi::Handle dc = gdi::CreateCompatibleDC(0);
    const gdi::Handle bitmap = gdi::CreateDIBSection24(2480, 3508);
    const gdi::Handle old = gdi::SelectObject(dc, bitmap);
    gdi::FillRect(dc, {0, 0, 2480, 3508}, gdi::GetStockObject(gdi::WHITE_BRUSH));
    // 6.35 mm and 12.70 mm of margin; the printable area of 4661 x 6416
    // printer pixels is half as many here.
    EXPECT_TRUE(emf::PlayEnhMetaFile(dc, page.get(), {75, 150, 75 + 2331, 150 + 3208}));
    QImage sheet = gdi::bitmapImage(bitmap)->copy();
    gdi::SelectObject(dc, old);
    gdi::DeleteDC(dc);
    gdi::DeleteObject(bitmap);
    return sheet;
  }

  testing_support::PrivateCupsd cupsd;
  fs::path previous_;
};

bool ink(const QImage& image, int x, int y) { return qGray(image.pixel(x, y)) < 128; }

// The middle of the dark run that crosses the line near expected, along a
// column (horizontal lines) or a row (vertical ones), in sheet coordinates
// (pixel n covers n to n + 1); NaN when none.
double lineCentre(const QImage& image, double expected, int across, bool horizontal) {
  int first = -1, last = -1;
  for (int at = static_cast<int>(expected) - 12; at <= static_cast<int>(expected) + 12; ++at) {
    if (horizontal ? ink(image, across, at) : ink(image, at, across)) {
      if (first < 0) first = at;
      last = at;
    }
  }
  return first < 0 ? std::nan("") : (first + last + 1) / 2.0;
}

bool anyInk(const QImage& image, double top, double left, double bottom, double right) {
  for (int y = static_cast<int>(px(top)); y < static_cast<int>(px(bottom)); ++y)
    for (int x = static_cast<int>(px(left)); x < static_cast<int>(px(right)); ++x)
      if (ink(image, x, y)) return true;
  return false;
}

TEST_F(LabelSheetJob, TheSheetHasItsFrameFourteenBarcodesAndTheDescription) {
  ASSERT_TRUE(cupsd.setDefault(kQueue));
  typeInto("DESC", "  Tornillo M6 x 20  ");
  typeInto("COD", "ab-123");
  QImage sheet;
  // The page is read while the preview shows it: closing deletes it.
  EXPECT_TRUE(imprime([&] {
    ASSERT_TRUE(fs::exists(pageFile()));
    sheet = playedSheet();
  }));
  EXPECT_FALSE(fs::exists(pageFile()));
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(job().page_count, 1);
  EXPECT_EQ(job().job_name, "TK Print System");
  EXPECT_EQ(job().job_data_var, "");
  EXPECT_NE(job().printer_dc, 0);
  EXPECT_EQ(job().current_dc, job().printer_dc);
  EXPECT_EQ(job().printer_name, kQueue);
  // The preview loaded the texts of the program's language.
  EXPECT_EQ(job().print_messages, print::printMessagesFor("ES"));

  ASSERT_FALSE(sheet.isNull());
  sheet.save(QString::fromLatin1(LABELSHEET_BINARY_DIR "/label_sheet_page.png"));

  // Horizontal lines at 20, 55, ..., 265 mm, measured at 60 mm from the
  // left edge (between a label's text and the middle line) and at 150 mm.
  for (int row = 0; row <= 7; ++row) {
    const double mm = row == 0 ? 20 : 55 + 35 * (row - 1);
    for (double col : {12.0, 150.0}) {
      const double at = lineCentre(sheet, px(mm), static_cast<int>(px(col)), true);
      EXPECT_NEAR(at, px(mm), 1.0) << "line at " << mm << " mm, col " << col;
    }
  }
  // Vertical lines at 10, 105 and 200 mm, measured in every row's gap.
  for (double mm : {10.0, 105.0, 200.0}) {
    for (double row : {22.0, 57.0, 262.0}) {
      const double at = lineCentre(sheet, px(mm), static_cast<int>(px(row)), false);
      EXPECT_NEAR(at, px(mm), 1.0) << "line at " << mm << " mm, row " << row;
    }
  }
  // Nothing beyond the frame.
  EXPECT_FALSE(anyInk(sheet, 5, 5, 19, 205));
  EXPECT_FALSE(anyInk(sheet, 266, 5, 290, 205));

  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      SCOPED_TRACE("row " + std::to_string(k + 1) + ", col " + std::to_string(col));
      const double textRow = 25 + 35 * k, imageRow = 30 + 35 * k;
      // The description starts at its corner: ink just below and right of
      // it, none just above or left of it.
      EXPECT_TRUE(anyInk(sheet, textRow, col, textRow + 3.5, col + 3));
      EXPECT_FALSE(anyInk(sheet, textRow - 3.5, col - 3, textRow - 0.3, col + 40));
      EXPECT_FALSE(anyInk(sheet, textRow, col - 3, textRow + 3.5, col - 0.3));
      // The bars of the stretched picture: its top 70 % (the code's text
      // is below them), with a white border as a label gives it.
      const QRect box(static_cast<int>(px(col)) + 1, static_cast<int>(px(imageRow)) + 1,
                      static_cast<int>(px(80)) - 2, static_cast<int>(px(20) * 0.7));
      EXPECT_EQ(barcode_testing::readWithZxing(barcode_testing::padWithWhite(sheet.copy(box), 20), "Code39"),
                "AB-123");
      // The box ends at 80 x 20 mm: white to its right and below it.
      EXPECT_FALSE(anyInk(sheet, imageRow, col + 80.5, imageRow + 20, col + 89));
      EXPECT_FALSE(anyInk(sheet, imageRow + 20.5, col, imageRow + 24.5, col + 80));
    }
  }
}

TEST_F(LabelSheetJob, WithoutAUsablePrinterTheUserSeesOneBoxAndNothingIsRecorded) {
  struct Case { const char* what; const char* printer; };
  for (Case c : {Case{"a default naming a missing queue", "NoSuchQueue"}}) {
    SCOPED_TRACE(c.what);
    ::setenv("PRINTER", c.printer, 1);
    typeInto("DESC", "Caja");
    typeInto("COD", "42");
    EXPECT_FALSE(imprime());
    ::unsetenv("PRINTER");
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "Printer Configuration Failed! (001)");
    EXPECT_EQ(services.boxes[0].title, "Error!");
    EXPECT_EQ(job().printer_dc, 0);
    EXPECT_FALSE(fs::exists(pageFile()));  // no page is recorded for a preview that cannot open
    EXPECT_FALSE(toolkit::ISWINDOWDEFINED("_TK_PRINTER_SHOWPREVIEW"));
  }
}

// Run from a folder that cannot be written: the barcode picture cannot be
// made, the user is told, and no sheet of labels without barcodes is
// recorded (nor printed from the old picture the folder holds).
TEST_F(LabelSheetJob, RunFromAFolderThatCannotBeWrittenTheJobStopsBeforeAnyPage) {
  testing_support::ReadOnlyFolder folder(services.temp, "read-only",
                                         {{app::kBarcodeImageFile, "an earlier picture"}});
  folder.record();
  fs::current_path(folder.path());
  typeInto("DESC", "Caja");
  typeInto("COD", "42");
  app::IMPRIME();
  fs::current_path(services.temp);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
  EXPECT_EQ(services.boxes[0].text.rfind(app::kBarcodeImageNotWritten, 0), 0u) << services.boxes[0].text;
  EXPECT_EQ(job().page_count, std::nullopt);
  EXPECT_EQ(job().printer_name, "");
  for (const auto& entry : fs::directory_iterator(services.temp))
    EXPECT_EQ(entry.path().filename(), "read-only") << "the job recorded " << entry.path();
}

// A list the window refuses is told in one box, in Spanish as the rest of
// the window, naming the file as its name is, in whatever script.
TEST_F(LabelSheetJob, AListRefusedIsToldInOneSpanishBoxNamingTheFileAsItIs) {
  const std::string file = services.temp + "\xE5\x9C\xA8\xE5\xBA\x93.csv";  // 在库.csv
  std::ofstream(file, std::ios::binary) << "Caja;A1\nTubo;a*\n";
  app::showLabelList(file);
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_TRUE(services.boxes[0].utf8);
  EXPECT_EQ(services.boxes[0].title, "ERROR");
  EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
  EXPECT_EQ(services.boxes[0].text,
            file + ", l\xC3\xADnea 2, columna 2 (c\xC3\xB3" "digo): el c\xC3\xB3" "digo \"A*\" no se puede dibujar en "
            "Code 39, que admite 0-9, A-Z, espacio y - . $ / + %\n" + file + ": 1 fila es incorrecta");

  app::showLabelList(services.temp + "missing.csv");
  ASSERT_EQ(services.boxes.size(), 2u);
  EXPECT_EQ(services.boxes[1].text, "No se puede leer la lista " + services.temp + "missing.csv: no existe ese archivo");
  EXPECT_FALSE(toolkit::ISWINDOWDEFINED(preview::kPreviewWindow)) << "nothing of a refused list is shown";
}

TEST_F(LabelSheetJob, ThePrintersOwnCopiesAndCollateStayInForce) {
  ASSERT_TRUE(cupsd.addQueue("Copies3", testing_support::genericPdfPpd(),
                             {"media-default=iso_a4_210x297mm", "copies-default=3",
                              "multiple-document-handling-default=separate-documents-collated-copies"}));
  ASSERT_TRUE(cupsd.setDefault("Copies3"));
  typeInto("COD", "7");
  EXPECT_TRUE(imprime());
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(job().copies, 3);
  EXPECT_EQ(job().collate, 1);
}

TEST(LabelSheetJobBuiltin, WithNoServerTheBuiltinPrinterTakesThePage) {
  toolkit_testing::EchoingServices services;
  testing_support::PrivateCupsd cupsd;
  ASSERT_TRUE(cupsd.running());
  cupsd.stop();
  const fs::path previous = fs::current_path();
  fs::current_path(services.temp);
  toolkit::INIT();
  app::applyStartUpSettings();
  app::defineMainWindow();
  toolkit::internal::ACTIVATEWINDOW({"Win_1"}, {.nowait = true});
  toolkit::PrintJobState& job = toolkit::internal::TK_SYSDATA.print_job;
  bool recorded = false;
  EXPECT_TRUE(imprime([&] { recorded = fs::exists(services.temp + print::pageFileName(*job.job_stamp, 1)); }));
  EXPECT_TRUE(recorded);
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(job.printer_name, "PDF");
  EXPECT_NE(job.printer_dc, 0);
  EXPECT_EQ(gdi::GetDeviceCaps(job.printer_dc, gdi::LOGPIXELSX), 300);
  gdi::DeleteDC(job.printer_dc);
  job.printer_dc = 0;
  fs::current_path(previous);
  toolkit::internal::releaseAll();
}

}  // namespace
