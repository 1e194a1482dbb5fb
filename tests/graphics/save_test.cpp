// Saving bitmaps: the BMP writer byte for byte, the codecs, round trips.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <string>

#include "graphics/graphics.h"
#include "support/scripted_services.h"

namespace gdi = platform::gdi;
using graphics::Color;
using graphics::Handle;

namespace {

QByteArray readAll(const std::string& name) {
  QFile file(QString::fromStdString(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A small picture with several colours, odd width (rows need padding).
Handle samplePicture(int width = 5, int height = 3) {
  Handle bitmap = graphics::GX_BITMAPCREATENEW(width, height, Color{255, 255, 255});
  QImage& image = *gdi::bitmapImage(bitmap);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb(x * 40 % 256, y * 90 % 256, (x + y) * 17 % 256));
  return bitmap;
}

class Saving : public ::testing::Test {
 protected:
  testing_support::ScriptedServices services;
  std::string path(const std::string& name) const { return services.temp + name; }
};

TEST_F(Saving, BmpIsByteExact) {
  Handle bitmap = graphics::GX_BITMAPCREATENEW(2, 2, Color{});
  QImage& image = *gdi::bitmapImage(bitmap);
  image.setPixel(0, 0, qRgb(1, 2, 3));
  image.setPixel(1, 0, qRgb(4, 5, 6));
  image.setPixel(0, 1, qRgb(7, 8, 9));
  image.setPixel(1, 1, qRgb(10, 11, 12));
  ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("two.bmp")));
  const unsigned char expected[] = {
      'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,              // file header
      40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,            // size, width, height, planes, bits
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // compression, image size, x/y resolution
      0, 0, 0, 0, 0, 0, 0, 0,                                      // colours used, important
      9, 8, 7, 12, 11, 10, 0, 0,                                   // bottom row first, padded
      3, 2, 1, 6, 5, 4, 0, 0};
  EXPECT_EQ(readAll(path("two.bmp")),
            QByteArray(reinterpret_cast<const char*>(expected), sizeof expected));
  graphics::GX_BITMAPRELEASE(bitmap);

  // The stride rule for widths 1 to 4 and a 13n + 25 barcode width.
  for (int width : {1, 2, 3, 4, 64}) {
    Handle b = graphics::GX_BITMAPCREATENEW(width, 3, Color{});
    ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(b, path("w.bmp"), 0));
    int stride = ((width * 24 + 31) / 32) * 4;
    EXPECT_EQ(readAll(path("w.bmp")).size(), 54 + stride * 3) << width;
    graphics::GX_BITMAPRELEASE(b);
  }
}

TEST_F(Saving, LosslessFormatsLoadBackWithTheSamePixels) {
  struct Case {
    int code;
    const char* name;
    const char* format;  // what Qt's reader finds in the file
  };
  Handle bitmap = samplePicture(31, 7);
  QImage original = gdi::bitmapImage(bitmap)->convertToFormat(QImage::Format_RGB32);
  for (const Case& c : {Case{0, "p.bmp", "bmp"}, Case{4, "p.png", "png"},
                        Case{3, "p.tif", "tiff"}, Case{2, "p.gif", "gif"}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path(c.name), c.code));
    QImageReader reader(QString::fromStdString(path(c.name)));
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray(c.format));
    QImage loaded = reader.read();
    ASSERT_FALSE(loaded.isNull());
    EXPECT_EQ(loaded.convertToFormat(QImage::Format_RGB32), original);
  }
  graphics::GX_BITMAPRELEASE(bitmap);
}

TEST_F(Saving, PngKeepsEveryPixelWithFewOrManyColours) {
  // A picture of up to 256 colours is written with a colour table, in the
  // fewest bits a pixel that hold its colours (1, 2, 4 or 8), a larger one as
  // RGB: all must load back exactly, at and around the boundaries, with rows
  // that end inside a byte and rows that repeat the row above.
  struct Case {
    int colours;
    int bitDepth;    // as the file's header gives it
    int colourType;  // 3: colour table, 2: RGB
  };
  constexpr int kWidth = 61, kHeight = 64;
  for (const Case& c : {Case{1, 1, 3}, Case{2, 1, 3}, Case{3, 2, 3}, Case{4, 2, 3}, Case{5, 4, 3},
                        Case{16, 4, 3}, Case{17, 8, 3}, Case{256, 8, 3}, Case{257, 8, 2}, Case{4096, 8, 2}}) {
    SCOPED_TRACE(c.colours);
    Handle bitmap = graphics::GX_BITMAPCREATENEW(kWidth, kHeight, Color{0, 0, 0});
    QImage& image = *gdi::bitmapImage(bitmap);
    for (int i = 0; i < kWidth * kHeight; ++i) {
      const int x = i % kWidth, y = i / kWidth;
      const int colour = (i * 7) % c.colours;
      image.setPixel(x, y, y % 4 == 3 ? image.pixel(x, y - 1) : qRgb(colour & 0xFF, (colour >> 8) * 40, 7));
    }
    const QImage original = image.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("c.png"), 4));
    EXPECT_EQ(QImage(QString::fromStdString(path("c.png"))).convertToFormat(QImage::Format_RGB32), original);
    const QByteArray file = readAll(path("c.png"));
    ASSERT_GT(file.size(), 26);
    EXPECT_EQ(file.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(static_cast<int>(file[24]), c.bitDepth);
    EXPECT_EQ(static_cast<int>(file[25]), c.colourType);
    graphics::GX_BITMAPRELEASE(bitmap);
  }
}

TEST_F(Saving, PngThatFitsOneDiskBlockUncompressedIsStoredAndLargerOnesArePacked) {
  // Bars of two colours: 64 x 64 fits one 4 KB block even stored (its rows
  // are 9 bytes a row with the filter byte); 362 x 200 would not, and its
  // repeated rows pack to a fraction of their size.
  struct Case {
    int width, height;
    bool stored;
  };
  for (const Case& c : {Case{64, 64, true}, Case{362, 200, false}}) {
    SCOPED_TRACE(c.width);
    Handle bitmap = graphics::GX_BITMAPCREATENEW(c.width, c.height, Color{255, 255, 255});
    QImage& image = *gdi::bitmapImage(bitmap);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (x % 5 < 2) image.setPixel(x, y, qRgb(0, 0, 0));
    const QImage original = image.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("bars.png"), 4));
    EXPECT_EQ(QImage(QString::fromStdString(path("bars.png"))).convertToFormat(QImage::Format_RGB32), original);
    const qsizetype size = readAll(path("bars.png")).size();
    const qsizetype rowData = (c.width + 7) / 8 * c.height;
    if (c.stored) {
      EXPECT_GT(size, rowData);
      EXPECT_LE(size, 4096);
    } else {
      EXPECT_LT(size, rowData / 4);
    }
    graphics::GX_BITMAPRELEASE(bitmap);
  }
}

TEST_F(Saving, PngKeepsEveryPixelOfLargePicturesWithRunsOfEveryLength) {
  // Runs of one colour from 1 to 300 pixels, rows repeated or not, in
  // pictures large enough to be packed in several parts: with a palette (200
  // colours) and as RGB (many).
  constexpr int kWidth = 1001, kHeight = 180;
  for (int colours : {200, 100000}) {
    SCOPED_TRACE(colours);
    Handle bitmap = graphics::GX_BITMAPCREATENEW(kWidth, kHeight, Color{255, 255, 255});
    QImage& image = *gdi::bitmapImage(bitmap);
    int run = 1, left = 1, colour = 0;
    for (int y = 0; y < kHeight; ++y) {
      if (y % 3 == 2) {  // a repeated row
        for (int x = 0; x < kWidth; ++x) image.setPixel(x, y, image.pixel(x, y - 1));
        continue;
      }
      for (int x = 0; x < kWidth; ++x) {
        if (--left == 0) {
          run = run % 300 + 1;
          left = run;
          colour = (colour + 7919) % colours;
        }
        image.setPixel(x, y, qRgb(colour % 256, colour / 256 % 256, colour / 65536));
      }
    }
    const QImage original = image.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("large.png"), 4));
    EXPECT_EQ(QImage(QString::fromStdString(path("large.png"))).convertToFormat(QImage::Format_RGB32), original);
    graphics::GX_BITMAPRELEASE(bitmap);
  }
}

TEST_F(Saving, JpegAndManyColouredGifAreClose) {
  // A smooth gradient of 64 x 64 = 4096 colours: the GIF goes through the
  // quantiser, the JPEG through its lossy coding.
  Handle bitmap = graphics::GX_BITMAPCREATENEW(64, 64, Color{});
  QImage& image = *gdi::bitmapImage(bitmap);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image.setPixel(x, y, qRgb(x * 4, y * 4, 128));
  for (auto [code, name, tolerance] : {std::tuple{1, "g.jpg", 12}, std::tuple{2, "g.gif", 24}}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path(name), code));
    QImage loaded(QString::fromStdString(path(name)));
    ASSERT_EQ(loaded.size(), QSize(64, 64));
    double total = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        QRgb a = image.pixel(x, y), b = loaded.pixel(x, y);
        total += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                 std::abs(qBlue(a) - qBlue(b));
      }
    EXPECT_LT(total / (64 * 64 * 3), tolerance);
  }
  graphics::GX_BITMAPRELEASE(bitmap);
}

TEST_F(Saving, FormatCodeDecidesWhatIsWrittenWhateverTheName) {
  Handle bitmap = samplePicture();
  ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("really.bmp"), 4));
  EXPECT_TRUE(readAll(path("really.bmp")).startsWith("\x89PNG\r\n\x1a\n"));
  for (int code : {5, -1, 99}) {
    EXPECT_FALSE(graphics::GX_BITMAPSAVEFILE(bitmap, path("none.png"), code)) << code;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("none.png"))));
  }
  EXPECT_FALSE(graphics::GX_BITMAPSAVEFILE(0, path("none.png"), 4));
  EXPECT_FALSE(graphics::GX_BITMAPSAVEFILE(bitmap, path("missing-folder/x.png"), 4));
  graphics::GX_BITMAPRELEASE(bitmap);
}

TEST_F(Saving, ReplacesAnExistingFileWholeAndLeavesNothingElse) {
  {
    QFile old(QString::fromStdString(path("BarCode.png")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
  }
  Handle bitmap = samplePicture();
  ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("BarCode.png"), 4));
  QImage loaded(QString::fromStdString(path("BarCode.png")));
  EXPECT_EQ(loaded.size(), QSize(5, 3));
  EXPECT_LT(readAll(path("BarCode.png")).size(), 1000);
  EXPECT_EQ(QDir(QString::fromStdString(services.temp)).entryList(QDir::Files),
            QStringList{"BarCode.png"});
  // A file name in the program's code page: "Código" with ó as byte 0xF3.
  ASSERT_TRUE(graphics::GX_BITMAPSAVEFILE(bitmap, path("C\xF3" "digo.png"), 4));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(services.temp) + QString::fromUtf8("Código.png")));
  graphics::GX_BITMAPRELEASE(bitmap);
}

// A save tells why it wrote nothing, for the caller who must tell the user:
// the system's error, the code's, or success.
TEST_F(Saving, ASaveTellsWhyItWroteNothing) {
  Handle bitmap = samplePicture();
  struct Case { std::string file; int code; int error; };
  for (const Case& c : {Case{path("missing-folder/x.png"), 4, ENOENT}, Case{path("ok.png"), 4, 0},
                        Case{path(std::string(300, 'n') + ".png"), 4, ENAMETOOLONG},
                        Case{path("none.png"), 5, EINVAL}}) {
    SCOPED_TRACE(c.file.substr(0, 60));
    EXPECT_EQ(graphics::saveBitmapFile(bitmap, c.file, c.code).error(), c.error);
    EXPECT_EQ(graphics::GX_BITMAPSAVEFILE(bitmap, c.file, c.code), c.error == 0);
  }
  EXPECT_EQ(graphics::saveBitmapFile(0, path("none.png"), 4).error(), EBADF);
  EXPECT_FALSE(graphics::GX_BITMAPSAVEFILE(0, path("none.png"), 4));
  graphics::GX_BITMAPRELEASE(bitmap);
}

}  // namespace
