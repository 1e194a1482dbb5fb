// Saving the pages: the save dialog as asked, the format by the extension,
// the files' names, pictures whose fourteen labels read, byte copies of the
// page files, one PDF of the drawing's true size, the PDF writer's words,
// and saves that cannot be completed.

#include <QImage>
#include <QImageReader>

#include <gmock/gmock.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "barcode/pictures.h"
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

std::string bytesOf(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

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
  void recordSheets(int pages) {
    recordJob(pages, [this](int, platform::gdi::Handle dc) { testing_support::drawLabelSheet(dc, picture); });
  }
  // Saves as name (the dialog's answer) inside an open preview.
  void save(const std::string& name) {
    services.saveAnswers.push_back(name);
    pvi::TK_PRINTER_SAVEPAGES();
  }
  // The labels of a picture of a page that read "AB-123". The picture holds
  // the whole printable area (203 x 287 mm, from 3.5 and 5 mm of the
  // sheet's corner), scaled to its size.
  static int readableLabels(const QImage& page) {
    const double sx = page.width() / 203.0, sy = page.height() / 287.0;
    int read = 0;
    for (int k = 0; k < 7; ++k) {
      for (double col : {15.0, 110.0}) {
        const QRect label(static_cast<int>((col - 3.5) * sx), static_cast<int>((30 + 35 * k - 5) * sy),
                          static_cast<int>(80 * sx), static_cast<int>(14 * sy));
        read += barcode_testing::readWithZxing(barcode_testing::padWithWhite(page.copy(label), 40), "Code39") ==
                "AB-123";
      }
    }
    return read;
  }

  std::string picture;
  std::string out;
};

TEST_F(SavePages, TheDialogOffersTheSevenTypesAndStartsFromThePresets) {
  struct Case {
    const char* what;
    std::optional<std::string> defaultName;
    std::string folder, file;
    int type;
  };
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
    EXPECT_TRUE(r.confirmOverwrite);
    EXPECT_TRUE(services.boxes.empty());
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
      fs::remove_all(out);
      fs::create_directories(out);
      services.boxes.clear();
      save(out + c.chosen);
      std::vector<std::string> written;
      for (const auto& entry : fs::directory_iterator(out)) written.push_back(entry.path().filename().string());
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

TEST_F(SavePages, EveryFormatHoldsTheSheetWithItsFourteenReadableLabels) {
  QImageReader::setAllocationLimit(1024);  // pages of a 600-dpi printer
  recordSheets(2);
  inPreview([&] {
    for (const char* extension : {"png", "bmp", "tif", "gif", "jpg"}) {
      SCOPED_TRACE(extension);
      save(out + "labels." + extension);
      const std::string upper = platform::text::toUpper(extension);
      for (int page : {1, 2}) {
        const QImage saved(QString::fromStdString(out + "labels_000" + std::to_string(page) + "." + upper));
        ASSERT_FALSE(saved.isNull()) << "page " << page;
        EXPECT_GT(saved.width(), 4000);
        EXPECT_EQ(readableLabels(saved), 14) << "page " << page;
      }
    }
    save(out + "labels.emf");
    EXPECT_EQ(bytesOf(out + "labels_0001.EMF"), bytesOf(pageFileOf(1)));
    EXPECT_EQ(bytesOf(out + "labels_0002.EMF"), bytesOf(pageFileOf(2)));
  });
  EXPECT_TRUE(services.boxes.empty());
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
  barcode_testing::runProgram("pdftoppm", {"-r", "300", "-png", "-f", "2", "-l", "2", "-singlefile", pdf,
                                           out + "page2"});
  const QImage page(QString::fromStdString(out + "page2.png"));
  ASSERT_FALSE(page.isNull());
  EXPECT_EQ(readableLabels(page), 14);
}

TEST_F(SavePages, APageWhosePictureCannotBeMadeIsLeftOutAndThePdfStillWritten) {
  recordSheets(3);
  // The last page: its picture cannot be made.
  std::ofstream(pageFileOf(3), std::ios::trunc) << "not a page";
  inPreview([&] {
    save(out + "labels.pdf");
    EXPECT_TRUE(services.boxes.empty());
    EXPECT_FALSE(pvi::pdfDocumentOpen());
    EXPECT_THAT(barcode_testing::runProgram("pdfinfo", {out + "labels.PDF"}).out,
                testing::HasSubstr("Pages:           2"));
    // And the next save works as the first did.
    fs::remove(out + "labels.PDF");
    save(out + "again.pdf");
    EXPECT_TRUE(fs::exists(out + "again.PDF"));
    EXPECT_TRUE(services.boxes.empty());
  });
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
        save(c.folder + "labels." + extension);
        ASSERT_EQ(services.boxes.size(), 1u);
        EXPECT_THAT(services.boxes[0].text, testing::HasSubstr(c.folder + "labels"));
        EXPECT_THAT(services.boxes[0].text, testing::HasSubstr(std::strerror(c.error)));
        EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
        EXPECT_FALSE(pvi::pdfDocumentOpen());
      }
      EXPECT_FALSE(fs::exists(gone));
      EXPECT_EQ(testing_support::readFileBytes(readOnly.path() + "labels_0001." + upper), old);
      EXPECT_EQ(testing_support::readFileBytes(readOnly.path() + "labels.PDF"), old);
      std::vector<std::string> left;
      for (const auto& entry : fs::directory_iterator(full.path())) left.push_back(entry.path().filename().string());
      EXPECT_TRUE(left.empty()) << left.front();
    }
  });
}

TEST_F(SavePages, SilentSavingUsesTheJobsFileName) {
  recordSheets(1);
  inPreview([&] {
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

TEST_F(SavePages, ThePdfWriterSaysWhatWentWrongInItsOwnWords) {
  struct Step {
    std::function<void()> act;
    const char* box;  // "" none
  };
  const std::string file = out + "writer.PDF";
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
  services.boxes.clear();
  pvi::TK_HPDF_STARTPAGE();
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_THAT(services.boxes[0].text, testing::StartsWith("Can not start new page. | "));
  EXPECT_THAT(services.boxes[0].text, testing::HasSubstr("0x"));
  pvi::TK_HPDF_ENDDOC();
}

}  // namespace
