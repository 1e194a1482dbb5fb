#include "barcode/dispatch.h"

#include "barcode/encoders.h"

namespace barcode {
namespace {

// INTEGRATION: the thirteen encoders other than Code 39 come from their own
// branches. Until each is merged its entry holds nullptr, which
// findBarcodeType treats as an unknown name; merging one means replacing its
// nullptr with the encoder named in the comment beside it.
constexpr BarcodeType kTypes[] = {
    {"EAN13", "BK_SYMBOL_CREATE_EAN13", nullptr /* &bk_symbol_create_ean13 */, 0},
    {"EAN8", "BK_SYMBOL_CREATE_EAN8", nullptr /* &bk_symbol_create_ean8 */, 0},
    {"UPCA", "BK_SYMBOL_CREATE_UPCA", nullptr /* &bk_symbol_create_upca */, 0},
    {"UPCE", "BK_SYMBOL_CREATE_UPCE", nullptr /* &bk_symbol_create_upce */, 0},
    {"CODE39", "BK_SYMBOL_CREATE_CODE39", &bk_symbol_create_code39, 0},
    {"ITF", "BK_SYMBOL_CREATE_ITF", nullptr /* &bk_symbol_create_itf */, 0},
    {"MSI", "BK_SYMBOL_CREATE_MSI", nullptr /* &bk_symbol_create_msi */, 0},
    {"CODABAR", "BK_SYMBOL_CREATE_CODABAR", nullptr /* &bk_symbol_create_codabar */, 0},
    {"CODE93", "BK_SYMBOL_CREATE_CODE93", nullptr /* &bk_symbol_create_code93 */, 0},
    {"CODE11", "BK_SYMBOL_CREATE_CODE11", nullptr /* &bk_symbol_create_code11 */, 0},
    {"CODE128", "BK_SYMBOL_CREATE_CODE128", nullptr /* &bk_symbol_create_code128 */, 0},
    {"PDF417", "BK_SYMBOL_CREATE_PDF417", nullptr /* &bk_symbol_create_pdf417 */, 3},
    {"DATAMATRIX", "BK_SYMBOL_CREATE_DATAMATRIX", nullptr /* &bk_symbol_create_datamatrix */, 1},
    {"QRCODE", "BK_SYMBOL_CREATE_QRCODE", nullptr /* &bk_symbol_create_qrcode */, 1},
};

}  // namespace

std::span<const BarcodeType> barcodeTypes() { return kTypes; }

const BarcodeType* findBarcodeType(std::string_view name) {
  for (const BarcodeType& type : kTypes) {
    if (name == type.name) return type.encoder ? &type : nullptr;
  }
  return nullptr;
}

}  // namespace barcode
