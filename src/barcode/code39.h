#pragma once
// Code 39 (ISO/IEC 16388) inside the kit. The encoder itself is
// bk_symbol_create_code39 of encoders.h.

#include <cstdint>

#include "barcode/core.h"

namespace barcode::internal {

// Appends one character of pattern byte `pattern` with the integer ratios
// (2:1, or 3:1 under FLAG_RATIO_3) and, unless last, the 1-module gap. The
// 2.5:1 ratio of FLAG_RATIO_2_5 has widths of its own and does not use it.
void code39_add(BitBuffer* bits, std::uint8_t pattern, int flags, bool last);

}  // namespace barcode::internal
