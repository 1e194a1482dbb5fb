#pragma once
// ITF, Interleaved 2 of 5.
//
// Digits only; an empty text or any other byte is error 1. With
// FLAG_CHECK_CHAR a modulo-10 check digit (weight 3 on the rightmost data
// digit, then 1, 3, ...) is appended. An odd number of digits then gets a
// leading zero, since digits are encoded in pairs (the first in the bars,
// the second in the spaces). No bearer bars. The text kept is the digits
// encoded: the leading zero and the check digit included, as readers report
// them.
//
// Flags read:
//   FLAG_CHECK_CHAR  the modulo-10 check digit
//   FLAG_RATIO_2_5   narrow 2 modules, wide 5
//   FLAG_RATIO_3     narrow 1, wide 3 (no effect when FLAG_RATIO_2_5 is set)
//   neither          narrow 1, wide 2

#include "barcode/encoders.h"
