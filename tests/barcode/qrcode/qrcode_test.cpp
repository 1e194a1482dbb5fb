// QR Code encoder, judged by two independent readers (zxing-cpp and zbarimg)
// and by the symbol's own structure read back from its modules.

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "barcode/encoders.h"
#include "barcode/qrcode.h"
#include "platform/text/cp1252.h"
#include "module_image.h"
#include "qr_picture.h"
#include "readers.h"

using namespace barcode;

namespace {

struct SymbolDeleter {
  void operator()(BarcodeSymbol* s) const { bk_symbol_destroy(s); }
};
using Symbol = std::unique_ptr<BarcodeSymbol, SymbolDeleter>;

Symbol encode(const std::string& text, int flags) {
  return Symbol(bk_symbol_create_qrcode(text.data(), static_cast<std::uint32_t>(text.size()), flags));
}

// zxing-cpp 1.4 misses version 40 at 2 pixels a module; 3 suits every version.
constexpr int kModuleWidth = 3;

std::string pictureFolder() { return std::string(LABELSHEET_BINARY_DIR) + "/qrcode_pictures"; }

std::string picturePath(const std::string& name) {
  std::filesystem::create_directories(pictureFolder());
  return pictureFolder() + "/" + name + ".png";
}

// The picture function's file for text under flags, with its quiet zone; ""
// (after a failure) when it wrote none.
std::string writePicture(const std::string& text, int flags, const std::string& name) {
  const auto files = qrcode_testing::writeQrPicture(text, flags, kModuleWidth, pictureFolder(), name);
  if (!files) {
    ADD_FAILURE() << name << ": the picture function wrote no picture";
    return "";
  }
  return files->padded;
}

// zbarimg's raw bytes, without its conversion to UTF-8.
std::optional<std::string> readWithZbarBinary(const std::string& path) {
  const auto r = barcode_testing::runProgram(
      "zbarimg", {"--quiet", "--raw", "--nodbus", "-Sdisable", "-Sqrcode.enable", "-Sbinary", path});
  if (r.status != 0) return std::nullopt;
  return r.out;
}

// The text zxing-cpp shows (UTF-8), after it applied any ECI designator.
std::optional<std::string> zxingText(const std::string& path) {
  QImage gray = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_Grayscale8);
  ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                        static_cast<int>(gray.bytesPerLine()));
  ZXing::DecodeHints hints;
  hints.setFormats(ZXing::BarcodeFormat::QRCode);
  const ZXing::Result result = ZXing::ReadBarcode(view, hints);
  if (!result.isValid()) return std::nullopt;
  return result.text();
}

std::string utf8(const std::string& cp1252) {
  return platform::text::toQString(cp1252).toUtf8().toStdString();
}

// ---------------------------------------------------------------------------
// The symbol read back from its modules

struct Grid {
  int size = 0;
  std::vector<std::uint8_t> m;
  int at(int row, int column) const { return m[static_cast<std::size_t>(row * size + column)]; }
};

Grid gridOf(const BarcodeSymbol& s) {
  Grid g;
  g.size = s.columns;
  for (std::uint32_t i = 0; i < bk_bitbuffer_len(s.bits); ++i)
    g.m.push_back(static_cast<std::uint8_t>(bk_bitbuffer_get(s.bits, i)));
  return g;
}

// The 32 format information words as the standard lists them, by level
// (L, M, Q, H) and mask.
constexpr std::uint16_t kFormatWords[4][8] = {
    {0x77C4, 0x72F3, 0x7DAA, 0x789D, 0x662F, 0x6318, 0x6C41, 0x6976},
    {0x5412, 0x5125, 0x5E7C, 0x5B4B, 0x45F9, 0x40CE, 0x4F97, 0x4AA0},
    {0x355F, 0x3068, 0x3F31, 0x3A06, 0x24B4, 0x2183, 0x2EDA, 0x2BED},
    {0x1689, 0x13BE, 0x1CE7, 0x19D0, 0x0762, 0x0255, 0x0D0C, 0x083B},
};

// The version information words for versions 7 to 40.
constexpr std::uint32_t kVersionWords[34] = {
    0x07C94, 0x085BC, 0x09A99, 0x0A4D3, 0x0BBF6, 0x0C762, 0x0D847, 0x0E60D, 0x0F928,
    0x10B78, 0x1145D, 0x12A17, 0x13532, 0x149A6, 0x15683, 0x168C9, 0x177EC, 0x18EC4,
    0x191E1, 0x1AFAB, 0x1B08E, 0x1CC1A, 0x1D33F, 0x1ED75, 0x1F250, 0x209D5, 0x216F0,
    0x228BA, 0x2379F, 0x24B0B, 0x2542E, 0x26A64, 0x27541, 0x28C69};

struct Format {
  int level = -1;  // index into kFormatWords: 0 L, 1 M, 2 Q, 3 H
  int mask = -1;
};

// Both copies of the format information must be the same valid word.
std::optional<Format> readFormat(const Grid& g) {
  unsigned first = 0, second = 0;
  // Bit 14 first: along row 8 from the left edge, then up column 8.
  const int rowOrder[15][2] = {{8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
                               {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8}};
  for (const auto& p : rowOrder) first = (first << 1) | static_cast<unsigned>(g.at(p[0], p[1]));
  // Bit 14 first: up column 8 from the bottom, then along row 8 to the right edge.
  for (int i = 0; i < 7; ++i) second = (second << 1) | static_cast<unsigned>(g.at(g.size - 1 - i, 8));
  for (int i = 0; i < 8; ++i) second = (second << 1) | static_cast<unsigned>(g.at(8, g.size - 8 + i));
  if (first != second) return std::nullopt;
  for (int l = 0; l < 4; ++l)
    for (int k = 0; k < 8; ++k)
      if (kFormatWords[l][k] == first) return Format{l, k};
  return std::nullopt;
}

// Both version blocks of a symbol of version 7 or more; 0 when they disagree
// or hold no valid word.
int readVersionInformation(const Grid& g) {
  unsigned lowerLeft = 0, upperRight = 0;
  for (int i = 17; i >= 0; --i) {
    lowerLeft = (lowerLeft << 1) | static_cast<unsigned>(g.at(g.size - 11 + i % 3, i / 3));
    upperRight = (upperRight << 1) | static_cast<unsigned>(g.at(i / 3, g.size - 11 + i % 3));
  }
  if (lowerLeft != upperRight) return 0;
  for (int v = 7; v <= 40; ++v)
    if (kVersionWords[v - 7] == lowerLeft) return v;
  return 0;
}

// Checks what every QR symbol must be and gives its version, level and mask.
struct Structure {
  int version = 0;
  int level = -1;
  int mask = -1;
};

Structure checkStructure(const BarcodeSymbol& s) {
  Structure st;
  EXPECT_EQ(s.type, BK_TYPE_QRCODE);
  EXPECT_EQ(s.error, 0);
  if (s.error != 0 || !s.bits) return st;
  EXPECT_EQ((s.columns - 17) % 4, 0);
  const int version = (s.columns - 17) / 4;
  EXPECT_GE(version, 1);
  EXPECT_LE(version, 40);
  EXPECT_EQ(bk_bitbuffer_len(s.bits), static_cast<std::uint32_t>(s.columns * s.columns));
  const Grid g = gridOf(s);
  const auto format = readFormat(g);
  EXPECT_TRUE(format.has_value()) << "format information unreadable";
  if (version >= 7) { EXPECT_EQ(readVersionInformation(g), version); }
  st.version = version;
  if (format) {
    st.level = format->level;
    st.mask = format->mask;
  }
  return st;
}

// A reader's result against the text, told briefly: symbols hold thousands of bytes.
testing::AssertionResult sameBytes(const std::optional<std::string>& read, const std::string& text) {
  if (!read) return testing::AssertionFailure() << "no symbol read";
  if (*read == text) return testing::AssertionSuccess();
  std::size_t i = 0;
  while (i < read->size() && i < text.size() && (*read)[i] == text[i]) ++i;
  return testing::AssertionFailure() << "read " << read->size() << " bytes for " << text.size()
                                     << ", first difference at byte " << i;
}

// Writes the picture of text under flags, which must show symbol s module
// for module, and expects both readers to give back the text exactly.
void expectReadersDecode(const BarcodeSymbol& s, const std::string& text, int flags, const std::string& name) {
  const auto files = qrcode_testing::writeQrPicture(text, flags, kModuleWidth, pictureFolder(), name);
  ASSERT_TRUE(files.has_value()) << name << ": the picture function wrote no picture";
  EXPECT_EQ(QImage(QString::fromStdString(files->plain)).convertToFormat(QImage::Format_RGB32),
            barcode_testing::moduleImage(s, kModuleWidth, kModuleWidth).convertToFormat(QImage::Format_RGB32))
      << name << ": the picture is not the symbol";
  EXPECT_TRUE(sameBytes(barcode_testing::readWithZxing(files->padded, "QRCode"), text)) << name << ": zxing-cpp";
  EXPECT_TRUE(sameBytes(readWithZbarBinary(files->padded), text)) << name << ": zbarimg";
}

std::string randomText(std::size_t n, const std::string& alphabet, unsigned seed) {
  std::mt19937 random(seed);
  std::string s(n, ' ');
  for (auto& c : s) c = alphabet[random() % alphabet.size()];
  return s;
}

const std::string kDigits = "0123456789";
// No digits: a run of them would go into a numeric segment and change the count.
const std::string kAlphanumericNoDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:";
// Byte-mode characters that neither shorter mode takes nor need an ECI designator.
std::string byteAlphabet() {
  std::string s = "abcdefghijklmnopqrstuvwxyz";
  for (int c = 0xA0; c <= 0xFF; ++c) s.push_back(static_cast<char>(c));
  return s;
}

std::string everyByte() {
  std::string s;
  for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------

TEST(QrCodeReaders, DecodeTheTextExactly) {
  struct Case {
    std::string name;
    std::string text;
    int flags;
    int version;  // the smallest that holds the text, from the standard's capacity table; 0: not checked
    int level;    // 0 L, 1 M, 2 Q, 3 H
  };
  const std::string latin = "A\xF1o Ni\xF1o \xD1" "and\xFA \xE0\xE9\xEE\xF5\xFC \xDF \xBF\xA1 \xE7";
  const std::string cp1252Only = "Precio 10 \x80 \x93oferta\x94 \x8A \x8E \x9C \x9F \x85";
  const Case cases[] = {
      {"numeric_8", "01234567", 0, 1, 1},
      {"numeric_1", "7", 0, 1, 1},
      {"alnum_hello", "HELLO WORLD", 0, 1, 1},
      {"alnum_every_char", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:", 0, 3, 1},
      {"bytes_ascii", "Hello, world! labelsheet 2024", 0, 0, 1},
      {"bytes_latin1", latin, 0, 0, 1},
      {"bytes_cp1252_only", cp1252Only, 0, 0, 1},
      {"bytes_every_value", everyByte(), 0, 12, 1},
      // one byte then 27 digits fits 1-M only when the digits go numeric
      {"mixed_byte_digits", "a" + std::string(27, '3'), 0, 1, 1},
      // three letters then 24 digits: all-alphanumeric would need version 2
      {"mixed_alnum_digits", "ABC" + randomText(24, kDigits, 1), 0, 1, 1},
      {"mixed_label", "Lot 2024-0915 / SN 000123456789012345 / Ref ABC-12 caf\xE9", 0, 0, 1},
      {"level_L", "LABELSHEET", FLAG_QR_LEVEL_L, 1, 0},
      {"level_Q", "LABELSHEET", FLAG_QR_LEVEL_Q, 1, 2},
      {"level_H", "LABELSHEET", FLAG_QR_LEVEL_H, 1, 3},
      {"code39_flags_ignored", "LABELSHEET", 1 | 64 | 128, 1, 1},
      {"code39_flags_with_L", "LABELSHEET", FLAG_QR_LEVEL_L | 1 | 64 | 128, 1, 0},
      {"v40_numeric_L", randomText(7089, kDigits, 2), FLAG_QR_LEVEL_L, 40, 0},
      {"v40_numeric_M", randomText(5596, kDigits, 3), 0, 40, 1},
      {"v40_numeric_Q", randomText(3993, kDigits, 4), FLAG_QR_LEVEL_Q, 40, 2},
      {"v40_numeric_H", randomText(3057, kDigits, 5), FLAG_QR_LEVEL_H, 40, 3},
      {"v40_alnum_L", randomText(4296, kAlphanumericNoDigits, 6), FLAG_QR_LEVEL_L, 40, 0},
      {"v40_alnum_M", randomText(3391, kAlphanumericNoDigits, 7), 0, 40, 1},
      {"v40_alnum_Q", randomText(2420, kAlphanumericNoDigits, 8), FLAG_QR_LEVEL_Q, 40, 2},
      {"v40_alnum_H", randomText(1852, kAlphanumericNoDigits, 9), FLAG_QR_LEVEL_H, 40, 3},
      {"v40_bytes_L", randomText(2953, byteAlphabet(), 10), FLAG_QR_LEVEL_L, 40, 0},
      {"v40_bytes_M", randomText(2331, byteAlphabet(), 11), 0, 40, 1},
      {"v40_bytes_Q", randomText(1663, byteAlphabet(), 12), FLAG_QR_LEVEL_Q, 40, 2},
      {"v40_bytes_H", randomText(1273, byteAlphabet(), 13), FLAG_QR_LEVEL_H, 40, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Symbol s = encode(c.text, c.flags);
    ASSERT_EQ(s->error, 0);
    ASSERT_NE(s->code, nullptr);
    EXPECT_EQ(std::string(s->code, c.text.size()), c.text);
    const Structure st = checkStructure(*s);
    if (c.version) { EXPECT_EQ(st.version, c.version); }
    EXPECT_EQ(st.level, c.level);
    expectReadersDecode(*s, c.text, c.flags, c.name);
  }
}

// The capacity table of the standard: a text of exactly the capacity of a
// version takes that version, one character more the next one (or error 3
// after version 40). Byte mode is checked at every version and level, which
// exercises every block structure; the symbols at capacity are read back.
TEST(QrCodeVersions, ByteCapacityBoundariesAtEveryVersionAndLevel) {
  const int capacity[4][40] = {
      {17,   32,   53,   78,   106,  134,  154,  192,  230,  271,  321,  367,  425,  458,
       520,  586,  644,  718,  792,  858,  929,  1003, 1091, 1171, 1273, 1367, 1465, 1528,
       1628, 1732, 1840, 1952, 2068, 2188, 2303, 2431, 2563, 2699, 2809, 2953},
      {14,   26,   42,   62,   84,   106,  122,  152,  180,  213,  251,  287,  331,  362,
       412,  450,  504,  560,  624,  666,  711,  779,  857,  911,  997,  1059, 1125, 1190,
       1264, 1370, 1452, 1538, 1628, 1722, 1809, 1911, 1989, 2099, 2213, 2331},
      {11,  20,  32,  46,  60,  74,  86,  108, 130, 151,  177,  203,  241,  258,
       292, 322, 364, 394, 442, 482, 509, 565, 611, 661,  715,  751,  805,  868,
       908, 982, 1030, 1112, 1168, 1228, 1283, 1351, 1423, 1499, 1579, 1663},
      {7,   14,  24,  34,  44,  58,  64,  84,  98,  119, 137, 155, 177,  194,
       220, 250, 280, 310, 338, 382, 403, 439, 461, 511, 535, 593, 625,  658,
       698, 742, 790, 842, 898, 958, 983, 1051, 1093, 1139, 1219, 1273},
  };
  const int levelFlags[4] = {FLAG_QR_LEVEL_L, 0, FLAG_QR_LEVEL_Q, FLAG_QR_LEVEL_H};
  const char* levelNames = "LMQH";
  for (int l = 0; l < 4; ++l)
    for (int v = 1; v <= 40; ++v) {
      SCOPED_TRACE(std::string("level ") + levelNames[l] + " version " + std::to_string(v));
      const std::string text =
          randomText(static_cast<std::size_t>(capacity[l][v - 1]) + 1, byteAlphabet(), static_cast<unsigned>(100 * l + v));
      const std::string atCapacity = text.substr(0, text.size() - 1);
      Symbol full = encode(atCapacity, levelFlags[l]);
      const Structure st = checkStructure(*full);
      EXPECT_EQ(st.version, v);
      EXPECT_EQ(st.level, l);
      const std::string path =
          writePicture(atCapacity, levelFlags[l], std::string("capacity_") + levelNames[l] + std::to_string(v));
      EXPECT_TRUE(sameBytes(barcode_testing::readWithZxing(path, "QRCode"), atCapacity)) << "zxing-cpp";
      if (l == 1) { EXPECT_TRUE(sameBytes(readWithZbarBinary(path), atCapacity)) << "zbarimg"; }

      Symbol over = encode(text, levelFlags[l]);
      if (v < 40) {
        EXPECT_EQ(checkStructure(*over).version, v + 1);
      } else {
        EXPECT_EQ(over->error, BK_ERROR_TOO_LARGE);
      }
    }
}

// Numeric and alphanumeric capacities from the standard's table, among them
// the versions where the character count grows a field width (9 to 10, 26 to 27).
TEST(QrCodeVersions, NumericAndAlphanumericCapacityBoundaries) {
  struct Case {
    char mode;  // 'N' numeric, 'A' alphanumeric
    int flags;
    int version;
    int capacity;
  };
  const Case cases[] = {
      {'N', FLAG_QR_LEVEL_L, 1, 41},   {'N', 0, 1, 34},   {'N', FLAG_QR_LEVEL_Q, 1, 27},
      {'N', FLAG_QR_LEVEL_H, 1, 17},   {'A', FLAG_QR_LEVEL_L, 1, 25}, {'A', 0, 1, 20},
      {'A', FLAG_QR_LEVEL_Q, 1, 16},   {'A', FLAG_QR_LEVEL_H, 1, 10}, {'N', FLAG_QR_LEVEL_L, 9, 552},
      {'N', 0, 9, 432},                {'N', FLAG_QR_LEVEL_Q, 9, 312}, {'N', FLAG_QR_LEVEL_H, 9, 235},
      {'N', FLAG_QR_LEVEL_L, 10, 652}, {'N', 0, 10, 513},  {'A', 0, 26, 1542},
      {'A', 0, 27, 1637},              {'N', FLAG_QR_LEVEL_L, 40, 7089}, {'N', 0, 40, 5596},
      {'N', FLAG_QR_LEVEL_Q, 40, 3993}, {'N', FLAG_QR_LEVEL_H, 40, 3057}, {'A', FLAG_QR_LEVEL_L, 40, 4296},
      {'A', 0, 40, 3391},              {'A', FLAG_QR_LEVEL_Q, 40, 2420}, {'A', FLAG_QR_LEVEL_H, 40, 1852},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.mode) + " flags " + std::to_string(c.flags) + " version " +
                 std::to_string(c.version));
    const std::string text = randomText(static_cast<std::size_t>(c.capacity) + 1,
                                        c.mode == 'N' ? kDigits : kAlphanumericNoDigits,
                                        static_cast<unsigned>(c.capacity));
    EXPECT_EQ(checkStructure(*encode(text.substr(0, text.size() - 1), c.flags)).version, c.version);
    Symbol over = encode(text, c.flags);
    if (c.version < 40) {
      EXPECT_EQ(checkStructure(*over).version, c.version + 1);
    } else {
      EXPECT_EQ(over->error, BK_ERROR_TOO_LARGE);
    }
  }
}

TEST(QrCodeVersions, TooLargeDataGivesErrorThreeWithNeitherCodeNorModules) {
  struct Case {
    std::string text;
    int flags;
  };
  const Case cases[] = {
      {std::string(7090, '1'), FLAG_QR_LEVEL_L},
      {std::string(5597, '1'), 0},
      {std::string(4297, 'A'), FLAG_QR_LEVEL_L},
      {std::string(2954, 'a'), FLAG_QR_LEVEL_L},
      {std::string(1274, 'a'), FLAG_QR_LEVEL_H},
      // 1273 bytes fit 40-H, but not once the ECI designator for 0x80 is added
      {"\x80" + std::string(1272, 'a'), FLAG_QR_LEVEL_H},
      {std::string(100000, '1'), 0},
  };
  for (const Case& c : cases) {
    Symbol s = encode(c.text, c.flags);
    EXPECT_EQ(s->type, BK_TYPE_QRCODE);
    EXPECT_EQ(s->error, BK_ERROR_TOO_LARGE) << c.text.size();
    EXPECT_EQ(s->code, nullptr);
    EXPECT_EQ(s->bits, nullptr);
    EXPECT_EQ(s->columns, 0);
  }
}

// ---------------------------------------------------------------------------
// Windows-1252 text

// A reader that applies the ECI designator shows the euro sign and its
// neighbours in 0x80-0x9F; one that assumes ISO-8859-1 (zbarimg) shows the
// rest of the accented letters right, for they carry no designator.
TEST(QrCodeText, ReadersShowWindows1252Text) {
  const std::string cp1252Only = "10 \x80 \x93oferta\x94 \x8A\x8E\x9C\x9F \x85 \x99";
  const std::string latin = "Espa\xF1" "a: \xC1\xC9\xCD\xD3\xDA \xE1\xE9\xED\xF3\xFA \xFC \xBF\xA1 \xB0 \xA3";

  const std::string eciPath = writePicture(cp1252Only, 0, "text_cp1252");
  EXPECT_EQ(zxingText(eciPath), std::optional<std::string>(utf8(cp1252Only)));

  const std::string plainPath = writePicture(latin, 0, "text_latin1");
  EXPECT_EQ(zxingText(plainPath), std::optional<std::string>(utf8(latin)));
  EXPECT_EQ(barcode_testing::readWithZbar(plainPath, "qrcode"), std::optional<std::string>(utf8(latin)));
}

// The designator costs 12 bits: 14 bytes fill version 1-M exactly without it.
TEST(QrCodeText, OnlyTextsWithBytes80To9FCarryTheDesignator) {
  const std::string latin(14, '\xE9');
  EXPECT_EQ(checkStructure(*encode(latin, 0)).version, 1);
  const std::string euro = std::string(13, '\xE9') + "\x80";
  EXPECT_EQ(checkStructure(*encode(euro, 0)).version, 2);
}

TEST(QrCodeText, EmptyTextIsAVersionOneSymbol) {
  Symbol s = encode("", 0);
  ASSERT_EQ(s->error, 0);
  ASSERT_NE(s->code, nullptr);
  EXPECT_STREQ(s->code, "");
  EXPECT_EQ(checkStructure(*s).version, 1);
  expectReadersDecode(*s, "", 0, "empty");
}

// ---------------------------------------------------------------------------
// Masks

namespace {

// The four penalty rules, written out independently of the encoder.
int referencePenalty(const Grid& g) {
  int score = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (int a = 0; a < g.size; ++a) {
      // The line with four light modules of quiet zone at each end.
      std::string line = "0000";
      for (int b = 0; b < g.size; ++b) line.push_back(static_cast<char>('0' + (pass == 0 ? g.at(a, b) : g.at(b, a))));
      line += "0000";
      const std::string inner = line.substr(4, static_cast<std::size_t>(g.size));
      for (std::size_t i = 0; i < inner.size();) {  // rule 1
        std::size_t j = i;
        while (j < inner.size() && inner[j] == inner[i]) ++j;
        if (j - i >= 5) score += 3 + static_cast<int>(j - i - 5);
        i = j;
      }
      for (std::size_t i = 4; i + 7 <= line.size() - 4; ++i) {  // rule 3
        if (line.compare(i, 7, "1011101") != 0) continue;
        if (line.compare(i - 4, 4, "0000") == 0 || line.compare(i + 7, 4, "0000") == 0) score += 40;
      }
    }
  for (int r = 0; r + 1 < g.size; ++r)  // rule 2
    for (int c = 0; c + 1 < g.size; ++c) {
      const int sum = g.at(r, c) + g.at(r, c + 1) + g.at(r + 1, c) + g.at(r + 1, c + 1);
      if (sum == 0 || sum == 4) score += 3;
    }
  int dark = 0;  // rule 4
  for (std::uint8_t m : g.m) dark += m;
  const double percent = 100.0 * dark / static_cast<double>(g.m.size());
  int k = 0;
  while (percent >= 50 + 5 * (k + 1) || percent <= 50 - 5 * (k + 1)) ++k;
  return score + 10 * k;
}

}  // namespace

// Every mask yields a symbol the readers decode with the mask in its format
// information, and the encoder picks the one of lowest penalty.
TEST(QrCodeMasks, EveryMaskDecodesAndTheLowestPenaltyWins) {
  const std::string texts[] = {"01234567", randomText(100, byteAlphabet(), 20),
                               randomText(300, kAlphanumericNoDigits, 21) + "0123456789"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    Symbol chosen = encode(text, 0);
    const Structure chosenStructure = checkStructure(*chosen);
    int scores[8];
    for (int mask = 0; mask < 8; ++mask) {
      qrcode::Matrix matrix;
      ASSERT_TRUE(qrcode::encode(text.data(), static_cast<std::uint32_t>(text.size()), qrcode::Level::M, mask, matrix));
      ASSERT_EQ(matrix.mask, mask);
      Symbol forced(bk_symbol_create());
      forced->type = BK_TYPE_QRCODE;
      bk_symbol_accept(forced.get(), text.data(), static_cast<std::uint32_t>(text.size()));
      forced->columns = matrix.size;
      for (std::uint8_t m : matrix.modules) bk_bitbuffer_cat_int(forced->bits, m, 1);
      const Structure st = checkStructure(*forced);
      EXPECT_EQ(st.mask, mask);
      EXPECT_EQ(st.version, chosenStructure.version);
      const std::string path = picturePath("mask" + std::to_string(mask) + "_" + std::to_string(text.size()));
      ASSERT_TRUE(qrcode_testing::writeModulePicture(*forced, kModuleWidth, path));
      EXPECT_TRUE(sameBytes(barcode_testing::readWithZxing(path, "QRCode"), text)) << "zxing-cpp, mask " << mask;
      EXPECT_TRUE(sameBytes(readWithZbarBinary(path), text)) << "zbarimg, mask " << mask;

      const Grid g = gridOf(*forced);
      scores[mask] = referencePenalty(g);
      EXPECT_EQ(qrcode::penalty(g.m.data(), g.size), scores[mask]) << "mask " << mask;
      if (mask == chosenStructure.mask) { EXPECT_EQ(gridOf(*chosen).m, g.m); }
    }
    int best = scores[0];
    for (int score : scores) best = std::min(best, score);
    ASSERT_GE(chosenStructure.mask, 0);
    EXPECT_EQ(scores[chosenStructure.mask], best);
  }
}

// Hand-made patterns, each scored by one rule.
TEST(QrCodeMasks, PenaltyRules) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int expected;
  };
  // 5 × 5 checkerboards put nothing under rules 1 to 3; 13 of 25 dark is 52 %.
  const Case cases[] = {
      {"checkerboard", {"10101", "01010", "10101", "01010", "10101"}, 0},
      // a row of five light: 3; the column under it holds no run of five
      // one row of five light; 12 of 25 dark is 48 %
      {"run of five", {"00000", "11011", "10101", "01010", "10101"}, 3},
      // all light: every row and column a run of 5 (10 × 3), 16 blocks (48), 0 % dark (100)
      {"all light", {"00000", "00000", "00000", "00000", "00000"}, 30 + 48 + 100},
      // the finder-like pattern with four light modules after it inside the row
      {"finder-like", {"10111010000", "01010101010", "10101010101", "01010101010", "10101010101",
                       "01010101010", "10101010101", "01010101010", "10101010101", "01010101010",
                       "10101010101"},
       40},
  };
  for (const Case& c : cases) {
    Grid g;
    g.size = static_cast<int>(c.rows.size());
    for (const std::string& row : c.rows)
      for (char ch : row) g.m.push_back(static_cast<std::uint8_t>(ch - '0'));
    EXPECT_EQ(qrcode::penalty(g.m.data(), g.size), referencePenalty(g)) << c.name;
    EXPECT_EQ(qrcode::penalty(g.m.data(), g.size), c.expected) << c.name;
  }
}

// Random grids of every symbol size and several densities hold every kind of
// run and near-miss of the finder-like pattern that real symbols hold rarely.
TEST(QrCodeMasks, PenaltyMatchesTheRulesOnRandomGrids) {
  std::mt19937 random(7);
  for (int version = 1; version <= 40; version += 3)
    for (int darkPercent : {20, 50, 80}) {
      Grid g;
      g.size = 17 + 4 * version;
      for (int i = 0; i < g.size * g.size; ++i)
        g.m.push_back(static_cast<std::uint8_t>(static_cast<int>(random() % 100) < darkPercent));
      EXPECT_EQ(qrcode::penalty(g.m.data(), g.size), referencePenalty(g))
          << "version " << version << ", " << darkPercent << " % dark";
    }
}
