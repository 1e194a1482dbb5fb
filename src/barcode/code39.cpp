// Code 39: three wide elements out of nine per character, start and stop
// "*", an optional modulo-43 check character.

#include "barcode/code39.h"

#include "barcode/encoders.h"
#include "labels/code39_characters.h"

namespace barcode {
namespace {

// Element widths of one character, bit k set when element k + 1 (bar, space,
// bar, ... ) is wide; the ninth element, a bar, is implied by the count of
// wide ones. Indexed by character value (labels::kCode39Characters).
constexpr std::uint8_t s_code[43] = {
    0x58, 0x09, 0x0C, 0x0D, 0x18, 0x19, 0x1C, 0x48, 0x49, 0x4C, 0x21, 0x24, 0x25, 0x30, 0x31,
    0x34, 0x60, 0x61, 0x64, 0x70, 0x81, 0x84, 0x85, 0x90, 0x91, 0x94, 0xC0, 0xC1, 0xC4, 0xD0,
    0x03, 0x06, 0x07, 0x12, 0x13, 0x16, 0x42, 0x43, 0x46, 0x2A, 0x8A, 0xA2, 0xA8};

constexpr std::uint8_t kStartStop = 0x52;  // "*"

// The character set is the label model's, so that a code the label checks
// take is always one the encoder draws.
int valueOf(unsigned char c) { return labels::code39Value(c); }

constexpr std::uint32_t kBar = 31;  // runs are at most 5 modules
constexpr std::uint32_t kSpace = 0;

void addCharacter(BitBuffer* bits, std::uint8_t pattern, std::uint32_t narrow,
                  std::uint32_t wide, std::uint32_t gap, bool last) {
  int wideCount = 0;
  for (int k = 0; k < 8; ++k) {
    const bool isWide = (pattern >> k) & 1u;
    wideCount += isWide;
    bk_bitbuffer_cat_int(bits, k % 2 == 0 ? kBar : kSpace, isWide ? wide : narrow);
  }
  bk_bitbuffer_cat_int(bits, kBar, wideCount < 3 ? wide : narrow);
  if (!last) bk_bitbuffer_cat_int(bits, kSpace, gap);
}

}  // namespace

namespace internal {

void code39_add(BitBuffer* bits, std::uint8_t pattern, int flags, bool last) {
  const std::uint32_t wide = (flags & FLAG_RATIO_3) ? 3 : 2;
  addCharacter(bits, pattern, 1, wide, 1, last);
}

}  // namespace internal

BarcodeSymbol* bk_symbol_create_code39(const char* text, std::uint32_t length, int flags) {
  BarcodeSymbol* sym = bk_symbol_create();
  sym->type = BK_TYPE_CODE39;

  for (std::uint32_t i = 0; i < length; ++i) {
    if (valueOf(static_cast<unsigned char>(text[i])) < 0) {
      sym->error = BK_ERROR_INVALID_CODE;
      return sym;
    }
  }
  bk_symbol_accept(sym, text, length);

  // Ratio 2.5 doubles the narrow element and the gap, so it cannot share the
  // integer form; it wins over ratio 3.
  const bool ratio25 = (flags & FLAG_RATIO_2_5) != 0;
  auto add = [&](std::uint8_t pattern, bool last) {
    if (ratio25) {
      addCharacter(sym->bits, pattern, 2, 5, 2, last);
    } else {
      internal::code39_add(sym->bits, pattern, flags, last);
    }
  };

  add(kStartStop, false);
  int sum = 0;
  for (std::uint32_t i = 0; i < length; ++i) {
    const int v = valueOf(static_cast<unsigned char>(text[i]));
    add(s_code[v], false);
    sum = (sum + v) % 43;  // reduced as it goes: no text is long enough to overflow it
  }
  if (flags & FLAG_CHECK_CHAR) add(s_code[sum], false);
  add(kStartStop, true);
  return sym;
}

}  // namespace barcode
