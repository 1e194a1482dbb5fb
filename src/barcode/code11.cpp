#include "barcode/code11.h"

#include <vector>

#include "barcode/elements.h"

namespace barcode {
namespace {

// Five elements, bar first, bit 4 first; a set bit is wide. Values 0-9 are
// the digits, 10 the hyphen; the last entry is the start/stop character.
constexpr std::uint8_t kElements[12] = {0x01, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x10, 0x04, 0x06};
constexpr int kStartStop = 11;

void addCharacter(BitBuffer* bits, int value, ElementWidths w, bool last) {
  appendCharacter(bits, kElements[value], 5, w, last);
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
  values.push_back(weightedCheck(values, 10, 11));             // C
  if (twoChecks) values.push_back(weightedCheck(values, 9, 11));  // K, over the data and C

  bk_symbol_accept(sym, text, length);
  const ElementWidths w = elementWidthsFor(flags);
  addCharacter(sym->bits, kStartStop, w, false);
  for (int v : values) addCharacter(sym->bits, v, w, false);
  addCharacter(sym->bits, kStartStop, w, true);
  return sym;
}

}  // namespace barcode
