#include "barcode/ean_upc.h"

namespace barcode {
namespace {

// Left-hand odd-parity (set A) patterns, seven modules, most significant
// module first. Set C (right hand) is their complement; set B (left-hand
// even parity) is set C read backwards.
constexpr std::uint8_t kSetA[10] = {0x0D, 0x19, 0x13, 0x3D, 0x23, 0x31, 0x2F, 0x3B, 0x37, 0x0B};

// Parity of the six left-hand digits of EAN-13 chosen by the leading digit;
// bit 5 is the first of the six, a set bit means set B.
constexpr std::uint8_t kEan13Parity[10] = {0x00, 0x0B, 0x0D, 0x0E, 0x13, 0x19, 0x1C, 0x15, 0x16, 0x1A};

// Parity of the six UPC-E digits for number system 0 chosen by the check
// digit; bit 5 first, a set bit means set B. Number system 1 is the inverse.
constexpr std::uint8_t kUpceParity[10] = {0x38, 0x34, 0x32, 0x31, 0x2C, 0x26, 0x23, 0x2A, 0x29, 0x25};

enum class Set { A, B, C };

std::uint32_t pattern(int digit, Set set) {
  const std::uint32_t a = kSetA[digit];
  if (set == Set::A) return a;
  const std::uint32_t c = ~a & 0x7F;
  if (set == Set::C) return c;
  std::uint32_t b = 0;
  for (int i = 0; i < 7; ++i) b |= ((c >> i) & 1u) << (6 - i);
  return b;
}

void addDigit(BitBuffer* bits, char digit, Set set) {
  bk_bitbuffer_cat_int_rev(bits, pattern(digit - '0', set), 7);
}

void addNormalGuard(BitBuffer* bits) { bk_bitbuffer_cat_int_rev(bits, 0x5, 3); }     // 101
void addCentreGuard(BitBuffer* bits) { bk_bitbuffer_cat_int_rev(bits, 0x0A, 5); }    // 01010
void addUpceEndGuard(BitBuffer* bits) { bk_bitbuffer_cat_int_rev(bits, 0x15, 6); }   // 010101

bool allDigits(const char* text, std::uint32_t length) {
  for (std::uint32_t i = 0; i < length; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Validates a number of `dataLength` digits optionally followed by its check
// digit and gives the full number, or sets the symbol's error.
bool completeNumber(BarcodeSymbol* sym, const char* text, std::uint32_t length,
                    std::uint32_t dataLength, std::string& full) {
  if ((length != dataLength && length != dataLength + 1) || !allDigits(text, length)) {
    sym->error = BK_ERROR_INVALID_CODE;
    return false;
  }
  const char check = static_cast<char>('0' + bk_gs1_check_digit(text, dataLength));
  if (length == dataLength + 1 && text[dataLength] != check) {
    sym->error = BK_ERROR_CHECK_DIGIT;
    return false;
  }
  full.assign(text, dataLength);
  full += check;
  return true;
}

// The 13-digit layout shared by EAN-13 and UPC-A (a UPC-A number is an
// EAN-13 number with a leading zero).
void addEan13Modules(BitBuffer* bits, const std::string& n13) {
  const std::uint8_t parity = kEan13Parity[n13[0] - '0'];
  addNormalGuard(bits);
  for (int i = 0; i < 6; ++i) addDigit(bits, n13[1 + i], (parity >> (5 - i)) & 1u ? Set::B : Set::A);
  addCentreGuard(bits);
  for (int i = 7; i < 13; ++i) addDigit(bits, n13[i], Set::C);
  addNormalGuard(bits);
}

}  // namespace

int bk_gs1_check_digit(const char* digits, std::uint32_t count) {
  int sum = 0;
  int weight = 3;
  for (std::uint32_t i = count; i-- > 0;) {
    sum += weight * (digits[i] - '0');
    weight = 4 - weight;
  }
  return (10 - sum % 10) % 10;
}

std::string bk_upce_expand(char numberSystem, const char* six) {
  const std::string d(six, 6);
  std::string manufacturerAndProduct;
  switch (d[5]) {
    case '0': case '1': case '2':
      manufacturerAndProduct = d.substr(0, 2) + d[5] + "0000" + d.substr(2, 3);
      break;
    case '3':
      manufacturerAndProduct = d.substr(0, 3) + "00000" + d.substr(3, 2);
      break;
    case '4':
      manufacturerAndProduct = d.substr(0, 4) + "00000" + d[4];
      break;
    default:
      manufacturerAndProduct = d.substr(0, 5) + "0000" + d[5];
      break;
  }
  return numberSystem + manufacturerAndProduct;
}

BarcodeSymbol* bk_symbol_create_ean13(const char* text, std::uint32_t length, int /*flags*/) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_EAN13;
  std::string full;
  if (!completeNumber(sym, text, length, 12, full)) return sym;
  bk_symbol_accept(sym, full.data(), static_cast<std::uint32_t>(full.size()));
  addEan13Modules(sym->bits, full);
  return sym;
}

BarcodeSymbol* bk_symbol_create_upca(const char* text, std::uint32_t length, int /*flags*/) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_UPCA;
  std::string full;
  if (!completeNumber(sym, text, length, 11, full)) return sym;
  bk_symbol_accept(sym, full.data(), static_cast<std::uint32_t>(full.size()));
  addEan13Modules(sym->bits, "0" + full);
  return sym;
}

BarcodeSymbol* bk_symbol_create_ean8(const char* text, std::uint32_t length, int /*flags*/) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_EAN8;
  std::string full;
  if (!completeNumber(sym, text, length, 7, full)) return sym;
  bk_symbol_accept(sym, full.data(), static_cast<std::uint32_t>(full.size()));
  addNormalGuard(sym->bits);
  for (int i = 0; i < 4; ++i) addDigit(sym->bits, full[i], Set::A);
  addCentreGuard(sym->bits);
  for (int i = 4; i < 8; ++i) addDigit(sym->bits, full[i], Set::C);
  addNormalGuard(sym->bits);
  return sym;
}

BarcodeSymbol* bk_symbol_create_upce(const char* text, std::uint32_t length, int /*flags*/) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_UPCE;
  if (length < 6 || length > 8 || !allDigits(text, length)) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  const char numberSystem = length == 6 ? '0' : text[0];
  const char* six = length == 6 ? text : text + 1;
  if (numberSystem != '0' && numberSystem != '1') {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  const std::string upca = bk_upce_expand(numberSystem, six);
  const int check = bk_gs1_check_digit(upca.data(), static_cast<std::uint32_t>(upca.size()));
  if (length == 8 && text[7] != '0' + check) {
    sym->error = BK_ERROR_CHECK_DIGIT;
    return sym;
  }
  std::string full = numberSystem + std::string(six, 6) + static_cast<char>('0' + check);
  bk_symbol_accept(sym, full.data(), static_cast<std::uint32_t>(full.size()));

  std::uint8_t parity = kUpceParity[check];
  if (numberSystem == '1') parity = static_cast<std::uint8_t>(~parity & 0x3F);
  addNormalGuard(sym->bits);
  for (int i = 0; i < 6; ++i) addDigit(sym->bits, six[i], (parity >> (5 - i)) & 1u ? Set::B : Set::A);
  addUpceEndGuard(sym->bits);
  return sym;
}

}  // namespace barcode
