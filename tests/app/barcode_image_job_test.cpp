// The barcode image job as the label job runs it: the code typed into the
// main window becomes "BarCode.png" in the current folder.

#include <QImage>
#include <QLineEdit>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <gmock/gmock.h>

#include "app/barcode_image_job.h"
#include "app/main_window.h"
#include "platform/text/cp1252.h"
#include "readers.h"
#include "support/failing_folders.h"
#include "toolkit_testing.h"

namespace {

namespace fs = std::filesystem;

// Drives the barcode image job through a real main window and judges it by what it leaves behind.
// A test types a code into the COD field, calls CREATEBARCODEPNG, then reads the picture back from
// disk or looks at the message boxes recorded in services.boxes. The picture's name is relative,
// so SetUp moves the process into the test's temporary folder and TearDown moves it back. The
// window has to be defined and shown before typeCode can find its field.
class BarcodeImageJob : public toolkit_testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(services.temp);
    app::applyStartUpSettings();
    app::defineMainWindow();
    show({"Win_1"});
  }
  void TearDown() override {
    fs::current_path(previous_);
    ToolkitTest::TearDown();
  }
  void typeCode(const QString& code) {
    auto* cod = static_cast<QLineEdit*>(control("Win_1", "COD"));
    // Typing adds to what the field holds, so a second code in the same test would otherwise be
    // joined to the first.
    cod->clear();
    cod->setFocus();
    type(cod, code);
  }
  static QImage picture() { return QImage(QString::fromLatin1(app::kBarcodeImageFile)); }

  fs::path previous_;
};

TEST_F(BarcodeImageJob, WritesTheTrimmedCodeWithItsInnerBlank) {
  typeCode(" ab 12 ");
  app::CREATEBARCODEPNG();
  QImage image = picture();
  ASSERT_FALSE(image.isNull());
  // Five characters remain after trimming, so the width is 13 * 5 + 25 = 90; with the outer blanks
  // kept it would be 116.
  EXPECT_EQ(image.size(), QSize(13 * 5 + 25, 110));
  // The bars fill rows 0 to 79 and the text band starts at row 80, so the reader gets the bars
  // without the text.
  QImage bars = image.copy(0, 0, image.width(), 80);
  EXPECT_EQ(barcode_testing::readWithZxing(barcode_testing::padWithWhite(bars, 10), "Code39"), "AB 12");
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(BarcodeImageJob, PictureSizeFollowsTheCodeLength) {
  struct Case { const char* code; QSize size; };
  // Twelve characters give 12 * 13 + 25 = 181, one gives 38, and an empty code still leaves a
  // picture 25 wide.
  for (Case c : {Case{"ABCDEFGHIJKL", {181, 110}}, Case{"7", {38, 110}}, Case{"", {25, 110}}}) {
    typeCode(QString::fromLatin1(c.code));
    app::CREATEBARCODEPNG();
    EXPECT_EQ(picture().size(), c.size) << c.code;
  }
}

TEST_F(BarcodeImageJob, AnEmptyCodeLeavesTheTextBandBlank) {
  typeCode("   ");
  app::CREATEBARCODEPNG();
  QImage image = picture().convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(image.size(), QSize(25, 110));
  for (int y = 80; y < 110; ++y)
    for (int x = 0; x < 25; ++x) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white)) << x << "," << y;
}

TEST_F(BarcodeImageJob, ACodeCode39CannotCarryShowsTheBoxAndLeavesNoPicture) {
  // A good code comes first, so that the missing file below proves the refused code removed the
  // earlier picture.
  typeCode("AB");
  app::CREATEBARCODEPNG();
  ASSERT_TRUE(fs::exists(app::kBarcodeImageFile));
  typeCode("12#");
  app::CREATEBARCODEPNG();
  EXPECT_FALSE(fs::exists(app::kBarcodeImageFile));
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, "Type CODE39\r\nCode 12#\r\nError  1");
  EXPECT_EQ(services.boxes[0].title, "");
  EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Information);
}

// Run from a folder that cannot be written, which holds the picture of an
// earlier code: the user is told where and why, and the job is to stop.
TEST_F(BarcodeImageJob, AFolderThatCannotBeWrittenIsReportedWithThePathAndTheReason) {
  const std::string earlier = "the picture of an earlier code";
  testing_support::ReadOnlyFolder folder(services.temp, "read-only", {{app::kBarcodeImageFile, earlier}});
  folder.record();
  fs::current_path(folder.path());
  typeCode("AB12");
  EXPECT_FALSE(app::CREATEBARCODEPNG());
  ASSERT_EQ(services.boxes.size(), 1u);
  EXPECT_EQ(services.boxes[0].text, std::string(app::kBarcodeImageNotWritten) + "\r\n" + folder.path() +
                                        app::kBarcodeImageFile + "\r\n" +
                                        platform::text::fromSystemText(std::strerror(folder.expectedError())));
  EXPECT_EQ(services.boxes[0].title, "");
  EXPECT_EQ(services.boxes[0].icon, platform::BoxIcon::Stop);
  // The failed write must neither empty nor remove the picture that was there.
  EXPECT_EQ(testing_support::readFileBytes(folder.path() + app::kBarcodeImageFile), earlier);
  // Leaves the read-only folder before its object goes out of scope.
  fs::current_path(services.temp);
}

TEST_F(BarcodeImageJob, APictureWrittenOrACodeRefusedLetsTheJobGoOn) {
  typeCode("AB12");
  EXPECT_TRUE(app::CREATEBARCODEPNG());
  typeCode("12#");
  EXPECT_TRUE(app::CREATEBARCODEPNG());  // the sheet goes on without pictures
}

TEST_F(BarcodeImageJob, TheSecondRunReplacesTheFirstPicture) {
  typeCode("FIRST");
  app::CREATEBARCODEPNG();
  typeCode("SECOND");
  app::CREATEBARCODEPNG();
  QImage bars = picture().copy(0, 0, picture().width(), 80);
  EXPECT_EQ(barcode_testing::readWithZxing(barcode_testing::padWithWhite(bars, 10), "Code39"), "SECOND");
}

// A list's pages take their pictures as BMP files, read back at once: the
// same pixels as the sheet's PNG, and the same answers.
TEST_F(BarcodeImageJob, AListsBmpPictureHoldsThePixelsOfTheSheetsPng) {
  typeCode("AB-123");
  ASSERT_TRUE(app::CREATEBARCODEPNG());
  EXPECT_TRUE(app::makeBarcodePicture("AB-123", "code.bmp", graphics::FORMAT_BMP));
  // The two leading bytes show that the file really is a BMP, not a PNG under another name.
  EXPECT_EQ(testing_support::readFileBytes("code.bmp").substr(0, 2), "BM");
  // Both pictures are brought to one pixel format, since QImage counts images of different formats
  // as unequal.
  const QImage bmp = QImage(QStringLiteral("code.bmp"), "BMP").convertToFormat(QImage::Format_RGB888);
  ASSERT_FALSE(bmp.isNull());
  EXPECT_EQ(bmp, picture().convertToFormat(QImage::Format_RGB888));

  // A refused code answers true here too, and takes away the code.bmp written above.
  EXPECT_TRUE(app::makeBarcodePicture("12#", "code.bmp", graphics::FORMAT_BMP));  // the list goes on
  EXPECT_FALSE(fs::exists("code.bmp"));
  EXPECT_EQ(services.boxes.size(), 1u);
}

}  // namespace
