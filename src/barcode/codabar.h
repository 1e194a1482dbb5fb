#pragma once
// Codabar.
//
// Data characters are "0"-"9" and "-$:/.+". The start and stop characters
// A, B, C, D (upper case) are either both given, as the first and last
// character of the text, or both absent, when A is used for each. A start or
// stop character anywhere else, a given start without a stop (or the
// reverse), no data between them, or any other byte is error 1. The text
// kept is the input unchanged. Characters are separated by a narrow space.
//
// Flags read:
//   FLAG_CHECK_CHAR  a modulo-16 check character (over the values of every
//                    character, start and stop included) before the stop
//   FLAG_RATIO_2_5   narrow 2 modules, wide 5
//   FLAG_RATIO_3     narrow 1, wide 3 (no effect when FLAG_RATIO_2_5 is set)
//   neither          narrow 1, wide 2

#include "barcode/encoders.h"
