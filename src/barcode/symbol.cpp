// Symbol handles and the callable forms over them.

#include "barcode/symbol.h"

#include <limits>

#include "barcode/encoders.h"
#include "errors/errors.h"

namespace barcode {
namespace {

void markNothing(void*) {}  // a symbol refers to no values

// The holder of a live or destroyed symbol handle; nullptr for any other value.
Holder* symbolHolder(const Value& handle) {
  const Pointer& p = handle.pointer();
  if (!p || p->funcs() != &s_symbolHolderFuncs) return nullptr;
  return p.get();
}

}  // namespace

void bk_symbol_destructor(void* item) { bk_symbol_destroy(static_cast<BarcodeSymbol*>(item)); }

const HolderFuncs s_symbolHolderFuncs = {&bk_symbol_destructor, &markNothing};

Value bk_symbol_ret(BarcodeSymbol* sym) {
  return Value(std::make_shared<Holder>(&s_symbolHolderFuncs, sym));
}

BarcodeSymbol* bk_symbol_param(const Value& handle, const char* operation) {
  Holder* holder = symbolHolder(handle);
  if (!holder || !holder->item()) errors::argumentError(operation);
  return static_cast<BarcodeSymbol*>(holder->item());
}

Value bk_symbol_create_callable(const char* operation, Encoder encoder, const Value& text,
                                const Value& flags) {
  TK_PROCEDURE(operation);
  if (!text.isText()) errors::argumentError(operation);
  const std::string& bytes = text.text();
  // A text of 4 GiB cannot reach here from the toolkit; the cut keeps the
  // length honest if one ever did.
  const auto length = static_cast<std::uint32_t>(
      std::min<std::size_t>(bytes.size(), std::numeric_limits<std::uint32_t>::max()));
  return bk_symbol_ret(encoder(bytes.data(), length, toInt(flags)));
}

Value BK_SYMBOL_CREATE_CODE39(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_CODE39", &bk_symbol_create_code39, text,
                                   flags);
}

int BK_SYMBOL_GETERROR(const Value& handle) {
  TK_PROCEDURE("BK_SYMBOL_GETERROR");
  return bk_symbol_param(handle, "BK_SYMBOL_GETERROR")->error;
}

std::string BK_SYMBOL_GETCODE(const Value& handle) {
  TK_PROCEDURE("BK_SYMBOL_GETCODE");
  const BarcodeSymbol* sym = bk_symbol_param(handle, "BK_SYMBOL_GETCODE");
  return sym->code ? std::string(sym->code) : std::string();
}

void BK_SYMBOL_DESTROY(const Value& handle) {
  TK_PROCEDURE("BK_SYMBOL_DESTROY");
  bk_symbol_param(handle, "BK_SYMBOL_DESTROY");
  bk_symbol_destroy(static_cast<BarcodeSymbol*>(symbolHolder(handle)->take()));
}

}  // namespace barcode
