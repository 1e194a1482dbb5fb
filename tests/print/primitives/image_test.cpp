// Pictures in boxes: stretched and proportional sizes, the clip, missing
// files, transparent parts and key colours.

#include <gtest/gtest.h>

#include "page.h"
#include "print/primitives.h"

namespace {

using namespace page_test;
using print::ImageArgs;

constexpr QRgb kWhite = 0xFFFFFF, kBlack = 0x000000, kNavy = 0x000080;
constexpr QRgb kRed = 0xFF0000, kBlue = 0x0000FF, kMagenta = 0xFF00FF;

struct Device { int dpi, offsetX, offsetY; };
const Device kDevices[] = {{96, 0, 0}, {300, 40, 60}, {600, 100, 100}};

int position(double mm, const Device& d, bool vertical) {
  const int thousandths = static_cast<int>(mm * 10000 / 254);
  return thousandths * d.dpi / 1000 - (vertical ? d.offsetY : d.offsetX);
}

// The label's box: 80 x 20 mm at (30, 15).
ImageArgs labelBox(gdi::Handle dc, const std::string& file, bool stretch) {
  return ImageArgs{.dc = dc, .file = file, .row = 30, .col = 15, .height = 20, .width = 80,
                   .stretch = stretch};
}

TEST(Images, AStretchedPictureFills3149By787Thousandths) {
  for (const Device& d : kDevices) {
    SCOPED_TRACE(d.dpi);
    Page page(deviceCaps(d.dpi, d.offsetX, d.offsetY, position(100, d, false), position(55, d, true)));
    print::internal::TK_PRINTER_H_IMAGE(labelBox(page.dc, fixture("wide.png"), true));
    const QRect expected(position(15, d, false), position(30, d, true), 3149 * d.dpi / 1000,
                         787 * d.dpi / 1000);
    // Every pixel of the box, its last column and row included, and no other.
    EXPECT_EQ(colorBounds(page.image, kNavy), expected);
    EXPECT_EQ(inkBounds(page.image), expected);
    EXPECT_EQ(countColor(page.image, kNavy), expected.width() * expected.height());
  }
}

TEST(Images, KeepingProportionsAWidePictureKeepsTheWidth) {
  for (const Device& d : kDevices) {
    SCOPED_TRACE(d.dpi);
    Page page(deviceCaps(d.dpi, d.offsetX, d.offsetY, position(100, d, false), position(80, d, true)));
    print::internal::TK_PRINTER_H_IMAGE(labelBox(page.dc, fixture("wide.png"), false));
    // 40 x 20 pixels: the width stays and the height is half of it.
    const int width = 3149 * d.dpi / 1000;
    EXPECT_EQ(inkBounds(page.image),
              QRect(position(15, d, false), position(30, d, true), width, width * 20 / 40));
  }
}

TEST(Images, KeepingProportionsATallPictureKeepsTheHeight) {
  for (const Device& d : kDevices) {
    SCOPED_TRACE(d.dpi);
    Page page(deviceCaps(d.dpi, d.offsetX, d.offsetY, position(100, d, false), position(55, d, true)));
    print::internal::TK_PRINTER_H_IMAGE(labelBox(page.dc, fixture("tall.png"), false));
    // 10 x 20 pixels: the height stays and the width is half of it.
    const int height = 787 * d.dpi / 1000;
    EXPECT_EQ(inkBounds(page.image),
              QRect(position(15, d, false), position(30, d, true), height * 10 / 20, height));
  }
}

TEST(Images, AMissingOrUnreadablePictureLeavesTheBoxEmptyAndThePageGoesOn) {
  for (const std::string& file :
       {fixture("no-such-picture.png"), std::string(), fixture("../images/not-a-picture.txt")}) {
    SCOPED_TRACE(file);
    Page page(deviceCaps(96, 0, 0, 400, 250));
    print::internal::TK_PRINTER_H_IMAGE(labelBox(page.dc, file, true));
    EXPECT_EQ(inkBounds(page.image), QRect());
    print::internal::TK_PRINTER_H_LINE(
        print::LineArgs{.dc = page.dc, .row = 40, .col = 10, .to_row = 40, .to_col = 90});
    EXPECT_FALSE(inkBounds(page.image).isNull());
  }
}

TEST(Images, TheClipGoesWithThePicture) {
  Page page(deviceCaps(96, 0, 0, 400, 250));
  print::internal::TK_PRINTER_H_IMAGE(labelBox(page.dc, fixture("wide.png"), true));
  // A line well outside the picture's box is drawn whole afterwards.
  print::internal::TK_PRINTER_H_LINE(
      print::LineArgs{.dc = page.dc, .row = 60, .col = 10, .to_row = 60, .to_col = 90});
  const QRect line = colorBounds(page.image.copy(0, 200, 400, 50), kBlack);
  // 10 mm -> 37, 90 mm -> 340; the pen's ends may reach a pixel beyond.
  EXPECT_LE(line.left(), 37);
  EXPECT_GE(line.right(), 340);
}

TEST(Images, TransparentPartsOfAPngPrintBlack) {
  Page page(deviceCaps(96, 0, 0, 400, 250));
  // 20 x 10 pixels, the right half transparent, drawn at 1:1 for clean
  // halves: 5.31 mm is 209 thousandths, 20 pixels at 96 dpi; 2.67 mm is 10.
  print::internal::TK_PRINTER_H_IMAGE(ImageArgs{.dc = page.dc, .file = fixture("transparent.png"),
                                                .row = 10, .col = 10, .height = 2.67,
                                                .width = 5.31, .stretch = true});
  const QRect red = colorBounds(page.image, kRed), black = colorBounds(page.image, kBlack);
  EXPECT_EQ(red, QRect(37, 37, 10, 10));
  EXPECT_EQ(black, QRect(47, 37, 10, 10));
}

TEST(Images, KeyColoursAreLeftOut) {
  // 20 x 20 pixels: a blue square inside a magenta ground, drawn at 1:1.
  struct Case {
    const char* what;
    bool transparent;
    std::optional<std::array<print::PrintValue, 3>> key;
    int magenta, blue;  // pixels left of each
  };
  using V = print::PrintValue;
  const Case cases[] = {
      {"opaque", false, std::nullopt, 300, 100},
      {"the top-left pixel", true, std::nullopt, 0, 100},
      {"a key colour", false, std::array<V, 3>{V(std::int64_t{255}), V(std::int64_t{0}), V(std::int64_t{255})}, 0, 100},
      {"the key colour wins", true, std::array<V, 3>{V(std::int64_t{0}), V(std::int64_t{0}), V(std::int64_t{255})}, 300, 0},
      {"components cut to 8 bits", false, std::array<V, 3>{V(std::int64_t{256}), V(std::int64_t{256}), V(std::int64_t{511})}, 300, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page(deviceCaps(96, 0, 0, 120, 120));
    // 5.31 mm: 20 pixels at 96 dpi.
    print::internal::TK_PRINTER_H_IMAGE(ImageArgs{
        .dc = page.dc, .file = fixture("keyed.png"), .row = 1, .col = 1, .height = 5.31,
        .width = 5.31, .stretch = true, .transparent = c.transparent,
        .transparent_color = c.key});
    EXPECT_EQ(countColor(page.image, kMagenta), c.magenta);
    EXPECT_EQ(countColor(page.image, kBlue), c.blue);
    EXPECT_EQ(countColor(page.image, kWhite), 120 * 120 - c.magenta - c.blue);
  }
}

}  // namespace
