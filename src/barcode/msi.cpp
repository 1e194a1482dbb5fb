#include "barcode/msi.h"

#include <string>

namespace barcode {
namespace {

struct Widths {
  std::uint32_t narrow, wide;
};
Widths widthsFor(int flags) {
  if (flags & FLAG_RATIO_2_5) return {2, 5};
  if (flags & FLAG_RATIO_3) return {1, 3};
  return {1, 2};
}

void addRun(BitBuffer* bits, bool dark, std::uint32_t modules) {
  bk_bitbuffer_cat_int(bits, dark ? 0xFFFFFFFFu : 0u, modules);
}

int modulo10Check(const std::string& digits) {
  int sum = 0;
  bool doubled = true;  // the rightmost digit is doubled
  for (std::size_t i = digits.size(); i-- > 0; doubled = !doubled) {
    int d = digits[i] - '0';
    if (doubled) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  return (10 - sum % 10) % 10;
}

}  // namespace

BarcodeSymbol* bk_symbol_create_msi(const char* text, std::uint32_t length, int flags) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_MSI;
  std::string digits(text, length);
  bool valid = length > 0;
  for (char c : digits) valid = valid && c >= '0' && c <= '9';
  if (!valid) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  bk_symbol_accept(sym, text, length);
  digits += static_cast<char>('0' + modulo10Check(digits));

  const Widths w = widthsFor(flags);
  BitBuffer* bits = sym->bits;
  addRun(bits, true, w.wide);  // start
  addRun(bits, false, w.narrow);
  for (char c : digits) {
    for (int b = 3; b >= 0; --b) {
      const bool one = ((c - '0') >> b) & 1;
      addRun(bits, true, one ? w.wide : w.narrow);
      addRun(bits, false, one ? w.narrow : w.wide);
    }
  }
  addRun(bits, true, w.narrow);  // stop
  addRun(bits, false, w.wide);
  addRun(bits, true, w.narrow);
  return sym;
}

}  // namespace barcode
