// PDF417: the codeword stream checked against worked examples, a decoder of
// the three compactions written here from their definitions, the error
// correction by its syndromes and the row indicators as a reader recovers
// them; the drawn symbols judged by zxing-cpp once the kit can draw them.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "barcode/encoders.h"
#include "barcode/pdf417.h"
#include "module_image.h"
#include "picture_file.h"
#include "readers.h"

using namespace barcode;

namespace {

struct SymbolDeleter {
  void operator()(BarcodeSymbol* s) const { bk_symbol_destroy(s); }
};
using Symbol = std::unique_ptr<BarcodeSymbol, SymbolDeleter>;

Symbol encode(const std::string& text, int flags = 0) {
  return Symbol(bk_symbol_create_pdf417(text.data(), static_cast<std::uint32_t>(text.size()), flags));
}

std::vector<int> dataOf(const std::string& text) {
  return pdf417::encodeData(text.data(), static_cast<std::uint32_t>(text.size()));
}

std::optional<pdf417::Layout> layoutOf(const std::string& text, int flags = 0) {
  return pdf417::layout(text.data(), static_cast<std::uint32_t>(text.size()), flags);
}

std::string repeat(const std::string& unit, std::size_t count) {
  std::string s;
  while (s.size() < count) s += unit;
  s.resize(count);
  return s;
}

std::string allBytesFrom(int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s.push_back(static_cast<char>(c));
  return s;
}

// --- A decoder of the data codewords, as a reader sees them -----------------

const char kMixed[] = "0123456789&\r\t,:#-.$/+%*=^";                  // values 0-24
const char kPunct[] = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";           // values 0-28

std::string decodeNumeric(const std::vector<int>& cws) {
  std::string out;
  for (std::size_t g = 0; g < cws.size(); g += 15) {
    std::vector<int> decimal{0};  // least significant digit first
    for (std::size_t i = g; i < std::min(cws.size(), g + 15); ++i) {
      int carry = cws[i];
      for (int& d : decimal) {
        const int v = d * 900 + carry;
        d = v % 10;
        carry = v / 10;
      }
      while (carry) {
        decimal.push_back(carry % 10);
        carry /= 10;
      }
    }
    std::string digits;
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it) digits.push_back(static_cast<char>('0' + *it));
    EXPECT_EQ(digits.front(), '1') << "numeric group without its leading 1";
    out += digits.substr(1);
  }
  return out;
}

std::string decodeBytes(const std::vector<int>& cws, bool multipleOfSix) {
  std::string out;
  std::size_t full = cws.size() / 5;
  if (!multipleOfSix && cws.size() % 5 == 0 && full > 0) --full;  // 901 ends with single bytes
  for (std::size_t g = 0; g < full; ++g) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < 5; ++i) v = v * 900 + static_cast<std::uint64_t>(cws[g * 5 + i]);
    for (int k = 5; k >= 0; --k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  }
  for (std::size_t i = full * 5; i < cws.size(); ++i) {
    EXPECT_LT(cws[i], 256);
    out.push_back(static_cast<char>(cws[i]));
  }
  return out;
}

// Data codewords (no length descriptor) back to bytes.
std::string decodeData(const std::vector<int>& cws) {
  enum Sub { kA, kL, kM, kP };
  std::string out;
  Sub sub = kA;
  int shiftTo = -1;  // a one-character shift pending
  std::size_t i = 0;
  auto textValue = [&](int v) {
    const Sub mode = shiftTo >= 0 ? static_cast<Sub>(shiftTo) : sub;
    const bool shifted = shiftTo >= 0;
    shiftTo = -1;
    switch (mode) {
      case kA:
        if (v < 26) out.push_back(static_cast<char>('A' + v));
        else if (v == 26) out.push_back(' ');
        else if (v == 27) sub = kL;
        else if (v == 28) sub = kM;
        else shiftTo = kP;
        break;
      case kL:
        if (v < 26) out.push_back(static_cast<char>('a' + v));
        else if (v == 26) out.push_back(' ');
        else if (v == 27) shiftTo = kA;
        else if (v == 28) sub = kM;
        else shiftTo = kP;
        break;
      case kM:
        if (v < 25) out.push_back(kMixed[v]);
        else if (v == 25) sub = kP;
        else if (v == 26) out.push_back(' ');
        else if (v == 27) sub = kL;
        else if (v == 28) sub = kA;
        else shiftTo = kP;
        break;
      case kP:
        if (v < 29) out.push_back(kPunct[v]);
        else if (!shifted) sub = kA;
        break;
    }
  };
  int mode = 900;
  while (i < cws.size()) {
    const int cw = cws[i];
    if (cw == 913) {
      EXPECT_EQ(mode, 900) << "byte shift outside text";
      out.push_back(static_cast<char>(cws[i + 1]));
      i += 2;
      continue;
    }
    if (cw >= 900) {
      mode = cw;
      if (cw == 900) sub = kA;
      shiftTo = -1;
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < cws.size() && cws[end] < 900) ++end;
    const std::vector<int> run(cws.begin() + static_cast<long>(i), cws.begin() + static_cast<long>(end));
    if (mode == 900) {
      for (int v : run) {
        textValue(v / 30);
        textValue(v % 30);
      }
    } else if (mode == 901 || mode == 924) {
      out += decodeBytes(run, mode == 924);
    } else if (mode == 902) {
      out += decodeNumeric(run);
    } else {
      ADD_FAILURE() << "unexpected mode codeword " << mode;
    }
    i = end;
  }
  return out;
}

// --- Worked examples ---------------------------------------------------------

TEST(Pdf417Codewords, WorkedExamples) {
  // "PDF417": P D F, latch to mixed (28), 4 1 7, a closing punctuation shift
  // (29): 15 3 | 5 28 | 4 1 | 7 29.
  EXPECT_EQ(dataOf("PDF417"), (std::vector<int>{453, 178, 121, 239}));
  // Fifteen digits: numeric latch and "1000213298174000" in base 900.
  EXPECT_EQ(dataOf("000213298174000"), (std::vector<int>{902, 1, 624, 434, 632, 282, 200}));
  // Six bytes: byte latch for a multiple of six and 48 bits in base 900.
  const std::string six = "\x01\x02\x03\x04\x05\x06";
  const std::uint64_t v = 0x010203040506ULL;
  EXPECT_EQ(dataOf(six), (std::vector<int>{924, static_cast<int>(v / 656100000000ULL % 900),
                                            static_cast<int>(v / 729000000ULL % 900),
                                            static_cast<int>(v / 810000ULL % 900),
                                            static_cast<int>(v / 900ULL % 900), static_cast<int>(v % 900)}));
}

struct RoundTripCase {
  const char* name;
  std::string text;
  std::vector<int> modes;  // mode codewords the stream must hold
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

const std::vector<RoundTripCase> kRoundTrips = {
    {"empty", "", {}},
    {"upper", "LABELSHEET", {}},
    {"lower_and_shifted_upper", "hello World and Some Capitals ABC def", {}},
    {"digits_short", "123456789012", {}},
    {"digits_long", "12345678901234567890123456789012345678901234567890123", {902}},
    {"digits_in_text", "Lot 0042, box 17/3 at 12:30 = 45%", {}},
    {"punctuation", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", {}},
    {"punct_runs", "a;<>b@[\\c]_`d", {}},
    {"controls", "line one\r\nline\ttwo\n", {}},
    {"all_printable", allBytesFrom(32, 126), {}},
    {"one_byte_in_text", "Se\xF1or Garc\xED" "a Lopez", {913}},
    {"bytes_six", "\x80\x81\x82\x83\x84\x85", {924}},
    {"bytes_seven", "\x80\x81\x82\x83\x84\x85\x86", {901}},
    {"bytes_five", "\xE9\xE8\xEA\xEB\xE0", {901}},
    {"all_high_bytes", allBytesFrom(128, 255), {901}},
    {"all_bytes", allBytesFrom(0, 255), {}},
    {"mixed_segments", "ABCDEF\x80\x81\x82\x83\x84\x85\x86" "1234567890123456 and text again", {901, 902, 900}},
};

class Pdf417RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Pdf417RoundTrip, DataCodewordsDecodeToTheInput) {
  const RoundTripCase& c = GetParam();
  const std::vector<int> cws = dataOf(c.text);
  for (int cw : cws) {
    ASSERT_GE(cw, 0);
    ASSERT_LT(cw, 929);
  }
  EXPECT_EQ(decodeData(cws), c.text);
  for (int mode : c.modes) {
    EXPECT_NE(std::find(cws.begin(), cws.end(), mode), cws.end()) << "mode codeword " << mode;
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pdf417RoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pdf417Codewords, CompactionShortensTheStream) {
  // 44 digits: 15 numeric codewords and the latch, against 22 in text.
  EXPECT_EQ(dataOf(repeat("9876543210", 44)).size(), 16u);
  // 600 bytes: 500 codewords and the latch, one per byte would be 600.
  EXPECT_EQ(dataOf(repeat(allBytesFrom(128, 255), 600)).size(), 501u);
  // Upper-case text: two letters a codeword.
  EXPECT_EQ(dataOf(repeat("PDF", 100)).size(), 50u);
}

// --- Error correction, levels and shape ----------------------------------------

// The whole codeword polynomial (first codeword highest) must vanish at
// 3^1 ... 3^k, which is what a reader's syndromes test.
void expectZeroSyndromes(const pdf417::Layout& l) {
  const int k = 1 << (l.level + 1);
  int root = 1;
  for (int j = 1; j <= k; ++j) {
    root = root * 3 % 929;
    long long value = 0;
    for (int cw : l.codewords) value = (value * root + cw) % 929;
    EXPECT_EQ(value, 0) << "syndrome " << j << " at level " << l.level;
  }
}

TEST(Pdf417ErrorCorrection, EveryLevelGivesZeroSyndromes) {
  for (int level = 0; level <= 8; ++level) {
    const auto l = layoutOf("Error correction at every level 0123456789 \xE9", pdf417::flagsForLevel(level));
    ASSERT_TRUE(l.has_value()) << level;
    EXPECT_EQ(l->level, level);
    expectZeroSyndromes(*l);
  }
}

TEST(Pdf417Layout, RecommendedLevelByDataCodewords) {
  struct Case {
    std::size_t letters;  // upper-case letters: two to a codeword, plus the length descriptor
    int level;
  };
  const std::vector<Case> cases = {
      {2, 2},      {78, 2},     // 40 data codewords
      {80, 3},     {318, 3},    // 41, 160
      {320, 4},    {638, 4},    // 161, 320
      {640, 5},    {1700, 5},   // 321, 851
      {1750, 4},                // 876: level 5 would pass 928 codewords
  };
  for (const Case& c : cases) {
    const auto l = layoutOf(repeat("Q", c.letters));
    ASSERT_TRUE(l.has_value()) << c.letters;
    EXPECT_EQ(l->level, c.level) << c.letters << " letters";
    expectZeroSyndromes(*l);
  }
}

TEST(Pdf417Layout, ShapeStaysWithinTheLimitsAndCarriesTheData) {
  for (std::size_t n : {0u, 1u, 10u, 100u, 500u, 1000u, 1400u}) {
    const std::string text = repeat("Shape test 42; ", n);
    const auto l = layoutOf(text);
    ASSERT_TRUE(l.has_value()) << n;
    EXPECT_GE(l->rows, 3);
    EXPECT_LE(l->rows, 90);
    EXPECT_GE(l->columns, 1);
    EXPECT_LE(l->columns, 30);
    ASSERT_EQ(l->codewords.size(), static_cast<std::size_t>(l->rows * l->columns));
    const int ecc = 1 << (l->level + 1);
    const int dataCount = l->rows * l->columns - ecc;
    EXPECT_EQ(l->codewords[0], dataCount) << "length descriptor";
    const std::vector<int> data(l->codewords.begin() + 1, l->codewords.begin() + dataCount);
    EXPECT_EQ(decodeData(data), text) << "padding must read as nothing";
  }
}

TEST(Pdf417Layout, ColumnsCanBeChosen) {
  for (int columns : {1, 2, 7, 30}) {
    const auto l = layoutOf("Forty characters of text for the columns", pdf417::flagsForColumns(columns));
    ASSERT_TRUE(l.has_value()) << columns;
    EXPECT_EQ(l->columns, columns);
  }
  // 0 and 31 leave the choice to the encoder; flags 1, 64 and 128 change nothing.
  const auto automatic = layoutOf("Forty characters of text for the columns");
  for (int flags : {pdf417::flagsForColumns(0), pdf417::kFlagColumnsMask, 1 | 64 | 128}) {
    const auto l = layoutOf("Forty characters of text for the columns", flags);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->codewords, automatic->codewords) << flags;
    EXPECT_EQ(l->columns, automatic->columns) << flags;
  }
}

TEST(Pdf417Layout, RowIndicatorsTellRowsColumnsAndLevel) {
  const auto l = layoutOf(repeat("Row indicators ", 300), pdf417::flagsForColumns(9) | pdf417::flagsForLevel(4));
  ASSERT_TRUE(l.has_value());
  for (int row = 0; row + 2 < l->rows; row += 3) {
    const int base = 30 * (row / 3);
    const int l0 = pdf417::leftIndicator(*l, row) - base;
    const int l1 = pdf417::leftIndicator(*l, row + 1) - base;
    const int l2 = pdf417::leftIndicator(*l, row + 2) - base;
    const int r0 = pdf417::rightIndicator(*l, row) - base;
    const int r1 = pdf417::rightIndicator(*l, row + 1) - base;
    const int r2 = pdf417::rightIndicator(*l, row + 2) - base;
    EXPECT_EQ(3 * l0 + l1 % 3 + 1, l->rows);
    EXPECT_EQ(l1 / 3, 4);
    EXPECT_EQ(l2 + 1, 9);
    EXPECT_EQ(r0 + 1, 9);
    EXPECT_EQ(3 * r1 + r2 % 3 + 1, l->rows);
    EXPECT_EQ(r2 / 3, 4);
  }
}

TEST(Pdf417Limits, TooLargeIsErrorThree) {
  const std::vector<std::pair<std::string, int>> tooLarge = {
      {repeat("Q", 1860), 0},                           // 931 data codewords
      {repeat(allBytesFrom(128, 255), 1200), 0},        // 1000 byte codewords
      {repeat("0123456789", 2800), 0},                  // 2800 digits: 955 codewords
      {repeat("Q", 1700), pdf417::flagsForLevel(8)},    // 851 + 512 at level 8
      {repeat("Q", 400), pdf417::flagsForColumns(1)},   // 201 + 16 rows of one column
  };
  for (const auto& [text, flags] : tooLarge) {
    EXPECT_FALSE(layoutOf(text, flags).has_value()) << text.size();
    Symbol sym = encode(text, flags);
    EXPECT_EQ(sym->type, BK_TYPE_PDF417);
    EXPECT_EQ(sym->error, BK_ERROR_TOO_LARGE) << text.size();
    EXPECT_EQ(sym->code, nullptr);
    EXPECT_EQ(sym->bits, nullptr);
  }
  EXPECT_TRUE(layoutOf(repeat("0123456789", 2600)).has_value());  // 889 codewords fit at level 4
}

// --- The drawn symbol ---------------------------------------------------------

TEST(Pdf417SymbolCharacters, EveryPatternIsFourBarsAndFourSpacesOfItsCluster) {
  if (!pdf417::symbolCharactersAvailable()) GTEST_SKIP() << "the kit has no symbol character table yet";
  for (int cluster = 0; cluster < 3; ++cluster) {
    std::vector<std::uint32_t> seen;
    for (int value = 0; value < 929; ++value) {
      const auto p = pdf417::symbolCharacter(cluster, value);
      ASSERT_TRUE(p.has_value());
      ASSERT_LT(*p, 1u << 17);
      std::vector<int> widths;
      int prev = -1;
      for (int bit = 16; bit >= 0; --bit) {
        const int b = static_cast<int>((*p >> bit) & 1u);
        if (b == prev) ++widths.back();
        else widths.push_back(1);
        prev = b;
      }
      ASSERT_EQ(widths.size(), 8u) << cluster << "/" << value;
      EXPECT_EQ((*p >> 16) & 1u, 1u) << "starts with a bar";
      for (int w : widths) EXPECT_LE(w, 6);
      EXPECT_EQ(((widths[0] - widths[2] + widths[4] - widths[6]) % 9 + 9) % 9, 3 * cluster);
      seen.push_back(*p);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end()) << "duplicate pattern";
  }
}

std::string outputDir() {
  const std::string dir = std::string(LABELSHEET_BINARY_DIR) + "/test_output/pdf417";
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

struct ReadCase {
  const char* name;
  std::string text;
  int flags;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

const std::vector<ReadCase> kReadCases = {
    {"short", "A", 0},
    {"label_code", "ABC-123/45.6", 0},
    {"digits", repeat("0123456789", 120), 0},
    {"mixed_case", "The Quick Brown Fox, 12 Lazy Dogs!", 0},
    {"punctuation", "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~", 0},
    {"windows_1252", "Ni\xF1o, ca\xF1\xF3n, 12\x80 \xAB\xBB \xE9t\xE9", 0},
    {"all_bytes", allBytesFrom(0, 255), 0},
    {"segments", "ABCDEF\x80\x81\x82\x83\x84\x85\x86" "1234567890123456 and text again", 0},
    {"level_0_one_column", "Low level", pdf417::flagsForLevel(0) | pdf417::flagsForColumns(1)},
    {"level_8", "High level", pdf417::flagsForLevel(8)},
    {"thirty_columns", repeat("Wide symbol ", 200), pdf417::flagsForColumns(30)},
    {"largest", repeat("Q", 1700), 0},
};

class Pdf417Read : public ::testing::TestWithParam<ReadCase> {};

TEST_P(Pdf417Read, ZxingDecodesTheExactBytes) {
  if (!pdf417::symbolCharactersAvailable()) GTEST_SKIP() << "the kit has no symbol character table yet";
  const ReadCase& c = GetParam();
  Symbol sym = encode(c.text, c.flags);
  ASSERT_EQ(sym->error, BK_ERROR_NONE);
  const auto l = layoutOf(c.text, c.flags);
  ASSERT_TRUE(l.has_value());
  EXPECT_EQ(sym->columns, 17 * (l->columns + 4) + 1);
  EXPECT_EQ(bk_bitbuffer_len(sym->bits), static_cast<std::uint32_t>(sym->columns * l->rows));

  // The picture function draws rows three modules high.
  const int module = 2;
  const barcode_testing::BarcodePicture picture{"PDF417", c.text, c.flags, module, module, false};
  const auto files = barcode_testing::writeBarcodePicture(picture, outputDir(), c.name, 2 * module);
  ASSERT_TRUE(files.has_value()) << "the picture function wrote no picture";
  EXPECT_EQ(QImage(QString::fromStdString(files->plain)).convertToFormat(QImage::Format_RGB32),
            barcode_testing::moduleImage(*sym, module, 3 * module).convertToFormat(QImage::Format_RGB32));
  EXPECT_EQ(barcode_testing::readWithZxing(files->padded, "PDF417"), c.text);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Pdf417Read, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// At every level: one character and the most data the level leaves room for
// are read back; one character more is too large.
class Pdf417Levels : public ::testing::TestWithParam<int> {};

TEST_P(Pdf417Levels, ReadFromOneCharacterToTheLargestSymbol) {
  const int level = GetParam();
  const int flags = pdf417::flagsForLevel(level);
  const std::string unit = "Label 0042, lot 7/3; ";
  std::size_t largest = 0;
  while (layoutOf(repeat(unit, largest + 1), flags)) ++largest;
  ASSERT_GT(largest, 0u);
  const auto full = layoutOf(repeat(unit, largest), flags);
  ASSERT_TRUE(full.has_value());
  // the largest data leaves no room for another data codeword
  EXPECT_GT(full->codewords[0] + (1 << (level + 1)) + 2, std::min(928, 90 * full->columns)) << full->codewords[0];

  for (const std::string& text : {std::string("7"), repeat(unit, largest)}) {
    Symbol sym = encode(text, flags);
    ASSERT_EQ(sym->error, BK_ERROR_NONE) << text.size();
    const barcode_testing::BarcodePicture picture{"PDF417", text, flags, 2, 2, false};
    const std::string name = "level_" + std::to_string(level) + "_" + std::to_string(text.size());
    const auto files = barcode_testing::writeBarcodePicture(picture, outputDir(), name, 4);
    ASSERT_TRUE(files.has_value()) << text.size();
    EXPECT_EQ(barcode_testing::readWithZxing(files->padded, "PDF417"), text) << text.size() << " characters";
  }
  Symbol tooLarge = encode(repeat(unit, largest + 1), flags);
  EXPECT_EQ(tooLarge->error, BK_ERROR_TOO_LARGE);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, Pdf417Levels, ::testing::Range(0, 9),
                         [](const auto& info) { return "level_" + std::to_string(info.param); });

}  // namespace
