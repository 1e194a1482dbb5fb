// Code 39 pictures made by the toolkit's barcode function through the real
// graphics path and PNG files, measured pixel by pixel and read back by two
// independent readers.

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "barcode/encoders.h"
#include "barcode/pictures.h"
#include "barcode/symbol.h"
#include "graphics/graphics.h"
#include "platform/gdi/gdi.h"
#include "readers.h"
#include "support/scripted_services.h"

using namespace barcode;
using barcode_testing::padWithWhite;
using barcode_testing::readWithZbar;
using barcode_testing::readWithZxing;

namespace {

constexpr char kSet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// The modulo-43 check character, computed here from the character set.
char checkCharacter(const std::string& code) {
  int sum = 0;
  for (char c : code) sum += static_cast<int>(std::string(kSet).find(c));
  return kSet[sum % 43];
}

// The encoder's modules of code under flags, "1" dark.
std::string modules(const std::string& code, int flags) {
  Value handle = BK_SYMBOL_CREATE_CODE39(Value(code), Value(flags));
  const BarcodeSymbol* sym = bk_symbol_param(handle, "TEST");
  std::string out;
  for (std::uint32_t i = 0; i < bk_bitbuffer_len(sym->bits); ++i)
    out += bk_bitbuffer_get(sym->bits, i) ? '1' : '0';
  return out;
}

bool sameColor(const QImage& image, int x, int y, Color c) {
  return image.pixelColor(x, y) == QColor(c.red, c.green, c.blue);
}

class Code39Picture : public testing::Test {
 protected:
  testing_support::ScriptedServices services;
  std::string file(const std::string& name) const { return services.temp + name; }
};

}  // namespace

TEST_F(Code39Picture, BarsAreTheModulesAndTheBandHoldsTheCentredText) {
  struct Case {
    const char* name;
    std::string code;
    double moduleWidth;
    double barHeight;
    bool showText;
    bool check, ratio25, ratio3;
    int width, height;  // expected picture size
  };
  const std::vector<Case> cases = {
      {"label job, 12 characters", "ABCDEFGHIJKL", 1, 80, true, false, false, false, 181, 110},
      {"label job, 1 character", "7", 1, 80, true, false, false, false, 38, 110},
      {"label job, 6 characters", "CODE39", 1, 80, true, false, false, false, 103, 110},
      {"module width 2 doubles the measures", "ABCDEFGHIJKL", 2, 80, true, false, false, false,
       362, 120},
      {"no text: the bars only", "AB 12", 1, 50, false, false, false, false, 90, 50},
      {"check character adds 13 modules", "AB 12", 1, 80, true, true, false, false, 103, 110},
      {"ratio 3", "AB 12", 1, 80, true, false, false, true, 16 * 5 + 31, 110},
      {"ratio 2.5", "AB 12", 1, 80, true, false, true, false, 29 * 5 + 56, 110},
      {"ratio 2.5 wins over 3", "AB 12", 1, 80, true, false, true, true, 29 * 5 + 56, 110},
      {"module width 3, ratio 3, check", "$/+%", 3, 40, true, true, false, true,
       3 * (16 * 5 + 31), 40 + 50},
  };
  const Color bar{0, 0, 0}, back{255, 255, 255};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = file("case.png");
    std::filesystem::remove(path);
    EXPECT_EQ(TK_CREATEBARCODE(c.code, "CODE39", c.moduleWidth, c.barHeight, c.showText, path,
                               bar, back, c.check, c.ratio25, c.ratio3),
              1);
    const QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), c.width);
    ASSERT_EQ(image.height(), c.height);

    // Every pixel of the bar rows is its module's colour.
    const std::string m = modules(c.code, (c.check ? 1 : 0) | (c.ratio25 ? 64 : 0) |
                                               (c.ratio3 ? 128 : 0));
    const int mw = static_cast<int>(c.moduleWidth);
    ASSERT_EQ(static_cast<int>(m.size()) * mw, c.width);
    int wrong = 0;
    for (int y = 0; y < static_cast<int>(c.barHeight); ++y)
      for (int x = 0; x < c.width; ++x)
        wrong += !sameColor(image, x, y, m[static_cast<size_t>(x / mw)] == '1' ? bar : back);
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(sameColor(image, 0, 0, bar));
    EXPECT_TRUE(sameColor(image, c.width - 1, static_cast<int>(c.barHeight) - 1, bar));

    if (!c.showText) continue;
    // The band: blank down to the text's top 5 pixels below the bars, then
    // the text, centred on W / 2.
    const int h = static_cast<int>(c.barHeight);
    int top = -1, left = c.width, right = -1;
    for (int y = h; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        if (!sameColor(image, x, y, back)) {
          if (top < 0) top = y;
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // The cell's top is 5 rows below the bars; the capitals' ink starts a
    // little lower, by the face's ascent over its cap height (about a fifth
    // of the em in Arial).
    const double points = std::trunc(c.width / static_cast<double>(c.code.size()) * 0.75);
    const double em = std::trunc(points * 96 / 72);
    ASSERT_GE(top, h + 5) << "text starts " << top - h << " rows below the bars";
    EXPECT_LE(top, h + 5 + em / 4 + 1) << "em " << em;
    EXPECT_NEAR((left + right + 1) / 2.0, c.width / 2, 4.0);
  }
}

// The label job's picture of a code (module width 1, bars 80 pixels, the
// text shown), as the caller gets it.
QImage labelPicture(const std::string& code) {
  const Handle bitmap =
      TK_BC_CREATEBITMAPBARCODE({0, 0, 0}, {255, 255, 255}, 1, 80, "CODE39", code, std::nullopt, true);
  const QImage* pixels = platform::gdi::bitmapImage(bitmap);
  QImage picture = pixels ? pixels->copy() : QImage();
  graphics::GX_BITMAPRELEASE(bitmap);
  return picture;
}

// The code's text drawn as the picture places it (top 5 rows below the
// bars, centred) at points, black on white, on a canvas as wide as the
// picture and deeper than it by extra rows, so that nothing is cut.
QImage textOnDeepCanvas(const std::string& code, int width, int height, double points, int extra) {
  const Handle bitmap = graphics::GX_BITMAPCREATENEW(width, height + extra, Color{255, 255, 255});
  graphics::DrawingContextRecord record;
  const Handle dc = graphics::GX_CREATEDC(bitmap, 5, record);
  graphics::GX_DRAWTEXT(dc, 85, width / 2.0, code, "Arial", points, Color{0, 0, 0}, Color{255, 255, 255}, 0, 6);
  graphics::GX_DELETEDC(&record);
  QImage canvas = platform::gdi::bitmapImage(bitmap)->copy();
  graphics::GX_BITMAPRELEASE(bitmap);
  return canvas;
}

bool rowsAreBlank(const QImage& image, int from, int to) {
  for (int y = from; y < to; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != qRgb(255, 255, 255)) return false;
  return true;
}

bool sameRows(const QImage& a, const QImage& b, int from, int to) {
  for (int y = from; y < to; ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) return false;
  return true;
}

TEST_F(Code39Picture, CodesOfTwoToTwelveCharactersKeepTheTextAtTheRulesSize) {
  // 0.75 W / n points: the band is the one the rule's size draws, for every
  // code of two characters (the largest text of them) and for codes of up
  // to twelve made of the characters that reach lowest.
  std::vector<std::string> codes;
  for (char a : std::string(kSet))
    for (char b : std::string(kSet)) codes.push_back(std::string{a, b});
  for (std::size_t n = 3; n <= 12; ++n) {
    for (char deep : {'$', 'Q', '/', '%', 'J', '0'}) codes.push_back(std::string(n, deep));
    codes.push_back(std::string("$/Q%J0$/Q%J0").substr(0, n));
  }
  int different = 0;
  for (const std::string& code : codes) {
    const QImage picture = labelPicture(code);
    ASSERT_EQ(picture.height(), 110) << code;
    const double points = 0.75 * picture.width() / static_cast<double>(code.size());
    const QImage expected = textOnDeepCanvas(code, picture.width(), 110, points, 0);
    if (!sameRows(picture, expected, 80, 110)) {
      ++different;
      ADD_FAILURE() << "the band of " << code << " is not the one of " << points << " points";
      if (different > 5) break;
    }
  }
  EXPECT_EQ(different, 0);
}

TEST_F(Code39Picture, AOneCharacterCodeTakesTheLargestSizeWhoseCharacterFitsTheBand) {
  // The rule gives 28 points, a character 37 pixels high (28 x 96 / 72) in
  // the 25 rows from the text's top to the picture's bottom: the digit was
  // cut off. 19 points ask for 25 pixels and fit; 20 points ask for 26.
  EXPECT_FALSE(rowsAreBlank(textOnDeepCanvas("7", 38, 110, 28, 60), 110, 170)) << "28 points fit";
  for (char c : std::string(kSet)) {
    const std::string code(1, c);
    SCOPED_TRACE(code);
    const QImage picture = labelPicture(code);
    ASSERT_EQ(picture.size(), QSize(38, 110));
    EXPECT_TRUE(sameRows(picture, textOnDeepCanvas(code, 38, 110, 19, 0), 80, 110));
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // The whole digit: drawn deeper, it inks nothing below the picture.
      EXPECT_FALSE(rowsAreBlank(picture, 85, 110));
      EXPECT_TRUE(rowsAreBlank(textOnDeepCanvas(code, 38, 110, 19, 60), 110, 170));
    }
  }
}

TEST_F(Code39Picture, EmptyCodeIsStartAndStopOverABlankBand) {
  const std::string path = file("empty.png");
  EXPECT_EQ(TK_CREATEBARCODE("", "CODE39", 1, 80, true, path), 1);
  const QImage image(QString::fromStdString(path));
  ASSERT_EQ(image.width(), 25);
  ASSERT_EQ(image.height(), 110);
  const std::string m = modules("", 0);
  for (int y = 0; y < 110; ++y)
    for (int x = 0; x < 25; ++x)
      ASSERT_TRUE(sameColor(image, x, y,
                            y < 80 && m[static_cast<size_t>(x)] == '1' ? Color{0, 0, 0}
                                                                       : Color{255, 255, 255}))
          << x << "," << y;
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(Code39Picture, ColoursAreTheBarAndBackColours) {
  const Color bar{200, 10, 30}, back{250, 240, 100};
  const std::string path = file("colours.png");
  EXPECT_EQ(TK_CREATEBARCODE("RED", "CODE39", 1, 20, true, path, bar, back), 1);
  const QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull());
  const std::string m = modules("RED", 0);
  for (int x = 0; x < image.width(); ++x)
    EXPECT_TRUE(sameColor(image, x, 10, m[static_cast<size_t>(x)] == '1' ? bar : back)) << x;
  // The text is drawn in the bar colour: its darkest pixel is the bar colour.
  bool textInBarColour = false;
  for (int y = 20; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) textInBarColour |= sameColor(image, x, y, bar);
  EXPECT_TRUE(textInBarColour);
}

TEST_F(Code39Picture, DefaultsAndABitmapForTheCaller) {
  // No file name: the caller gets the bitmap, and no file appears.
  const auto before = std::distance(std::filesystem::directory_iterator(services.temp),
                                    std::filesystem::directory_iterator());
  const Handle bitmap = TK_CREATEBARCODE("ABCDEFGHIJKL", "CODE39");
  ASSERT_NE(bitmap, 0);
  ASSERT_NE(bitmap, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(services.temp),
                          std::filesystem::directory_iterator()),
            before);
  const QImage* image = platform::gdi::bitmapImage(bitmap);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width(), 362);   // module width 2
  EXPECT_EQ(image->height(), 100);  // bar height 100, no text
  EXPECT_EQ(image->pixelColor(0, 0), QColor(0, 0, 0));
  EXPECT_EQ(image->pixelColor(2, 50), QColor(255, 255, 255));
  graphics::GX_BITMAPRELEASE(bitmap);
  EXPECT_EQ(platform::gdi::bitmapImage(bitmap), nullptr);
}

TEST_F(Code39Picture, CreateBitmapGivesTheKeptText) {
  std::string kept = "unchanged";
  const Handle bitmap = TK_BC_CREATEBITMAPBARCODE({0, 0, 0}, {255, 255, 255}, 1, 10, "CODE39",
                                                  "AB 12", std::nullopt, false, &kept);
  ASSERT_NE(bitmap, 0);
  EXPECT_EQ(kept, "AB 12");
  graphics::GX_BITMAPRELEASE(bitmap);
}

TEST_F(Code39Picture, RefusalsShowTheirBoxAndWriteNothing) {
  struct Case {
    const char* name;
    std::string code, type;
    platform::BoxIcon icon;
    std::string text, title;
  };
  const std::vector<Case> cases = {
      {"type in lower case", "ABC", "code39", platform::BoxIcon::Stop, "Invalid barcode type !",
       "code39"},
      {"unknown type", "ABC", "CODE 39", platform::BoxIcon::Stop, "Invalid barcode type !",
       "CODE 39"},
      {"lower-case letter", "abc", "CODE39", platform::BoxIcon::Information,
       "Type CODE39\r\nCode abc\r\nError  1", ""},
      {"number sign", "12#", "CODE39", platform::BoxIcon::Information,
       "Type CODE39\r\nCode 12#\r\nError  1", ""},
      {"N with tilde", "A\xD1O", "CODE39", platform::BoxIcon::Information,
       "Type CODE39\r\nCode A\xD1O\r\nError  1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    services.boxes.clear();
    const std::string path = file("refused.png");
    EXPECT_EQ(TK_CREATEBARCODE(c.code, c.type, 1, 80, true, path), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(services.boxes.size(), 1u);
    EXPECT_EQ(services.boxes[0].text, c.text);
    EXPECT_EQ(services.boxes[0].title, c.title);
    EXPECT_EQ(services.boxes[0].icon, c.icon);
    EXPECT_EQ(services.boxes[0].buttons, platform::BoxButtons::Ok);
  }
}

TEST_F(Code39Picture, ABitmapThePlatformRefusesGivesZeroQuietly) {
  const std::string path = file("zero.png");
  EXPECT_EQ(TK_CREATEBARCODE("ABC", "CODE39", 0, 80, true, path), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(services.boxes.empty());
}

TEST_F(Code39Picture, WidthAndHeightOfTheWalk) {
  Value good = BK_SYMBOL_CREATE_CODE39(Value("CODE39"));
  EXPECT_EQ(TK_BC_GETWIDTH(good, 1.5, 80), 103 * 1.5);
  EXPECT_EQ(TK_BC_GETHEIGHT(good, 1.5, 80), 80);
  Value bad = BK_SYMBOL_CREATE_CODE39(Value("code39"));
  EXPECT_EQ(TK_BC_GETWIDTH(bad, 1, 80), 101);
  EXPECT_EQ(TK_BC_GETHEIGHT(bad, 1, 80), 101);
  EXPECT_EQ(TK_BC_DRAW(bad, 0, {0, 0, 0}, 0, 0, 1, 80), 101);
}

TEST_F(Code39Picture, ReadersGiveBackEveryCode) {
  // Every character of the set, lengths 1 to 12; the empty code has no data
  // that a reader would report.
  const std::vector<std::string> codes = {
      "0",         "12",         "ABC",         "DEFG",         "HIJKL",        "MNOPQR",
      "STUVWXY",   "Z-. $/+%",   "0123456789",  "ABCDEFGHIJK",  "LMNOPQRSTUVW", "XYZ-. $/+%34"};
  struct Ratio {
    const char* name;
    bool ratio25, ratio3;
  };
  const Ratio ratios[] = {{"2:1", false, false}, {"2.5:1", true, false}, {"3:1", false, true}};
  for (const std::string& code : codes) {
    for (const Ratio& r : ratios) {
      for (bool check : {false, true}) {
        SCOPED_TRACE("'" + code + "' ratio " + r.name + (check ? " with check" : ""));
        const std::string path = file("scan.png");
        ASSERT_EQ(TK_CREATEBARCODE(code, "CODE39", 1, 80, true, path, Color{0, 0, 0},
                                   Color{255, 255, 255}, check, r.ratio25, r.ratio3),
                  1);
        // A label gives the picture a white margin: the readers need one.
        const QImage padded = padWithWhite(QImage(QString::fromStdString(path)), 10);
        const std::string paddedPath = file("scan-padded.png");
        ASSERT_TRUE(padded.save(QString::fromStdString(paddedPath)));

        // zbar reports the check character as data: it must be the one
        // computed here. zxing is asked to validate it and drops it.
        const std::string zbarExpected = check ? code + checkCharacter(code) : code;
        EXPECT_EQ(readWithZbar(paddedPath, "code39").value_or("<nothing>"), zbarExpected);
        EXPECT_EQ(readWithZxing(padded, "Code39",
                                barcode_testing::ZxingOptions{.validateCode39CheckSum = check})
                      .value_or("<nothing>"),
                  code);
      }
    }
  }
}
