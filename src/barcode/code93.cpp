#include "barcode/code93.h"

#include <vector>

#include "barcode/elements.h"

namespace barcode {
namespace {

// Nine modules per character, most significant first: values 0 to 42 are
// "0"-"9", "A"-"Z", "-", ".", " ", "$", "/", "+", "%"; 43 to 46 are the
// shift characters ($), (%), (/), (+).
constexpr std::uint16_t kPatterns[47] = {
    0x114, 0x148, 0x144, 0x142, 0x128, 0x124, 0x122, 0x150, 0x112, 0x10A,  // 0-9
    0x1A8, 0x1A4, 0x1A2, 0x194, 0x192, 0x18A, 0x168, 0x164, 0x162, 0x134,  // A-J
    0x11A, 0x158, 0x14C, 0x146, 0x12C, 0x116, 0x1B4, 0x1B2, 0x1AC, 0x1A6,  // K-T
    0x196, 0x19A, 0x16C, 0x166, 0x136, 0x13A,                              // U-Z
    0x12E, 0x1D4, 0x1D2, 0x1CA, 0x16E, 0x176, 0x1AE,                       // - . space $ / + %
    0x126, 0x1DA, 0x1D6, 0x132,                                            // ($) (%) (/) (+)
};
constexpr std::uint16_t kStartStop = 0x15E;
constexpr char kBasic[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
constexpr int kShiftDollar = 43, kShiftPercent = 44, kShiftSlash = 45, kShiftPlus = 46;

int basicValue(char c) {
  for (int v = 0; v < 43; ++v)
    if (kBasic[v] == c) return v;
  return -1;
}

// Appends the value(s) that stand for one byte below 128.
void appendValues(std::vector<int>& values, unsigned char c) {
  if (const int v = c ? basicValue(static_cast<char>(c)) : -1; v >= 0) {
    values.push_back(v);
    return;
  }
  auto pair = [&](int shift, char basic) {
    values.push_back(shift);
    values.push_back(basicValue(basic));
  };
  if (c == 0) pair(kShiftPercent, 'U');
  else if (c <= 26) pair(kShiftDollar, static_cast<char>('A' + c - 1));
  else if (c <= 31) pair(kShiftPercent, static_cast<char>('A' + c - 27));
  else if (c <= 47) pair(kShiftSlash, static_cast<char>('A' + c - 33));  // ! " # & ' ( ) * ,
  else if (c == ':') pair(kShiftSlash, 'Z');
  else if (c <= 63) pair(kShiftPercent, static_cast<char>('F' + c - ';'));  // ; < = > ?
  else if (c == '@') pair(kShiftPercent, 'V');
  else if (c <= 95) pair(kShiftPercent, static_cast<char>('K' + c - '['));  // [ \ ] ^ _
  else if (c == '`') pair(kShiftPercent, 'W');
  else if (c <= 122) pair(kShiftPlus, static_cast<char>('A' + c - 'a'));
  else pair(kShiftPercent, static_cast<char>('P' + c - '{'));  // { | } ~ DEL
}

}  // namespace

BarcodeSymbol* bk_symbol_create_code93(const char* text, std::uint32_t length, int /*flags*/) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_CODE93;
  std::vector<int> values;
  for (std::uint32_t i = 0; i < length; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 128) {
      sym->error = BK_ERROR_INVALID_CODE;
      return sym;
    }
    appendValues(values, c);
  }
  if (values.empty()) {
    sym->error = BK_ERROR_INVALID_CODE;
    return sym;
  }
  values.push_back(weightedCheck(values, 20, 47));  // C
  values.push_back(weightedCheck(values, 15, 47));  // K, over the data and C

  bk_symbol_accept(sym, text, length);
  bk_bitbuffer_cat_int_rev(sym->bits, kStartStop, 9);
  for (int v : values) bk_bitbuffer_cat_int_rev(sym->bits, kPatterns[v], 9);
  bk_bitbuffer_cat_int_rev(sym->bits, kStartStop, 9);
  bk_bitbuffer_cat_int(sym->bits, 1, 1);  // termination bar
  return sym;
}

}  // namespace barcode
