// The preview's pictures compiled into the program: the toolbar bitmaps that
// the picture loader finds by name and the magnifier cursor.

#include <gtest/gtest.h>

#include <QImage>
#include <QSet>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/images/images.h"

namespace {

namespace gdi = platform::gdi;

struct Picture {
  const char* folder;  // "bitmaps" is where the picture loader looks
  const char* name;
  int size;
};

const Picture kPictures[] = {
    {"bitmaps", "HP_BACK", 24},
    {"bitmaps", "HP_NEXT", 24},
    {"bitmaps", "HP_TOP", 24},
    {"bitmaps", "HP_END", 24},
    {"bitmaps", "HP_GOPAGE", 24},
    {"bitmaps", "HP_THUMBNAIL", 24},
    {"bitmaps", "HP_ZOOM", 24},
    {"bitmaps", "HP_PRINT", 24},
    {"bitmaps", "HP_SAVE", 24},
    {"bitmaps", "HP_CLOSE", 24},
    {"bitmaps", "HP_FOLDER", 24},
    {"cursors", "HP_GLASS", 32},
};

TEST(PreviewPictures, EachIsCompiledInAtItsSizeVisibleOnATransparentGroundAndUnlikeTheOthers) {
  std::vector<std::pair<QString, QImage>> seen;
  for (const Picture& picture : kPictures) {
    const QString resource = QStringLiteral(":/%1/%2").arg(picture.folder, picture.name);
    SCOPED_TRACE(resource.toStdString());
    QImage image(resource);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(picture.size, picture.size));
    image = image.convertToFormat(QImage::Format_ARGB32);

    QSet<QRgb> opaque_colours;
    int clear_pixels = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        QRgb pixel = image.pixel(x, y);
        if (qAlpha(pixel) == 255) opaque_colours.insert(pixel);
        if (qAlpha(pixel) == 0) ++clear_pixels;
      }
    }
    EXPECT_GE(opaque_colours.size(), 2);
    EXPECT_GT(clear_pixels, 0) << "the ground must be transparent";

    for (const auto& [other_name, other] : seen) {
      EXPECT_TRUE(image != other) << "the same picture as " << other_name.toStdString();
    }
    seen.emplace_back(resource, image);

    if (std::string(picture.folder) == "bitmaps") {
      gdi::Handle bitmap = platform::images::TK_LoadImage(picture.name);
      ASSERT_NE(bitmap, 0);
      gdi::BitmapInfo info;
      EXPECT_TRUE(gdi::GetObjectW(bitmap, info));
      EXPECT_EQ(info.width, picture.size);
      EXPECT_EQ(info.height, picture.size);
      gdi::DeleteObject(bitmap);
    }
  }
}

}  // namespace
