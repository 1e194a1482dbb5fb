#pragma once
// PDF417: the encoder is bk_symbol_create_pdf417 (encoders.h). These are its
// steps, open to the tests: the data codewords, the choice of error
// correction level and shape, the Reed-Solomon codewords over GF(929) and
// the row indicators.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace barcode::pdf417 {

// Encoder flags of PDF417. Bits 1, 64 and 128 keep their Code 39 meanings
// elsewhere and mean nothing here.
//   bits 8-11:  error correction level + 1 (1 to 9 for levels 0 to 8);
//               0, or a value above 9, leaves the level to the encoder
//   bits 12-16: data columns, 1 to 30; 0, or 31, leaves them to the encoder
constexpr int kFlagLevelShift = 8;
constexpr int kFlagLevelMask = 0xF << kFlagLevelShift;
constexpr int kFlagColumnsShift = 12;
constexpr int kFlagColumnsMask = 0x1F << kFlagColumnsShift;

constexpr int flagsForLevel(int level) { return ((level + 1) << kFlagLevelShift) & kFlagLevelMask; }
constexpr int flagsForColumns(int columns) { return (columns << kFlagColumnsShift) & kFlagColumnsMask; }

constexpr int kMaxCodewords = 928;
constexpr int kMaxRows = 90;
constexpr int kMaxColumns = 30;
constexpr int kMinRows = 3;

// Data codewords for the text, in text, byte and numeric compaction, without
// the length descriptor in front and without padding.
std::vector<int> encodeData(const char* text, std::uint32_t length);

// The recommended smallest error correction level for this many data
// codewords (length descriptor included).
int recommendedLevel(int dataCodewords);

// Error correction codewords of a level (2 to the power level + 1) for the
// given codewords, in the order they follow them in the symbol.
std::vector<int> errorCorrection(const std::vector<int>& codewords, int level);

struct Layout {
  int rows = 0;
  int columns = 0;                 // data columns, indicators not counted
  int level = 0;
  std::vector<int> codewords;      // length descriptor, data, padding, error correction
};

// The whole codeword matrix for the text and flags; nothing when it does not
// fit 928 codewords, 90 rows and 30 columns (or the columns asked for).
std::optional<Layout> layout(const char* text, std::uint32_t length, int flags);

// The 17-module bar-space pattern of a codeword value in cluster 0, 1 or 2
// (the clusters numbered 0, 3 and 6), most significant bit the leftmost
// module; nothing for a cluster or value out of range.
std::optional<std::uint32_t> symbolCharacter(int cluster, int value);
bool symbolCharactersAvailable();

// Left and right row indicators of row (0-based) of a layout.
int leftIndicator(const Layout& l, int row);
int rightIndicator(const Layout& l, int row);

namespace internal {
// By cluster, then value; generated (pdf417_symbol_characters.cpp).
using SymbolCharacterTable = std::array<std::array<std::uint32_t, 929>, 3>;
extern const SymbolCharacterTable kSymbolCharacters;
}  // namespace internal

}  // namespace barcode::pdf417
