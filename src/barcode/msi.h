#pragma once
// MSI (Modified Plessey).
//
// Digits only; an empty text or any other byte is error 1. Each digit is
// four bits, the most significant first: a 1 bit is a wide bar and a narrow
// space, a 0 bit a narrow bar and a wide space. The modulo-10 check digit
// (every second digit from the rightmost doubled, digit sums added) is
// always added. The text kept is the input unchanged.
//
// Flags read:
//   FLAG_RATIO_2_5   narrow 2 modules, wide 5
//   FLAG_RATIO_3     narrow 1, wide 3 (no effect when FLAG_RATIO_2_5 is set)
//   neither          narrow 1, wide 2
// FLAG_CHECK_CHAR is not read: the check digit belongs to every symbol.

#include "barcode/encoders.h"
