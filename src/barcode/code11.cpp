#include "barcode/code11.h"

#include <vector>

namespace barcode {
namespace {

// Five elements, bar first, bit 4 first; a set bit is wide. Values 0-9 are
// the digits, 10 the hyphen; the last entry is the start/stop character.
constexpr std::uint8_t kElements[12] = {0x01, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x10, 0x04, 0x06};
constexpr int kStartStop = 11;

struct Widths {
  std::uint32_t narrow, wide;
};
Widths widthsFor(int flags) {
  if (flags & FLAG_RATIO_2_5) return {2, 5};
  if (flags & FLAG_RATIO_3) return {1, 3};
  return {1, 2};
}

void addCharacter(BitBuffer* bits, int value, Widths w, bool last) {
  for (int e = 4; e >= 0; --e) {
    const bool dark = e % 2 == 0;
    bk_bitbuffer_cat_int(bits, dark ? 0xFFFFFFFFu : 0u, (kElements[value] >> e) & 1u ? w.wide : w.narrow);
  }
  if (!last) bk_bitbuffer_cat_int(bits, 0, w.narrow);
}

int weightedCheck(const std::vector<int>& values, int maxWeight) {
  int sum = 0;
  int weight = 1;
  for (std::size_t i = values.size(); i-- > 0;) {
    sum += weight * values[i];
    weight = weight == maxWeight ? 1 : weight + 1;
  }
  return sum % 11;
}

}  // namespace

BarcodeSymbol* bk_symbol_create_code11(const char* text, std::uint32_t length, int flags) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_CODE11;
  std::vector<int> values;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (text[i] >= '0' && text[i] <= '9') {
      values.push_back(text[i] - '0');
    } else if (text[i] == '-') {
      values.push_back(10);
    } else {
      sym->error = BK_ERROR_INVALID_CODE;
      return sym;
    }
  }
  if (values.empty()) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  const bool twoChecks = values.size() > 10;
  values.push_back(weightedCheck(values, 10));              // C
  if (twoChecks) values.push_back(weightedCheck(values, 9));  // K, over the data and C

  bk_symbol_accept(sym, text, length);
  const Widths w = widthsFor(flags);
  addCharacter(sym->bits, kStartStop, w, false);
  for (int v : values) addCharacter(sym->bits, v, w, false);
  addCharacter(sym->bits, kStartStop, w, true);
  return sym;
}

}  // namespace barcode
