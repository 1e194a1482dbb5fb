#include "barcode/codabar.h"

#include <string>

#include "barcode/elements.h"

namespace barcode {
namespace {

// Characters in value order (the value is the one the check character sums)
// and their seven elements, bar first, bit 6 first; a set bit is wide.
constexpr char kCharacters[] = "0123456789-$:/.+ABCD";
constexpr std::uint8_t kElements[20] = {
    0x03, 0x06, 0x09, 0x60, 0x12, 0x42, 0x21, 0x24, 0x30, 0x48,  // 0-9
    0x0C, 0x18, 0x45, 0x51, 0x54, 0x15,                          // - $ : / . +
    0x1A, 0x29, 0x0B, 0x0E,                                      // A B C D
};
constexpr int kFirstStartStop = 16;

int valueOf(char c) {
  for (int v = 0; v < 20; ++v)
    if (kCharacters[v] == c) return v;
  return -1;
}

void addCharacter(BitBuffer* bits, int value, ElementWidths w, bool last) {
  appendCharacter(bits, kElements[value], 7, w, last);
}

}  // namespace

BarcodeSymbol* bk_symbol_create_codabar(const char* text, std::uint32_t length, int flags) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_CODABAR;
  std::string all(text, length);
  const bool startGiven = length > 0 && valueOf(all.front()) >= kFirstStartStop;
  if (!startGiven) all = "A" + all + "A";
  bool valid = all.size() >= 3;
  for (std::size_t i = 0; valid && i < all.size(); ++i) {
    const int v = valueOf(all[i]);
    const bool edge = i == 0 || i + 1 == all.size();
    valid = v >= 0 && (v >= kFirstStartStop) == edge;
  }
  if (!valid) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  bk_symbol_accept(sym, text, length);

  const ElementWidths w = elementWidthsFor(flags);
  int sum = 0;
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    const int v = valueOf(all[i]);
    sum += v;
    addCharacter(sym->bits, v, w, false);
  }
  const int stop = valueOf(all.back());
  if (flags & FLAG_CHECK_CHAR) addCharacter(sym->bits, (16 - (sum + stop) % 16) % 16, w, false);
  addCharacter(sym->bits, stop, w, true);
  return sym;
}

}  // namespace barcode
