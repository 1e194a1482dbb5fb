#pragma once
// Symbol handles and the kit's callable forms: what the toolkit's barcode
// functions call with dynamic values. A symbol handle is a Pointer value
// whose holder was made with s_symbolHolderFuncs; it owns at most one
// BarcodeSymbol and frees it with the last reference.

#include <cstdint>

#include "barcode/core.h"
#include "barcode/value.h"

namespace barcode {

// Release and mark functions of a symbol holder; their address is what marks
// a Pointer as a symbol handle.
extern const HolderFuncs s_symbolHolderFuncs;

// Release function of a symbol holder: frees the symbol still in it.
void bk_symbol_destructor(void* item);

// A fresh holder owning sym, as a value.
Value bk_symbol_ret(BarcodeSymbol* sym);

// The symbol of a handle argument. A value that is not a symbol handle, or
// a handle whose symbol was destroyed, raises the argument error of
// operation (the run-time handler does not come back from it).
BarcodeSymbol* bk_symbol_param(const Value& handle, const char* operation);

// An encoder of encoders.h.
using Encoder = BarcodeSymbol* (*)(const char* text, std::uint32_t length, int flags);

// The create call shared by every BK_SYMBOL_CREATE_<NAME>: text must be a
// text (else the argument error of operation); flags count as 0 when absent
// or not a number. Gives a new handle, also for a symbol in error.
Value bk_symbol_create_callable(const char* operation, Encoder encoder, const Value& text,
                                const Value& flags);

Value BK_SYMBOL_CREATE_CODE39(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_EAN13(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_EAN8(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_UPCA(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_UPCE(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_CODE128(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_CODE93(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_CODE11(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_CODABAR(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_ITF(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_MSI(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_PDF417(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_DATAMATRIX(const Value& text, const Value& flags = {});
Value BK_SYMBOL_CREATE_QRCODE(const Value& text, const Value& flags = {});

// The symbol's error code.
int BK_SYMBOL_GETERROR(const Value& handle);
// The text kept in the symbol; "" when it has none.
std::string BK_SYMBOL_GETCODE(const Value& handle);
// Frees the symbol now; the handle stays a value but names no symbol.
void BK_SYMBOL_DESTROY(const Value& handle);

// ---- the drawing walk --------------------------------------------------------

// Called once per run of dark modules.
using DrawFunction = void (*)(void* cargo, double x, double y, double width, double height);

// Reports every run of dark modules of sym from origin (x, y), each module
// moduleWidth wide and each row rowHeight high (rows for matrix symbols).
// Returns 0, or 101 without calling anything for a symbol in error. flags are
// accepted and ignored.
int bk_symbol_draw(const BarcodeSymbol* sym, DrawFunction function, void* cargo, double x,
                   double y, double moduleWidth, double rowHeight, int flags);

// The walk over a handle with a callback; a handle that names no symbol or a
// callback that is not one raises the argument error. Numbers that are not
// numbers count as 0.
int BK_SYMBOL_DRAW(const Value& handle, const Value& callback, const Value& x, const Value& y,
                   const Value& moduleWidth, const Value& rowHeight, const Value& flags = {});

}  // namespace barcode
