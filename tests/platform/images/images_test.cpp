// Loading pictures: the order resource-then-file, every decoder, and no
// picture (and no crash) for what cannot be read.

#include <gtest/gtest.h>

#include <QDir>
#include <QBuffer>
#include <QFile>
#include <QImage>

#include <string>

#include "platform/images/images.h"
#include "support/scripted_services.h"

namespace gdi = platform::gdi;
using platform::images::TK_LoadImage;

namespace {

const std::string kData = std::string(LABELSHEET_TEST_DATA) + "/images/";

// Takes the bitmap and frees the handle.
QImage take(gdi::Handle bitmap) {
  if (!bitmap) return {};
  QImage copy = gdi::bitmapImage(bitmap)->copy();
  gdi::BitmapInfo info;
  EXPECT_TRUE(gdi::GetObjectW(bitmap, info));
  EXPECT_EQ(info.bitsPerPixel, 24);
  gdi::DeleteObject(bitmap);
  return copy;
}

TEST(LoadImage, EveryDecoderGivesTheSamePicture) {
  const QRgb expected[3][4] = {
      {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)},
      {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)},
      {qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(128, 128, 128)}};
  for (const char* name : {"colours.png", "colours.bmp", "colours.gif", "colours.tif"}) {
    SCOPED_TRACE(name);
    QImage picture = take(TK_LoadImage(kData + name));
    ASSERT_EQ(picture.size(), QSize(4, 3));
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(picture.pixel(x, y), expected[y][x]) << x << "," << y;
  }
  // JPEG: the same columns, four times larger, within the coding's error.
  QImage jpeg = take(TK_LoadImage(kData + "colours.jpg"));
  ASSERT_EQ(jpeg.size(), QSize(16, 12));
  EXPECT_GT(qRed(jpeg.pixel(1, 1)), 200);
  EXPECT_GT(qBlue(jpeg.pixel(9, 1)), 200);
}

TEST(LoadImage, APictureIsReadByItsBytesWhateverItsName) {
  testing_support::ScriptedServices services;
  for (const auto& [source, name] : {std::pair{"colours.gif", "gif-named.png"}, std::pair{"colours.png", "png-named.bmp"},
                                     std::pair{"colours.bmp", "no-extension"}}) {
    SCOPED_TRACE(name);
    const std::string copy = services.temp + name;
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kData + source), QString::fromStdString(copy)));
    const QImage picture = take(TK_LoadImage(copy));
    ASSERT_EQ(picture.size(), QSize(4, 3));
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
  }
}

TEST(LoadImage, TransparentPartsComeOutBlack) {
  QImage picture = take(TK_LoadImage(kData + "transparent.png"));
  ASSERT_EQ(picture.size(), QSize(4, 2));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 0, 0));
  EXPECT_EQ(picture.pixel(3, 1), qRgb(0, 0, 0));
}

TEST(LoadImage, PageFilesAreDrawnAtTheirFrameSize) {
  // A frame of 50.8 x 25.4 mm is 192 x 96 pixels at 96 dpi; a blue bar in
  // the middle of a white page.
  QImage page = take(TK_LoadImage(kData + "page.emf"));
  ASSERT_EQ(page.size(), QSize(192, 96));
  EXPECT_EQ(page.pixel(5, 5), qRgb(255, 255, 255));
  EXPECT_EQ(page.pixel(96, 48), qRgb(0, 0, 255));
  EXPECT_EQ(page.pixel(40, 48), qRgb(255, 255, 255));
}

TEST(LoadImage, AResourceComesBeforeAFileOfTheSameName) {
  testing_support::ScriptedServices services;
  QString previous = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(services.temp)));
  // A file "ORDER" in the current folder holding another picture.
  ASSERT_TRUE(QFile::copy(QString::fromStdString(kData + "transparent.png"), "ORDER"));
  QImage resource = take(TK_LoadImage("ORDER"));
  EXPECT_EQ(resource.size(), QSize(4, 3));
  // Without a resource of that name, the file in the current folder.
  ASSERT_TRUE(QFile::rename("ORDER", "Other.png"));
  EXPECT_EQ(take(TK_LoadImage("Other.png")).size(), QSize(4, 2));
  // A name in the program's code page: "Código.png" with ó as byte 0xF3.
  ASSERT_TRUE(QFile::rename("Other.png", QString::fromUtf8("Código.png")));
  EXPECT_EQ(take(TK_LoadImage("C\xF3" "digo.png")).size(), QSize(4, 2));
  QDir::setCurrent(previous);
}

TEST(LoadImage, NothingReadableGivesNoPicture) {
  for (const std::string& name :
       {kData + "missing.png", kData + "truncated.png", kData + "huge-width.bmp",
        kData + "not-a-picture.txt", kData, std::string(), std::string("NO_SUCH_RESOURCE")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TK_LoadImage(name), 0);
  }
  // Formats that Qt reads but the platform's decoders do not.
  QImage small(2, 2, QImage::Format_RGB32);
  small.fill(Qt::red);
  QByteArray xpm;
  {
    QBuffer buffer(&xpm);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "XPM");
  }
  EXPECT_TRUE(platform::images::decodePicture(xpm).isNull());
  EXPECT_TRUE(platform::images::decodePicture(QByteArray()).isNull());
}

}  // namespace
