#include "barcode/dispatch.h"

#include "barcode/encoders.h"

namespace barcode {
namespace {

// The fourteen type names, exactly as written, with their encoders; the
// last number is the row height in module widths for the matrix symbols
// (0: the bar height given by the caller).
constexpr BarcodeType kTypes[] = {
    {"EAN13", "BK_SYMBOL_CREATE_EAN13", &bk_symbol_create_ean13, 0},
    {"EAN8", "BK_SYMBOL_CREATE_EAN8", &bk_symbol_create_ean8, 0},
    {"UPCA", "BK_SYMBOL_CREATE_UPCA", &bk_symbol_create_upca, 0},
    {"UPCE", "BK_SYMBOL_CREATE_UPCE", &bk_symbol_create_upce, 0},
    {"CODE39", "BK_SYMBOL_CREATE_CODE39", &bk_symbol_create_code39, 0},
    {"ITF", "BK_SYMBOL_CREATE_ITF", &bk_symbol_create_itf, 0},
    {"MSI", "BK_SYMBOL_CREATE_MSI", &bk_symbol_create_msi, 0},
    {"CODABAR", "BK_SYMBOL_CREATE_CODABAR", &bk_symbol_create_codabar, 0},
    {"CODE93", "BK_SYMBOL_CREATE_CODE93", &bk_symbol_create_code93, 0},
    {"CODE11", "BK_SYMBOL_CREATE_CODE11", &bk_symbol_create_code11, 0},
    {"CODE128", "BK_SYMBOL_CREATE_CODE128", &bk_symbol_create_code128, 0},
    {"PDF417", "BK_SYMBOL_CREATE_PDF417", &bk_symbol_create_pdf417, 3},
    {"DATAMATRIX", "BK_SYMBOL_CREATE_DATAMATRIX", &bk_symbol_create_datamatrix, 1},
    {"QRCODE", "BK_SYMBOL_CREATE_QRCODE", &bk_symbol_create_qrcode, 1},
};

}  // namespace

std::span<const BarcodeType> barcodeTypes() { return kTypes; }

const BarcodeType* findBarcodeType(std::string_view name) {
  for (const BarcodeType& type : kTypes) {
    if (name == type.name) return &type;
  }
  return nullptr;
}

}  // namespace barcode
