// GX_BITMAPLOADEMF: which size the picture of a page gets, and what is on it.

#include <gtest/gtest.h>

#include <QFile>

#include "emf_support.h"
#include "graphics/graphics.h"

namespace gdi = platform::gdi;
using emf_support::readFile;

namespace {

// A page recorded against an 800 x 400 device whose drawing stops at
// (400, 200): a black box with a red square at (50, 50)-(150, 150).
const std::string kHalfPage = LABELSHEET_TEST_DATA "/emf/halfpage.emf";

struct Bitmap {
  gdi::Handle handle;
  explicit Bitmap(gdi::Handle h) : handle(h) {}
  ~Bitmap() { gdi::DeleteObject(handle); }
  QSize size() const {
    gdi::BitmapInfo info;
    return gdi::GetObjectW(handle, info) ? QSize(info.width, info.height) : QSize();
  }
  const QImage& image() const { return *gdi::bitmapImage(handle); }
};

TEST(LoadEmf, FitsIntoTheSizeWithTheProportionsOfTheBoundsUnlessStretched) {
  struct Case {
    const char* what;
    std::optional<int> width, height, stretch;
    QSize expected;
  } cases[] = {
      {"no size: the bounds' right and bottom", {}, {}, {}, {400, 200}},
      {"a thumbnail box taller than the page's shape", 89, 126, {}, {89, 44}},
      {"a box wider than the page's shape", 300, 100, {}, {200, 100}},
      {"stretch fills the box", 300, 100, 1, {300, 100}},
      {"stretch 0 keeps the proportions", 300, 100, 0, {200, 100}},
      {"only a width", 100, {}, {}, {100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bitmap bitmap(graphics::GX_BITMAPLOADEMF(kHalfPage, {255, 255, 255}, c.width, c.height, c.stretch));
    ASSERT_NE(bitmap.handle, 0);
    EXPECT_EQ(bitmap.size(), c.expected);
    EXPECT_EQ(gdi::bitmapImage(bitmap.handle)->format(), QImage::Format_RGB888);
  }
}

TEST(LoadEmf, TheWholePageIsStretchedOntoThePictureOverTheBackColour) {
  // The bounds end at (400, 200) but the frame is the whole 800 x 400 page:
  // the drawing fills the top-left quarter; the rest is the back colour.
  Bitmap bitmap(graphics::GX_BITMAPLOADEMF(kHalfPage, {0, 128, 255}));
  ASSERT_NE(bitmap.handle, 0);
  ASSERT_EQ(bitmap.size(), QSize(400, 200));
  bitmap.image().save(QStringLiteral(LABELSHEET_BINARY_DIR "/test-output/emf/loademf.png"));
  EXPECT_EQ(bitmap.image().pixel(10, 10), qRgb(0, 0, 0));
  EXPECT_EQ(bitmap.image().pixel(50, 50), qRgb(255, 0, 0)) << "the red square, halved";
  EXPECT_EQ(bitmap.image().pixel(300, 150), qRgb(0, 128, 255));
  EXPECT_EQ(bitmap.image().pixel(210, 20), qRgb(0, 128, 255));
}

TEST(LoadEmf, ResourcesOfTypeEmfComeFirstAndFailuresGiveNoBitmap) {
  ASSERT_TRUE(QFile::exists(QStringLiteral(":/EMF/halfpage.emf")));
  Bitmap fromResource(graphics::GX_BITMAPLOADEMF("halfpage.emf", {255, 255, 255}, 40, 40));
  ASSERT_NE(fromResource.handle, 0);
  EXPECT_EQ(fromResource.size(), QSize(40, 20));

  EXPECT_EQ(graphics::GX_BITMAPLOADEMF("no such page.emf", {255, 255, 255}), 0);
  EXPECT_EQ(graphics::GX_BITMAPLOADEMF(LABELSHEET_TEST_DATA "/emf", {255, 255, 255}), 0);
  EXPECT_EQ(graphics::GX_BITMAPLOADEMF(kHalfPage, {255, 255, 255}, 0, 0, 1), 0);
  EXPECT_EQ(graphics::GX_BITMAPLOADEMF(kHalfPage, {255, 255, 255}, -5, 10, 1), 0);
}

}  // namespace
