// Saving the pages: the save dialog as asked, the format by the extension,
// the files' names, pictures whose fourteen labels read, byte copies of the
// page files, one PDF of the drawing's true size, the PDF writer's words,
// and saves that cannot be completed.

#include <QImage>
#include <QImageReader>

#include <gmock/gmock.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "barcode/pictures.h"
#include "platform/emf/emf.h"
#include "platform/gdi/gdi.h"
#include "platform/text/cp1252.h"
#include "preview/pdf_writer.h"
#include "preview_testing.h"
#include "readers.h"
#include "support/failing_folders.h"
#include "support/label_sheet_scene.h"

namespace {

namespace fs = std::filesystem;
namespace tk = toolkit;
namespace pvi = preview::internal;
using preview_testing::PreviewTest;

// An unopened file gives an empty string, so a comparison with known text fails for a missing file
// just as it does for a changed one. Binary mode keeps the bytes as they are on disk.
std::string bytesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a freshly drawn "AB-123" Code 39 picture and an existing folder to save into. The
// usual order is recordSheets first, then saves inside inPreview, because the save functions take
// no job and work on the one that is current.
class SavePages : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    picture = services.temp + "BarCode.png";
    barcode::TK_CREATEBARCODE("AB-123", "CODE39", 1, 80, true, picture, barcode::Color{0, 0, 0},
                              barcode::Color{255, 255, 255}, false, false, false);
    out = services.temp + "out/";
    fs::create_directories(out);
  }
  // The callback ignores its page argument and draws the same sheet each time, so one set of label
  // positions serves for every page a test looks at.
  void recordSheets(int pages) {
    recordJob(pages, [this](int, platform::gdi::Handle dc) { testing_support::drawLabelSheet(dc, picture); });
  }
  // Saves as name (the dialog's answer) inside an open preview.
  void save(const std::string& name) {
    // The answer has to be queued before the call, as the dialog takes it from saveAnswers while
    // the save runs. When that queue is empty the dialog counts as cancelled, which is how several
    // tests end a save.
    services.saveAnswers.push_back(name);
    pvi::TK_PRINTER_SAVEPAGES();
  }
  // The labels of a picture of a page that read "AB-123". The picture holds
  // the whole printable area (203 x 287 mm, from 3.5 and 5 mm of the
  // sheet's corner), scaled to its size.
  static int readableLabels(const QImage& page) {
    // Pixels per millimetre are taken from the picture itself, so the same check works at any
    // resolution. A page 4795 pixels wide gives about 23.62; the label at column 15 then starts at
    // 11.5 mm, pixel 271, and its 80 mm come to 1889 pixels.
    const double sx = page.width() / 203.0, sy = page.height() / 287.0;
    int read = 0;
    for (int k = 0; k < 7; ++k) {
      for (double col : {15.0, 110.0}) {
        const QRect label(static_cast<int>((col - 3.5) * sx), static_cast<int>((30 + 35 * k - 5) * sy),
                          static_cast<int>(80 * sx), static_cast<int>(14 * sy));
        // The comparison adds 1 for a label that reads and 0 for one that does not, so seven rows
        // of two columns give at most 14. The cut-out starts at the label's own corner, and white
        // is added around it because a Code 39 reader needs a quiet zone beside the bars.
        read += barcode_testing::readWithZxing(barcode_testing::padWithWhite(page.copy(label), 40), "Code39") ==
                "AB-123";
      }
    }
    return read;
  }

  // Path of the barcode picture, which drawLabelSheet places on the sheets.
  std::string picture;
  // Folder the tests save into. It ends in a slash, so file names are simply appended.
  std::string out;
};

TEST_F(SavePages, TheDialogOffersTheSevenTypesAndStartsFromThePresets) {
  struct Case {
    const char* what;
    std::optional<std::string> defaultName;
    std::string folder, file;
    int type;
  };
  // The expected type is a position counted from 1 in the list of types below: ".png" chooses the
  // sixth, and no extension leaves the first, PDF. A known extension is also taken off the name
  // offered, so "shelf.png" appears as "shelf".
  const Case cases[] = {
      {"no preset", std::nullopt, "", "TK_PrintFile", 1},
      {"a preset picture name", std::string("/srv/labels/shelf.png"), "/srv/labels/", "shelf", 6},
      {"a preset without extension", std::string("/srv/labels/shelf"), "/srv/labels/", "shelf", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    services.saveRequests.clear();
    recordSheets(1);
    job().save_default_name = c.defaultName;
    inPreview([&] { pvi::TK_PRINTER_SAVEPAGES(); });  // cancelled: no answer
    ASSERT_EQ(services.saveRequests.size(), 1u);
    const platform::SaveDialogRequest& r = services.saveRequests[0];
    const std::vector<std::pair<std::string, std::string>> types{
        {"PDF", "*.pdf"}, {"BMP", "*.bmp"}, {"JPG", "*.jpg"}, {"GIF", "*.gif"},
        {"TIF", "*.tif"}, {"PNG", "*.png"}, {"EMF", "*.emf"}};
    EXPECT_EQ(r.types, types);
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.folder, c.folder);
    EXPECT_EQ(r.fileName, c.file);
    EXPECT_EQ(r.typeIndex, c.type);
    EXPECT_EQ(r.defaultExtension, std::optional<std::string>(""));
    // The dialog can only ask about the name typed: the program asks itself
    // about the files it writes.
    EXPECT_FALSE(r.confirmOverwrite);
    EXPECT_TRUE(services.boxes.empty());
    // The next case records a job of its own, so this one's device context is deleted here and the
    // handle zeroed, leaving no deleted handle behind in the job.
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(SavePages, TheExtensionChoosesTheFormatAndNamesTheFiles) {
  struct Case {
    const char* chosen;
    std::vector<std::string> written;  // in out/
    const char* box;                   // "" none
  };
  // The extension is matched without regard to case and written in capitals, while the base name
  // keeps the case typed. Pictures and EMF get one numbered file a page, a PDF is a single file
  // without a number, and a name without extension becomes a PDF. An extension outside the seven
  // is refused with a box and writes nothing, even ".jpeg", since only "JPG" is in the list.
  const Case cases[] = {
      {"labels.png", {"labels_0001.PNG", "labels_0002.PNG"}, ""},
      {"Labels.PNG", {"Labels_0001.PNG", "Labels_0002.PNG"}, ""},
      {"labels.emf", {"labels_0001.EMF", "labels_0002.EMF"}, ""},
      {"labels", {"labels.PDF"}, ""},
      {"labels.jpeg", {}, "Invalid File Extension: .JPEG"},
      {"labels.txt", {}, "Invalid File Extension: .TXT"},
  };
  recordSheets(2);
  inPreview([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.chosen);
      // The whole folder listing is compared below, so nothing may remain from the case before.
      fs::remove_all(out);
      fs::create_directories(out);
      services.boxes.clear();
      save(out + c.chosen);
      std::vector<std::string> written;
      for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename().string());
      // A directory iterator promises no order, so the names are sorted before they are compared
      // with the expected list.
      std::sort(written.begin(), written.end());
      EXPECT_EQ(written, c.written);
      if (*c.box) {
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_EQ(services.boxes[0].text, c.box);
        EXPECT_EQ(services.boxes[0].title, "ERROR");
        EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
      } else {
        EXPECT_TRUE(services.boxes.empty());
      }
    }
    // Cancelled: nothing.
    fs::remove_all(out);
    fs::create_directories(out);
    pvi::TK_PRINTER_SAVEPAGES();
    EXPECT_TRUE(fs::is_empty(out));
  });
}

// The printable area of a page file in its reference device's pixels: what
// the page holds, at the printer's resolution.
QSize printableArea(const std::string& pageFile) {
  // A page that cannot be opened, or has no readable header, yields a default QSize of -1 x -1,
  // which equals no real area, so the caller's comparison fails.
  const platform::emf::MetaFile page(platform::emf::GetEnhMetaFileW(pageFile));
  platform::emf::EnhMetaHeader header;
  if (!page || !platform::emf::GetEnhMetaFileHeader(page.get(), header)) return {};
  return {header.deviceWidth, header.deviceHeight};
}

// The resolution a picture file states, as ImageMagick reads it: "600 600".
std::string statedResolution(const std::string& file) {
  std::istringstream read(
      barcode_testing::runProgram("identify", {"-units", "PixelsPerInch", "-format", "%x %y", file}).out);
  // Output that does not begin with numbers leaves both values at 0 and gives "0 0", which no test
  // expects.
  double x = 0, y = 0;
  read >> x >> y;
  return std::to_string(std::lround(x)) + " " + std::to_string(std::lround(y));
}

TEST_F(SavePages, EveryFormatHoldsThePrintableAreaAtThePrintersResolutionWithItsFourteenReadableLabels) {
  // The limit is in megabytes and static, so it stays raised for the rest of the process. A page
  // here has about 32.5 million pixels, some 130 MB at four bytes each.
  QImageReader::setAllocationLimit(1024);  // pages of a 600-dpi printer
  recordSheets(2);
  inPreview([&] {
    const QSize area = printableArea(pageFileOf(1));
    const int dpi = platform::gdi::GetDeviceCaps(job().printer_dc, platform::gdi::LOGPIXELSX);
    // An ASSERT inside the lambda leaves only the lambda: the preview ends as usual and the checks
    // after inPreview still run. The pixel sizes below hold for 600 dpi only, hence the hard stop
    // here: 203 / 25.4 * 600 is 4795.3, and 287 / 25.4 * 600 is 6779.5, rounded to 6780.
    ASSERT_EQ(dpi, 600);
    // 203 x 287 mm at 600 dpi, the whole page unstretched (the bounds of
    // the drawing are some 5 % narrower and 11 % lower).
    ASSERT_EQ(area, QSize(4795, 6780));
    for (const char* extension : {"png", "bmp", "tif", "gif", "jpg"}) {
      SCOPED_TRACE(extension);
      save(out + "labels." + extension);
      const std::string upper = platform::text::toUpper(extension);
      for (int page : {1, 2}) {
        const std::string file = out + "labels_000" + std::to_string(page) + "." + upper;
        const QImage saved(QString::fromStdString(file));
        ASSERT_FALSE(saved.isNull()) << "page " << page;
        EXPECT_EQ(saved.size(), area) << "page " << page;
        if (upper != "GIF") {  // GIF has no resolution to state
          // Qt keeps whole dots per metre, so 600 dpi comes back as 23622, and 23622 * 0.0254 is
          // 599.9988. Without rounding the comparison would fail.
          EXPECT_EQ(std::lround(saved.dotsPerMeterX() * 0.0254), dpi);
          EXPECT_EQ(std::lround(saved.dotsPerMeterY() * 0.0254), dpi);
          EXPECT_EQ(statedResolution(file), "600 600");
        }
        EXPECT_EQ(readableLabels(saved), 14) << "page " << page;
      }
    }
    // TIFF compressed without loss: a page is not its 97 MB of pixels.
    EXPECT_THAT(barcode_testing::runProgram("identify", {"-format", "%C", out + "labels_0001.TIF"}).out,
                testing::AnyOf("LZW", "Zip"));
    EXPECT_LT(fs::file_size(out + "labels_0001.TIF"), 4u << 20);
    save(out + "labels.emf");
    // EMF is the page file's own format, so the saved files must match the recorded pages byte for
    // byte and not merely look the same.
    EXPECT_EQ(bytesOf(out + "labels_0001.EMF"), bytesOf(pageFileOf(1)));
    EXPECT_EQ(bytesOf(out + "labels_0002.EMF"), bytesOf(pageFileOf(2)));
  });
  EXPECT_TRUE(services.boxes.empty());
}

// The question must depend on the names that will be written, not on the one typed. With two pages
// "labels.png" stands for labels_0001.PNG and labels_0002.PNG, so a user's "fresh.png" is in no
// danger when "fresh.png" is typed. The cases need a file system that tells x.pdf from x.PDF.
TEST_F(SavePages, TheUserIsAskedAboutTheFilesReallyWrittenAndNoReplacesNothing) {
  struct Case {
    const char* typed;
    std::vector<std::string> there;  // the user's files in out/
    std::vector<std::string> asked;  // the files the question names; none: no question
  };
  const Case cases[] = {
      // Names differ by case: x.PDF is written beside the user's x.pdf.
      {"x.pdf", {"x.pdf"}, {}},
      {"y.pdf", {"y.PDF"}, {"y.PDF"}},
      {"labels.png", {"labels_0001.PNG"}, {"labels_0001.PNG"}},
      {"labels.png", {"labels_0001.PNG", "labels_0002.PNG"}, {"labels_0001.PNG", "labels_0002.PNG"}},
      {"labels.emf", {"labels_0002.EMF", "labels.emf"}, {"labels_0002.EMF"}},
      {"fresh.png", {"fresh.png"}, {}},
  };
  recordSheets(2);
  inPreview([&] {
    for (const Case& c : cases) {
      for (const platform::BoxAnswer answer : {platform::BoxAnswer::No, platform::BoxAnswer::Yes}) {
        SCOPED_TRACE(std::string(c.typed) + (answer == platform::BoxAnswer::Yes ? " Yes" : " No"));
        fs::remove_all(out);
        fs::create_directories(out);
        // Each file holds its own name, so a file that was overwritten or exchanged with another
        // shows up when its text is compared.
        for (const std::string& file : c.there) std::ofstream(out + file) << "the user's " << file;
        services.boxes.clear();
        // The queue is assigned, not appended to: an answer left unused by a case without a
        // question must not reach the next one.
        services.answers = {answer};
        save(out + c.typed);
        const std::vector<std::string> written = preview::savedFiles(out + c.typed, 2);
        if (c.asked.empty()) {
          EXPECT_TRUE(services.boxes.empty());
          for (const std::string& file : c.there) EXPECT_EQ(bytesOf(out + file), "the user's " + file);
          for (const std::string& file : written) EXPECT_TRUE(fs::exists(file)) << file;
          continue;
        }
        ASSERT_EQ(services.boxes.size(), 1u);
        const platform::MessageBoxRequest& question = services.boxes[0];
        EXPECT_EQ(question.buttons, platform::BoxButtons::YesNo);
        EXPECT_EQ(question.title, "Guardar como");
        for (const std::string& file : c.asked) EXPECT_THAT(question.text, testing::HasSubstr(out + file));
        for (const std::string& file : c.there) {
          // A file counts as named only when its full path is followed by a line end or a space,
          // so a path that merely begins a longer one does not match.
          const bool named = question.text.find(out + file + "\r") != std::string::npos ||
                             question.text.find(out + file + " ") != std::string::npos;
          // Checked both ways: files at risk must be in the question and the others must not. For
          // "labels.emf" the question names labels_0002.EMF but not the user's labels.emf, which
          // the save does not touch.
          EXPECT_EQ(named, std::find(c.asked.begin(), c.asked.end(), file) != c.asked.end()) << file;
        }
        // After No the dialog opens again, finds no second answer queued and counts as cancelled,
        // which ends the save. Unchanged contents together with an unchanged number of entries
        // show that nothing was written.
        if (answer == platform::BoxAnswer::No) {
          for (const std::string& file : c.there) EXPECT_EQ(bytesOf(out + file), "the user's " + file);
          std::size_t entries = 0;
          for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++entries;
          EXPECT_EQ(entries, c.there.size()) << "nothing written";
        } else {
          for (const std::string& file : written) {
            EXPECT_TRUE(fs::exists(file)) << file;
            EXPECT_THAT(bytesOf(file), testing::Not(testing::StartsWith("the user's"))) << file;
          }
        }
      }
    }
  });
}

TEST_F(SavePages, NoToReplacingGoesBackToTheDialogAtTheNameChosenForAnother) {
  recordSheets(2);
  inPreview([&] {
    // In a folder named in Cyrillic (Этикетки), which the dialog must find again.
    const std::string where = out + "\xD0\xAD\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8/";
    fs::create_directories(where);
    std::ofstream(where + "labels_0002.PNG") << "the user's own";
    services.saveRequests.clear();
    // Two refusals for three names: the first two attempts collide with labels_0002.PNG and are
    // each asked about, while "other.png" collides with nothing and is saved without a question.
    // That makes three dialogs and two boxes.
    services.answers = {platform::BoxAnswer::No, platform::BoxAnswer::No};
    // The same name again, then another one.
    services.saveAnswers = {where + "labels.png", where + "labels.png", where + "other.png"};
    pvi::TK_PRINTER_SAVEPAGES();
    ASSERT_EQ(services.saveRequests.size(), 3u) << "No went back to the dialog each time";
    EXPECT_EQ(services.boxes.size(), 2u);
    // The first dialog has no earlier choice to return to; only those opened after a No carry the
    // full path that was chosen.
    EXPECT_TRUE(services.saveRequests[0].startAt.empty());
    for (std::size_t again : {1u, 2u}) {
      EXPECT_EQ(services.saveRequests[again].startAt, where + "labels.png") << "at the name chosen";
      EXPECT_EQ(services.saveRequests[again].typeIndex, 6) << "its type, PNG";
      EXPECT_EQ(services.saveRequests[again].types, services.saveRequests[0].types);
    }
    EXPECT_EQ(bytesOf(where + "labels_0002.PNG"), "the user's own");
    // Page 1 had no file in its way, yet it is not written either: No refuses the save as a whole,
    // not just the page whose file exists.
    EXPECT_FALSE(fs::exists(where + "labels_0001.PNG"));
    EXPECT_FALSE(QImage(QString::fromStdString(where + "other_0001.PNG")).isNull());
    EXPECT_FALSE(QImage(QString::fromStdString(where + "other_0002.PNG")).isNull());

    // Cancelled when asked again: nothing is saved.
    services.answers = {platform::BoxAnswer::No};
    // Only one name is queued, so the dialog that follows the No finds no answer and is cancelled.
    services.saveAnswers = {where + "labels.png"};
    pvi::TK_PRINTER_SAVEPAGES();
    EXPECT_EQ(bytesOf(where + "labels_0002.PNG"), "the user's own");
    EXPECT_FALSE(fs::exists(where + "labels_0001.PNG"));
  });
}

TEST_F(SavePages, AFolderNamedOutsideWindows1252IsSavedInto) {
  recordSheets(1);
  inPreview([&] {
    // The folder names are UTF-8 bytes. The second one is split in two literals because a hex
    // escape takes in every hex digit that follows, and the "d" would otherwise become part of the
    // \xB3 before it.
    for (const char* folder : {"\xD0\xAD\xD1\x82\xD0\xB8\xD0\xBA\xD0\xB5\xD1\x82\xD0\xBA\xD0\xB8",  // Этикетки
                               "\xC5\x81\xC3\xB3" "d\xC5\xBA"}) {                                   // Łódź
      const std::string where = out + folder + "/";
      SCOPED_TRACE(where);
      fs::create_directories(where);
      for (const char* typed : {"etykiety.pdf", "etykiety.png", "\xD0\xAF.tif"}) {
        services.boxes.clear();
        save(where + typed);
        // The text after << is evaluated only when the check fails, and then there is a box, so
        // front() is not called on an empty list.
        EXPECT_TRUE(services.boxes.empty()) << services.boxes.front().text;
      }
      EXPECT_THAT(barcode_testing::runProgram("pdfinfo", {where + "etykiety.PDF"}).out,
                  testing::HasSubstr("Pages:           1"));
      EXPECT_FALSE(QImage(QString::fromStdString(where + "etykiety_0001.PNG")).isNull());
      // Even a document of one page gets the number in its picture files, here _0001.
      EXPECT_TRUE(fs::exists(where + "\xD0\xAF_0001.TIF"));
    }
  });
}

TEST_F(SavePages, OnePdfOfTheDrawingsTrueSizeLeavesTheUsersFilesAlone) {
  QImageReader::setAllocationLimit(1024);
  // A file of the user's with the name the intermediate picture once had.
  std::ofstream(out + "labels_0001.JPG") << "the user's own picture";
  recordSheets(2);
  inPreview([&] { save(out + "labels.pdf"); });
  EXPECT_TRUE(services.boxes.empty());
  EXPECT_EQ(bytesOf(out + "labels_0001.JPG"), "the user's own picture");
  const std::string pdf = out + "labels.PDF";
  ASSERT_TRUE(fs::exists(pdf));
  const std::string info = barcode_testing::runProgram("pdfinfo", {pdf}).out;
  EXPECT_THAT(info, testing::HasSubstr("Pages:           2"));
  // 203 x 287 mm, the printer's printable area: 575.43 x 813.54 points.
  EXPECT_THAT(info, testing::ContainsRegex("Page size: +575\\.4[0-9]* x 813\\.5[0-9]* pts"));
  // Renders page 2 alone at 300 dpi; with -singlefile the tool adds no page number, so the result
  // is page2.png. It is half the printer's resolution, which readableLabels allows for by
  // measuring the picture.
  barcode_testing::runProgram("pdftoppm", {"-r", "300", "-png", "-f", "2", "-l", "2", "-singlefile", pdf,
                                           out + "page2"});
  const QImage page(QString::fromStdString(out + "page2.png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(readableLabels(page), 14);
}

// Two separate things are checked: that the picture embedded in the PDF equals the PNG saved from
// the same page, and that a renderer working at 600 dpi still draws clean bars from it.
TEST_F(SavePages, ThePdfHoldsThePagesWithoutLossAndItsBarsArePureBlack) {
  QImageReader::setAllocationLimit(1024);
  recordSheets(2);
  inPreview([&] {
    save(out + "labels.pdf");
    save(out + "labels.png");
  });
  EXPECT_TRUE(services.boxes.empty());
  const std::string pdf = out + "labels.PDF";
  const barcode_testing::ProgramResult check = barcode_testing::runProgram("qpdf", {"--check", pdf});
  EXPECT_EQ(check.status, 0) << check.out;
  // One picture a page, none of them JPEG: its page at the printer's 600 dpi.
  const std::string images = barcode_testing::runProgram("pdfimages", {"-list", pdf}).out;
  EXPECT_THAT(images, testing::Not(testing::HasSubstr("jpeg")));
  // The columns matched are page, picture number, type, width and height. Pictures are numbered
  // from 0 through the whole document, so the one on page 2 has number 1.
  EXPECT_THAT(images, testing::ContainsRegex("\n +1 +0 +image +4795 +6780 "));
  EXPECT_THAT(images, testing::ContainsRegex("\n +2 +1 +image +4795 +6780 "));
  // The picture in the document is the page's picture, pixel for pixel.
  barcode_testing::runProgram("pdfimages", {"-f", "2", "-l", "2", "-png", pdf, out + "embedded"});
  // Both pictures are brought to one pixel format first, because QImage does not treat pictures of
  // different formats as equal.
  const QImage embedded =
      QImage(QString::fromStdString(out + "embedded-000.png")).convertToFormat(QImage::Format_RGB888);
  const QImage saved = QImage(QString::fromStdString(out + "labels_0002.PNG")).convertToFormat(QImage::Format_RGB888);
  // The embedded picture needs no such check: if it failed to load it is null and cannot equal a
  // saved one that is not.
  ASSERT_FALSE(saved.isNull());
  EXPECT_TRUE(embedded == saved) << "the page picture was not kept whole";

  // Drawn at the printer's resolution, the bars are black and the spaces
  // white: at most the one column where the page's 203 mm and its 4795
  // pixels part (0.3 pixel over the page) is drawn between them, where a
  // JPEG leaves grey on both sides of every edge.
  barcode_testing::runProgram("pdftoppm", {"-r", "600", "-png", "-f", "1", "-l", "1", "-singlefile", pdf,
                                           out + "page1"});
  const QImage page = QImage(QString::fromStdString(out + "page1.png")).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(readableLabels(page.convertToFormat(QImage::Format_RGB888)), 14);
  const double dotsPerMm = 600 / 25.4;
  int bars = 0, impure = 0;
  for (int k = 0; k < 7; ++k) {
    for (double col : {15.0, 110.0}) {
      // Rows through the bars of label k (the code's text is below them).
      const int y = static_cast<int>((30 + 35 * k) * dotsPerMm);
      // The scan stays 4 pixels inside the label at both ends. Its 80 mm are 1890 pixels, so for
      // column 15 it starts at 271 + 4 = 275 and ends before 275 + 1882 = 2157.
      const int left = static_cast<int>((col - 3.5) * dotsPerMm) + 4, right = left + 1890 - 8;
      for (int dy = 0; dy < 100; dy += 10) {
        const uchar* row = page.constScanLine(y + dy);
        int start = left;
        // Splits the row into runs of dark or light pixels, with start as the first pixel of the
        // current run. x goes on to right itself so that the last run is closed too; the test x <
        // right comes first, so the pixel at right is not read.
        for (int x = left + 1; x <= right; ++x) {
          if (x < right && (row[x] < 128) == (row[start] < 128)) continue;
          // A bar or a space from start to x: pure inside its edge columns.
          const bool bar = row[start] < 128;
          bars += bar;
          // The first and last pixel of a run are left out, since an edge may fall between two
          // columns. A run from 300 up to but not including 310 is checked from 301 to 308; one of
          // two pixels or fewer has nothing to check.
          for (int i = start + 1; i < x - 1; ++i) impure += row[i] != (bar ? 0 : 255);
          start = x;
        }
      }
    }
  }
  // Guards the check below, which blank paper would pass as well. "AB-123" with its start and stop
  // characters has at least 8 * 5 = 40 bars in a row of pixels; half of that is demanded over 14
  // labels of 10 rows, 2800 in all.
  EXPECT_GT(bars, 14 * 10 * 20);
  EXPECT_EQ(impure, 0);
}

TEST_F(SavePages, APageThatCannotBeDrawnIsNamedOnceAndNothingIsSavedOrReplaced) {
  struct Case {
    const char* what;
    int page;      // the page spoilt
    bool cut;      // cut short, else not a page at all
  };
  const Case cases[] = {
      {"the first page is not a page", 1, false},
      {"the last page is not a page", 3, false},
      {"the middle page is cut short", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    recordSheets(3);
    const std::string spoilt = pageFileOf(c.page);
    if (c.cut) {
      fs::resize_file(spoilt, fs::file_size(spoilt) / 2);
    } else {
      std::ofstream(spoilt, std::ios::trunc) << "not a page";
    }
    const std::string page = "page " + std::to_string(c.page) + " (" + spoilt + ")";
    inPreview([&] {
      for (const char* extension : {"pdf", "png"}) {
        SCOPED_TRACE(extension);
        const bool pdf = std::string(extension) == "pdf";
        fs::remove_all(out);
        fs::create_directories(out);
        // What an earlier save left under the same name stays as it was.
        const std::string earlier = out + (pdf ? "labels.PDF" : "labels_0001.PNG");
        std::ofstream(earlier, std::ios::binary) << "earlier save";
        services.boxes.clear();
        services.answers.push_back(platform::BoxAnswer::Yes);  // replace it
        save(out + "labels." + extension);
        ASSERT_FALSE(services.boxes.empty());
        EXPECT_EQ(services.boxes.front().buttons, platform::BoxButtons::YesNo);
        // The question about replacing comes first and is taken out, so that what remains can be
        // counted as the one error message.
        services.boxes.erase(services.boxes.begin());
        ASSERT_EQ(services.boxes.size(), 1u) << "told once";
        EXPECT_THAT(services.boxes[0].text, testing::StartsWith("The pages could not all be saved: "));
        EXPECT_THAT(services.boxes[0].text, testing::HasSubstr(page + " is damaged"));
        EXPECT_THAT(services.boxes[0].text, testing::EndsWith("No file was saved or replaced."));
        EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
        EXPECT_FALSE(pvi::pdfDocumentOpen());
        // The message names the file that failed: the single PDF, or the picture of the spoilt
        // page, such as labels_0003.PNG for page 3.
        const std::string named = pdf ? out + "labels.PDF" : out + "labels_000" + std::to_string(c.page) + ".PNG";
        EXPECT_THAT(services.boxes[0].text, testing::HasSubstr(named + " | "));
        // No page is added, none replaced, no hidden file left.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().string());
        EXPECT_THAT(left, testing::ElementsAre(earlier));
        EXPECT_EQ(bytesOf(earlier), "earlier save");
      }
      // And the next save works as the first did.
      services.boxes.clear();
      // The spoilt page file is deleted, not mended, so this save meets a page whose file is gone
      // and must still finish without a box. For the PDF it also shows that the failed attempts
      // left no document open.
      fs::remove(spoilt);
      save(out + "again.pdf");
      EXPECT_TRUE(fs::exists(out + "again.PDF"));
      EXPECT_TRUE(services.boxes.empty());
    });
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
}

TEST_F(SavePages, ASaveThatCannotBeWrittenTellsTheUserAndLeavesNoPartOfAFile) {
  recordSheets(1);
  inPreview([&] {
    for (const char* extension : {"png", "emf", "pdf"}) {
      SCOPED_TRACE(extension);
      const std::string upper = platform::text::toUpper(extension);
      const std::string old = std::string("the user's old ") + extension;
      // A folder that is gone, a read-only one holding the user's old
      // files, and a full one.
      const std::string gone = out + "gone/";
      // Both folder objects live until the end of this round, because their contents are checked
      // after the saves. Their names contain the extension, so each round has folders of its own.
      // Each object also tells which error number to expect, whose system text must appear in the
      // box.
      testing_support::ReadOnlyFolder readOnly(out, std::string("readonly-") + extension,
                                               {{"labels_0001." + upper, old}, {"labels.PDF", old}});
      readOnly.record();
      testing_support::FullFolder full(out, std::string("full-") + extension, 16 * 1024);
      full.record();
      struct Case {
        std::string folder;
        int error;
      };
      for (const Case& c : {Case{gone, ENOENT}, Case{readOnly.path(), readOnly.expectedError()},
                            Case{full.path(), full.expectedError()}}) {
        SCOPED_TRACE(c.folder);
        services.boxes.clear();
        // The user's old file there is to be replaced: Yes.
        const bool asked = c.folder == readOnly.path();
        if (asked) services.answers.push_back(platform::BoxAnswer::Yes);
        save(c.folder + "labels." + extension);
        if (asked) {
          ASSERT_FALSE(services.boxes.empty());
          EXPECT_EQ(services.boxes.front().buttons, platform::BoxButtons::YesNo);
          services.boxes.erase(services.boxes.begin());
        }
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_THAT(services.boxes[0].text, testing::HasSubstr(c.folder + "labels"));
        EXPECT_THAT(services.boxes[0].text, testing::HasSubstr(std::strerror(c.error)));
        EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
        EXPECT_FALSE(pvi::pdfDocumentOpen());
      }
      // The save must report the missing folder, not create it.
      EXPECT_FALSE(fs::exists(gone));
      EXPECT_EQ(testing_support::readFileBytes(readOnly.path() + "labels_0001." + upper), old);
      EXPECT_EQ(testing_support::readFileBytes(readOnly.path() + "labels.PDF"), old);
      // The full folder must end up empty, so neither a half-written file nor a temporary one may
      // remain.
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(full.path())) left.push_back(entry.path().filename().string());
      EXPECT_TRUE(left.empty()) << left.front();
    }
  });
}

TEST_F(SavePages, ALongSaveShowsItsProgressPageByPage) {
  recordSheets(5);
  inPreview([&] { save(out + "labels.emf"); });
  ASSERT_EQ(services.progressRequests.size(), 1u);
  EXPECT_EQ(services.progressRequests[0].steps, 5);
  EXPECT_EQ(services.progressRequests[0].cancelText, "Cancelar");
  // The labels are expected in Windows-1252, where \xE1 is a single byte for the accented a,
  // unlike the file names in these tests, which are UTF-8.
  EXPECT_EQ(services.progressLabels,
            (std::vector<std::string>{"P\xE1gina 1 de 5", "P\xE1gina 2 de 5", "P\xE1gina 3 de 5",
                                      "P\xE1gina 4 de 5", "P\xE1gina 5 de 5"}));
  EXPECT_EQ(services.progressOpen, 0) << "the progress goes when the save ends";
  EXPECT_TRUE(fs::exists(out + "labels_0005.EMF"));

  // Three pages are quick: nothing is shown.
  services.progressRequests.clear();
  platform::gdi::DeleteDC(job().printer_dc);
  job().printer_dc = 0;
  recordSheets(3);
  inPreview([&] { save(out + "few.emf"); });
  EXPECT_TRUE(services.progressRequests.empty());
  EXPECT_TRUE(fs::exists(out + "few_0003.EMF"));
}

TEST_F(SavePages, ASaveCancelledAfterSomePagesLeavesNothingWritten) {
  // Files already there under the names of the save stay as they were.
  const std::string earlier = "an earlier file";
  // One file in the way for each of the three saves: the PDF itself, the EMF of page 1 and the PNG
  // of page 2. Pages 1 and 2 are both done when Cancel comes, so a save that replaced files page
  // by page would have overwritten the last two.
  const std::vector<std::string> there{"labels.PDF", "labels_0001.EMF", "labels_0002.PNG"};
  for (const std::string& file : there) std::ofstream(out + file, std::ios::binary) << earlier;
  for (const char* name : {"labels.png", "labels.emf", "labels.pdf"}) {
    SCOPED_TRACE(name);
    services.answers.push_back(platform::BoxAnswer::Yes);  // replace what is there
    services.cancelAfterSteps = 2;
    services.progressLabels.clear();
    // Five pages, because a save of three shows no progress and so could not be cancelled.
    recordSheets(5);
    inPreview([&] { save(out + name); });
    EXPECT_EQ(services.progressLabels.size(), 2u) << "pages 1 and 2 were written before Cancel";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out)) left.push_back(entry.path().filename().string());
    EXPECT_THAT(left, testing::UnorderedElementsAreArray(there));
    for (const std::string& file : there) EXPECT_EQ(bytesOf(out + file), earlier) << file;
    EXPECT_FALSE(pvi::pdfDocumentOpen()) << "no half-made document waits for the next save";
    EXPECT_EQ(services.progressOpen, 0);
    platform::gdi::DeleteDC(job().printer_dc);
    job().printer_dc = 0;
  }
  // The boxes are not cleared between the saves, so three in all means one question each and no
  // error message for a cancelled save. The PDF was saved last, hence its name in the last box.
  ASSERT_EQ(services.boxes.size(), 3u) << "each save asked about the file already there";
  EXPECT_TRUE(services.boxes.back().text.find("labels.PDF") != std::string::npos);
}

TEST_F(SavePages, SilentSavingUsesTheJobsFileName) {
  recordSheets(1);
  inPreview([&] {
    // Without a dialog the name can come only from the job, so a job without one must end in an
    // error box instead of falling back to asking.
    job().save_as_file.reset();
    pvi::TK_PRINTER_SAVEPAGES(true);
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, "SaveAs: Invalid File Name");
    EXPECT_EQ(services.boxes[0].title, "ERROR");
    job().save_as_file = out + "quiet.png";
    pvi::TK_PRINTER_SAVEPAGES(true);
    EXPECT_TRUE(fs::exists(out + "quiet_0001.PNG"));
    EXPECT_TRUE(services.saveRequests.empty()) << "no dialog";
  });
}

// The writer's calls take no document, so it keeps the open document and page between them, and
// the order of the steps matters. A refused call must leave that state alone: after the second
// INIT the first document still accepts a page, and after the picture that cannot be loaded the
// page can still be ended. Only one STARTPAGE succeeds, which is why the finished file has one
// page.
TEST_F(SavePages, ThePdfWriterSaysWhatWentWrongInItsOwnWords) {
  struct Step {
    std::function<void()> act;
    const char* box;  // "" none
  };
  const std::string file = out + "writer.PDF";
  // Declared before the steps, whose lambdas hold it and the file name by reference.
  const QByteArray notJpeg("not a JPEG at all");
  const Step steps[] = {
      {[] { pvi::TK_HPDF_STARTPAGE(); }, "PDF PAGE cannot be added. PDF document cannot be found."},
      {[] { pvi::TK_HPDF_ENDPAGE(); }, "PDF PAGE cannot be found."},
      {[&] { pvi::TK_HPDF_INIT(file, 1, 256, 287, 203, false); }, ""},
      {[&] { pvi::TK_HPDF_INIT(file, 1, 256, 287, 203, false); }, "A PDF document is already initiated."},
      {[&] { pvi::TK_HPDF_IMAGE(notJpeg, 0, 0, 287, 203, true, "JPG"); }, "PDF PAGE cannot be found."},
      {[] { pvi::TK_HPDF_STARTPAGE(); }, ""},
      {[] { pvi::TK_HPDF_STARTPAGE(); }, "A PDF PAGE is already inititated."},
      {[&] { pvi::TK_HPDF_IMAGE(notJpeg, 0, 0, 287, 203, true, "JPG"); }, "Image cannot be loaded."},
      {[] { pvi::TK_HPDF_ENDPAGE(); }, ""},
      {[] { pvi::TK_HPDF_ENDDOC(); }, ""},
  };
  for (const Step& s : steps) {
    services.boxes.clear();
    s.act();
    if (*s.box) {
      ASSERT_EQ(services.boxes.size(), 1u) << s.box;
      EXPECT_EQ(services.boxes[0].text, s.box);
      EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
    } else {
      EXPECT_TRUE(services.boxes.empty()) << services.boxes[0].text;
    }
  }
  EXPECT_THAT(barcode_testing::runProgram("pdfinfo", {file}).out, testing::HasSubstr("Pages:           1"));
  // A page libharu refuses: its own error text follows the writer's words.
  pvi::TK_HPDF_INIT(file, 1, 256, 0, 0, false);
  // Cleared after INIT, so the single box counted below comes from STARTPAGE, which is refused for
  // a page of 0 x 0.
  services.boxes.clear();
  pvi::TK_HPDF_STARTPAGE();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_THAT(services.boxes[0].text, testing::StartsWith("Can not start new page. | "));
  EXPECT_THAT(services.boxes[0].text, testing::HasSubstr("0x"));
  // Closes the document even though it has no page, because one left open would make the next INIT
  // report that a document is already initiated.
  pvi::TK_HPDF_ENDDOC();
}

}  // namespace
