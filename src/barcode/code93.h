#pragma once
// Code 93.
//
// Bytes 0 to 127 are accepted: the 43 characters of the basic set directly,
// every other one as a pair of a shift character, ($), (%), (/) or (+), and
// a basic character (full ASCII). A byte of 128 or more, or an empty text,
// is error 1. The symbol is the start character, the data, the two check
// characters C (weights 1 to 20) and K (weights 1 to 15), the stop character
// and the termination bar. The text kept is the input unchanged.
//
// Flags: none are read; both check characters belong to every symbol and the
// module widths are fixed.

#include "barcode/encoders.h"
