#include "barcode/itf.h"

#include <string>

#include "barcode/elements.h"

namespace barcode {
namespace {

// Five elements per digit, bit 4 first; a set bit is a wide element.
constexpr std::uint8_t kDigits[10] = {0x06, 0x11, 0x09, 0x18, 0x05, 0x14, 0x0C, 0x03, 0x12, 0x0A};

}  // namespace

BarcodeSymbol* bk_symbol_create_itf(const char* text, std::uint32_t length, int flags) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_ITF;
  if (length == 0) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  std::string digits;
  for (std::uint32_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      sym->error = BK_ERROR_INVALID_CODE;
      return sym;
    }
    digits += text[i];
  }
  if (flags & FLAG_CHECK_CHAR) {
    int sum = 0;
    int weight = 3;
    for (std::size_t i = digits.size(); i-- > 0;) {
      sum += weight * (digits[i] - '0');
      weight = 4 - weight;
    }
    digits += static_cast<char>('0' + (10 - sum % 10) % 10);
  }
  if (digits.size() % 2) digits.insert(digits.begin(), '0');
  bk_symbol_accept(sym, digits.data(), static_cast<std::uint32_t>(digits.size()));

  const ElementWidths w = elementWidthsFor(flags);
  BitBuffer* bits = sym->bits;
  for (int k = 0; k < 4; ++k) appendRun(bits, k % 2 == 0, w.narrow);  // start: bar, space, bar, space
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const std::uint8_t inBars = kDigits[digits[i] - '0'];
    const std::uint8_t inSpaces = kDigits[digits[i + 1] - '0'];
    for (int e = 4; e >= 0; --e) {
      appendRun(bits, true, (inBars >> e) & 1u ? w.wide : w.narrow);
      appendRun(bits, false, (inSpaces >> e) & 1u ? w.wide : w.narrow);
    }
  }
  appendRun(bits, true, w.wide);  // stop: wide bar, narrow space, narrow bar
  appendRun(bits, false, w.narrow);
  appendRun(bits, true, w.narrow);
  return sym;
}

}  // namespace barcode
