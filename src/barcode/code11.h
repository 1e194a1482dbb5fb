#pragma once
// Code 11.
//
// Characters "0"-"9" and "-"; an empty text or any other byte is error 1.
// The check digit C (weights 1 to 10 from the right, modulo 11) is always
// added, and for data longer than 10 characters the second check digit K
// (weights 1 to 9 over the data and C). Characters are separated by a
// narrow space. The text kept is the input unchanged.
//
// Flags read:
//   FLAG_RATIO_2_5   narrow 2 modules, wide 5
//   FLAG_RATIO_3     narrow 1, wide 3 (no effect when FLAG_RATIO_2_5 is set)
//   neither          narrow 1, wide 2
// FLAG_CHECK_CHAR is not read: the check digits belong to every symbol.

#include "barcode/encoders.h"
