#include "barcode/msi.h"

#include <string>

#include "barcode/elements.h"

namespace barcode {
namespace {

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

  const ElementWidths w = elementWidthsFor(flags);
  BitBuffer* bits = sym->bits;
  appendRun(bits, true, w.wide);  // start
  appendRun(bits, false, w.narrow);
  for (char c : digits) {
    for (int b = 3; b >= 0; --b) {
      const bool one = ((c - '0') >> b) & 1;
      appendRun(bits, true, one ? w.wide : w.narrow);
      appendRun(bits, false, one ? w.narrow : w.wide);
    }
  }
  appendRun(bits, true, w.narrow);  // stop
  appendRun(bits, false, w.wide);
  appendRun(bits, true, w.narrow);
  return sym;
}

}  // namespace barcode
