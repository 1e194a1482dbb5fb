// Data Matrix symbols judged by two independent readers (zxing-cpp and
// dmtxread), plus the structural facts that a reader cannot see: the size
// chosen, the codeword stream and the limits.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "barcode/datamatrix.h"
#include "barcode/encoders.h"
#include "module_image.h"
#include "picture_file.h"
#include "readers.h"

using namespace barcode;
using barcode_testing::readWithDmtx;
using barcode_testing::readWithZxing;

namespace {

struct SymbolDeleter {
  void operator()(BarcodeSymbol* s) const { bk_symbol_destroy(s); }
};
using Symbol = std::unique_ptr<BarcodeSymbol, SymbolDeleter>;

Symbol encode(const std::string& text, int flags = 0) {
  return Symbol(bk_symbol_create_datamatrix(text.data(), static_cast<std::uint32_t>(text.size()), flags));
}

std::string outputDir() {
  const std::string dir = std::string(LABELSHEET_BINARY_DIR) + "/test_output/datamatrix";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

std::string allBytesFrom(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(c));
  return s;
}

std::string repeat(const std::string& unit, std::size_t count) {
  std::string s;
  while (s.size() < count) s += unit;
  s.resize(count);
  return s;
}

struct Decoded {
  std::optional<std::string> zxing;
  std::optional<std::string> dmtx;
};

// The picture function's file for text ("DATAMATRIX": rows as high as a
// module is wide), which must show sym module for module, and what both
// readers make of its copy with a quiet zone.
Decoded writeAndRead(const BarcodeSymbol& sym, const std::string& text, const std::string& name, int moduleWidth) {
  const barcode_testing::BarcodePicture picture{"DATAMATRIX", text, 0, static_cast<double>(moduleWidth),
                                                static_cast<double>(moduleWidth), false};
  const auto files = barcode_testing::writeBarcodePicture(picture, outputDir(), name, 3 * moduleWidth);
  if (!files) {
    ADD_FAILURE() << name << ": the picture function wrote no picture";
    return {};
  }
  EXPECT_EQ(QImage(QString::fromStdString(files->plain)).convertToFormat(QImage::Format_RGB32),
            barcode_testing::moduleImage(sym, moduleWidth, moduleWidth).convertToFormat(QImage::Format_RGB32))
      << name << ": the picture is not the symbol";
  return {readWithZxing(files->padded, "DataMatrix"), readWithDmtx(files->padded)};
}

// zxing-cpp (1.4 here) reads the 144 x 144 symbol's ten blocks in a layout of
// its own rather than the plain round robin of the standard, a known open
// fault: https://github.com/zxing-cpp/zxing-cpp/issues/259. dmtxread alone
// judges that size.
bool zxingReadsSide(int side) { return side != 144; }

struct ReadCase {
  const char* name;
  std::string text;
  int side;  // the smallest square symbol that holds the encoded text
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Codeword counts: digit pairs take one codeword, bytes of 128 and above two.
const std::vector<ReadCase> kReadCases = {
    {"one_letter", "A", 10},
    {"digit_pairs", "123456", 10},                  // 3 codewords: exactly full
    {"odd_digits", "1234567", 12},                  // 4 codewords
    {"digits_among_letters", "A1B22C333D4444", 16},  // 10 codewords
    {"mixed_case", "Hello, World!", 18},
    {"punctuation", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", 24},
    {"printable_ascii", allBytesFrom(32, 126), 40},  // 85 + 5 digit pairs = 90 codewords
    {"control_bytes", "tab\there\r\nnew line", 18},
    {"windows_1252", "Ni\xF1o, ca\xF1\xF3n, 12\x80 \xAB\xBB", 22},
    {"high_bytes", allBytesFrom(128, 255), 64},  // 256 codewords
    {"label_code", "ABC-123/45.6", 16},
    {"long_text", repeat("The quick brown fox jumps over the lazy dog 0123456789. ", 600), 88},
    {"largest_digits", repeat("0123456789", 3116), 144},  // 1558 pairs: 144 x 144 full
};

class DataMatrixRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(DataMatrixRead, BothReadersDecodeTheExactBytesFromTheSmallestSymbol) {
  const ReadCase& c = GetParam();
  Symbol sym = encode(c.text);
  ASSERT_EQ(sym->error, BK_ERROR_NONE);
  EXPECT_EQ(sym->type, BK_TYPE_DATAMATRIX);
  EXPECT_EQ(sym->columns, c.side);
  EXPECT_EQ(bk_bitbuffer_len(sym->bits), static_cast<std::uint32_t>(c.side * c.side));
  EXPECT_EQ(std::string(sym->code), c.text);

  const Decoded d = writeAndRead(*sym, c.text, c.name, c.side > 100 ? 3 : 4);
  if (zxingReadsSide(c.side)) {
    EXPECT_EQ(d.zxing, c.text) << "zxing-cpp";
  }
  EXPECT_EQ(d.dmtx, c.text) << "dmtxread";
}

INSTANTIATE_TEST_SUITE_P(Inputs, DataMatrixRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every size filled to the last data codeword, and one codeword more: the
// first must choose that size, the second the next one. Decoding every size
// exercises each of the placement's corner shapes and every block layout.
struct SizeCase {
  int side;
  int dataCodewords;
};
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.side << " x " << c.side << ", " << c.dataCodewords << " data codewords";
}

const std::vector<SizeCase> kSizes = {
    {10, 3},     {12, 5},     {14, 8},     {16, 12},    {18, 18},    {20, 22},
    {22, 30},    {24, 36},    {26, 44},    {32, 62},    {36, 86},    {40, 114},
    {44, 144},   {48, 174},   {52, 204},   {64, 280},   {72, 368},   {80, 456},
    {88, 576},   {96, 696},   {104, 816},  {120, 1050}, {132, 1304}, {144, 1558},
};

class DataMatrixSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DataMatrixSize, FullCapacityDecodesAndOneMoreCodewordMovesUp) {
  const SizeCase& c = GetParam();
  // Letters and single digits, one codeword each, never paired.
  const std::string text = repeat("Zx7;", static_cast<std::size_t>(c.dataCodewords));
  Symbol sym = encode(text);
  ASSERT_EQ(sym->error, BK_ERROR_NONE);
  EXPECT_EQ(sym->columns, c.side);

  const Decoded d = writeAndRead(*sym, text, "full_" + std::to_string(c.side), c.side > 100 ? 3 : 4);
  if (zxingReadsSide(c.side)) {
    EXPECT_EQ(d.zxing, text) << "zxing-cpp";
  }
  EXPECT_EQ(d.dmtx, text) << "dmtxread";

  Symbol bigger = encode(text + "q");
  if (c.side == 144) {
    EXPECT_EQ(bigger->error, BK_ERROR_TOO_LARGE);
  } else {
    ASSERT_EQ(bigger->error, BK_ERROR_NONE);
    EXPECT_GT(bigger->columns, c.side);
    const auto next = std::find_if(kSizes.begin(), kSizes.end(),
                                   [&](const SizeCase& s) { return s.side > c.side; });
    EXPECT_EQ(bigger->columns, next->side);
  }
}

INSTANTIATE_TEST_SUITE_P(EverySquareSize, DataMatrixSize, ::testing::ValuesIn(kSizes),
                         [](const auto& info) { return std::to_string(info.param.side); });

TEST(DataMatrixCodewords, DigitPairsAndTheirErrorCorrection) {
  // "123456": three digit pairs in a 10 x 10 symbol and its five error
  // correction codewords, as worked out by hand over GF(256).
  const std::vector<std::uint8_t> expected = {142, 164, 186, 114, 25, 5, 88, 102};
  EXPECT_EQ(datamatrix::symbolCodewords("123456", 6), expected);
}

TEST(DataMatrixCodewords, AsciiEncodation) {
  struct Case {
    std::string text;
    std::vector<std::uint8_t> codewords;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"A", {66}},
      {"09", {130 + 9}},
      {"99", {229}},
      {"9a9", {58, 98, 58}},                 // digits not side by side stay single
      {"12345", {142, 164, 54}},             // the odd digit last
      {"\x80\xFF", {235, 1, 235, 128}},      // upper shift, then value - 128 + 1
      {std::string("\0\x7F", 2), {1, 128}},  // the ends of the ASCII range
  };
  for (const Case& c : cases) {
    EXPECT_EQ(datamatrix::encodeAscii(c.text.data(), static_cast<std::uint32_t>(c.text.size())),
              c.codewords)
        << c.text;
  }
}

TEST(DataMatrixCodewords, PaddingIsScrambledAfterTheFirstPad) {
  // Readers stop at the first pad, so only the stream shows a wrong
  // scrambling. 12 x 12 holds 5 data codewords: "A", 129, then pads 3 to 5
  // from 129 + ((149 * position) mod 253) + 1, less 254 above 254.
  const std::vector<std::uint8_t> cw = datamatrix::symbolCodewords("A", 1);
  ASSERT_EQ(cw.size(), 8u);  // 10 x 10: 3 data + 5 error correction
  EXPECT_EQ(cw[0], 66);
  EXPECT_EQ(cw[1], 129);
  EXPECT_EQ(cw[2], 70);  // 149 * 3 = 447, mod 253 = 194, + 1 = 195, 129 + 195 - 254

  const std::vector<std::uint8_t> twelve = datamatrix::symbolCodewords("ABCD", 4);
  ASSERT_EQ(twelve.size(), 12u);  // 12 x 12: 5 data + 7 error correction
  EXPECT_EQ(twelve[4], 129);      // one pad only: never scrambled
}

TEST(DataMatrixLimits, TooLargeForTheLargestSymbolIsErrorThree) {
  const std::vector<std::string> tooLarge = {
      repeat("0123456789", 3117),            // 1559 codewords
      repeat("A", 1559),                     // 1559 codewords
      repeat("\xE9", 780),                   // 1560 codewords behind upper shifts
      repeat("\xE9", 779) + "A",             // 1559
  };
  for (const std::string& text : tooLarge) {
    Symbol sym = encode(text);
    EXPECT_EQ(sym->type, BK_TYPE_DATAMATRIX);
    EXPECT_EQ(sym->error, BK_ERROR_TOO_LARGE) << text.size();
    EXPECT_EQ(sym->code, nullptr);
    EXPECT_EQ(sym->bits, nullptr);
  }
  Symbol fits = encode(repeat("\xE9", 779));
  EXPECT_EQ(fits->error, BK_ERROR_NONE);
  EXPECT_EQ(fits->columns, 144);
}

TEST(DataMatrixShape, FinderAndTimingFrameEveryRegion) {
  // 32 x 32: four 14 x 14 regions, each in a 16 x 16 frame with a solid
  // left column and bottom row and alternating top row and right column.
  Symbol sym = encode(repeat("frame", 50));  // 50 codewords: 26 x 26 holds 44
  ASSERT_EQ(sym->columns, 32);
  auto at = [&](int row, int col) {
    return bk_bitbuffer_get(sym->bits, static_cast<std::uint32_t>(row * 32 + col));
  };
  for (int i = 0; i < 32; ++i) {
    const int local = i % 16;
    for (int frame : {0, 16}) {
      EXPECT_EQ(at(i, frame), 1) << "left finder, row " << i;
      EXPECT_EQ(at(frame + 15, i), 1) << "bottom finder, column " << i;
      EXPECT_EQ(at(frame, i), local % 2 == 0 ? 1 : 0) << "top timing, column " << i;
      EXPECT_EQ(at(i, frame + 15), local % 2 == 1 ? 1 : 0) << "right timing, row " << i;
    }
  }
}

}  // namespace
