// The create calls of the other symbologies. Kept apart from symbol.cpp so
// that a program using only Code 39 does not pull in every encoder.

#include "barcode/encoders.h"
#include "barcode/symbol.h"

namespace barcode {

Value BK_SYMBOL_CREATE_EAN13(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_EAN13", &bk_symbol_create_ean13,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_EAN8(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_EAN8", &bk_symbol_create_ean8,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_UPCA(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_UPCA", &bk_symbol_create_upca,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_UPCE(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_UPCE", &bk_symbol_create_upce,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_CODE128(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_CODE128", &bk_symbol_create_code128,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_CODE93(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_CODE93", &bk_symbol_create_code93,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_CODE11(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_CODE11", &bk_symbol_create_code11,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_CODABAR(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_CODABAR", &bk_symbol_create_codabar,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_ITF(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_ITF", &bk_symbol_create_itf,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_MSI(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_MSI", &bk_symbol_create_msi,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_PDF417(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_PDF417", &bk_symbol_create_pdf417,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_DATAMATRIX(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_DATAMATRIX", &bk_symbol_create_datamatrix,
                                   text, flags);
}
Value BK_SYMBOL_CREATE_QRCODE(const Value& text, const Value& flags) {
  return bk_symbol_create_callable("BK_SYMBOL_CREATE_QRCODE", &bk_symbol_create_qrcode,
                                   text, flags);
}

}  // namespace barcode
