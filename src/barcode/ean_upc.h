#pragma once
// EAN-13, EAN-8, UPC-A and UPC-E.
//
// Input is digits only. Each encoder takes the number with or without its
// check digit: without it (12 digits for EAN-13, 7 for EAN-8, 11 for UPC-A)
// the check digit is computed; with it (13, 8, 12) the digit given is
// verified, and a mismatch is error 2. UPC-E takes 6 digits (number system 0
// implied), 7 (number system 0 or 1 first) or 8 (number system, six digits,
// check digit); its check digit is that of the expanded UPC-A number. Any
// other length, a non-digit or a UPC-E number system other than 0 or 1 is
// error 1.
//
// The text kept in the symbol is the full number with its check digit (for
// UPC-E the 8-digit form), the way it is printed under the bars.
//
// Guard bars are ordinary modules of the one row. Flags: none are read; the
// element widths of these symbologies are fixed.

#include <cstdint>
#include <string>

#include "barcode/encoders.h"

namespace barcode {

// Check digit of a GS1 number given without it: weight 3 on the rightmost
// digit, then 1, 3, ... leftwards. digits holds ASCII digits only.
int bk_gs1_check_digit(const char* digits, std::uint32_t count);

// The 11 digits (number system first, no check digit) of the UPC-A number
// that a zero-suppressed UPC-E number stands for. numberSystem is '0' or '1',
// six holds the six encoded digits.
std::string bk_upce_expand(char numberSystem, const char* six);

}  // namespace barcode
